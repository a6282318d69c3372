// DIVU and DIVS: the whole of Dn divided by a word source, the quotient in
// the low word and the remainder in the high word. The division time,
// worked out from the operands, is charged before the final prefetch; a
// zero divisor takes exception 5 with PC past the instruction.
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Claims(const InstrForm &form, int) { return form.mnemonic == MN_DIVU || form.mnemonic == MN_DIVS; }

void Write(Handler &h)
{
	const bool is_signed = h.form.mnemonic == MN_DIVS;
	// The declared count is the source fetch and the final prefetch; the
	// division time, worked out at run time, comes on top.
	h.begin(h.form.mnemonic);
	Operand_ReadSource(h, OPERAND_SIZE_WORD, "src");
	// The fast tables' published term: the division's time with a register
	// or immediate divisor, none with a memory one.
	if (!Operand_IsMemory(h.form.src_mode))
		h.term(is_signed ? 138 : 106);
	const std::string reg = h.dst_reg();
	h.line("const uint32_t dividend = m68k_dreg(%s);", reg.c_str());
	// DIVU clears the flags before the zero test, DIVS after it.
	if (!is_signed)
		h.flags("regflags.nzvc = 0;");
	h.code.open("if ((src & 0xFFFF) == 0)");
	// A fast handler serves every CPU model: from the 68020 on it leaves the
	// flags that model leaves for a zero divisor (the 68020/68030 set some,
	// the 68040/68060 clear only C); a 68000 or 68010 keeps them as above,
	// the other tables' (and the chips') answer.
	if (h.be.cpu_class() == CLASS_FAST) {
		h.code.open("if (current_cpu_config.cpu_model >= 68020)");
		h.line("m68k_set_divide_by_zero_flags(%s, static_cast<int32_t>(dividend));", is_signed ? "true" : "false");
		h.code.close();
	}
	h.pc_add(h.form.length);
	h.exception("m68k_exception(5);");
	h.code.close();
	if (is_signed) {
		h.flags("regflags.nzvc = 0;");
		h.line("const int cycles = m68k_divs_cycles_68000(static_cast<int32_t>(dividend), static_cast<int16_t>(src));");
	} else {
		h.line("const int cycles = m68k_divu_cycles_68000(dividend, static_cast<uint16_t>(src));");
	}
	h.code.open("if (cycles > 4)");
	h.internal_expr("cycles - 4");
	h.code.close();
	h.end_fetch();
	h.line("uint32_t flags;");
	h.line("m68k_dreg(%s) = sem_%s(dividend, src, flags);", reg.c_str(), is_signed ? "divs" : "divu");
	h.flags("regflags.nzvc = flags;");
	h.pc_add(h.form.length);
	h.leave();
}

} // namespace

const Family family_divide = {"divide", Claims, Write, {}, CLASS_68000 | CLASS_FAST};
