// The declared cycle counts of the 68040 and 68060 MMU tables.
//
// A handler of either table stores one constant in instr_base_cycles and
// returns it x 256 on every path, exceptions included; only a taken
// Bcc/BRA or DBcc returns a count of its own. The two tables count alike:
// - 4 per word of the instruction stream (the opcode, every extension
//   word; an indexed operand one whatever its format; a byte immediate of
//   a byte operation two);
// - 4 per byte or word operand access and 8 per long one, reads and
//   writes apart (an operand read and written back counts both);
// - 2 per -(An) operand that reaches memory;
// with the constants and exceptions of their families (see mmu_counts.cpp).
// The counts are functions of the instruction form alone, so a back-end
// can give them without looking at what its sequence did.
#pragma once

#include "cpu/gen/describe.h"

// Matrix levels of the two MMU tables.
constexpr int MMU_COUNT_LEVEL_68040 = 4;
constexpr int MMU_COUNT_LEVEL_68060 = 5;

// The count the handler of `form` declares in the MMU table of `level`
// (4: 68040, 5: 68060; a back-end passes its handler's level); false for
// any other level.
bool MmuDeclaredCount(int level, const InstrForm &form, int &count);

inline bool Mmu040DeclaredCount(const InstrForm &form, int &count)
{
	return MmuDeclaredCount(MMU_COUNT_LEVEL_68040, form, count);
}
inline bool Mmu060DeclaredCount(const InstrForm &form, int &count)
{
	return MmuDeclaredCount(MMU_COUNT_LEVEL_68060, form, count);
}

// The count the branch exit of `form` returns where it is not the
// declared one: 10 for a taken Bcc/BRA and a DBcc that branches back (in
// both tables); -1 for every other form, whose paths (branch not taken,
// count expired, odd target, exceptions) return the declared count.
int MmuTakenBranchCount(const InstrForm &form);
