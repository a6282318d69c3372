// NBCD, SWAP, EXT, TST and TAS: single-operand instructions of line 4 that
// are not plain negations.
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"

namespace {

std::string EaReg(Handler &h, int mode)
{
	if (mode >= absw)
		return "0";
	return h.src_reg();
}

// TST on An and on an immediate are 68020 forms of their own (fast020).
bool Claims(const InstrForm &form, int)
{
	if (form.opcode < 0x4800 || form.opcode > 0x4AFF)
		return false;
	switch (form.mnemonic) {
	case MN_NBCD: case MN_SWAP: case MN_TAS: return true;
	case MN_TST: return form.src_mode != Areg && form.src_mode != Immd;
	case MN_EXT: return form.size != OPERAND_SIZE_BYTE; // EXTB.L is a 68020 instruction
	default: return false;
	}
}

bool AddressCycles(int mode) { return mode == Apdi || mode == Ad8r; }

// NBCD: decimal 0 - operand - X, the flags stored before the result; the
// 68000 spends the register form's 2 internal cycles before its end fetch.
void WriteNbcd(Handler &h)
{
	const int mode = h.form.src_mode;
	h.begin(MN_NBCD);
	const std::string reg = EaReg(h, mode);
	OperationEnd end;
	end.flags = "handler_store_xflags(flags);";
	end.flags_before_result_000 = true;
	const auto kernel = [&h](const std::string &value) {
		h.line("uint32_t flags = regflags.nzvc;");
		h.line("const uint32_t result = sem_nbcd_byte(%s, regflags.x, flags);", value.c_str());
		Bcd_KeepNV(h);
	};
	if (mode == Dreg) {
		end.internal_before_fetch_000 = 2;
		end.kernel = [kernel, reg] { kernel("m68k_dreg(" + reg + ")"); };
		end.result = [&h, reg] { h.line("handler_merge_dreg(%s, result, 0);", reg.c_str()); };
		Operand_Finish(h, end);
		return;
	}
	const EaOperand ea = Ea_Address(h, mode, OPERAND_SIZE_BYTE, reg, "address", true);
	h.offset(ea.k);
	h.seq()->read_modify(h, ea, "value");
	end.kernel = [kernel] { kernel("value"); };
	end.write = &ea;
	Operand_Finish(h, end);
}

// SWAP, EXT.W and EXT.L: the register and N, Z.
void WriteRegisterOnly(Handler &h)
{
	h.begin(h.form.mnemonic);
	const std::string reg = h.src_reg();
	OperationEnd end;
	end.kernel = [&h, reg] {
		const char *r = reg.c_str();
		if (h.form.mnemonic == MN_SWAP)
			h.line("const uint32_t result = (m68k_dreg(%s) << 16) | (m68k_dreg(%s) >> 16);", r, r);
		else if (h.form.size == OPERAND_SIZE_WORD)
			h.line("const uint32_t result = (m68k_dreg(%s) & 0xFFFF0000u) | (sem_sext8(m68k_dreg(%s)) & 0xFFFF);", r,
			       r);
		else
			h.line("const uint32_t result = sem_sext16(m68k_dreg(%s));", r);
	};
	end.result = [&h, reg] { h.line("m68k_dreg(%s) = result;", reg.c_str()); };
	end.flags = "regflags.nzvc = sem_logic_flags(result, " +
	            std::to_string(h.form.mnemonic == MN_SWAP ? 2 : h.form.size) + ");";
	Operand_Finish(h, end);
}

// TST: the operand read (a memory operand's register stepped), its flags.
void WriteTst(Handler &h)
{
	const int mode = h.form.src_mode;
	const int size = h.form.size;
	h.begin(MN_TST);
	const std::string reg = EaReg(h, mode);
	OperationEnd end;
	if (mode == Dreg) {
		end.flags = "regflags.nzvc = sem_logic_flags(m68k_dreg(" + reg + "), " + std::to_string(size) + ");";
		Operand_Finish(h, end);
		return;
	}
	const EaOperand ea = Ea_Address(h, mode, size, reg, "address", true);
	if (size != OPERAND_SIZE_BYTE)
		h.odd_test(ea.address, ea.k, false);
	h.offset(ea.k);
	Ea_Read(h, ea, "value");
	Ea_Update(h, ea);
	end.flags = "regflags.nzvc = sem_logic_flags(value, " + std::to_string(size) + ");";
	Operand_Finish(h, end);
}

// TAS: the flags come from the byte read; the byte goes back with bit 7
// set, by the locked write of the read-modify-write cycle, unless the bus
// suppresses that write cycle.
void WriteTas(Handler &h)
{
	const int mode = h.form.src_mode;
	// The published count includes the indivisible read-modify-write
	// cycle's 2 extra cycles beyond a read and a write.
	h.begin(MN_TAS, mode == Dreg ? 4 : 4 * (h.form.length / 2) + 10 + (AddressCycles(mode) ? 2 : 0));
	const std::string reg = EaReg(h, mode);
	OperationEnd end;
	end.flags_before_fetch_000 = true;
	if (mode == Dreg) {
		end.flags = "regflags.nzvc = sem_logic_flags(m68k_dreg(" + reg + "), 0);";
		end.result = [&h, reg] { h.line("m68k_dreg(%s) |= 0x80;", reg.c_str()); };
		Operand_Finish(h, end);
		return;
	}
	const EaOperand ea = Ea_Address(h, mode, OPERAND_SIZE_BYTE, reg, "address", true);
	h.offset(ea.k);
	h.line("const uint32_t value = %s;", h.read_locked(OPERAND_SIZE_BYTE, ea.address).c_str());
	Ea_Update(h, ea);
	h.term(2); // the same 2 in the fast and the 68020 rule
	end.flags = "regflags.nzvc = sem_logic_flags(value, 0);";
	end.internal_before_fetch_000 = 2;
	end.write = &ea;
	end.value = "value | 0x80";
	end.locked = true;
	end.write_when = "!tas_write_blocked()";
	Operand_Finish(h, end);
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

const Family family_single = {"single", Claims, Write, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
