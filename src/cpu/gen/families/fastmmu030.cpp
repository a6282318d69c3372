// The 68030 MMU instructions (PMOVE, PFLUSH, PLOAD and PTEST, opcodes
// F000-F03F with an MMU extension word) of the fast tables and of the
// prefetch 68030 table: the handler reads the extension word and the
// operand's address and hands both to the core's mmu_op30 with the stream
// past the whole instruction. Dn and An give the address 0; (An)+ and
// -(An) step An by 4 whatever the register's size. The step is kept only
// when mmu_op30 carries the instruction out: without an MMU model it
// refuses those two modes with the line-F exception, and a refused
// instruction leaves An as it was (its frame holds the instruction's
// address, so a handler that emulates it finds An unchanged). The 68030
// prefetch buffer then reads the next instruction's word, after a refusal
// the exception's refill stands. The count is 4, 2 more for -(An), 4 for
// each extension word of the operand (an indexed operand's counting as
// one), in both tables. Privileged (begin()).
#include "cpu/gen/ea.h"
#include "cpu/gen/families/families.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Claims(const InstrForm &form, int level) { return level >= 3 && form.mnemonic == MN_MMUOP030; }

int OperandWords(int mode)
{
	switch (mode) {
	case Ad16: case Ad8r: case absw: return 1;
	case absl: return 2;
	default: return 0;
	}
}

void Write(Handler &h)
{
	const int mode = h.form.src_mode;
	const int cycles = 4 + (mode == Apdi ? 2 : 0) + 4 * OperandWords(mode);
	h.begin(MN_MMUOP030, cycles);
	h.fixed_count(CLASS_68020, cycles);
	h.line("const uint32_t opcode_address = %s;", h.pc().c_str());
	h.take_word("extension");
	EaOperand ea;
	if (mode == Dreg || mode == Areg) {
		ea.mode = mode;
		ea.address = "address";
		h.line("const uint32_t address = 0;");
	} else {
		ea = Ea_Address(h, mode, OPERAND_SIZE_LONG, Operand::Src, "address", false);
	}
	h.pc_add(h.form.length);
	// Only the 68020/68030 buffer fetches a word after the operation: on the
	// other streams a form without a step needs no test of the outcome.
	if (mode == Aipi || mode == Apdi || h.be.cpu_class() == CLASS_68020) {
		h.code.open("if (mmu_op30(opcode_address, opcode, extension, address) == 0)");
		if (mode == Aipi || mode == Apdi)
			Ea_Update(h, ea);
		h.end_fetch();
		h.close_skipped_by_exception();
	} else {
		h.line("mmu_op30(opcode_address, opcode, extension, address);");
	}
	h.leave();
}

} // namespace

const Family family_fastmmu030 = {"fastmmu030", Claims, Write, {}, CLASS_FAST | CLASS_68020};
