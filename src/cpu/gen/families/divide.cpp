// DIVU and DIVS: the whole of Dn divided by a word source, the quotient in
// the low word and the remainder in the high word. A zero divisor takes
// exception 5 with PC past the instruction. The 68000 spends the division
// time, worked out from the operands, before its final prefetch; the
// 68020 counts a fixed time for a register or immediate divisor.
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Claims(const InstrForm &form, int) { return form.mnemonic == MN_DIVU || form.mnemonic == MN_DIVS; }

// What a zero divisor leaves in the flags beyond DIVU's clear: the 68000
// and 68010 nothing more; from the 68020 on the model's own pattern (the
// 68020/68030 set some, the 68040/68060 clear only C), which a fast
// handler, serving every model, takes only on those models.
void ZeroDivideFlags(Handler &h, bool is_signed)
{
	const CpuClass cpu_class = h.be.cpu_class();
	if (cpu_class == CLASS_68000)
		return;
	if (cpu_class == CLASS_FAST)
		h.code.open("if (current_cpu_config.cpu_model >= 68020)");
	h.flags("m68k_set_divide_by_zero_flags(%s, static_cast<int32_t>(dividend));", is_signed ? "true" : "false");
	if (cpu_class == CLASS_FAST)
		h.code.close();
}

// The 68000's division time before its final prefetch.
void DivisionTime000(Handler &h, bool is_signed)
{
	if (is_signed)
		h.line("const int cycles = m68k_divs_cycles_68000(static_cast<int32_t>(dividend), static_cast<int16_t>(src));");
	else
		h.line("const int cycles = m68k_divu_cycles_68000(dividend, static_cast<uint16_t>(src));");
	h.code.open("if (cycles > 4)");
	h.internal_expr("cycles - 4");
	h.code.close();
}

void Write(Handler &h)
{
	const bool is_signed = h.form.mnemonic == MN_DIVS;
	// The 68000's declared count is the source fetch and the final
	// prefetch; the division time, worked out at run time, comes on top.
	h.begin(h.form.mnemonic);
	Operand_ReadSource(h, OPERAND_SIZE_WORD, "src");
	// The published term of the fast and 68020 tables: the division's time
	// with a register or immediate divisor, none with a memory one.
	if (!Operand_IsMemory(h.form.src_mode))
		h.term(is_signed ? 138 : 106);
	const std::string reg = h.dst_reg();
	h.line("const uint32_t dividend = m68k_dreg(%s);", reg.c_str());
	// DIVU clears the flags before the zero test, DIVS after it.
	if (!is_signed)
		h.flags("regflags.nzvc = 0;");
	h.code.open("if ((src & 0xFFFF) == 0)");
	ZeroDivideFlags(h, is_signed);
	h.pc_add(h.form.length);
	h.exception("m68k_exception(5);");
	h.code.close();
	if (is_signed)
		h.flags("regflags.nzvc = 0;");
	OperationEnd end;
	end.time_000 = [&h, is_signed] { DivisionTime000(h, is_signed); };
	end.time_before_fetch_000 = true;
	end.traps_after_operands = true;
	// Dn is written with the quotient and remainder, or with its own value
	// on an overflow (sem_divu, sem_divs).
	end.kernel = [&h, is_signed, reg] {
		h.line("uint32_t flags;");
		h.line("m68k_dreg(%s) = sem_%s(dividend, src, flags);", reg.c_str(), is_signed ? "divs" : "divu");
	};
	end.flags = "regflags.nzvc = flags;";
	Operand_Finish(h, end);
}

} // namespace

const Family family_divide = {"divide", Claims, Write, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
