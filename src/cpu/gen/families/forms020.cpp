// Integer forms the 68020 added to the 68000's instructions, for the
// 68020-68060 tables: Bcc.L and BSR.L (the 0xFF displacement byte, a byte
// branch that faults on the 68000/68010), JSR with an indexed target,
// EXTB.L, LINK.L, TRAPcc, TST on An and on an immediate, and MULU/MULS.L
// and DIVU/DIVS.L through the core's m68k_multiply_long /
// m68k_divide_long.
#include "cpu/gen/ea.h"
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool LongBranch(const InstrForm &form)
{
	return (form.mnemonic == MN_Bcc || form.mnemonic == MN_BSR) && (form.opcode & 0xFF) == 0xFF;
}

bool Claims(const InstrForm &form, int level)
{
	if (level < 2)
		return false;
	const bool indexed_jsr = form.mnemonic == MN_JSR && (form.src_mode == Ad8r || form.src_mode == PC8r);
	const bool link_long = form.mnemonic == MN_LINK && form.size == OPERAND_SIZE_LONG;
	const bool tst_020 = form.mnemonic == MN_TST && (form.src_mode == Areg || form.src_mode == Immd);
	return LongBranch(form) || indexed_jsr || link_long || tst_020 || form.mnemonic == MN_TRAPcc ||
	       (form.mnemonic == MN_EXT && form.opcode == 0x49C0) || form.mnemonic == MN_MULL || form.mnemonic == MN_DIVL;
}

// JSR (d8,An,Xn) / (d8,PC,Xn): the indexed step leaves the stream past the
// index's words, in either format, so the return address is where it
// stands; an odd target faults there, before anything is pushed. The
// target is loaded before the push, which a bus error then finds done.
// The count is the transfer rule's 8 and 6 for the indexed target.
void WriteIndexedJsr(Handler &h)
{
	h.begin(MN_JSR);
	h.term(6);
	Ea_ControlTarget(h, h.form.src_mode, h.form.src_mode == Ad8r ? h.src_reg() : "", "target");
	h.odd_target("target");
	h.line("const uint32_t return_pc = %s;", h.pc().c_str());
	// A table whose instructions restart after a fault pushes first, so a
	// fault there finds the instruction's own address still in place.
	const bool restartable = h.be.restartable();
	if (!restartable)
		h.jump("target");
	h.line("const uint32_t sp = m68k_areg(7) - 4;");
	h.areg_update("m68k_areg(7) = sp;");
	h.write_long("sp", "return_pc", LongOrder::HighFirst, false);
	if (restartable)
		h.jump("target");
	h.refill();
	h.leave();
}

// LINK.L An,#<long>: A7 lowered, the next instruction's word, then the
// push of An, which a bus error finds with A7 lowered and An unchanged.
// LINK.L A7 pushes the decremented A7, as LINK.W does.
void WriteLinkLong(Handler &h)
{
	h.begin(MN_LINK);
	const std::string reg = h.src_reg();
	h.take_long("displacement");
	h.line("const uint32_t sp = m68k_areg(7) - 4;");
	h.areg_update("m68k_areg(7) = sp;");
	h.line("const uint32_t value = m68k_areg(%s);", reg.c_str());
	EaOperand stack;
	stack.size = OPERAND_SIZE_LONG;
	stack.address = "sp";
	OperationEnd end;
	end.write = &stack;
	end.value = "value";
	end.result_after_write = true;
	end.result = [&h, reg] {
		h.line("m68k_areg(%s) = sp;", reg.c_str());
		h.areg_update("m68k_areg(7) = sp + displacement;");
	};
	Operand_Finish(h, end);
}

// TST An (the low word or the whole register) and TST #imm: the flags only.
void WriteTst(Handler &h)
{
	h.begin(MN_TST);
	Operand_ReadSource(h, h.form.size, "value");
	OperationEnd end;
	end.flags = "regflags.nzvc = sem_logic_flags(value, " + std::to_string(h.form.size) + ");";
	Operand_Finish(h, end);
}

// TRAPcc with a word operand (0x_FA), a long (0x_FB) or none (0x_FC): the
// operand's words are read and not used; the stream moves past the whole
// instruction, then the trap when the condition holds (its frame holds the
// next instruction), else the next instruction's word. 4 per instruction
// word on both paths.
void WriteTrapcc(Handler &h)
{
	const int operand = (h.form.opcode & 7) == 2 ? 2 : (h.form.opcode & 7) == 3 ? 4 : 0;
	h.begin(MN_TRAPcc, 4 + 2 * operand);
	if (operand == 2)
		h.discard_word("operand");
	if (operand == 4)
		h.discard_long("operand");
	h.pc_add(2 + operand);
	h.code.open("if (sem_condition(%d, regflags.nzvc))", h.form.cond);
	h.exception("m68k_exception(7);");
	h.code.close();
	h.end_fetch();
	h.leave();
}

