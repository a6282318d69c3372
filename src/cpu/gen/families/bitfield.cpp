// The bit-field instructions of the 68020 and later: BFTST, BFEXTU, BFCHG,
// BFEXTS, BFCLR, BFFFO, BFSET and BFINS, on a data register and in memory,
// for the fast tables and the 68020's. The extension word after the opcode
// gives the offset, the width and the data register of BFEXTU, BFEXTS,
// BFFFO (its destination) and BFINS (its source); the operand's own
// extension words follow it. A register field is the register rotated left
// by the offset; a memory field goes through the CPU core's bit-field
// routines (the sequencer's: the banks on the fast stream, the access set
// on the 68020), which read the 1 to 5 bytes that hold it and write them
// back. Every access, the register results and the flags come before the
// end fetch.
#include "cpu/gen/ea.h"
#include "cpu/gen/families/families.h"
#include "cpu/gen/families/operand.h"
#include "cpu/mnemonics.h"
#include "cpu/readcpu.h"

namespace {

bool Claims(const InstrForm &form, int level)
{
	return level >= 2 && form.mnemonic >= MN_BFTST && form.mnemonic <= MN_BFINS;
}

// The new field of the instructions that change it, right-aligned and no
// wider than the field; nullptr for those that only read.
const char *NewField(int mnemonic)
{
	switch (mnemonic) {
	case MN_BFCHG: return "~sem_bitfield_extu(field, width) & sem_bitfield_low(width)";
	case MN_BFCLR: return "0";
	case MN_BFSET: return "sem_bitfield_low(width)";
	case MN_BFINS: return "inserted";
	default: return nullptr;
	}
}

// The register of the extension word's bits 14-12 gets the field, zero- or
// sign-extended, or BFFFO's bit number.
const char *RegisterResult(int mnemonic)
{
	switch (mnemonic) {
	case MN_BFEXTU: return "sem_bitfield_extu(field, width)";
	case MN_BFEXTS: return "sem_bitfield_exts(field, width)";
	case MN_BFFFO: return "sem_bitfield_ffo(field, offset, width)";
	default: return nullptr;
	}
}

void Write(Handler &h)
{
	const int mnemonic = h.form.mnemonic;
	const int mode = h.form.dst_mode; // the extension word is the description's source
	// 8 cycles, and 4 for each extension word of the operand (an indexed
	// operand counting one, whatever its format); the bit-field extension
	// word itself counts nothing. The 68020's rule gives the same: 4 per
	// instruction word, the routine's accesses not counted.
	h.begin(mnemonic, 8 + 2 * Describe_ExtensionBytes(mode, OPERAND_SIZE_LONG));
	const std::string reg = mode == Dreg ? h.dst_reg() : "";
	h.take_word("extension");
	h.line("const int32_t offset = sem_bitfield_offset(extension, m68k_dreg((extension >> 6) & 7));");
	h.line("const int width = sem_bitfield_width(extension, m68k_dreg(extension & 7));");
	if (mnemonic == MN_BFINS)
		h.line("const uint32_t inserted = m68k_dreg((extension >> 12) & 7) & sem_bitfield_low(width);");
	// The field in the top bits of `field` (BFINS, which replaces it
	// unseen, reads only the neighbours of a memory field).
	const char *field = mnemonic == MN_BFINS ? "" : "const uint32_t field = ";
	if (mode == Dreg) {
		if (mnemonic != MN_BFINS)
			h.line("%ssem_bitfield_register_get(m68k_dreg(%s), offset);", field, reg.c_str());
	} else {
		Ea_Address(h, mode, h.form.size, Operand::Dst, "address", false);
		h.line("const uint32_t field_address = address + static_cast<uint32_t>(offset >> 3);");
		h.line("BitfieldNeighbours neighbours;");
		h.line("%s%s(field_address, neighbours, offset, width);", field, h.seq()->bitfield_get(h));
	}
	if (mnemonic == MN_BFINS)
		h.flags("regflags.nzvc = sem_bitfield_flags(regflags.nzvc, sem_bitfield_left(inserted, width), width);");
	else
		h.flags("regflags.nzvc = sem_bitfield_flags(regflags.nzvc, field, width);");
	if (const char *result = RegisterResult(mnemonic))
		h.line("m68k_dreg((extension >> 12) & 7) = %s;", result);
	if (const char *value = NewField(mnemonic)) {
		if (mode == Dreg)
			h.line("m68k_dreg(%s) = sem_bitfield_register_put(m68k_dreg(%s), offset, width, %s);", reg.c_str(),
			       reg.c_str(), value);
		else
			h.line("%s(field_address, neighbours, %s, offset, width);", h.seq()->bitfield_put(h), value);
	}
	Operand_Finish(h, OperationEnd{});
}

} // namespace

const Family family_bitfield = {"bitfield", Claims, Write, {}, CLASS_68020 | CLASS_FAST};
