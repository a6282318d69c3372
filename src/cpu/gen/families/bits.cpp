// BTST, BCHG, BCLR and BSET with the bit number in a data register (dynamic
// form) or in an extension word (static form), and MOVEP.
#include <cstdio>

#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"

namespace {

bool IsBitOp(int mnemonic)
{
	return mnemonic == MN_BTST || mnemonic == MN_BCHG || mnemonic == MN_BCLR || mnemonic == MN_BSET;
}

bool ClaimsBits(const InstrForm &form, int) { return form.opcode < 0x1000 && IsBitOp(form.mnemonic); }

const char *Operation(int mnemonic)
{
	switch (mnemonic) {
	case MN_BCHG: return "sem_bchg";
	case MN_BCLR: return "sem_bclr";
	default: return "sem_bset";
	}
}

// The bit number: from Dr (dynamic) or from the word at offset 2 (static).
void TakeBitNumber(Handler &h, bool on_register)
{
	if (h.form.src_mode == Dreg) {
		const std::string r = h.src_reg();
		h.line("const uint32_t bit = sem_bit_number(m68k_dreg(%s), %s);", r.c_str(), on_register ? "true" : "false");
	} else {
		h.take_word("number");
		// The fast tables count the static bit number as a word immediate.
		h.ledger.immediate_size = OPERAND_SIZE_WORD;
		h.line("const uint32_t bit = sem_bit_number(number, %s);", on_register ? "true" : "false");
	}
}

// Data-register destination: the 32-bit register, bit number modulo 32.
// The 68000 spends 2 internal cycles after its end fetch; BCHG, BCLR and
// BSET 2 more for a bit numbered 16 or more, BCLR another 2.
void WriteRegisterForm(Handler &h)
{
	const int mnemonic = h.form.mnemonic;
	h.begin(mnemonic);
	const std::string reg = h.dst_reg();
	TakeBitNumber(h, true);
	h.line("const uint32_t value = m68k_dreg(%s);", reg.c_str());
	OperationEnd end;
	end.internal_000 = 2;
	end.flags = "regflags.nzvc = sem_btst_flags(regflags.nzvc, value, bit);";
	if (mnemonic != MN_BTST) {
		end.time_000 = [&h, mnemonic] {
			h.code.open("if (bit >= 16)");
			h.internal(2);
			h.code.close();
			if (mnemonic == MN_BCLR)
				h.internal(2);
		};
		end.result = [&h, mnemonic, reg] {
			h.line("m68k_dreg(%s) = %s(value, bit);", reg.c_str(), Operation(mnemonic));
		};
	}
	Operand_Finish(h, end);
}

// BTST Dn,#imm: the low byte of the word at offset 2, bit number modulo 8.
void WriteImmediateForm(Handler &h)
{
	h.begin(h.form.mnemonic);
	TakeBitNumber(h, false);
	Ea_Immediate(h, OPERAND_SIZE_BYTE, "value");
	OperationEnd end;
	end.flags = "regflags.nzvc = sem_btst_flags(regflags.nzvc, value, bit);";
	Operand_Finish(h, end);
}

// Memory destination: one byte, bit number modulo 8; no odd-address test.
// BTST only reads it; the others write the changed byte back.
void WriteMemoryForm(Handler &h)
{
	const int mnemonic = h.form.mnemonic;
	h.begin(mnemonic);
	TakeBitNumber(h, false);
	const EaOperand ea = Ea_Address(h, h.form.dst_mode, OPERAND_SIZE_BYTE, Operand::Dst, "address", true);
	h.offset(ea.k);
	if (mnemonic == MN_BTST) {
		Ea_Read(h, ea, "value");
		Ea_Update(h, ea);
	} else {
		h.seq()->read_modify(h, ea, "value");
	}
	OperationEnd end;
	end.flags = "regflags.nzvc = sem_btst_flags(regflags.nzvc, value, bit);";
	if (mnemonic != MN_BTST) {
		end.write = &ea;
		end.value = std::string(Operation(mnemonic)) + "(value, bit)";
	}
	Operand_Finish(h, end);
}

void WriteBits(Handler &h)
{
	if (h.form.dst_mode == Dreg)
		WriteRegisterForm(h);
	else if (h.form.dst_mode == Immd)
		WriteImmediateForm(h);
	else
		WriteMemoryForm(h);
}

bool ClaimsMovep(const InstrForm &form, int) { return form.mnemonic == MN_MVPMR || form.mnemonic == MN_MVPRM; }

// MOVEP: bytes at a, a + 2 (+ 4, + 6), most significant first, where
// a = An + d16, all of them before the end fetch. Every byte access
// reports the offset of the (d16,An) address, 2, on a bus error.
void WriteMovep(Handler &h)
{
	const bool to_memory = h.form.mnemonic == MN_MVPRM;
	const int bytes = h.form.size == OPERAND_SIZE_LONG ? 4 : 2;
	h.begin(h.form.mnemonic);
	const std::string data = to_memory ? h.src_reg() : h.dst_reg();
	const EaOperand ea = Ea_Address(h, Ad16, h.form.size, to_memory ? Operand::Dst : Operand::Src, "address", false);
	h.offset(2);
	OperationEnd end;
	if (to_memory) {
		h.line("const uint32_t value = m68k_dreg(%s);", data.c_str());
		for (int i = 0; i < bytes; i++) {
			char addr[48], value[48];
			snprintf(addr, sizeof addr, i == 0 ? "%s" : "%s + %d", ea.address.c_str(), 2 * i);
			snprintf(value, sizeof value, "(value >> %d) & 0xFF", 8 * (bytes - 1 - i));
			h.write(0, addr, value);
		}
	} else {
		h.line("uint32_t value = 0;");
		for (int i = 0; i < bytes; i++) {
			char addr[48];
			snprintf(addr, sizeof addr, i == 0 ? "%s" : "%s + %d", ea.address.c_str(), 2 * i);
			h.line("value = (value << 8) | %s;", h.read(0, addr).c_str());
		}
		end.result = [&h, data, bytes] {
			if (bytes == 4)
				h.line("m68k_dreg(%s) = value;", data.c_str());
			else
				h.line("handler_merge_dreg(%s, value, 1);", data.c_str());
		};
	}
	Operand_Finish(h, end);
}

} // namespace

const Family family_bits = {"bits", ClaimsBits, WriteBits, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
const Family family_movep = {"movep", ClaimsMovep, WriteMovep, {}, CLASS_68000 | CLASS_68020 | CLASS_FAST};
