// NBCD, SWAP, EXT, TST and TAS: single-operand instructions of line 4 that
// are not plain negations.
#include "cpu/gen/ea.h"
#include "cpu/gen/families/families.h"
#include "cpu/mnemonics.h"

namespace {

std::string EaReg(Handler &h, int mode)
{
	if (mode >= absw)
		return "0";
	return h.src_reg();
}

bool Claims(const InstrForm &form, int)
{
	if (form.opcode < 0x4800 || form.opcode > 0x4AFF)
		return false;
	switch (form.mnemonic) {
	case MN_NBCD: case MN_SWAP: case MN_TST: case MN_TAS: return true;
	case MN_EXT: return form.size != OPERAND_SIZE_BYTE; // EXTB.L is a 68020 instruction
	default: return false;
	}
}

bool AddressCycles(int mode) { return mode == Apdi || mode == Ad8r; }

// NBCD: decimal 0 - operand - X; the register form spends its 2 internal
// cycles before the final prefetch.
void WriteNbcd(Handler &h)
{
	const int mode = h.form.src_mode;
	h.begin(MN_NBCD);
	const std::string reg = EaReg(h, mode);
	if (mode == Dreg) {
		h.internal(2);
		h.end_fetch();
		h.line("uint32_t flags = regflags.nzvc;");
		h.line("const uint32_t result = sem_nbcd_byte(m68k_dreg(%s), regflags.x, flags);", reg.c_str());
		Bcd_KeepNV(h);
		h.flags("handler_store_xflags(flags);");
		h.line("handler_merge_dreg(%s, result, 0);", reg.c_str());
		h.pc_add(2);
		h.leave();
		return;
	}
	const EaOperand ea = Ea_Address(h, mode, OPERAND_SIZE_BYTE, reg, "address", true);
	h.offset(ea.k);
	Ea_Read(h, ea, "value");
	Ea_Update(h, ea);
	h.end_fetch();
	h.line("uint32_t flags = regflags.nzvc;");
	h.line("const uint32_t result = sem_nbcd_byte(value, regflags.x, flags);");
	Bcd_KeepNV(h);
	h.flags("handler_store_xflags(flags);");
	h.sample();
	h.write(0, ea.address, "result");
	h.pc_add(h.form.length);
	h.leave();
}

// SWAP, EXT.W and EXT.L: one prefetch, then the register and N, Z.
void WriteRegisterOnly(Handler &h)
{
	h.begin(h.form.mnemonic);
	const std::string reg = h.src_reg();
	h.end_fetch();
	const char *r = reg.c_str();
	if (h.form.mnemonic == MN_SWAP)
		h.line("const uint32_t result = (m68k_dreg(%s) << 16) | (m68k_dreg(%s) >> 16);", r, r);
	else if (h.form.size == OPERAND_SIZE_WORD)
		h.line("const uint32_t result = (m68k_dreg(%s) & 0xFFFF0000u) | (sem_sext8(m68k_dreg(%s)) & 0xFFFF);", r, r);
	else
		h.line("const uint32_t result = sem_sext16(m68k_dreg(%s));", r);
	h.line("m68k_dreg(%s) = result;", r);
	h.flags("regflags.nzvc = sem_logic_flags(result, %d);", h.form.mnemonic == MN_SWAP ? 2 : h.form.size);
	h.pc_add(2);
	h.leave();
}

void WriteTst(Handler &h)
{
	const int mode = h.form.src_mode;
	const int size = h.form.size;
	h.begin(MN_TST);
	const std::string reg = EaReg(h, mode);
	if (mode == Dreg) {
		h.end_fetch();
		h.flags("regflags.nzvc = sem_logic_flags(m68k_dreg(%s), %d);", reg.c_str(), size);
		h.pc_add(2);
		h.leave();
		return;
	}
	const EaOperand ea = Ea_Address(h, mode, size, reg, "address", true);
	if (size != OPERAND_SIZE_BYTE)
		h.odd_test(ea.address, ea.k, false);
	h.offset(ea.k);
	Ea_Read(h, ea, "value");
	Ea_Update(h, ea);
	h.end_fetch();
	h.flags("regflags.nzvc = sem_logic_flags(value, %d);", size);
	h.pc_add(h.form.length);
	h.leave();
}

// TAS: the flags come from the byte read; the byte goes back with bit 7 set.
void WriteTas(Handler &h)
{
	const int mode = h.form.src_mode;
	// The published count includes the indivisible read-modify-write
	// cycle's 2 extra cycles beyond a read and a write.
	h.begin(MN_TAS, mode == Dreg ? 4 : 4 * (h.form.length / 2) + 10 + (AddressCycles(mode) ? 2 : 0));
	const std::string reg = EaReg(h, mode);
	if (mode == Dreg) {
		h.flags("regflags.nzvc = sem_logic_flags(m68k_dreg(%s), 0);", reg.c_str());
		h.end_fetch();
		h.line("m68k_dreg(%s) |= 0x80;", reg.c_str());
		h.pc_add(2);
		h.leave();
		return;
	}
	const EaOperand ea = Ea_Address(h, mode, OPERAND_SIZE_BYTE, reg, "address", true);
	h.offset(ea.k);
	Ea_Read(h, ea, "value");
	Ea_Update(h, ea);
	h.flags("regflags.nzvc = sem_logic_flags(value, 0);");
	h.internal(2);
	h.term(2); // the same 2 in the fast tables' rule
	h.end_fetch();
	h.code.open("if (!tas_write_blocked())");
	h.sample();
	h.write(0, ea.address, "value | 0x80");
	h.code.close();
	h.pc_add(h.form.length);
	h.leave();
}

void Write(Handler &h)
{
	switch (h.form.mnemonic) {
	case MN_NBCD: WriteNbcd(h); break;
	case MN_TST: WriteTst(h); break;
	case MN_TAS: WriteTas(h); break;
	default: WriteRegisterOnly(h); break;
	}
}

} // namespace

const Family family_single = {"single", Claims, Write, {}, CLASS_68000 | CLASS_FAST};
