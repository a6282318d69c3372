// The step lines of the cycle-exact 68020 table, by group of instructions
// (see ce020_timing.cpp for the notation). Each group's function gives the
// line of a row of its groups and an empty string for every other row; a
// row that two groups claim is a generator error.
#pragma once

#include <cstddef>
#include <string>

#include "cpu/gen/describe.h"

// A line per addressing mode of an operand.
struct Ce020ModeLine {
	int mode;
	const char *line;
};

// The line of `mode` in a table of mode lines, null where it has none.
const char *Ce020_LineOfMode(const Ce020ModeLine *lines, size_t count, int mode);
template <size_t N>
const char *Ce020_LineOfMode(const Ce020ModeLine (&lines)[N], int mode)
{
	return Ce020_LineOfMode(lines, N, mode);
}
// A fetch offset as the lines write it: o + plus.
std::string Ce020_Offset(int o, int plus = 0);
// The line of a memory operand read into a register (ADD <ea>,Dn): the
// mode's time, its words and the read, then IRC and balance 0; null for a
// mode without one.
const char *Ce020_ReadOperandLine(int mode, int size);
// The line of a register added to memory (ADD Dn,<ea>): IRC before the
// read, then internal 1 and the write; null for a mode without one.
const char *Ce020_ModifyOperandLine(int mode);

// The groups' lines (ce020_lines_*.cpp).
// Immediate operations, single-bit operations and MOVEP, bounds checks,
// compare and swap, alternate-space moves and module calls, NEGX, CLR,
// NEG, NOT, NBCD, SWAP, EXT, BKPT, TST and TAS.
std::string Ce020_OperandLines(const InstrForm &form);
// ADDQ, SUBQ, MOVEQ, Scc, DBcc, TRAPcc, OR, AND and EOR, decimal
// arithmetic, PACK, UNPK, EXG, word multiply and divide, shifts and
// rotates.
std::string Ce020_ArithmeticLines(const InstrForm &form);
// The status register's instructions, the long multiply and divide, the
// traps, stack frames and system control, and the FPU's interface.
std::string Ce020_SystemLines(const InstrForm &form);
