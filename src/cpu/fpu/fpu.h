// The FPU instructions' entries from the handler tables: the 68881/68882
// coprocessor of the 68020/68030 (and of a 68000/68010 in the fast mode) and
// the internal FPU of the 68040/68060. The floating-point unit itself is not
// emulated yet: every entry answers as the CPU does without an FPU (the
// line-F exception, or the 68040/68060's unimplemented-FPU frame).
#pragma once

#include <cstdint>

// Instruction pointer past the extension word (general, FScc), at the
// displacement (FDBcc) or past the whole instruction (FTRAPcc, FBcc).
void fpu_execute_general(uint32_t opcode, uint32_t extension);
void fpu_execute_scc(uint32_t opcode, uint32_t extension);
void fpu_execute_dbcc(uint32_t opcode, uint32_t extension);
void fpu_execute_trapcc(uint32_t opcode, uint32_t opcode_address, uint32_t extension);
void fpu_execute_bcc(uint32_t opcode, uint32_t after_opcode, uint32_t displacement);
void fpu_execute_save(uint32_t opcode);
void fpu_execute_restore(uint32_t opcode);

// Exception kinds of fpu_raise_exception: 0 unimplemented instruction, 1 FPU
// absent or disabled, 2-5 unimplemented data type, 6 unimplemented
// effective address.
void fpu_raise_exception(uint32_t opcode, uint32_t extension, uint32_t ea, uint32_t instruction_address, int kind,
                         const double *operand, int fp_register);
// The path of an instruction when the FPU is absent or disabled.
void fpu_absent_exception(uint32_t opcode, uint32_t extension, uint32_t ea, uint32_t instruction_address);
