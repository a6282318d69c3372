// Glue between the machine and the CPU core: start-up, run and reset, the
// configuration the core runs with, interrupt levels raised by the devices,
// device wait states, bus errors of the memory map and the instruction-pairing
// table of the 68000 timing.
#include "m68000.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "configuration.h"
#include "cycles.h"
#include "debug/debugui.h"
#include "main.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "tos.h"
#include "storage/bios.h"
#include "storage/xbios.h"
#include "cpu/cebus.h"
#include "cpu/exceptions.h"
#include "cpu/cpuconfig.h"
#include "cpu/faults.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/mnemonics.h"
#include "io/mfp.h"
#include "dsp/dsp.h"
#include "sound/crossbar.h"

int CpuClockShift = 0;
int BusMode = BUS_MODE_CPU;
bool CpuInInterruptAck = false;
uint32_t pending_interrupts = 0;
uint8_t PairingArray[128][128];
void (*M68000_BusErrorHook)(uint32_t, bool, int) = nullptr;

namespace {

// Instruction pairs whose bus accesses overlap on the 68000: each group pairs
// every instruction of its first list with every one of its second.
struct PairGroup {
	std::initializer_list<Mnemonic> first;
	std::initializer_list<Mnemonic> second;
};

const PairGroup PairGroups[] = {
	{{MN_SUB, MN_ADD}, {MN_MOVE}},
	{{MN_SBCD, MN_ABCD}, {MN_DBcc}},
	{{MN_BTST, MN_CMP, MN_CMPA}, {MN_Bcc}},
	{{MN_EXG}, {MN_MOVE, MN_MOVEA, MN_DBcc}},
	{{MN_MULU, MN_MULS}, {MN_MOVE, MN_MOVEA, MN_JSR, MN_DIVU, MN_DIVS}},
	{{MN_ASR, MN_ASL, MN_LSR, MN_LSL, MN_ROL, MN_ROR, MN_ROXL, MN_ROXR},
	 {MN_OR, MN_AND, MN_EOR, MN_SUB, MN_SUBX, MN_SBCD, MN_ADD, MN_ADDX, MN_ABCD, MN_NEG, MN_CLR,
	  MN_NOT, MN_MOVE, MN_MOVEA, MN_JMP, MN_LEA, MN_DBcc}},
};

void InitPairing()
{
	std::memset(PairingArray, 0, sizeof(PairingArray));
	for (const PairGroup &group : PairGroups)
		for (Mnemonic prev : group.first)
			for (Mnemonic cur : group.second)
				PairingArray[prev][cur] = 1;
}

// Wait cycles of a device access: the cycle-exact mode counts 1/256 cycles
// (not with the MMU on, whose loops charge the wait states as the other
// modes do). Accesses the blitter makes while it owns the bus are charged
// to its pass.
void AddWaitCycles(int n)
{
	if (Config.System.bCycleExactCpu && current_cpu_config.mmu_model == 0 && BusMode != BUS_MODE_BLITTER)
		ce_cycle_counter += static_cast<uint32_t>(n) * 256;
	else
		WaitCycleCount += n;
}

// Delay that puts an access on the 4-cycle bus grid; returns the phase found.
int AlignToBus(int64_t clock)
{
	const int c = static_cast<int>(clock % 4);
	if (c != 0)
		AddWaitCycles(4 - c);
	return c;
}

// The level update: the MFP and the DSP host port share level 6.
void UpdateIntLevel()
{
	const uint8_t line = MFP_GetIrqLine();
	if (line == 1 || DSP_GetHostInterruptPending()) {
		pending_interrupts |= 1u << 6;
		m68k_recheck_interrupts();
	} else {
		pending_interrupts &= ~(1u << 6);
		if (pending_interrupts)
			m68k_recheck_interrupts();
		else
			M68000_UnsetSpecial(SPCFLAG_INT | SPCFLAG_DOINT);
	}
	// The new level is not copied into the latched level here: a cycle-exact
	// instruction latches it only at its own sampling points (before its
	// final prefetch), at exception entry and in the STOP wait, which the
	// branch and DBcc timings depend on (docs/cpu-generator.md).
}

} // namespace

