// The CPU glue of the machine: the hook opcodes of the built-in cartridge
// program and of Native Features, the RESET instruction's device side, the
// interrupt level at the CPU's inputs, the CPU's start from the
// configuration and its release, and the core's text helpers.
#include "glue.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cartridge.h"
#include "configuration.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "stmemory.h"
#include "io/ikbd.h"
#include "sound/psg.h"
#include "storage/gemdos.h"
#include "debug/natfeats.h"
#include "video/video.h"
#include "cpu/cpuconfig.h"
#include "cpu/cpustart.h"
#include "cpu/exceptions.h"
#include "cpu/handlertable.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/readcpu.h"
#include "io/mfp.h"
#include "storage/fdc.h"
#include "video/vdi.h"

uint32_t *Glue_VdiReturnAddress = nullptr;

namespace {

constexpr uint32_t OPCODE_NOP = 0x4E71;
constexpr uint32_t HOOK_CYCLES = 4 * 256;
constexpr uint32_t SYSVAR_DRVBITS = 0x4C2; // long: one bit per connected drive

constexpr uint64_t OS_CALL_TRACES = TRACE_OS_GEMDOS | TRACE_OS_VDI | TRACE_OS_AES | TRACE_OS_BASE;

// The hook opcodes work only inside the cartridge area, where the emulator's
// own program runs. The PC drops its top byte under 24-bit addressing and
// in the mirror of the low 16 MB at 0xFF000000.
bool InCartridge()
{
	uint32_t pc = m68k_getpc();
	if (Config.System.bAddressSpace24 || (pc >> 24) == 0xFF)
		pc &= 0xFFFFFF;
	return pc >= CARTRIDGE_START && pc < CARTRIDGE_START + CARTRIDGE_SIZE;
}

// A hook opcode out of place behaves as ILLEGAL, with a trace line when
// one of `traces` is selected. The cycle-exact exception sequence has
// already refilled the pipeline at the handler; a second refill there would
// read both words again and make the exception 8 cycles longer than a real
// 68000's.
uint32_t IllegalHook(uint32_t opcode, uint64_t traces, const char *message)
{
	if (LOG_TRACE_LEVEL(traces) && TraceFile != nullptr) {
		fputs(message, TraceFile);
		fflush(TraceFile);
	}
	m68k_illegal_instruction(opcode);
	if (!ce_table_active)
		m68k_resync_prefetch();
	return ILLEGAL_INSTRUCTION_CYCLES;
}

// An accepted hook goes on after itself: the installed table's NOP handler
// advances the PC by 2 with the prefetch and the time of that table.
uint32_t ContinueAfterHook()
{
	opcode_handler_table[OPCODE_NOP](OPCODE_NOP);
	return HOOK_CYCLES;
}

// CPU models of the configuration's levels 0-5
constexpr std::array<uint32_t, 6> CpuModels = {68000, 68010, 68020, 68030, 68040, 68060};

} // namespace

// Hook opcodes

uint32_t Glue_OpSysInit(uint32_t opcode)
{
	if (!InCartridge())
		return IllegalHook(opcode, OS_CALL_TRACES, "SYSINIT opcode invoked outside of cartridge space\n");
	// TOS is up: the host directory drives join the drive bits, and the
	// GEMDOS layer hooks trap #1.
	ConnectedDriveMask |= STMemory_ReadLong(SYSVAR_DRVBITS);
	STMemory_WriteLong(SYSVAR_DRVBITS, ConnectedDriveMask);
	Gemdos_Boot();
	// The Line-A base that the Line-A init before the hook left in D0
	VDI_SetLineABase(m68k_dreg(0));
	// TOS has set its palette.
	VDI_SetFourColourBlack();
	return ContinueAfterHook();
}

uint32_t Glue_OpGemdos(uint32_t opcode)
{
	if (!InCartridge())
		return IllegalHook(opcode, TRACE_OS_GEMDOS, "GEMDOS opcode invoked outside of cartridge space\n");
	// Serves or declines the call and sets the condition codes the
	// cartridge's handler branches on (Z served, V load the program,
	// neither TOS's call).
	GemDOS_OpCode();
	return ContinueAfterHook();
}

