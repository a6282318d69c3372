// NEGX, CLR, NEG and NOT: the single-operand instructions that replace their
// destination, in every size and data-alterable mode. The 68000 clears
// memory by reading it first; the 68010 and the 68020 only write.
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"

namespace {

// The register field, declared only for the modes that use a register.
std::string EaReg(Handler &h, int mode, bool source = true)
{
	if (mode >= absw)
		return "0";
	return source ? h.src_reg() : h.dst_reg();
}

unsigned Mask(int size) { return size == 0 ? 0xFFu : size == 1 ? 0xFFFFu : 0xFFFFFFFFu; }

bool Claims(const InstrForm &form, int)
{
	if (form.opcode < 0x4000 || form.opcode > 0x46FF)
		return false;
	switch (form.mnemonic) {
	case MN_NEGX: case MN_CLR: case MN_NEG: case MN_NOT: return true;
	default: return false;
	}
}

// From the 68010 on CLR makes no read cycle.
bool WriteOnly(const Handler &h) { return h.form.mnemonic == MN_CLR && h.level >= 1; }

// The end of every form: the result and its flags from `value` (NEGX only
// ever clears Z), then the register or the memory destination.
OperationEnd End(Handler &h, const std::string &value)
{
	const int size = h.form.size;
	OperationEnd end;
	end.flags_before_result_000 = true;
	end.sample_before_long_000 = true;
	end.value = "result";
	switch (h.form.mnemonic) {
	case MN_NEGX:
		end.kernel = [&h, size, value] {
			h.line("uint32_t flags = regflags.nzvc;");
			h.line("const uint32_t result = sem_negx(%s, regflags.x, %d, flags);", value.c_str(), size);
		};
		end.flags = "handler_store_xflags(flags);";
		break;
	case MN_NEG:
		end.kernel = [&h, size, value] {
			h.line("uint32_t flags;");
			h.line("const uint32_t result = sem_neg(%s, %d, flags);", value.c_str(), size);
		};
		end.flags = "handler_store_xflags(flags);";
		break;
	case MN_NOT:
		end.kernel = [&h, size, value] { h.line("const uint32_t result = ~%s & 0x%X;", value.c_str(), Mask(size)); };
		end.flags = "regflags.nzvc = sem_logic_flags(result, " + std::to_string(size) + ");";
		break;
	default:
		end.kernel = [&h] { h.line("const uint32_t result = 0;"); };
		end.flags = "regflags.nzvc = CCR_NZVC_Z;";
		break;
	}
	return end;
}

// Dn: the byte or word result merged into the register; the 68000 spends
// 2 internal cycles on a long after its end fetch.
void WriteRegisterForm(Handler &h)
{
	const std::string reg = h.src_reg();
	const bool clear = h.form.mnemonic == MN_CLR;
	OperationEnd end = End(h, clear ? "0" : "value");
	if (h.form.size == OPERAND_SIZE_LONG)
		end.internal_000 = 2;
	if (!clear) {
		const auto compute = end.kernel;
		end.kernel = [&h, reg, compute] {
			h.line("const uint32_t value = %s;", Ea_RegisterValue(Dreg, h.form.size, reg).c_str());
			compute();
		};
	}
	end.result = [&h, reg] { h.line("handler_merge_dreg(%s, result, %d);", reg.c_str(), h.form.size); };
	Operand_Finish(h, end);
}

// Memory: read, register update, the result written back to the address.
// The 68000's CLR reads the operand too and ignores the value.
void WriteReadModifyWrite(Handler &h)
{
	const int size = h.form.size;
	const EaOperand ea = Ea_Address(h, h.form.src_mode, size, EaReg(h, h.form.src_mode), "address", true);
	if (size != OPERAND_SIZE_BYTE)
		h.odd_test(ea.address, ea.k, false);
	h.offset(ea.k);
	if (h.form.mnemonic == MN_CLR) {
		h.line("%s;", h.read(size == OPERAND_SIZE_BYTE ? 0 : 1, ea.address).c_str());
		if (size == OPERAND_SIZE_LONG)
			h.line("%s;", h.read(1, ea.address + " + 2").c_str());
		Ea_Update(h, ea);
	} else {
		h.seq()->read_modify(h, ea, "value");
	}
	OperationEnd end = End(h, "value");
	end.write = &ea;
	Operand_Finish(h, end);
}

// A write-only destination (CLR from the 68010 on): the register update as
// soon as the address is formed, then zero written.
void WriteWriteOnly(Handler &h)
{
	const int size = h.form.size;
	const EaOperand ea = Ea_Address(h, h.form.src_mode, size, EaReg(h, h.form.src_mode), "address", true);
	const int k = ea.mode == absl ? 6 : 4;
	if (size != OPERAND_SIZE_BYTE)
		h.odd_test(ea.address, k, true);
	Ea_Update(h, ea);
	h.offset(k);
	OperationEnd end = End(h, "0");
	end.write = &ea;
	Operand_Finish(h, end);
}

void Write(Handler &h)
{
	h.begin(h.form.mnemonic);
	if (h.form.src_mode == Dreg)
		WriteRegisterForm(h);
	else if (WriteOnly(h))
		WriteWriteOnly(h);
	else
		WriteReadModifyWrite(h);
}

} // namespace

const Family family_negate = {"negate", Claims, Write, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
