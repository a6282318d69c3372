// The ordinary operand roles of the families of lines 5-C: the source
// operand of an <ea>,Dn form and the read of a read-modify-write memory
// operand, each with its odd-address test, bus-error PC offset and (An)+ /
// -(An) update, and the end of the operation, which the sequencer places
// by its class's rule, so a family built on them serves every class.
#pragma once

#include "cpu/gen/ea.h"

// Reads the source of h.form (its src_mode) at `size` into `const uint32_t
// <name>` (a long read from memory is a plain uint32_t): a register value, an
// immediate from the extension words, or memory by the mode's sequence with
// the odd test of a word or long (an address error on read), the bus-error
// PC offset and the register update after the read.
void Operand_ReadSource(Handler &h, int size, const char *name);

// The memory destination of a read-modify-write (h.form's dst_mode): the
// address into `address`, the odd test of a word or long, the bus-error PC
// offset stored once, the read into `dst` and the register update.
EaOperand Operand_ReadModify(Handler &h, int size);

// The end of the operation (see OperationEnd): the final fetch, the flags,
// the register or memory write (a read-modify-write's destination through
// `end.write`) and the PC, placed by the sequencer; then the exit.
void Operand_Finish(Handler &h, const OperationEnd &end);

// True for the modes whose address takes 2 internal cycles before any access.
bool Operand_HasAddressCycles(int mode);
// Whether an operand of `mode` is in memory (not a register or an immediate).
bool Operand_IsMemory(int mode);
