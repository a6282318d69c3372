// MULU and MULS: the low word of Dn times a word source into all of Dn. On
// the 68000 the time that depends on the source's bit pattern comes after
// the final prefetch; the 68020 counts a fixed time.
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Claims(const InstrForm &form, int) { return form.mnemonic == MN_MULU || form.mnemonic == MN_MULS; }

// 38 (a source word with no bits counted) plus the source fetch.
int Cycles(const InstrForm &form)
{
	const bool memory = form.src_mode != Dreg && form.src_mode != Immd;
	return 34 + 4 * (form.length / 2) + (memory ? 4 : 0) + (Operand_HasAddressCycles(form.src_mode) ? 2 : 0);
}

void Write(Handler &h)
{
	const bool is_signed = h.form.mnemonic == MN_MULS;
	// The time depends on the source at run time; the 68000's declared
	// count is the published one.
	h.begin(h.form.mnemonic, Cycles(h.form));
	Operand_ReadSource(h, OPERAND_SIZE_WORD, "src");
	// The published term of the fast and 68020 tables: the multiplication's
	// time, less with a memory source.
	h.term(Operand_IsMemory(h.form.src_mode) ? 34 : 54);
	const std::string reg = h.dst_reg();
	OperationEnd end;
	end.time_000 = [&h, is_signed] { h.internal_expr(is_signed ? "sem_muls_time(src)" : "sem_mulu_time(src)"); };
	end.kernel = [&h, is_signed, reg] {
		h.line("uint32_t flags;");
		h.line("const uint32_t product = sem_%s(m68k_dreg(%s), src, flags);", is_signed ? "muls" : "mulu", reg.c_str());
	};
	end.result = [&h, reg] { h.line("m68k_dreg(%s) = product;", reg.c_str()); };
	end.flags = "regflags.nzvc = flags;";
	Operand_Finish(h, end);
}

} // namespace

const Family family_multiply = {"multiply", Claims, Write, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
