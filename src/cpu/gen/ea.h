// Effective addresses of the handler families: the address and the
// immediates are the sequencer's (the 68000/68010 queue's code is in
// ea.cpp: extension words from irc with their refills, the internal cycles
// of the predecrement and indexed modes in their place, the brief format);
// the register update of (An)+ and -(An) and the operand reads of every
// size are written in the common steps.
#pragma once

#include <string>

#include "cpu/gen/backend.h"

// The PC offset of a read operand in `mode`: (An), (An)+, (d16,An),
// (d8,An,Xn), (d16,PC), (d8,PC,Xn) 2; -(An) and (xxx).W 4; (xxx).L 6.
int Ea_ReadOffset(int mode);

// Declares `const uint32_t <name>` with the operand's address. Extension
// words come from irc, each followed by its refill; the indexed modes make
// I(2) while their extension word is in irc, before its refill; -(An) makes
// I(2) when `predecrement_cycles` is set (directly before the access, which
// the caller makes next).
// The register field is that of `which` (declared only for modes with a
// register); the second form takes a register-number expression the family
// has already declared.
EaOperand Ea_Address(Handler &h, int mode, int size, Operand which, const char *name,
                     bool predecrement_cycles);
EaOperand Ea_Address(Handler &h, int mode, int size, const std::string &reg, const char *name,
                     bool predecrement_cycles);

// The target of JMP and JSR in a control mode into `const uint32_t <name>`,
// by the sequencer's rule (`reg` the register-number expression).
void Ea_ControlTarget(Handler &h, int mode, const std::string &reg, const char *name);

// The address code every sequencer shares: the modes whose extension words
// are taken as they stand (the sequencer's take_word), `at` the offset from
// the PC of the next extension word (the base of (d16,PC)); the indexed
// modes are left to the sequencer, which calls this first.
EaOperand Ea_OperandAt(Handler &h, int mode, int size, const std::string &reg, const char *name,
                       bool predecrement_cycles, int at);

// Size step of (An)+ and -(An): 1 (A7: 2) for a byte, 2 for a word, 4 for a long.
std::string Ea_Step(int size, const std::string &reg);

// The (An)+ or -(An) register update after the operand's access (nothing for other modes).
void Ea_Update(Handler &h, const EaOperand &ea);

// Reads the operand into `const uint32_t <name>` (a long as two words, high first).
void Ea_Read(Handler &h, const EaOperand &ea, const char *name);

// The immediate of `size` from the extension words: a byte is the low byte
// of its word, a long two words high first.
void Ea_Immediate(Handler &h, int size, const char *name);

// Value of a register operand at the size, as an expression.
std::string Ea_RegisterValue(int mode, int size, const std::string &reg);
