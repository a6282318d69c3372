// The cycle-exact 68030 back-end: the cycle-exact 68020's configuration of
// the 68020 sequencer (cpu/gen/ce020.h) at the 68030's level, its stream
// the 68030 prefetch buffer and instruction cache with decode time
// (m68k_iword_030_ce, m68k_ea_indexed_ce030), its time the 68030's steps
// (ce030_limit_balance, ce030_internal_cycles). Each row has one step line
// in the 68030's notation, "L 1, I 1, I 1, R.b, N 2, L 0, cc, I 1, W.b, P 2":
//
//   L k   limit the balance to k cycles (L 0: the balance is dropped)
//   I n   n internal cycles, one charge
//   E k   the extension word at PC + k (a long: E k, E k+2)
//   N k   the end prefetch, IRC from PC + k
//   R, W  the operand read and write (R.b, W.l, "R at An - s" ...)
//   X     the indexed address (its words at PC, PC moved past them)
//   F.r, F.w  a bit field's read and write (the core's field routines)
//   P k   PC += k; cc, Dn, An, lvl: notes the back-end passes over
//
// besides the words the 68020's lines share (refill, refill (not taken),
// exception 8, repeat, transfers, field read, field write, latch). The
// operand reads of the common families follow one rule, by what the
// instruction fetched before its operand (Ce030_OperandSteps); the groups
// add what each instruction does after it (ce030_lines*.cpp). Every row has
// its line (a row without one stops the generator); the table fills the
// matrix's cycle-exact slot of the 68030.
#pragma once

#include <string>
#include <vector>

#include "cpu/gen/ce020.h"

// The row's line, parsed; empty where none is written.
std::vector<std::vector<Ce020Step>> Ce030_StepLine(const InstrForm &form);
// The line as text, null where none is written.
const char *Ce030_StepLineText(const InstrForm &form);

// What an instruction fetched before its memory operand: nothing (A), an
// immediate word (B) or long (C); D: a register source whose
// read-modify-write makes the end prefetch before it reads.
enum class Ce030Column { A, B, C, D };
// The steps up to and including the operand read in `mode` (null for a
// mode the rule has no read for).
const char *Ce030_OperandSteps(int mode, Ce030Column column);
// The steps of a destination that is only written, up to its end
// prefetch (CLR, Scc); null for a mode without.
const char *Ce030_WriteOnlySteps(int mode);
// The offset of the end prefetch after an operand in `mode` of `size`,
// `before` bytes of extension words ahead of it (0 after an indexed mode,
// which moved PC past its words).
int Ce030_EndOffset(int mode, int size, int before);
// The PC step at the end: "P n" for the bytes not yet added, empty after
// an indexed mode.
std::string Ce030_FinalStep(int mode, int size, int before);

// The groups' lines (ce030_lines*.cpp), empty for another group's row.
// MOVE, MOVEA; ADD, SUB, AND, OR, CMP, EOR and their address, extended and
// memory forms; the word multiply and divide, ABCD, SBCD, PACK, UNPK, EXG.
std::string Ce030_MoveAndArithmeticLines(const InstrForm &form);
// The immediate operations and their CCR and SR forms, NEGX, NEG, NOT,
// CLR, ADDQ, SUBQ, NBCD, SWAP, EXT, TST, TAS and BKPT.
std::string Ce030_OperandLines(const InstrForm &form);
// Scc, DBcc, TRAPcc, Bcc, BRA, BSR, MOVEQ, CHK, LEA, PEA, JMP, JSR, LINK,
// UNLK, MOVE USP, TRAP, TRAPV, RESET, NOP, STOP and the returns.
std::string Ce030_FlowLines(const InstrForm &form);
// The shifts and rotates, the bit fields and the FPU's instructions.
std::string Ce030_ShiftFieldAndCoprocessorLines(const InstrForm &form);

class Ce030Backend final : public Ce020Backend {
public:
	Ce030Backend();
};
