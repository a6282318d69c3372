// What the generated handlers of the 68030 MMU table call besides the
// 68020 family's services: every extension word, operand read and write
// through the 68030 MMU and its restart log (cpu/mmu/restart030.h), the
// indexed address by slot, the register fix-ups of (An)+ and -(An), MOVEM's
// resumable transfers and the bus-fault frame restore of RTE.
#pragma once

#include "cpu/gen/handler_runtime_020.h"
#include "cpu/faults.h"
#include "cpu/mmu/restart030.h"

// The instruction word or long at PC + offset, logged.
inline uint32_t mmu030_iword(int offset) { return mmu030_logged_iword(regs.pc + static_cast<uint32_t>(offset)); }
inline uint32_t mmu030_ilong(int offset) { return mmu030_logged_ilong(regs.pc + static_cast<uint32_t>(offset)); }

// Before An changes while an access of the instruction can still fault:
// its value from before the instruction goes into a free fix-up pair,
// unless a pair already holds it (a second change of the same register).
inline void mmu030_fixup(int an)
{
	const int32_t reg = 8 + an;
	if (MmuRegisterFixup[0].reg == reg || MmuRegisterFixup[1].reg == reg)
		return;
	MmuRegisterFixupPair &pair = MmuRegisterFixup[0].reg < 0 ? MmuRegisterFixup[0] : MmuRegisterFixup[1];
	pair.reg = reg;
	pair.value = m68k_areg(an);
}