// Bcc.L and BSR.L: the 32-bit displacement follows the opcode and is read
// before the condition; the target is the opcode's address + 2 +
// displacement. A taken branch returns 10; Bcc.L's other paths 12, BSR.L
// 10 on each (the 68020's counts, not its transfer rule). An odd Bcc
// target faults with PC on the branch; BSR's reports the target as the
// faulting PC too, and pushes nothing.
void WriteLongBranch(Handler &h)
{
	const bool bsr = h.form.mnemonic == MN_BSR;
	const int cond = h.form.cond;
	h.begin(h.form.mnemonic, bsr ? 10 : 12);
	h.fixed_count(CLASS_68020, bsr ? 10 : 12);
	h.take_long("displacement");
	h.line("const uint32_t target = %s + 2 + displacement;", h.pc().c_str());
	if (!bsr && cond != 0)
		h.code.open("if (sem_condition(%d, regflags.nzvc))", cond);
	if (bsr) {
		h.code.open("if (target & 1)");
		h.exception("m68k_address_error(opcode, target, 0, 1, target);");
		h.code.close();
		h.line("const uint32_t sp = m68k_areg(7) - 4;");
		h.areg_update("m68k_areg(7) = sp;");
		h.seq()->write_stack_long(h, "sp", h.pc() + " + 6");
	} else {
		h.odd_target("target");
	}
	h.branch("target");
	h.refill();
	if (!bsr)
		h.exit_count(10);
	h.leave();
	if (!bsr && cond != 0) {
		h.code.close();
		h.pc_add(6);
		h.refill_not_taken(false);
		h.leave();
	}
}

// EXTB.L Dn: the low byte sign-extended to 32 bits.
void WriteExtb(Handler &h)
{
	h.begin(MN_EXT);
	const std::string reg = h.src_reg();
	OperationEnd end;
	end.kernel = [&h, reg] { h.line("const uint32_t result = sem_sext8(m68k_dreg(%s));", reg.c_str()); };
	end.result = [&h, reg] { h.line("m68k_dreg(%s) = result;", reg.c_str()); };
	end.flags = "regflags.nzvc = sem_logic_flags(result, 2);";
	Operand_Finish(h, end);
}

// The extension word, then the long source; the stream past the whole
// instruction before the core's routine, whose divide by zero reports the
// next instruction; the next instruction's word only where the routine
// took no exception. The 68020 counts its transfer rule; the fast tables
// add 4 without a memory source (8 from Dn, 16 with an immediate).
void WriteMulDivLong(Handler &h)
{
	const int mode = h.form.dst_mode; // the extension word is the description's source
	h.begin(h.form.mnemonic);
	h.take_word("extension");
	if (mode == Dreg || mode == Immd)
		h.term(4, CLASS_FAST);

	if (mode == Dreg) {
		h.line("const uint32_t source = m68k_dreg(%s);", h.dst_reg().c_str());
	} else if (mode == Immd) {
		Ea_Immediate(h, OPERAND_SIZE_LONG, "source");
	} else {
		const EaOperand ea = Ea_Address(h, mode, OPERAND_SIZE_LONG, Operand::Dst, "address", true);
		Ea_Read(h, ea, "source");
		Ea_Update(h, ea);
	}
	h.pc_add(h.form.length);
	h.code.open("if (!%s(static_cast<uint16_t>(opcode), source, static_cast<uint16_t>(extension)))",
	            h.form.mnemonic == MN_MULL ? "m68k_multiply_long" : "m68k_divide_long");
	h.leave_exception();
	h.code.close();
	h.end_fetch();
	h.leave();
}

void Write(Handler &h)
{
	if (LongBranch(h.form))
		WriteLongBranch(h);
	else if (h.form.mnemonic == MN_JSR)
		WriteIndexedJsr(h);
	else if (h.form.mnemonic == MN_LINK)
		WriteLinkLong(h);
	else if (h.form.mnemonic == MN_TRAPcc)
		WriteTrapcc(h);
	else if (h.form.mnemonic == MN_TST)
		WriteTst(h);
	else if (h.form.mnemonic == MN_EXT)
		WriteExtb(h);
	else
		WriteMulDivLong(h);
}

} // namespace

const Family family_forms020 = {"forms020", Claims, Write, {}, CLASS_68020 | CLASS_FAST};
