// MOVEQ (a sign-extended constant from the opcode into a data register) and
// EXG (two registers swapped): register-only, one bus cycle each.
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Claims(const InstrForm &form, int)
{
	if (form.mnemonic == MN_EXG)
		return true;
	return form.mnemonic == MN_MOVE && (form.opcode >> 12) == 7;
}

// MOVEQ: the constant and its flags; the 68000 writes Dn and the flags and
// advances PC before its only bus cycle.
void WriteMoveq(Handler &h)
{
	h.begin(MN_MOVE);
	const std::string reg = h.dst_reg();
	OperationEnd end;
	end.fetch_last_000 = true;
	end.kernel = [&h] { h.line("const uint32_t value = sem_sext8(opcode);"); };
	end.result = [&h, reg] { h.line("m68k_dreg(%s) = value;", reg.c_str()); };
	end.flags = "regflags.nzvc = sem_logic_flags(value, 2);";
	Operand_Finish(h, end);
}

// EXG: both registers read, then each written with the other's value; the
// 68000 spends 2 internal cycles after its prefetch. Dx,Ay has the data
// register in bits 11-9 and the address register in bits 2-0.
void WriteExg(Handler &h)
{
	h.begin(MN_EXG);
	const std::string x = h.src_reg(), y = h.dst_reg();
	const char *first = h.form.src_mode == Areg ? "m68k_areg" : "m68k_dreg";
	const char *second = h.form.dst_mode == Areg ? "m68k_areg" : "m68k_dreg";
	h.line("const uint32_t first = %s(%s);", first, x.c_str());
	h.line("const uint32_t second = %s(%s);", second, y.c_str());
	OperationEnd end;
	end.internal_000 = 2;
	end.result = [&h, x, y, first, second] {
		h.line("%s(%s) = second;", first, x.c_str());
		h.line("%s(%s) = first;", second, y.c_str());
	};
	Operand_Finish(h, end);
}

void Write(Handler &h)
{
	if (h.form.mnemonic == MN_EXG)
		WriteExg(h);
	else
		WriteMoveq(h);
}

} // namespace

const Family family_moveq_exg = {"moveq_exg", Claims, Write, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
