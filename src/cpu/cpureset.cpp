// The RESET instruction, the common tail of STOP and LPSTOP, the refill of
// the pipeline after code outside the handlers moved the PC, and the CPU's
// power-on state at a machine reset.
#include <cstdint>

#include "glue.h"
#include "log.h"
#include "memory.h"
#include "cpu/caches.h"
#include "cpu/cpuconfig.h"
#include "cpu/cpustart.h"
#include "cpu/handlertable.h"
#include "cpu/exceptions.h"
#include "cpu/faults.h"
#include "cpu/fpu/fpu.h"
#include "cpu/m68k.h"
#include "cpu/mmu040.h"
#include "cpu/m68kcore.h"
#include "cpu/mmuop.h"
#include "cpu/mmu/mmu030.h"
#include "cpu/memaccess.h"

// A guest may run RESET in a loop: the line of each is throttled.
static Log_Throttle reset_lines = {"RESET instruction lines: further reports suppressed until the next reset."};

namespace {

constexpr uint32_t CACR_CLEAR_CACHE_020 = 0x8;

bool CycleExact68000()
{
	return current_cpu_config.cpu_model == 68000 && current_cpu_config.cycle_exact;
}

// The pipeline after a jump: the 68000/68010 prefetch holds the opcode and
// the word after it, the 68020/68030 buffer the two longs at the PC, the
// 68040 cache the lines at the PC and after it. The 68020/68030 buffer
// holds a bus error on a long it reads (cpu/caches.h); its refill has a
// recovery point of its own, so that one outside the run loop (a
// snapshot's restore, a reset) holds it too rather than asking for the bus
// error before the first instruction.
void RefillPrefetch()
{
	const uint32_t model = current_cpu_config.cpu_model;
	if (model != 68020 && model != 68030) {
		m68k_refill_prefetch();
		return;
	}
	mmu_try_push();
	m68k_refill_prefetch();
	mmu_try_pop();
}

} // namespace

void m68k_resync_prefetch()
{
	regs.pipeline_remaining = 0;
	RefillPrefetch();
}

void m68k_reset_instruction()
{
	M68000_SetSpecial(SPCFLAG_CPURESET);
	const uint32_t pc = m68k_getpc();
	const MemoryBank *bank = Memory_GetBank(pc + 2);
	const char *name = bank->name ? bank->name : "";
	if (bank->check(pc + 2, 2))
		Log_Throttled(reset_lines, LOG_INFO, "CPU reset PC=%x (%s)..\n", pc, name);
	else
		Log_Throttled(reset_lines, LOG_INFO, "CPU Reset PC=%x (%s), invalid memory\n", pc + 2, name);
	// The RESET line resets the peripherals, not the CPU.
	Glue_OnResetInstruction();
}

void m68k_leave_stop()
{
	if (!regs.stopped)
		return;
	if (CycleExact68000())
		x_cycles(6 * static_cast<uint32_t>(regs.cycleunit));
	m68k_resync_prefetch();
	regs.stopped = 0;
	M68000_UnsetSpecial(SPCFLAG_STOP);
}

void m68k_stop()
{
	if (regs.SpecialFlags & SPCFLAG_DOTRACE) {
		// A trace exception is due: the CPU does not stop, the trace comes next.
		m68k_leave_stop();
		return;
	}
	// The run loop's service step keeps the CPU waiting until an interrupt
	// (level 7 whatever the mask) is taken.
	if (!regs.stopped) {
		regs.stopped = 1;
		M68000_SetSpecial(SPCFLAG_STOP);
	}
}

void m68k_cpu_reset()
{
	const CpuConfig &config = current_cpu_config;

	// A cold reset cleared the way the installed table reaches the PC and the
	// prefetch holding addresses: take them from the table again.
	m68k_restore_handler_state();

	m68k_drop_completed_cycles();
	regs.halted = 0;
	regs.SpecialFlags = 0;
	M68000_SetSpecial(SPCFLAG_CPURESET);
	regs.exception_number = 0;
	exception_stacking = 0;
	regs.ipl = 0;
	regs.ipl_sampled = 0;
	regs.s = 1;
	regs.m = 0;
	regs.stopped = 0;
	regs.t1 = 0;
	regs.t0 = 0;

	// The reset vectors come through the bank of address 0: the RAM copy, or
	// the ROM where the ROM is mirrored at 0 during boot. Before the first map
	// build there is no memory to read them from, and the CPU starts at 0.
	const MemoryBank *bank0 = MemoryBankMap[0];
	const bool have_memory = bank0 != nullptr;
	m68k_areg(7) = have_memory ? bank0->lget(0) : 0;
	const uint32_t pc = have_memory ? bank0->lget(4) : 0;
	if (have_memory) {
		m68k_setpc(pc);
	} else {
		m68k_clear_stream(pc);
		regs.instr_pc = pc;
	}

	regflags.x = 0;
	regflags.nzvc &= ~(CCR_NZVC_N | CCR_NZVC_Z | CCR_NZVC_V | CCR_NZVC_C);
	regs.imask = 7;
	regs.sfc = 0;
	regs.dfc = 0;
	regs.vbr = 0;
	regs.irc = 0xFFFF;
	fpu_reset();

	regs.cacr = 0;
	regs.caar = 0;
	regs.itt0 = regs.itt1 = regs.dtt0 = regs.dtt1 = 0;
	regs.tc = regs.mmusr = regs.urp = regs.srp = regs.buscr = 0;
	mmu_update_tt_enabled();
	if (config.cpu_model == 68020) {
		regs.cache_holding_addr = 0xFFFFFFFFu;
		regs.prefetch020_addr2 = 0xFFFFFFFFu;
		regs.cacr |= CACR_CLEAR_CACHE_020;
		m68k_flush_caches(regs.cacr);
	}
	ClearFastRestartNotes();
	// With a 68040/68060 MMU the ATCs empty and translation is off; the
	// 68030 MMU resets itself; without an MMU the 68030 register copies of
	// the MMU instructions reset.
	if (config.mmu_model == 68040 || config.mmu_model == 68060) {
		mmu_reset();
		mmu_write_tc(0);
		mmu_set_super(regs.s != 0);
	} else if (config.mmu_model == 68030) {
		mmu030_reset();
	} else if (config.mmu_model == 0)
		mmu030_copies_reset();

	regs.pcr = 0;
	if (config.cpu_model == 68060) {
		const uint32_t revision = (config.cpu_revision * 256) & 0xFFFF;
		regs.pcr = revision | (config.fpu_model == 68060 ? 0x04300000u : 0x04310000u);
	}
	regs.memory_cycle_balance = 0;
	m68k_compose_sr();

	regs.pipeline_remaining = 0;
	if (have_memory)
		RefillPrefetch();
}
