// NEGX, CLR, NEG and NOT: the single-operand instructions that replace their
// destination, in every size and data-alterable mode. The 68000 clears
// memory by reading it first; the 68010 only writes.
#include "cpu/gen/ea.h"
#include "cpu/gen/families/families.h"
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

// The 68010's CLR makes no read cycle.
bool WriteOnly(const Handler &h) { return h.form.mnemonic == MN_CLR && h.level >= 1; }

// Result and flags of `value` into result and regflags. NEGX only ever clears Z.
void Compute(Handler &h, const char *value)
{
	const int size = h.form.size;
	switch (h.form.mnemonic) {
	case MN_NEGX:
		h.line("uint32_t flags = regflags.nzvc;");
		h.line("const uint32_t result = sem_negx(%s, regflags.x, %d, flags);", value, size);
		h.flags("handler_store_xflags(flags);");
		break;
	case MN_NEG:
		h.line("uint32_t flags;");
		h.line("const uint32_t result = sem_neg(%s, %d, flags);", value, size);
		h.flags("handler_store_xflags(flags);");
		break;
	case MN_NOT:
		h.line("const uint32_t result = ~%s & 0x%X;", value, Mask(size));
		h.flags("regflags.nzvc = sem_logic_flags(result, %d);", size);
		break;
	default:
		h.line("const uint32_t result = 0;");
		h.flags("regflags.nzvc = CCR_NZVC_Z;");
		break;
	}
}

// Writes the result, a long low word first, the level latched before each word.
void WriteResult(Handler &h, const EaOperand &ea)
{
	h.sample();
	if (ea.size == OPERAND_SIZE_LONG) {
		h.write_long(ea.address, "result", LongOrder::LowFirst, true);
	} else {
		h.write(ea.size, ea.address, "result");
	}
}

void WriteRegisterForm(Handler &h)
{
	const std::string reg = h.src_reg();
	h.end_fetch();
	if (h.form.size == OPERAND_SIZE_LONG)
		h.internal(2);
	if (h.form.mnemonic == MN_CLR) {
		Compute(h, "0");
	} else {
		h.line("const uint32_t value = %s;", Ea_RegisterValue(Dreg, h.form.size, reg).c_str());
		Compute(h, "value");
	}
	h.line("handler_merge_dreg(%s, result, %d);", reg.c_str(), h.form.size);
	h.pc_add(2);
	h.leave();
}

void WriteReadModifyWrite(Handler &h)
{
	const int size = h.form.size;
	const EaOperand ea = Ea_Address(h, h.form.src_mode, size, EaReg(h, h.form.src_mode), "address", true);
	if (size != OPERAND_SIZE_BYTE)
		h.odd_test(ea.address, ea.k, false);
	h.offset(ea.k);
	if (h.form.mnemonic == MN_CLR) {
		// The 68000 reads the operand it clears and ignores the value.
		h.line("%s;", h.read(size == OPERAND_SIZE_BYTE ? 0 : 1, ea.address).c_str());
		if (size == OPERAND_SIZE_LONG)
			h.line("%s;", h.read(1, ea.address + " + 2").c_str());
	} else {
		Ea_Read(h, ea, "value");
	}
	Ea_Update(h, ea);
	h.end_fetch();
	Compute(h, "value");
	WriteResult(h, ea);
	h.pc_add(h.form.length);
	h.leave();
}

void WriteWriteOnly(Handler &h)
{
	const int size = h.form.size;
	const EaOperand ea = Ea_Address(h, h.form.src_mode, size, EaReg(h, h.form.src_mode), "address", true);
	const int k = ea.mode == absl ? 6 : 4;
	if (size != OPERAND_SIZE_BYTE)
		h.odd_test(ea.address, k, true);
	Ea_Update(h, ea);
	h.offset(k);
	h.end_fetch();
	Compute(h, "0");
	WriteResult(h, ea);
	h.pc_add(h.form.length);
	h.leave();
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

const Family family_negate = {"negate", Claims, Write, {}, CLASS_68000 | CLASS_FAST};
