// OR and AND with a data register on one side: <ea>,Dn into the register,
// and Dn,<ea> as a read-modify-write of memory. The flags word is stored
// whole (N and Z from the result, V and C cleared) before the final
// prefetch; X is never written.
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Claims(const InstrForm &form, int)
{
	const int line = form.opcode >> 12;
	if (line != 8 && line != 0xC)
		return false;
	return form.mnemonic == MN_OR || form.mnemonic == MN_AND;
}

bool IsMemoryDestination(const InstrForm &form) { return (form.opcode & 0x100) != 0; }

const char *Operator(int mnemonic) { return mnemonic == MN_OR ? "|" : "&"; }

// The 68000 computes the result and stores the flags before its final
// prefetch.
void WriteRegisterDestination(Handler &h)
{
	const int size = h.form.size;
	Operand_ReadSource(h, size, "src");
	const std::string reg = h.dst_reg();
	OperationEnd end;
	end.flags_before_fetch_000 = true;
	if (size == OPERAND_SIZE_LONG) {
		end.internal_000 = h.form.src_mode == Dreg || h.form.src_mode == Immd ? 4 : 2;
		// The published rule adds 2 for a long memory source.
		if (Operand_IsMemory(h.form.src_mode))
			h.term(2);
	}
	end.kernel = [&h, size, reg] {
		h.line("const uint32_t result = %s %s src;", Ea_RegisterValue(Dreg, size, reg).c_str(),
		       Operator(h.form.mnemonic));
	};
	end.flags = "regflags.nzvc = sem_logic_flags(result, " + std::to_string(size) + ");";
	end.result = [&h, size, reg] { h.line("handler_merge_dreg(%s, result, %d);", reg.c_str(), size); };
	Operand_Finish(h, end);
}

void WriteMemoryDestination(Handler &h)
{
	const int size = h.form.size;
	const std::string reg = h.src_reg();
	const EaOperand ea = Operand_ReadModify(h, size);
	OperationEnd end;
	end.flags_before_fetch_000 = true;
	end.kernel = [&h, size, reg] {
		h.line("const uint32_t result = dst %s %s;", Operator(h.form.mnemonic),
		       Ea_RegisterValue(Dreg, size, reg).c_str());
	};
	end.flags = "regflags.nzvc = sem_logic_flags(result, " + std::to_string(size) + ");";
	end.write = &ea;
	Operand_Finish(h, end);
}

void Write(Handler &h)
{
	h.begin(h.form.mnemonic);
	if (IsMemoryDestination(h.form))
		WriteMemoryDestination(h);
	else
		WriteRegisterDestination(h);
}

} // namespace

const Family family_or_and = {"or_and", Claims, Write, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
