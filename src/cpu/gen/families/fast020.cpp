// 68020 integer forms of the fast 68020-68060 tables that no 68000 family
// has: Bcc.L and BSR.L (the 0xFF displacement byte, a byte branch that
// faults on the 68000/68010), JSR with an indexed target, EXTB.L, LINK.L,
// TRAPcc, TST on An and on an immediate, and MULU/MULS.L and DIVU/DIVS.L
// through the core's
// m68k_multiply_long / m68k_divide_long.
#include "cpu/gen/ea.h"
#include "cpu/gen/families/families.h"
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

// JSR (d8,An,Xn) / (d8,PC,Xn): the return address is where the stream
// stands after the index's words, in either format.
void WriteIndexedJsr(Handler &h)
{
	h.begin(MN_JSR, 14);
	Ea_ControlTarget(h, h.form.src_mode, h.form.src_mode == Ad8r ? h.src_reg() : "", "target");
	h.line("const uint32_t return_pc = fast_pc();");
	h.code.open("if (target & 1)");
	h.exception("m68k_address_error_on_fetch(opcode, target);");
	h.code.close();
	h.line("const uint32_t sp = m68k_areg(7) - 4;");
	h.areg_update("m68k_areg(7) = sp;");
	h.be.write_stack_long(h, "sp", "return_pc");
	h.jump("target");
	h.leave();
}

// LINK.L An,#<long>
void WriteLinkLong(Handler &h)
{
	h.begin(MN_LINK);
	const std::string reg = h.src_reg();
	h.line("const uint32_t displacement = (fast_word(2) << 16) | fast_word(4);");
	h.line("const uint32_t sp = m68k_areg(7) - 4;");
	h.be.write_stack_long(h, "sp", "m68k_areg(" + reg + ")");
	h.line("m68k_areg(%s) = sp;", reg.c_str());
	h.areg_update("m68k_areg(7) = sp + displacement;");
	h.pc_add(6);
	h.leave();
}

// TST An (the low word or the whole register) and TST #imm.
void WriteTst(Handler &h)
{
	const int size = h.form.size;
	h.begin(MN_TST);
	if (h.form.src_mode == Areg)
		h.line("const uint32_t value = %s;", Ea_RegisterValue(Areg, size, h.src_reg()).c_str());
	else
		Ea_Immediate(h, size, "value");
	h.flags("regflags.nzvc = sem_logic_flags(value, %d);", size);
	h.pc_add(h.form.length);
	h.leave();
}

// TRAPcc with a word operand (0x_FA), a long (0x_FB) or none (0x_FC): the
// stream past the whole instruction, then the trap when the condition holds.
void WriteTrapcc(Handler &h)
{
	const int operand = (h.form.opcode & 7) == 2 ? 2 : (h.form.opcode & 7) == 3 ? 4 : 0;
	h.begin(MN_TRAPcc, 4 + 2 * operand);
	h.pc_add(2 + operand);
	h.code.open("if (sem_condition(%d, regflags.nzvc))", h.form.cond);
	h.line("m68k_exception(7);");
	h.code.close();
	h.leave();
}

// The 32-bit displacement follows the opcode; the target is the opcode's
// address + 2 + displacement, an odd one faulting before anything moves.
void WriteLongBranch(Handler &h)
{
	const bool bsr = h.form.mnemonic == MN_BSR;
	const int cond = h.form.cond;
	h.begin(h.form.mnemonic, bsr ? 10 : 12);
	h.line("const uint32_t target = %s + 2 + ((fast_word(2) << 16) | fast_word(4));", h.pc().c_str());
	if (!bsr && cond != 0)
		h.code.open("if (sem_condition(%d, regflags.nzvc))", cond);
	h.code.open("if (target & 1)");
	h.exception("m68k_address_error_on_fetch(opcode, target);");
	h.code.close();
	if (bsr) {
		h.line("const uint32_t sp = m68k_areg(7) - 4;");
		h.areg_update("m68k_areg(7) = sp;");
		h.be.write_stack_long(h, "sp", h.pc() + " + 6");
	}
	h.branch("target");
	if (!bsr)
		h.exit_count(10);
	h.leave();
	if (!bsr && cond != 0) {
		h.code.close();
		h.pc_add(6);
		h.leave();
	}
}

void WriteExtb(Handler &h)
{
	h.begin(MN_EXT, 4);
	const std::string reg = h.src_reg();
	h.line("const uint32_t result = sem_sext8(m68k_dreg(%s));", reg.c_str());
	h.line("m68k_dreg(%s) = result;", reg.c_str());
	h.flags("regflags.nzvc = sem_logic_flags(result, 2);");
	h.pc_add(2);
	h.leave();
}

// The extension word, then the long source; the stream past the whole
// instruction before the core's routine, whose divide by zero reports the
// next instruction.
void WriteMulDivLong(Handler &h)
{
	const int mode = h.form.dst_mode; // the extension word is the description's source
	h.begin(h.form.mnemonic);
	h.take_word("extension");
	if (mode == Dreg || mode == Immd)
		h.term(4); // the published count: 8 from Dn, 16 with an immediate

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
	h.line("%s(static_cast<uint16_t>(opcode), source, static_cast<uint16_t>(extension));",
	       h.form.mnemonic == MN_MULL ? "m68k_multiply_long" : "m68k_divide_long");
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

const Family family_fast020 = {"fast020", Claims, Write, {}, CLASS_FAST};
