// ADD and SUB between a data register and an effective address, both
// directions: <ea>,Dn and Dn,<ea> (the read-modify-write memory forms).
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool IsRegisterOrImmediate(int mode) { return mode == Dreg || mode == Areg || mode == Immd; }

bool Claims(const InstrForm &form, int)
{
	const int line = form.opcode >> 12;
	return (line == 0x9 || line == 0xD) && (form.mnemonic == MN_ADD || form.mnemonic == MN_SUB);
}

bool ToRegister(const InstrForm &form) { return form.dst_mode == Dreg; }

const char *Operation(const InstrForm &form) { return form.mnemonic == MN_ADD ? "sem_add" : "sem_sub"; }

// <ea>,Dn: the source, then the result and the flags into Dn. The 68000
// spends the long forms' internal cycles after its final prefetch; the
// published 68020 rule adds 2 for a long memory source.
void WriteToRegister(Handler &h)
{
	const int size = h.form.size;
	Operand_ReadSource(h, h.form.size, "src");
	OperationEnd end;
	if (size == OPERAND_SIZE_LONG) {
		end.internal_000 = IsRegisterOrImmediate(h.form.src_mode) ? 4 : 2;
		if (!IsRegisterOrImmediate(h.form.src_mode))
			h.term(2);
	}
	end.kernel = [&h, size] {
		const std::string reg = h.dst_reg();
		h.line("uint32_t flags;");
		h.line("const uint32_t result = %s(%s, src, %d, flags);", Operation(h.form),
		       Ea_RegisterValue(Dreg, size, reg).c_str(), size);
	};
	end.result = [&h, size] { h.line("handler_merge_dreg(%s, result, %d);", h.dst_reg().c_str(), size); };
	end.flags = "handler_store_xflags(flags);";
	Operand_Finish(h, end);
}

// Dn,<ea>: read and register update, the result and flags, then the write
// back to the same address.
void WriteToMemory(Handler &h)
{
	const int size = h.form.size;
	const EaOperand ea = Operand_ReadModify(h, size);
	OperationEnd end;
	end.kernel = [&h, size] {
		h.line("uint32_t flags;");
		h.line("const uint32_t result = %s(dst, %s, %d, flags);", Operation(h.form),
		       Ea_RegisterValue(Dreg, size, h.src_reg()).c_str(), size);
	};
	end.flags = "handler_store_xflags(flags);";
	end.write = &ea;
	Operand_Finish(h, end);
}

void Write(Handler &h)
{
	h.begin(h.form.mnemonic);
	if (ToRegister(h.form))
		WriteToRegister(h);
	else
		WriteToMemory(h);
}

} // namespace

const Family family_addsub = {"addsub", Claims, Write, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
