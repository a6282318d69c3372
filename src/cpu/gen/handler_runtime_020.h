// What the generated handlers of the 68020/68030 prefetch family call
// besides the CPU core's shared interfaces: the instruction word at an
// offset from the 68020 prefetch buffer, the refills after a change of
// flow and after a branch that is not taken, and the indexed effective
// address in every format. The CPU core defines these with its 68020
// prefetch pipeline. Included first by every generated file of the family.
#pragma once

#include <cstdint>

#include "memory.h"
#include "cpu/bitfield.h"  // the memory bit fields
#include "cpu/exceptions.h"
#include "cpu/fpu/fpu.h"   // the FPU unit's entries
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "cpu/mmuop.h"     // the 68030 MMU's instructions (the 68030 tables)
#include "cpu/mnemonics.h"
#include "cpu/muldiv.h"
#include "cpu/semantics.h"
#include "cpu/gen/handler_common.h"

// The instruction word at PC + offset (zero-extended), from the buffer.
uint32_t m68k_iword_020(int offset);
// The same for the next instruction's opcode, which IRC takes: a bus error
// on its long waits for that instruction.
uint32_t m68k_irc_020(int offset);
// Reload the buffer at PC and put the word there in IRC: after a taken
// change of flow, and (the second entry) after a branch that is not taken.
void m68k_refill_prefetch_020();
void m68k_refill_prefetch_not_taken();
// The address of a (d8,An,Xn) or (d8,PC,Xn) operand whose extension word
// stands at PC, brief or full format (memory indirection included); PC
// ends past the extension word and its displacements. The second argument
// is a slot number only the 68030 MMU variant reads (handlers pass 0).
uint32_t m68k_ea_indexed(uint32_t base, int slot);
