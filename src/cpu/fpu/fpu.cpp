// The FPU instructions without a floating-point unit.
#include "cpu/fpu/fpu.h"

#include "cpu/cpuconfig.h"
#include "cpu/exceptions.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"
#include "cpu/memaccess.h"
#include "log.h"

namespace {

constexpr int KIND_ABSENT = 1;

uint32_t Model() { return current_cpu_config.cpu_model; }

void Push(uint32_t value, int bytes)
{
	regs.regs[15] -= static_cast<uint32_t>(bytes);
	if (bytes == 4)
		x_put_long(regs.regs[15], value);
	else
		x_put_word(regs.regs[15], value);
}

// Enters supervisor state on the stack an FPU exception uses: the ISP on a
// 68060 (and below the 68020), else the MSP when M is set.
void EnterSupervisorForFpu()
{
	regs.t1 = regs.t0 = 0;
	m68k_compose_sr();
	if (regs.s)
		return;
	regs.usp = regs.regs[15];
	const bool master = Model() >= 68020 && Model() != 68060 && regs.m;
	regs.regs[15] = master ? regs.msp : regs.isp;
	regs.s = 1;
	// mmu_set_super joins here with the 68040/68060 MMU.
}

// Every entry finds the unit absent while no FPU is emulated.
void Absent(uint32_t opcode, uint32_t extension)
{
	regs.fpu.exception_taken = 0;
	fpu_absent_exception(opcode, extension, 0, regs.instr_pc);
}

} // namespace

void fpu_raise_exception(uint32_t opcode, uint32_t extension, uint32_t ea, uint32_t instruction_address, int kind,
                         const double *operand, int fp_register)
{
	FpuState &f = regs.fpu;
	EnterSupervisorForFpu();
	f.pending_state = 1;
	f.pending_extension = static_cast<uint16_t>(extension);
	f.pending_opcode = static_cast<uint16_t>(opcode);
	f.pending_marker = 0xFFFF;
	f.fpiar = instruction_address;
	if (operand != nullptr)
		f.pending_operand1 = *operand;
	f.pending_kind = static_cast<uint16_t>(kind);
	const uint32_t next = m68k_getpc();
	uint32_t stacked_pc = next;
	uint32_t format = 0x202C;
	if (Model() == 68060) {
		if (kind == KIND_ABSENT) {
			Push(instruction_address, 4);
			Push(ea, 4);
			format = 0x402C;
			stacked_pc = instruction_address;
		} else if (kind == 0) {
			Push(ea, 4);
		} else if (kind <= 5) {
			f.pending_state = 2;
			Push(ea, 4);
			format = 0x20DC;
		} else {
			format = 0x00F0;
			stacked_pc = instruction_address;
		}
	} else {
		f.pending_operand2 = fp_register >= 0 && fp_register < 8 ? f.fp_regs[fp_register] : 0.0;
		if (kind >= 2 && kind <= 5) {
			f.pending_state = 2;
			format = 0x20DC;
		}
		Push(ea, 4);
	}
	Push(format, 2);
	Push(stacked_pc, 4);
	Push(regs.sr, 2);
	const int vector = format == 0x20DC ? 55 : format == 0x00F0 ? 60 : 11;
	const uint32_t new_pc = x_get_long(regs.vbr + 4u * static_cast<uint32_t>(vector));
	core_log_printf("FPU EXCEPTION %d OP=%04X-%04X EA=%08X PC=%08X -> %08X\n", kind, opcode & 0xFFFF,
	                extension & 0xFFFF, ea, stacked_pc, new_pc);
	m68k_setpc(new_pc);
	f.exception_taken = 1;
}

void fpu_absent_exception(uint32_t opcode, uint32_t extension, uint32_t ea, uint32_t instruction_address)
{
	const uint32_t model = Model();
	if (model <= 68030) {
		core_log_printf("6888x no FPU: %04X-%04X PC=%08X\n", opcode & 0xFFFF, extension & 0xFFFF,
		                instruction_address);
	} else {
		// A 68040 without FPU, a 68060 whose FPU is absent or disabled by
		// PCR: the unimplemented-FPU frame.
		core_log_printf("no FPU: %04X-%04X PC=%08X\n", opcode & 0xFFFF, extension & 0xFFFF, instruction_address);
		fpu_raise_exception(opcode, extension, ea, instruction_address, KIND_ABSENT, nullptr, -1);
		return;
	}
	m68k_setpc(instruction_address);
	regs.fpu.exception_taken = 1;
	m68k_illegal_instruction(opcode);
}

void fpu_execute_general(uint32_t opcode, uint32_t extension) { Absent(opcode, extension); }

void fpu_execute_scc(uint32_t opcode, uint32_t extension) { Absent(opcode, extension); }

void fpu_execute_dbcc(uint32_t opcode, uint32_t extension) { Absent(opcode, extension); }

void fpu_execute_trapcc(uint32_t opcode, uint32_t /*opcode_address*/, uint32_t extension) { Absent(opcode, extension); }

void fpu_execute_bcc(uint32_t opcode, uint32_t /*after_opcode*/, uint32_t /*displacement*/) { Absent(opcode, 0); }

void fpu_execute_save(uint32_t opcode) { Absent(opcode, 0); }

void fpu_execute_restore(uint32_t opcode) { Absent(opcode, 0); }
