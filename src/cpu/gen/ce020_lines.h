// The step lines of the cycle-exact 68020 table, by group of instructions
// (see ce020_timing.cpp for the notation). Each group's function gives the
// line of a row of its groups and an empty string for every other row; a
// row that two groups claim is a generator error.
#pragma once

#include <cstddef>
#include <initializer_list>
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
// The row's line from the one of `lines` (one per group) that has one; a
// privileged row's line gets the privilege violation as its first path
// (exception 8 before any time step or access). Two groups with a line for
// one row stop the generator.
std::string Ce020_OneLine(const InstrForm &form, std::initializer_list<std::string> lines);

// LEA, PEA, JSR and JMP by the mode of their address; the line of a form in
// a table of them, empty where it has none.
struct Ce020ControlLine {
	int mode;
	const char *lea, *pea, *jsr, *jmp;
};
std::string Ce020_ControlLineOf(const Ce020ControlLine *lines, size_t count, const InstrForm &form);
template <size_t N>
std::string Ce020_ControlLineOf(const Ce020ControlLine (&lines)[N], const InstrForm &form)
{
	return Ce020_ControlLineOf(lines, N, form);
}

// The shifts' and rotates' internal cycles, the same on the 68020 and the
// 68030: a register form's by kind of count, a memory form's before its
// write; null for another instruction. `memory` is set to whether the form
// is the memory one.
struct Ce020ShiftTime {
	int mnemonic, memory_mnemonic;
	int immediate, by_register; // a register form's internal cycles
	int memory;                 // a memory form's cycles before its write
};
const Ce020ShiftTime *Ce020_ShiftTimeOf(int mnemonic, bool &memory);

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
