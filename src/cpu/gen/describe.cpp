// The description adapter: decodes the instruction definitions into the
// generator's own table and lists the base opcodes with their lengths.
#include "cpu/gen/describe.h"

#include <cstdio>

#include "cpu/instrdef.h"
#include "cpu/mnemonics.h"

namespace {

// Set by RecordError, whose parameters are only a file and a line, so the result has to travel
// through this file-wide flag. Describe_Build clears it first and tests it after each pass, so a
// reported error fails the build even where the pass itself returned success.
bool describe_failed = false;

void RecordError(const char *file, int line)
{
	fprintf(stderr, "Internal error; file %s, line %d\n", file, line);
	describe_failed = true;
}

const char *MnemonicName(int id)
{
	// Entries with an empty name are passed over, and the first entry with the id wins. An unknown
	// id gives "?", hence "MN_?" from Describe_MnemonicEnum.
	for (const MnemonicEntry &entry : mnemonic_table)
		if (entry.name[0] != '\0' && entry.id == id)
			return entry.name;
	return "?";
}

bool IsFlow(int mnemonic)
{
	switch (mnemonic) {
	case MN_Bcc: case MN_BSR: case MN_DBcc: case MN_JMP: case MN_JSR: case MN_RTS: case MN_RTR:
	case MN_RTE: case MN_RTD:
		return true;
	default:
		return false;
	}
}

// Lengths and extension-word positions follow from the modes; PACK and
// UNPK carry their adjustment word after both operands.
void Complete(InstrForm &form)
{
	const int src_bytes = Describe_ExtensionBytes(form.src_mode, form.size);
	const int dst_bytes = Describe_ExtensionBytes(form.dst_mode, form.size);
	const int trailing = form.mnemonic == MN_PACK || form.mnemonic == MN_UNPK ? 2 : 0;
	// The opcode word is 2 bytes, and the source's extension words come before the destination's.
	// A long Immd source with an absl destination has 4 + 4 bytes: length 10, src_ext 2, dst_ext
	// 6.
	form.length = 2 + src_bytes + dst_bytes + trailing;
	form.src_ext = src_bytes ? 2 : -1;
	form.dst_ext = dst_bytes ? 2 + src_bytes : -1;
	// An unimpl_level of 0 means no level drops the form, so it lasts to level 5; an unimpl_level
	// of 2 gives last level 1.
	form.last_level = form.unimpl_level > 0 ? form.unimpl_level - 1 : 5;
	form.flow = IsFlow(form.mnemonic);
}

InstrForm FormOf(const DecodedInstruction &d, int opcode)
{
	InstrForm form{};
	form.opcode = static_cast<uint16_t>(opcode);
	form.mnemonic = d.mnemonic;
	form.size = static_cast<int>(d.size);
	form.unsized = d.unsized != 0;
	// An operand the record doesn't use becomes am_none whatever its mode field holds, so it adds
	// no extension bytes and no text.
	form.src_mode = d.src_used ? static_cast<int>(d.src_mode) : am_none;
	form.dst_mode = d.dst_used ? static_cast<int>(d.dst_mode) : am_none;
	form.src_pos = d.src_pos;
	form.dst_pos = d.dst_pos;
	form.src_imm_kind = static_cast<int>(d.src_imm_kind);
	form.cond = static_cast<int>(d.cond);
	form.privilege = static_cast<int>(d.privilege);
	form.min_level = static_cast<int>(d.min_level);
	form.unimpl_level = static_cast<int>(d.unimpl_level);
	Complete(form);
	return form;
}

// A 32-bit branch displacement is a 68020 form: the 68000 and 68010 read
// the opcode as the byte form with displacement 0xFF.
bool Is020Branch(const InstrForm &form)
{
	return (form.mnemonic == MN_Bcc || form.mnemonic == MN_BSR) && form.src_mode == imm2;
}

} // namespace

std::string Describe_MnemonicEnum(int mnemonic) { return std::string("MN_") + MnemonicName(mnemonic); }

