// PACK and UNPK of the 68020 and later: the conversions between a byte of
// two packed digits and a word of two unpacked ones, on data registers or
// through -(An) on both sides. The adjustment word after the opcode is
// added to the unpacked word (modulo 0x10000); no flag changes. Every
// register and memory write comes before the next instruction's word is
// fetched; the memory forms read the adjustment word after their source.
#include "cpu/gen/ea.h"
#include "cpu/gen/families/families.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Claims(const InstrForm &form, int level)
{
	return level >= 2 && (form.mnemonic == MN_PACK || form.mnemonic == MN_UNPK);
}

// Dy,Dx: PACK takes the low word of Dy plus the adjustment into the low
// byte of Dx; UNPK spreads the low byte of Dy over the low word of Dx.
void WriteRegisters(Handler &h, bool pack, const std::string &src, const std::string &dst)
{
	if (pack)
		h.line("m68k_dreg(%s) = sem_merge(m68k_dreg(%s), sem_pack(m68k_dreg(%s) + adjustment), 0);", dst.c_str(),
		       dst.c_str(), src.c_str());
	else
		h.line("m68k_dreg(%s) = sem_merge(m68k_dreg(%s), sem_unpk(m68k_dreg(%s)) + adjustment, 1);", dst.c_str(),
		       dst.c_str(), src.c_str());
}

// A source byte read at -(Ay): the address stepped down and written to Ay
// before the read there, so a bus error finds Ay lowered.
void ReadPredecrement(Handler &h, const std::string &reg, const char *address, const char *name)
{
	const EaOperand ea = Ea_Address(h, Apdi, OPERAND_SIZE_BYTE, reg, address, false);
	Ea_Update(h, ea);
	Ea_Read(h, ea, name);
}

// -(Ay),-(Ax): PACK reads two bytes (the low one first, at the higher
// address) and writes one at -(Ax); UNPK reads one byte and writes a word
// as two bytes, Ax moved down by two steps first, the low byte written at
// the new Ax plus one step, then the high byte at the new Ax. The
// instruction is complete (commit) before its first write.
void WriteMemory(Handler &h, bool pack, const std::string &src, const std::string &dst)
{
	const std::string step = Ea_Step(OPERAND_SIZE_BYTE, dst);
	if (pack) {
		ReadPredecrement(h, src, "low_address", "low");
		ReadPredecrement(h, src, "high_address", "high");
		h.take_word("adjustment");
		h.line("const uint32_t address = m68k_areg(%s) - %s;", dst.c_str(), step.c_str());
		h.areg_update("m68k_areg(%s) = address;", dst.c_str());
		h.commit();
		h.write(OPERAND_SIZE_BYTE, "address", "sem_pack(((high << 8) | low) + adjustment)");
	} else {
		ReadPredecrement(h, src, "source_address", "packed");
		h.take_word("adjustment");
		h.line("const uint32_t unpacked = sem_unpk(packed) + adjustment;");
		h.line("const uint32_t address = m68k_areg(%s) - 2 * %s;", dst.c_str(), step.c_str());
		// Where the bytes can fault one by one, both are checked first,
		// so the instruction is complete before either is written.
		h.seq()->probe_write(h, OPERAND_SIZE_BYTE, "address + " + step);
		h.seq()->probe_write(h, OPERAND_SIZE_BYTE, "address");
		h.areg_update("m68k_areg(%s) = address;", dst.c_str());
		h.commit();
		h.write(OPERAND_SIZE_BYTE, "address + " + step, "unpacked");
		h.write(OPERAND_SIZE_BYTE, "address", "unpacked >> 8");
	}
}

void Write(Handler &h)
{
	const bool pack = h.form.mnemonic == MN_PACK;
	// 8 in both forms, the 68020's count too: the memory forms cost less
	// than their three transfers.
	h.begin(h.form.mnemonic, 8);
	h.fixed_count(CLASS_68020, 8);
	const std::string src = h.src_reg();
	const std::string dst = h.dst_reg();
	if (h.form.src_mode == Dreg) {
		h.take_word("adjustment");
		WriteRegisters(h, pack, src, dst);
	} else {
		WriteMemory(h, pack, src, dst);
	}
	h.end_fetch();
	h.pc_add(h.form.length);
	h.leave();
}

} // namespace

const Family family_pack = {"pack", Claims, Write, {}, CLASS_68020 | CLASS_FAST};