uint32_t Glue_OpVdi(uint32_t opcode)
{
	const uint32_t saved = Glue_VdiReturnAddress != nullptr ? *Glue_VdiReturnAddress : 0;
	if (!InCartridge() || saved == 0)
		return IllegalHook(opcode, TRACE_OS_VDI, "VDI opcode invoked outside of cartridge space\n");
	VDI_PatchOpenWorkstation();
	// The intercepted trap #2 returns to its caller now.
	m68k_setpc(saved);
	*Glue_VdiReturnAddress = 0;
	m68k_resync_prefetch();
	return HOOK_CYCLES;
}

uint32_t Glue_OpNatFeatsId(uint32_t opcode)
{
	(void)opcode;
	if (!NatFeats_QueryId(m68k_areg(7) + 4, &m68k_dreg(0)))
		return HOOK_CYCLES;
	return ContinueAfterHook();
}

uint32_t Glue_OpNatFeatsCall(uint32_t opcode)
{
	m68k_compose_sr();
	(void)opcode;
	if (!NatFeats_Call(m68k_areg(7) + 4, (regs.sr & 0x2000) != 0, &m68k_dreg(0)))
		return HOOK_CYCLES;
	return ContinueAfterHook();
}

// RESET instruction and interrupt level

void Glue_OnResetInstruction()
{
	pending_interrupts = 0;
	IKBD_Reset(false);
	Video_ResetShifterRegs();
	PSG_Reset();
	MFP_Reset();
	FDC_Reset(false);
}

// The highest autovector level the machine raises.
int Glue_InterruptLevel()
{
	if (pending_interrupts & (1u << 6)) // MFP or DSP
		return 6;
	if (pending_interrupts & (1u << 4)) // frame
		return 4;
	if (pending_interrupts & (1u << 2)) // scanline
		return 2;
	return -1;
}

// CPU start and release

bool Init680x0()
{
	const ConfigSystem &system = Config.System;
	CpuConfig &c = pending_cpu_config;
	c.cpu_level = static_cast<uint32_t>(system.nCpuLevel);
	current_cpu_config.cpu_level = c.cpu_level;
	if (system.nCpuLevel >= 0 && system.nCpuLevel < static_cast<int>(CpuModels.size()))
		c.cpu_model = CpuModels[static_cast<size_t>(system.nCpuLevel)];
	else
		fprintf(stderr, "Init680x0() : Error, cpu_level unknown\n");
	c.trap_unimplemented_integer = 1;
	c.trap_unimplemented_fpu = 1;
	c.mmu_model = 0;
	c.prefetch = system.bCompatibleCpu;
	c.address_24bit = system.bAddressSpace24;
	c.cycle_exact = system.bCycleExactCpu;
	c.fpu_model = static_cast<uint32_t>(system.n_FPUType);
	// bFpuCompatFlag has no field in CpuConfig: the core does not read it.
	if (system.bMMU && c.cpu_model >= 68030)
		c.mmu_model = c.cpu_model;
	m68k_startup();
	return true;
}

void Glue_ReleaseCpu()
{
	Memory_FreeTTRam();
	readcpu_free_table();
}

// Text helpers

char *buf_append_printf(char *buffer, size_t *remaining, const char *format, ...)
{
	if (buffer == nullptr || remaining == nullptr)
		return nullptr;
	if (*remaining == 0)
		return buffer;
	va_list args;
	va_start(args, format);
	const int length = vsnprintf(buffer, *remaining, format, args);
	va_end(args);
	if (length < 0) {
		buffer[0] = '\0';
		return buffer;
	}
	const size_t written = static_cast<size_t>(length) < *remaining ? static_cast<size_t>(length) : *remaining - 1;
	*remaining -= written;
	return buffer + written;
}

void core_log_line(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	vfprintf(stderr, format, args);
	va_end(args);
	const size_t length = strlen(format);
	if (length == 0 || format[length - 1] != '\n')
		fputc('\n', stderr);
}