bool Describe_Build(Description &description)
{
	// Old contents are dropped first, so a description can be built again. The merge works on the
	// decoded table and must come second; the bases are then picked by merged_opcode.
	description.table.assign(OPCODE_COUNT, DecodedInstruction{});
	description.bases.clear();
	description.bases_000.clear();
	describe_failed = false;
	if (!readcpu_decode(instruction_definition_table, description.table.data(), RecordError) || describe_failed)
		return false;
	if (readcpu_merge(description.table.data(), RecordError) < 0 || describe_failed)
		return false;
	for (int opcode = 0; opcode < OPCODE_COUNT; opcode++) {
		const DecodedInstruction &d = description.table[opcode];
		// A record with merged_opcode of 0 or more is served by another opcode's handler and is no
		// base. The rising loop gives the bases their ascending order.
		if (d.mnemonic == MN_ILLEGAL || d.merged_opcode >= 0)
			continue;
		description.bases.push_back(FormOf(d, opcode));
	}
	for (const InstrForm &form : description.bases) {
		if (!Is020Branch(form))
			continue;
		// The byte form of the same condition gives the modes and size.
		const int byte_form = (form.opcode & 0xFF00) | 0x01;
		// For 0x67FF the record of 0x6701 supplies the modes and size, while the form keeps 0x67FF
		// as its opcode, by which Describe_BasesOfLevel finds it.
		InstrForm reading = FormOf(description.table[byte_form], form.opcode);
		reading.min_level = form.min_level;
		reading.unimpl_level = form.unimpl_level;
		// FormOf derived last_level from the byte form's levels, so it has to be derived again
		// after the two levels above are replaced.
		Complete(reading);
		description.bases_000.push_back(reading);
	}
	return true;
}

std::vector<const InstrForm *> Describe_BasesOfLevel(const Description &description, int level)
{
	std::vector<const InstrForm *> bases;
	for (const InstrForm &form : description.bases) {
		// Only the first level is tested: a form whose last_level lies below `level` is still
		// listed.
		if (form.min_level > level)
			continue;
		const InstrForm *reading = &form;
		if (level < 2)
			for (const InstrForm &f : description.bases_000)
				if (f.opcode == form.opcode)
					reading = &f;
		// The pointers lead into the description's own vectors, so they hold only while it lives
		// and those vectors stay unchanged.
		bases.push_back(reading);
	}
	return bases;
}

int Describe_ExtensionBytes(int mode, int size)
{
	switch (mode) {
	case Ad16: case Ad8r: case absw: case PC16: case PC8r: case imm1: return 2;
	case absl: case imm2: return 4;
	// A byte immediate still fills a whole extension word, so only a long takes 4 bytes. For imm1
	// and imm2 the mode alone fixes the length.
	case Immd: return size == OPERAND_SIZE_LONG ? 4 : 2;
	default: return 0;
	}
}

const char *Describe_ModeText(int mode)
{
	switch (mode) {
	case Dreg: return "Dn";
	case Areg: return "An";
	case Aind: return "(An)";
	case Aipi: return "(An)+";
	case Apdi: return "-(An)";
	case Ad16: return "(d16,An)";
	case Ad8r: return "(d8,An,Xn)";
	case absw: return "(xxx).W";
	case absl: return "(xxx).L";
	case PC16: return "(d16,PC)";
	case PC8r: return "(d8,PC,Xn)";
	case Immd: return "#<data>";
	case imm0: return "#<implied>";
	case imm1: return "#<word>";
	case imm2: return "#<long>";
	case immi: return "#<opcode data>";
	default: return "";
	}
}

std::string Describe_FormText(const InstrForm &form)
{
	std::string text = MnemonicName(form.mnemonic);
	if (!form.unsized)
		text += form.size == 0 ? ".B" : form.size == 1 ? ".W" : ".L";
	if (form.src_mode != am_none) {
		text += ' ';
		text += Describe_ModeText(form.src_mode);
	}
	if (form.dst_mode != am_none) {
		// The comma stands only between two operands; a lone destination follows the name after a
		// space.
		text += form.src_mode != am_none ? "," : " ";
		text += Describe_ModeText(form.dst_mode);
	}
	return text;
}
