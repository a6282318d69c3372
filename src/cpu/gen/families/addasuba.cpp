// ADDA and SUBA <ea>,An: the whole address register, no condition code.
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool IsRegisterOrImmediate(int mode) { return mode == Dreg || mode == Areg || mode == Immd; }

bool Claims(const InstrForm &form, int)
{
	const int line = form.opcode >> 12;
	return (line == 0x9 || line == 0xD) && (form.mnemonic == MN_ADDA || form.mnemonic == MN_SUBA);
}

// After the final prefetch the adder takes 4 internal cycles, except for a
// long memory source, whose second read leaves only 2 to spend.
int TailCycles(const InstrForm &form)
{
	return form.size == OPERAND_SIZE_WORD || IsRegisterOrImmediate(form.src_mode) ? 4 : 2;
}

void Write(Handler &h)
{
	h.begin(h.form.mnemonic);
	Operand_ReadSource(h, h.form.size, "src");
	// The published 68020 rule adds 4 (word) or 2 (long) for a memory source.
	if (!IsRegisterOrImmediate(h.form.src_mode))
		h.term(h.form.size == OPERAND_SIZE_WORD ? 4 : 2);
	OperationEnd end;
	end.internal_000 = TailCycles(h.form);
	// A word source counts as its sign extension; An is read after the
	// source's own register update, so (A0)+,A0 adds to the stepped A0.
	end.result = [&h] {
		const std::string reg = h.dst_reg();
		const char *value = h.form.size == OPERAND_SIZE_WORD ? "sem_sext16(src)" : "src";
		h.line("m68k_areg(%s) %s= %s;", reg.c_str(), h.form.mnemonic == MN_ADDA ? "+" : "-", value);
	};
	Operand_Finish(h, end);
}

} // namespace

const Family family_addasuba = {"addasuba", Claims, Write, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
