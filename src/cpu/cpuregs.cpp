// The status register and its parts: SR is kept split into the trace,
// supervisor and master bits, the interrupt mask and the condition codes in
// host layout, composed on demand and split back after every write.
#include "cpu/m68k.h"
#include "cpu/mmu040.h"

#include "cpu/cpuconfig.h"
#include "cpu/handlertable.h"
#include "cpu/m68kcore.h"
#include "m68000.h"
#include "memory.h"

namespace {

// SR bits
constexpr uint16_t SR_T1 = 0x8000;
constexpr uint16_t SR_T0 = 0x4000;
constexpr uint16_t SR_S = 0x2000;
constexpr uint16_t SR_M = 0x1000;
constexpr int SR_MASK_SHIFT = 8;
constexpr uint16_t SR_X = 0x10;
constexpr uint16_t SR_N = 0x08;
constexpr uint16_t SR_Z = 0x04;
constexpr uint16_t SR_V = 0x02;
constexpr uint16_t SR_C = 0x01;

uint8_t SrBit(uint16_t sr, uint16_t bit) { return (sr & bit) ? 1 : 0; }

// Condition codes from SR; the NZVC word keeps the bits SR does not hold.
void SplitConditionCodes(uint16_t sr)
{
	regflags.x = (sr & SR_X) ? CCR_X : 0;
	uint32_t nzvc = regflags.nzvc & ~(CCR_NZVC_N | CCR_NZVC_Z | CCR_NZVC_V | CCR_NZVC_C);
	if (sr & SR_N)
		nzvc |= CCR_NZVC_N;
	if (sr & SR_Z)
		nzvc |= CCR_NZVC_Z;
	if (sr & SR_V)
		nzvc |= CCR_NZVC_V;
	if (sr & SR_C)
		nzvc |= CCR_NZVC_C;
	regflags.nzvc = nzvc;
}

// The 68000 and 68010 have one supervisor stack: A7 trades places with it
// whenever S changes.
void SwitchStacks68000(uint8_t old_s)
{
	if (old_s == regs.s)
		return;
	if (old_s) {
		regs.isp = m68k_areg(7);
		m68k_areg(7) = regs.usp;
	} else {
		regs.usp = m68k_areg(7);
		m68k_areg(7) = regs.isp;
	}
}

// The 68020 and up keep an interrupt and a master stack; M selects which
// one A7 is while S is set.
void SwitchStacks68020(uint8_t old_s, uint8_t old_m)
{
	if (old_s == regs.s) {
		if (regs.s && old_m != regs.m) {
			if (old_m) {
				regs.msp = m68k_areg(7);
				m68k_areg(7) = regs.isp;
			} else {
				regs.isp = m68k_areg(7);
				m68k_areg(7) = regs.msp;
			}
		}
		return;
	}
	if (old_s) {
		if (old_m)
			regs.msp = m68k_areg(7);
		else
			regs.isp = m68k_areg(7);
		m68k_areg(7) = regs.usp;
	} else {
		regs.usp = m68k_areg(7);
		m68k_areg(7) = regs.m ? regs.msp : regs.isp;
	}
}

} // namespace

void m68k_compose_sr()
{
	uint16_t sr = static_cast<uint16_t>((regs.t1 << 15) | (regs.t0 << 14) | (regs.s << 13) | (regs.m << 12) |
	                                    ((regs.imask & 7) << SR_MASK_SHIFT));
	if (regflags.x & CCR_X)
		sr |= SR_X;
	if (regflags.nzvc & CCR_NZVC_N)
		sr |= SR_N;
	if (regflags.nzvc & CCR_NZVC_Z)
		sr |= SR_Z;
	if (regflags.nzvc & CCR_NZVC_V)
		sr |= SR_V;
	if (regflags.nzvc & CCR_NZVC_C)
		sr |= SR_C;
	regs.sr = sr;
}

void m68k_apply_sr()
{
	const uint16_t sr = regs.sr;
	SplitConditionCodes(sr);

	const uint8_t t1 = SrBit(sr, SR_T1);
	const uint8_t t0 = SrBit(sr, SR_T0);
	const uint8_t s = SrBit(sr, SR_S);
	const uint8_t m = SrBit(sr, SR_M);
	const int32_t imask = (sr >> SR_MASK_SHIFT) & 7;
	// A change of the condition codes alone has no further effect.
	if (t1 == regs.t1 && t0 == regs.t0 && s == regs.s && m == regs.m && imask == regs.imask)
		return;

	const uint8_t old_s = regs.s;
	const uint8_t old_m = regs.m;
	regs.imask = imask;
	regs.t1 = t1;
	regs.t0 = t0;
	regs.s = s;
	regs.m = m;

	const uint32_t model = current_cpu_config.cpu_model;
	if (model < 68020) {
		// No T0 trace and no master mode before the 68020.
		regs.m = 0;
		regs.t0 = 0;
		SwitchStacks68000(old_s);
	} else {
		if (model == 68060) {
			// The 68060 has one supervisor stack: the master stack mirrors it,
			// and M, which it does not implement, stays 0 so that a write of M
			// never exchanges A7 with a stale copy of that stack.
			regs.msp = regs.isp;
			regs.m = 0;
		}
		SwitchStacks68020(old_s, old_m);
		if (model == 68060)
			regs.t0 = 0;
	}

	if (current_cpu_config.mmu_model != 0)
		mmu_set_super(regs.s != 0);
	// Into user state: the fast mode's stream, based for the supervisor, is
	// based again where it stands, so that it stops reading the
	// supervisor's area in place (m68k_base_stream).
	if (old_s && !regs.s && regs.pc_access_mode <= 0 && regs.pc_host != nullptr)
		m68k_base_stream(m68k_getpc());

	m68k_recheck_interrupts();

	if (regs.t1 || regs.t0)
		M68000_SetSpecial(SPCFLAG_TRACE);
	else
		M68000_UnsetSpecial(SPCFLAG_TRACE);
}

void m68k_unpack_sr()
{
	const uint16_t sr = regs.sr;
	SplitConditionCodes(sr);
	regs.t1 = SrBit(sr, SR_T1);
	regs.t0 = SrBit(sr, SR_T0);
	regs.s = SrBit(sr, SR_S);
	regs.m = SrBit(sr, SR_M);
	regs.imask = (sr >> SR_MASK_SHIFT) & 7;
	m68k_areg(7) = regs.s ? regs.isp : regs.usp;
}

// The cycle-exact handlers latch the level inside each instruction, so it is
// sampled at once; the other modes check it before the next instruction
// (the 68000/68010 prefetch loop through its own flag).
void m68k_recheck_interrupts()
{
	if (ce_table_active) {
		regs.ipl_sampled = Glue_InterruptLevel();
		M68000_UnsetSpecial(SPCFLAG_INT);
	} else if (current_cpu_config.prefetch && current_cpu_config.cpu_model < 68020) {
		M68000_SetSpecial(SPCFLAG_INT);
	} else {
		M68000_SetSpecial(SPCFLAG_DOINT);
	}
}

uint32_t m68k_get_cpu_model() { return current_cpu_config.cpu_model; }

// Glue_InterruptLevel, the level at the CPU's inputs, is in glue.cpp.

void m68k_setpc(uint32_t pc)
{
	if (regs.pc_access_mode > 0)
		m68k_clear_stream(pc);
	else
		m68k_base_stream(pc);
	regs.instr_pc = pc;
}
