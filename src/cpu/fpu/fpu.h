// The floating-point unit: the 68881/68882 coprocessor of the 68020/68030
// (and of a 68000/68010 in the fast mode) and the internal FPU of the
// 68040/68060. Values live in FP0-FP7 as host doubles and every operation
// is the host's double arithmetic; the guest's operand formats exist only
// where values cross to memory (cpu/fpu/fpuformat.h). The entries below are
// what the handler tables' F-line rows call.
#pragma once

#include <cstdint>

// Instruction entries. The PC is past the extension word (general, FScc),
// at the displacement (FDBcc), past the whole instruction (FTRAPcc, FBcc)
// or past the opcode (FSAVE, FRESTORE). Each clears regs.fpu.exception_taken
// and sets it when it changed the program flow itself; FBcc and FDBcc set
// regs.fpu.branch_taken when they branch.
void fpu_execute_general(uint32_t opcode, uint32_t extension);
void fpu_execute_scc(uint32_t opcode, uint32_t extension);
void fpu_execute_dbcc(uint32_t opcode, uint32_t extension);
void fpu_execute_trapcc(uint32_t opcode, uint32_t opcode_address, uint32_t extension);
void fpu_execute_bcc(uint32_t opcode, uint32_t after_opcode, uint32_t displacement);
void fpu_execute_save(uint32_t opcode);
void fpu_execute_restore(uint32_t opcode);

// The exception kinds of fpu_raise_exception
enum FpuExceptionKind : int {
	FPU_KIND_UNIMPLEMENTED_INSTRUCTION = 0,
	FPU_KIND_ABSENT = 1,                    // absent or disabled
	FPU_KIND_PACKED_SOURCE = 4,             // unimplemented data type: packed source
	FPU_KIND_PACKED_DESTINATION = 5,        // ... packed destination
	FPU_KIND_UNIMPLEMENTED_EA = 6,          // 68060 unimplemented effective address
};
void fpu_raise_exception(uint32_t opcode, uint32_t extension, uint32_t ea, uint32_t instruction_address, int kind,
                         const double *operand, int fp_register);
// The path of an instruction when the FPU is absent or disabled.
void fpu_absent_exception(uint32_t opcode, uint32_t extension, uint32_t ea, uint32_t instruction_address);
// True when an exception was taken: the FPU is absent or disabled, or (with
// the trap-unimplemented flag on a 68040/68060) the instruction is one the
// chip leaves to software.
bool fpu_check_unimplemented(uint32_t opcode, uint32_t extension, uint32_t ea, uint32_t instruction_address,
                             const double *source, int fp_register);
bool fpu_check_unimplemented_ea(uint32_t opcode, uint32_t extension, uint32_t ea, uint32_t instruction_address);

// Operands of the general instruction. fetch: 1 read, 0 an encoding that is
// not valid, -1 an exception was taken; *ea is 0 for a register or an
// immediate. store: 1 stored or an exception taken, 0 not valid.
int fpu_fetch_source(uint32_t opcode, uint32_t extension, double *value, uint32_t instruction_address, uint32_t *ea);
int fpu_store_operand(double value, uint32_t opcode, uint32_t extension, uint32_t instruction_address);

// FPSR bits
constexpr uint32_t FPSR_CC_N = 0x08000000u, FPSR_CC_Z = 0x04000000u, FPSR_CC_I = 0x02000000u,
                   FPSR_CC_NAN = 0x01000000u;
constexpr uint32_t FPSR_BSUN = 0x8000u, FPSR_SNAN = 0x4000u, FPSR_OPERR = 0x2000u, FPSR_OVFL = 0x1000u,
                   FPSR_UNFL = 0x0800u, FPSR_DZ = 0x0400u, FPSR_INEX2 = 0x0200u, FPSR_INEX1 = 0x0100u;
constexpr uint32_t FPSR_AEXC_IOP = 0x80u, FPSR_AEXC_OVFL = 0x40u, FPSR_AEXC_UNFL = 0x20u, FPSR_AEXC_DZ = 0x10u,
                   FPSR_AEXC_INEX = 0x08u;
// The accrued bits that an operation's exception bits add to FPSR's
// accrued byte: IOP for BSUN, SNAN or OPERR, OVFL, UNFL when also inexact,
// DZ, INEX for INEX1, INEX2 or OVFL.
uint32_t fpu_accrued_bits(uint32_t exceptions);
// FPSR as the guest reads it: the stored quotient and accrued bytes, the
// exception byte of the last operation, the condition codes of the last
// result (N its sign, and Z, I or NAN).
uint32_t fpu_compose_fpsr();
// FPSR as the guest writes it: every byte is kept, the condition codes as a
// last result that gives them back.
void fpu_write_fpsr(uint32_t value);

// The FMOVECR constant at ROM offset 0x00-0x3F; false for an offset without one.
bool fpu_get_rom_constant(int offset, double *value);

// A condition predicate (0-63) on the last result: 1 true, 0 false, -1 for
// the invalid predicates above 31. Predicates 16-31 set BSUN on a NaN.
int fpu_test_condition(int predicate);

// FPU reset, as part of the CPU reset: FPCR, FPSR, FPIAR and the pending
// exception cleared, the last result 1.0; FP0-FP7 and the busy state stay.
void fpu_reset();
