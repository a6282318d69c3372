// EOR Dn,<ea>: exclusive OR of a data register into a data register or,
// read-modify-write, into memory. Unlike the arithmetic read-modify-write
// instructions, EOR stores its flags before the final prefetch.
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Claims(const InstrForm &form, int) { return (form.opcode >> 12) == 0xB && form.mnemonic == MN_EOR; }

// Dn,Dy: the flags before the end fetch; the 68000 spends 4 internal
// cycles after it on a long.
void WriteRegisterForm(Handler &h)
{
	const int size = h.form.size;
	const std::string src = h.src_reg(), dst = h.dst_reg();
	OperationEnd end;
	end.flags_before_fetch_000 = true;
	end.internal_000 = size == OPERAND_SIZE_LONG ? 4 : 0;
	end.kernel = [&h, size, src, dst] {
		h.line("const uint32_t result = %s ^ %s;", Ea_RegisterValue(Dreg, size, dst).c_str(),
		       Ea_RegisterValue(Dreg, size, src).c_str());
	};
	end.flags = "regflags.nzvc = sem_logic_flags(result, " + std::to_string(size) + ");";
	end.result = [&h, size, dst] { h.line("handler_merge_dreg(%s, result, %d);", dst.c_str(), size); };
	Operand_Finish(h, end);
}

// The address error of an odd destination is reported as a read: the read
// comes first.
void WriteMemoryForm(Handler &h)
{
	const int size = h.form.size;
	const EaOperand ea = Operand_ReadModify(h, size);
	OperationEnd end;
	end.flags_before_fetch_000 = true;
	end.kernel = [&h, size] {
		h.line("const uint32_t result = dst ^ %s;", Ea_RegisterValue(Dreg, size, h.src_reg()).c_str());
	};
	end.flags = "regflags.nzvc = sem_logic_flags(result, " + std::to_string(size) + ");";
	end.write = &ea;
	Operand_Finish(h, end);
}

void Write(Handler &h)
{
	h.begin(MN_EOR);
	if (h.form.dst_mode == Dreg)
		WriteRegisterForm(h);
	else
		WriteMemoryForm(h);
}

} // namespace

const Family family_eor = {"eor", Claims, Write, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
