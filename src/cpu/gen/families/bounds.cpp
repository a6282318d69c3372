// The bound checks of the 68020 and later: CHK2 and CMP2 (one form for
// both: bit 11 of the extension word makes it CHK2), which compare a
// register with a pair of bounds in memory, and CHK.L. CHK2 and CHK trap to
// vector 6 with the stream past the whole instruction, so the frame's PC is
// the next instruction (the core stacks the instruction's own address
// beside it); the next instruction's word is read only where they do not
// trap, the exception refilling the stream itself.
#include "cpu/gen/ea.h"
#include "cpu/gen/families/families.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Claims(const InstrForm &form, int level)
{
	return level >= 2 && (form.mnemonic == MN_CHK2 || (form.mnemonic == MN_CHK && form.size == OPERAND_SIZE_LONG));
}

// The lower bound at the operand's address and the upper one right after
// it, both sign-extended; the register of the extension word's bits 15-12,
// an address register whole, a data register at the size, sign-extended.
// Z when it equals a bound, C when it lies outside them; CHK2 traps on C.
void WriteChk2(Handler &h)
{
	const int size = h.form.size;
	const int mode = h.form.dst_mode; // the extension word is the description's source
	// 8 cycles, and 4 for each extension word of the operand (an indexed
	// operand counting one), whatever the size: the 68020's count too, not
	// its transfer rule.
	const int cycles = 8 + 2 * Describe_ExtensionBytes(mode, size);
	h.begin(MN_CHK2, cycles);
	h.fixed_count(CLASS_68020, cycles);
	h.take_word("extension");
	const EaOperand lower = Ea_Address(h, mode, size, Operand::Dst, "address", false);
	Ea_Read(h, lower, "lower");
	EaOperand upper = lower;
	upper.address = "upper_address";
	h.line("const uint32_t upper_address = address + %d;", size == OPERAND_SIZE_BYTE ? 1 : size == OPERAND_SIZE_WORD ? 2 : 4);
	Ea_Read(h, upper, "upper");
	if (size == OPERAND_SIZE_LONG)
		h.line("const uint32_t checked = regs.regs[(extension >> 12) & 15];");
	else
		h.line("const uint32_t checked = (extension & 0x8000) ? m68k_areg((extension >> 12) & 7) : "
		       "sem_sext(m68k_dreg((extension >> 12) & 7), %d);", size);
	h.flags("regflags.nzvc = sem_chk2_flags(regflags.nzvc, checked, sem_sext(lower, %d), sem_sext(upper, %d));", size,
	        size);
	h.pc_add(h.form.length);
	h.code.open("if ((extension & 0x800) && (regflags.nzvc & CCR_NZVC_C))");
	h.exception("m68k_exception(6);");
	h.code.close();
	h.end_fetch();
	h.leave();
}

// CHK.L <ea>,Dn: Dn above the bound clears N and traps, else a negative Dn
// sets N and traps; no other flag changes. The count is the transfer
// rule's with 6 more for a memory bound.
void WriteChkLong(Handler &h)
{
	const int mode = h.form.src_mode;
	h.begin(MN_CHK);
	const std::string dst = h.dst_reg();
	if (mode == Dreg) {
		h.line("const uint32_t bound = m68k_dreg(%s);", h.src_reg().c_str());
	} else if (mode == Immd) {
		Ea_Immediate(h, OPERAND_SIZE_LONG, "bound");
	} else {
		const EaOperand ea = Ea_Address(h, mode, OPERAND_SIZE_LONG, Operand::Src, "address", true);
		Ea_Read(h, ea, "bound");
		Ea_Update(h, ea);
		h.term(6);
	}
	h.pc_add(h.form.length);
	h.line("const int32_t value = static_cast<int32_t>(m68k_dreg(%s));", dst.c_str());
	h.code.open("if (value > static_cast<int32_t>(bound))");
	h.flags("regflags.nzvc &= ~CCR_NZVC_N;");
	h.exception("m68k_exception(6);");
	h.code.close();
	h.code.open("if (value < 0)");
	h.flags("regflags.nzvc |= CCR_NZVC_N;");
	h.exception("m68k_exception(6);");
	h.code.close();
	h.end_fetch();
	h.leave();
}

void Write(Handler &h)
{
	if (h.form.mnemonic == MN_CHK2)
		WriteChk2(h);
	else
		WriteChkLong(h);
}

} // namespace

const Family family_bounds = {"bounds", Claims, Write, {}, CLASS_68020 | CLASS_FAST};
