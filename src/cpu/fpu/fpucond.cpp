// The FPU's conditional instructions: FBcc, FDBcc, FScc and FTRAPcc test
// one of the 32 floating-point predicates against the last result.
#include <cmath>

#include "cpu/cpuconfig.h"
#include "cpu/exceptions.h"
#include "cpu/fpu/fpu.h"
#include "cpu/fpu/fpucommon.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "cpu/semantics.h"

using namespace fpu_common;

namespace {

// The last result falls in one of four classes; each predicate is true for
// a set of them.
constexpr uint8_t POSITIVE = 1, NEGATIVE = 2, ZERO = 4, UNORDERED = 8;
constexpr uint8_t PREDICATE_CLASSES[16] = {
	0,                                // F
	ZERO,                             // EQ
	POSITIVE,                         // OGT
	POSITIVE | ZERO,                  // OGE
	NEGATIVE,                         // OLT
	NEGATIVE | ZERO,                  // OLE
	POSITIVE | NEGATIVE,              // OGL
	POSITIVE | NEGATIVE | ZERO,       // OR
	UNORDERED,                        // UN
	UNORDERED | ZERO,                 // UEQ
	UNORDERED | POSITIVE,             // UGT
	UNORDERED | POSITIVE | ZERO,      // UGE
	UNORDERED | NEGATIVE,             // ULT
	UNORDERED | NEGATIVE | ZERO,      // ULE
	UNORDERED | POSITIVE | NEGATIVE,  // NE
	UNORDERED | POSITIVE | NEGATIVE | ZERO, // T
};

// The opening all four share: false when the instruction ended here
// (no FPU, or a 68060 that leaves the instruction to software).
bool Enter(uint32_t opcode, uint32_t extension, uint32_t instruction, bool trap_on_68060)
{
	FpuState &f = regs.fpu;
	if (!Present()) {
		fpu_absent_exception(opcode, extension, 0, instruction);
		return false;
	}
	f.fpiar = instruction;
	if (Is6888x())
		f.busy = 1;
	if (trap_on_68060 && FpuModel() == 68060 && current_cpu_config.trap_unimplemented_fpu) {
		fpu_raise_exception(opcode, extension, 0, instruction, FPU_KIND_UNIMPLEMENTED_INSTRUCTION, nullptr, -1);
		return false;
	}
	return true;
}

// The predicate of the instruction, or -1 after the line-F exception for
// one above 31.
int Condition(uint32_t opcode, uint32_t predicate, uint32_t instruction)
{
	const int result = fpu_test_condition(static_cast<int>(predicate & 0x3F));
	if (result < 0)
		UnknownInstruction(opcode, instruction);
	return result;
}

} // namespace

int fpu_test_condition(int predicate)
{
	if (predicate < 0 || predicate > 31)
		return -1;
	FpuState &f = regs.fpu;
	const double r = f.last_result;
	const bool nan = std::isnan(r);
	// BSUN joins the exception byte (nothing is cleared: a test is no
	// operation) and reaches the accrued byte as IOP.
	if (predicate >= 16 && nan) {
		f.status_bits |= FPSR_BSUN;
		f.fpsr |= fpu_accrued_bits(FPSR_BSUN);
	}
	const uint8_t cls = nan ? UNORDERED : r == 0.0 ? ZERO : r < 0.0 ? NEGATIVE : POSITIVE;
	return (PREDICATE_CLASSES[predicate & 15] & cls) != 0 ? 1 : 0;
}

void fpu_execute_bcc(uint32_t opcode, uint32_t after_opcode, uint32_t displacement)
{
	FpuState &f = regs.fpu;
	const uint32_t instruction = after_opcode - 2;
	f.exception_taken = f.branch_taken = 0;
	if (!Enter(opcode, 0, instruction, false))
		return;
	if (Condition(opcode, opcode, instruction) == 1) {
		m68k_setpc(after_opcode + displacement);
		f.branch_taken = 1;
	}
}

void fpu_execute_dbcc(uint32_t opcode, uint32_t extension)
{
	FpuState &f = regs.fpu;
	const uint32_t instruction = m68k_getpc() - 4;
	f.exception_taken = f.branch_taken = 0;
	const uint32_t displacement_address = m68k_getpc();
	const uint32_t target = displacement_address + sem_sext16(aux_next_iword());
	if (!Enter(opcode, extension, instruction, true))
		return;
	const int condition = Condition(opcode, extension, instruction);
	if (condition != 0)
		return;
	uint32_t &d = m68k_dreg(static_cast<int>(opcode & 7));
	const uint32_t low = d & 0xFFFF;
	d = (d & 0xFFFF0000u) | ((low - 1) & 0xFFFF);
	if (low != 0) {
		m68k_setpc(target);
		f.branch_taken = 1;
	}
}

void fpu_execute_scc(uint32_t opcode, uint32_t extension)
{
	const uint32_t instruction = m68k_getpc() - 4;
	regs.fpu.exception_taken = 0;
	const bool data_register = ((opcode >> 3) & 7) == 0;
	uint32_t ea = 0;
	bool immediate = false;
	if (!data_register && (!OperandAddress(opcode, 1, &ea, &immediate) || immediate)) {
		UnknownInstruction(opcode, instruction);
		return;
	}
	if (!Enter(opcode, extension, instruction, true))
		return;
	const int condition = Condition(opcode, extension, instruction);
	if (condition < 0)
		return;
	const uint32_t byte = condition ? 0xFF : 0x00;
	if (data_register) {
		uint32_t &d = m68k_dreg(static_cast<int>(opcode & 7));
		d = (d & 0xFFFFFF00u) | byte;
	} else {
		aux_put_byte(ea, byte);
	}
}

void fpu_execute_trapcc(uint32_t opcode, uint32_t opcode_address, uint32_t extension)
{
	regs.fpu.exception_taken = 0;
	if (!Enter(opcode, extension, opcode_address, true))
		return;
	// The trap is an exception the unit took: the caller leaves the
	// refilled stream alone.
	if (Condition(opcode, extension, opcode_address) == 1) {
		m68k_exception(7);
		regs.fpu.exception_taken = 1;
	}
}