// Start-up, run, reset

void M68000_Init()
{
	Init680x0();
	InitPairing();
	m68k_mfp_ack_hook = MFP_AcknowledgeIrq;
	m68k_dsp_vector_hook = DSP_GetHostInterruptVector;
	m68k_dsp_pending_hook = DSP_GetHostInterruptPending;
	// Trap #13 and #14 are offered to the BIOS and XBIOS layers first.
	m68k_bios_hook = Bios_HandleCall;
	m68k_xbios_hook = XBios_HandleCall;
}

void M68000_Run()
{
	if (RestoreSnapshotAtStart)
		MemorySnapShot_RestoreFile(Config.Memory.szMemoryCaptureFileName, false);
	else if (RestoreAutoSaveAtStart)
		MemorySnapShot_RestoreFile(Config.Memory.szAutoSaveFileName, false);
	DebugUI_RunParseFile();
	m68k_go(1);
}

void M68000_Reset(bool cold)
{
	const uint32_t kept = regs.SpecialFlags & (SPCFLAG_BRK | SPCFLAG_MODE_CHANGE | SPCFLAG_HOST);
	// A cold reset clears the registers and the core's per-run state;
	// the timing unit and what follows it stay.
	if (cold)
		std::memset(static_cast<void *>(&regs), 0, offsetof(CpuRegFile, cycleunit));
	m68k_cpu_reset();
	BusMode = BUS_MODE_CPU;
	CpuInInterruptAck = false;
	regs.SpecialFlags |= kept;
}

void M68000_ApplyCpuConfig()
{
	ConfigSystem &sys = Config.System;
	const int old_shift = CpuClockShift;
	if (sys.nCpuFreq <= 11) {
		sys.nCpuFreq = 8;
		CpuClockShift = 0;
	} else if (sys.nCpuFreq <= 26) {
		sys.nCpuFreq = 16;
		CpuClockShift = 1;
	} else {
		sys.nCpuFreq = 32;
		CpuClockShift = 2;
	}
	if (CpuClockShift != old_shift && sys.nModelType == MACHINE_FALCON)
		Recalculate_clock_Cycles();

	CpuConfig &pending = pending_cpu_config;
	pending.cpu_level = static_cast<uint32_t>(sys.nCpuLevel);
	pending.prefetch = sys.bCompatibleCpu;
	static constexpr uint32_t Models[] = {68000, 68010, 68020, 68030, 68040, 68060};
	if (sys.nCpuLevel >= 0 && sys.nCpuLevel <= 5)
		pending.cpu_model = Models[sys.nCpuLevel];
	else
		fprintf(stderr, "Init680x0() : Error, cpu_level unknown\n");

	for (CpuConfig *config : {&pending_cpu_config, &current_cpu_config}) {
		config->cpu_level = static_cast<uint32_t>(sys.nCpuLevel);
		config->speed = 0;
		config->clock_multiplier = 512;
		config->jit_cache_size = 0;
	}

	pending.address_24bit = sys.bAddressSpace24;
	pending.cycle_exact = sys.bCycleExactCpu;
	pending.memory_cycle_exact = sys.bCycleExactCpu;
	pending.fpu_model = static_cast<uint32_t>(sys.n_FPUType);
	pending.mmu_model = sys.bMMU ? pending.cpu_model : 0;

	if (decoded_instruction_table)
		m68k_apply_changed_config();
}

