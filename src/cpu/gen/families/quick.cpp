// ADDQ and SUBQ: a quick value of 1-8 from opcode bits 11-9 added to or
// subtracted from a data register, an address register (all 32 bits, no
// flags) or a memory operand (read-modify-write).
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Claims(const InstrForm &form, int)
{
	if ((form.opcode >> 12) != 5 || form.src_imm_kind != static_cast<int>(IMM_KIND_QUICK))
		return false;
	switch (form.mnemonic) {
	case MN_ADD: case MN_SUB: case MN_ADDA: case MN_SUBA: return true;
	default: return false;
	}
}

void Write(Handler &h)
{
	const InstrForm &form = h.form;
	const int size = form.size;
	const bool add = form.mnemonic == MN_ADD || form.mnemonic == MN_ADDA;
	const char *operation = add ? "sem_add" : "sem_sub";
	h.begin(form.mnemonic);
	h.line("const uint32_t src = quick_value_table[(opcode >> 9) & 7];");
	OperationEnd end;
	EaOperand ea;
	switch (form.dst_mode) {
	case Dreg: {
		const std::string reg = h.dst_reg();
		if (size == OPERAND_SIZE_LONG)
			end.internal_000 = 4;
		end.kernel = [&h, operation, size, reg] {
			h.line("uint32_t flags;");
			h.line("const uint32_t result = %s(%s, src, %d, flags);", operation,
			       Ea_RegisterValue(Dreg, size, reg).c_str(), size);
		};
		end.result = [&h, size, reg] { h.line("handler_merge_dreg(%s, result, %d);", reg.c_str(), size); };
		end.flags = "handler_store_xflags(flags);";
		break;
	}
	case Areg: {
		// The whole register, whatever the size; the flags stay. The sum
		// is the operation itself: the 68020 has An before its end fetch.
		const std::string reg = h.dst_reg();
		end.internal_000 = 4;
		end.kernel = [&h, add, reg] { h.line("m68k_areg(%s) %s= src;", reg.c_str(), add ? "+" : "-"); };
		break;
	}
	default:
		ea = Operand_ReadModify(h, size);
		end.kernel = [&h, operation, size] {
			h.line("uint32_t flags;");
			h.line("const uint32_t result = %s(dst, src, %d, flags);", operation, size);
		};
		end.flags = "handler_store_xflags(flags);";
		end.write = &ea;
		break;
	}
	Operand_Finish(h, end);
}

} // namespace

const Family family_quick = {"quick", Claims, Write, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