void M68000_MemorySnapShot_Capture(bool save)
{
	if (save) {
		m68k_save_state();
		m68k_save_state_extra();
		fpu_save_state();
		m68k_save_mmu_model();
		// The interrupt levels the devices raised and the one the running
		// instruction latched: without them a restored machine would miss
		// the frame interrupt pending at the save or take one an
		// instruction late.
		MemorySnapShot_PutU32(pending_interrupts);
		MemorySnapShot_PutU32(static_cast<uint32_t>(regs.ipl));
		return;
	}
	// A failed restore cold-boots the machine: reading stops at the first
	// chunk that failed, and a CPU built from a damaged chunk is never started.
	for (void (*restore)() : {m68k_restore_state, m68k_restore_state_extra, fpu_restore_state, m68k_restore_mmu_model}) {
		restore();
		if (MemorySnapShot_HasFailed())
			return;
	}
	const uint32_t levels = MemorySnapShot_GetU32();
	const int32_t latched = static_cast<int32_t>(MemorySnapShot_GetU32());
	if (MemorySnapShot_HasFailed() || (levels & ~0xFEu) != 0 || latched < -1 || latched > 7) {
		MemorySnapShot_MarkFailed();
		return;
	}
	pending_interrupts = levels;
	m68k_restore_finish();
	regs.ipl = latched;
	m68k_areg(7) = m68k_stack_of_state();
}

// Faults and interrupts

namespace {

// (Apart, so that the held fault's path below is a jump.)
[[gnu::noinline]] void ReportAndSignalBusError(uint32_t address, bool read, int size, uint32_t value)
{
	M68000_ReportTakenBusError(address, read, size);
	m68k_bus_error(address, read ? 1 : 0, size, static_cast<int>(value));
}

} // namespace

void M68000_ReportBusError(uint32_t address, bool read, int size, uint32_t value)
{
	// A bus error on a read of the instruction stream ahead of need is held
	// by the CPU, not reported here: it is reported when an instruction
	// takes it, and never when none does.
	if (!CpuReadingAhead()) {
		ReportAndSignalBusError(address, read, size, value);
		return;
	}
	m68k_bus_error(address, read ? 1 : 0, size, static_cast<int>(value));
}

void M68000_ReportTakenBusError(uint32_t address, bool read, int size)
{
	// Bus errors raised by the TOS ROM itself (probing for hardware) are
	// expected and not reported; a guest's are reported under the throttle,
	// as a program may take them without end.
	if (!TOS_ImageHolds(regs.instr_pc) && address != 0xFFFA42)
		Log_Throttled(bus_error_reports, LOG_WARN, "M68000 Bus Error %s at address $%x PC=$%x.\n",
		              read ? "reading" : "writing", address, regs.instr_pc);
	if (M68000_BusErrorHook)
		M68000_BusErrorHook(address, read, size);
}

// Vectors 25-31 are the autovector interrupts of levels 1-7.
void M68000_Exception(int vector)
{
	if (vector >= 25 && vector <= 31) {
		pending_interrupts |= 1u << (vector - 24);
		UpdateIntLevel();
	} else {
		m68k_exception(vector);
	}
}

void M68000_UpdateIntLevel() { UpdateIntLevel(); }

// Device timing

void M68000_AddCpuCycles(int n) { AddWaitCycles(n); }

// The E clock runs at a tenth of the CPU clock; an access to a 6800-family
// peripheral waits for its next edge.
int M68000_WaitEClock()
{
	const int r = static_cast<int>(GlobalCpuClock % 10);
	return r == 0 ? 0 : 10 - r;
}

int M68000_AlignReadAccess() { return AlignToBus(Cycles_ClockOnRead()); }
int M68000_AlignWriteAccess() { return AlignToBus(Cycles_ClockOnWrite()); }

// Caches, DMA, speed

// The range is not used: the whole caches are invalidated.
void M68000_FlushCaches(uint32_t, uint32_t)
{
	m68k_flush_icache();
	m68k_flush_dcache();
}

void M68000_FlushInstrCache(uint32_t, uint32_t) { m68k_flush_icache(); }
void M68000_FlushDataCache(uint32_t, uint32_t) { m68k_flush_dcache(); }

// The top byte of a DMA address register keeps 6 bits (4 MB) unless the
// machine is a TT or Falcon or has more than 4 MB of ST RAM.
uint8_t M68000_DmaAddressHighMask()
{
	const int machine = Config.System.nModelType;
	if (machine == MACHINE_TT || machine == MACHINE_FALCON || Config.Memory.nMemorySize > 4)
		return 0xFF;
	return 0x3F;
}

void M68000_ChangeCpuFreq()
{
	if (Config.System.nModelType == MACHINE_FALCON)
		Recalculate_clock_Cycles();
}
