// The table-driven 680x0 disassembler: matches instruction words against
// the opcode table (disasmtable.cpp), formats the operands and lays out the
// line in six columns.
#include "debug/disasm.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "configuration.h"
#include "cpu/disasmcore.h"
#include "debug/disasmtable.h"
#include "debug/profile.h"
#include "file.h"
#include "paths.h"
#include "stmemory.h"
#include "tos.h"
#include "gui/control.h"

namespace {

// ---------------------------------------------------------------------------
// Selection and options

uint32_t cpu_mask = DISASM_CPU_68000;
// Starts with the four flags that Disasm_ParseOption can change set. Disasm_ParseOption is the one
// place that writes it, and it keeps Config.Debugger.nDisasmOptions in step.
uint32_t options = DISASM_OPT_NO_BRACKETS | DISASM_OPT_LOWER_OPCODES | DISASM_OPT_LOWER_REGS | DISASM_OPT_SP;
// Character positions counted from 0, in DISASM_COLUMN_* order. A negative value hides the
// address, hex dump, label or comment column. The mnemonic and the operands are still written when
// theirs is negative, just without padding.
int columns[DISASM_COLUMNS] = {0, 12, 35, 47, 57, 82};

// ---------------------------------------------------------------------------
// Names

struct ControlRegEntry { int32_t code; const char *name; };
// OP_MOVEC looks names up with a 12-bit field, so it can reach just the codes 0x000 to 0xFFF. The
// larger and the negative codes lie outside that range and are reached through the parameter of an
// OP_CREG operand. The first entry with a matching code wins, and different codes may share a
// name.
constexpr ControlRegEntry control_reg_names[] = {
	{0x000, "SFC"},   {0x001, "DFC"},   {0x002, "CACR"},  {0x003, "TC"},     {0x004, "ITT0"},
	{0x005, "ITT1"},  {0x006, "DTT0"},  {0x007, "DTT1"},  {0x008, "BUSCR"},  {0x800, "USP"},
	{0x801, "VBR"},   {0x802, "CAAR"},  {0x803, "MSP"},   {0x804, "ISP"},    {0x805, "MMUSR"},
	{0x806, "URP"},   {0x807, "SRP"},   {0x808, "PCR"},   {0x10000, "TC"},   {0x10001, "DRP"},
	{0x10002, "SRP"}, {0x10003, "CRP"}, {0x10004, "CAL"}, {0x10005, "VAL"},  {0x10006, "SCCR"},
	{0x10007, "ACR"}, {0x20000, "VAL"}, {0x20010, "NC"},  {0x20011, "IC"},   {0x20012, "DC"},
	{0x20013, "IC/DC"}, {0x30001, "FPIAR"}, {0x30002, "FPSR"}, {0x30004, "FPCR"}, {-1, "CCR"},
	{-2, "SR"},       {-3, "PC"},       {-4, "ZPC"},      {-8, "TT0"},       {-9, "TT1"},
	{-10, "MMUSR"},
};

// Indexed by bits 8 to 11 of the opcode. The first two places hold RA and SR instead of true and
// false, because the branch opcodes with those conditions are BRA and BSR: $6100 gives index 1 and
// so "SR", $6700 gives 7 and "EQ".
constexpr const char *branch_conditions[16] = {"RA", "SR", "HI", "LS", "CC", "CS", "NE", "EQ",
                                               "VC", "VS", "PL", "MI", "GE", "LT", "GT", "LE"};
// Differs from the Scc table in entry 1: a DBcc whose condition is false is written DBRA. $51C8
// has 1 in bits 8 to 11 and so takes "RA".
constexpr const char *dbcc_conditions[16] = {"T", "RA", "HI", "LS", "CC", "CS", "NE", "EQ",
                                             "VC", "VS", "PL", "MI", "GE", "LT", "GT", "LE"};
constexpr const char *scc_conditions[16] = {"T", "F", "HI", "LS", "CC", "CS", "NE", "EQ",
                                            "VC", "VS", "PL", "MI", "GE", "LT", "GT", "LE"};
// The condition field of an FPU instruction has six bits, but names exist for 0 to 31. Mnemonic
// rejects the row for larger values, so this table is not read past its end.
constexpr const char *fpu_conditions[32] = {
	"F",  "EQ",  "OGT", "OGE", "OLT",  "OLE", "OGL", "OR",  "UN",  "UEQ", "UGT",
	"UGE", "ULT", "ULE", "NE",  "T",    "SF",  "SEQ", "GT",  "GE",  "LT",  "LE",
	"GL", "GLE", "NGLE", "NGL", "NLE", "NLT", "NGE", "NGT", "SNE", "ST"};
// The names come in pairs: the even index tests that a status bit is set, the odd index after it
// that the same bit is clear.
constexpr const char *mmu_conditions[16] = {"BS", "BC", "LS", "LC", "SS", "SC", "AS", "AC",
                                            "WS", "WC", "IS", "IC", "GS", "GC", "CS", "CC"};

// Indexed by the low 12 bits of a line-A opcode when they are below 16, so $A009 is commented
// "Show mouse". Higher line-A words get no comment.
constexpr const char *linea_names[16] = {
	"Line-A Initialization", "Put pixel", "Get pixel", "Arbitrary line", "Horizontal line",
	"Filled rectangle", "Filled polygon", "Bit block transfer", "Text block transfer",
	"Show mouse", "Hide mouse", "Transform mouse", "Undraw sprite", "Draw sprite",
	"Copy raster form", "Seedfill"};

struct ConstantName { uint8_t offset; const char *name; };
// Constants by their ROM offset. The offsets have gaps, so OP_FMOVECR searches for an equal offset
// instead of indexing, and an offset that is not listed leaves the comment empty.
constexpr ConstantName fmovecr_names[] = {
	{0x00, "PI"}, {0x0B, "Log10(2)"}, {0x0C, "e"}, {0x0D, "Log2(e)"}, {0x0E, "Log10(e)"},
	{0x0F, "0.0"}, {0x30, "1n(2)"}, {0x31, "1n(10)"}, {0x32, "100"}, {0x33, "10^1"},
	{0x34, "10^2"}, {0x35, "10^4"}, {0x36, "10^8"}, {0x37, "10^16"}, {0x38, "10^32"},
	{0x39, "10^64"}, {0x3A, "10^128"}, {0x3B, "10^256"}, {0x3C, "10^512"}, {0x3D, "10^1024"},
	{0x3E, "10^2048"}, {0x3F, "10^4096"}};

std::string Format(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char *format, ...)
{
	// Results are cut at 127 characters. That suits the short pieces built here; anything that may
	// be longer, such as operand lists, texts and comments, is put together with std::string
	// instead.
	char text[128];
	va_list args;
	va_start(args, format);
	vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	return text;
}

// Can only lower the case, so register names have to be handed over in capitals for the option to
// work both ways.
std::string RegCase(std::string text)
{
	if (options & DISASM_OPT_LOWER_REGS)
		for (char &c : text)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return text;
}

const char *ControlRegName(int32_t code)
{
	for (const ControlRegEntry &entry : control_reg_names)
		if (entry.code == code)
			return entry.name;
	return nullptr;
}

// Numbers: small values in decimal, four-letter tags in quotes, else hex
std::string Number(uint32_t value)
{
	// The signed view lets a sign-extended $ffffffff print as "-1". A 16-bit $ffff that was not
	// sign-extended is 65535 here and prints as "$ffff", so the caller's choice of extension
	// decides what is shown.
	const int32_t signed_value = static_cast<int32_t>(value);
	if (signed_value >= -9 && signed_value <= 9)
		return Format("%d", signed_value);
	// All four bytes must be letters, digits or underscores, so $5f4d4348 prints as '_MCH'. A
	// value below $1000000 has a zero top byte and therefore stays a hex number.
	bool tag = true;
	for (int shift = 24; shift >= 0; shift -= 8) {
		const int c = (value >> shift) & 0xFF;
		tag = tag && (std::isalnum(c) || c == '_');
	}
	if (tag)
		return Format("'%c%c%c%c'", value >> 24, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
	return Format("$%x", value);
}

// ---------------------------------------------------------------------------
// Data layouts: the DisassStructs and DisassSymbols files of the user's
// folder turn memory areas into data lines and give addresses names

enum LayoutType : int {
	LAYOUT_STRUCT = 0, LAYOUT_BYTES = 1, LAYOUT_WORDS = 2, LAYOUT_LONGS = 3, LAYOUT_CODE = 4,
	LAYOUT_TEXT = 5, LAYOUT_POINTER = 6, LAYOUT_FUNCTION = 7, LAYOUT_FIXED_TEXT = 8,
};

// Members are kept in memory order without padding: a member's offset is the sum of the sizes
// before it, which is how DataStructLine finds it.
struct DisasmStructMember {
	std::string name;
	int type;      // LAYOUT_*, 0 when unrecognised
	uint32_t size; // bytes
};

struct DisasmStruct {
	std::string name;
	// Stays 0 until the closing "}" is read. ReadSymbols skips symbols whose structure has size 0,
	// which keeps unclosed and empty structures out of the divisions by the size.
	uint32_t size = 0; // the sum of the member sizes
	std::vector<DisasmStructMember> members;
};

struct DisasmSymbolEntry {
	uint32_t address;
	int type;              // LAYOUT_*
	uint32_t element_size; // bytes of one element (a structure's whole size)
	uint32_t count;        // elements
	// An index rather than a pointer, since layout_structs may move its elements while it grows.
	int structure;         // index into layout_structs, -1 for no structure
	std::string name, comment;
	// The first address after the entry, in 64 bits so that an entry at the top of the address
	// space does not wrap: 8 longs at $fffffff0 end at $100000010, and the addresses below that
	// still compare as inside.
	uint64_t End() const { return address + static_cast<uint64_t>(count) * element_size; }
};

std::vector<DisasmStruct> layout_structs;
std::vector<DisasmSymbolEntry> layout_entries;
// Set by Disasm_ReadLayouts, also when it is called directly, so that the first disassembled line
// does not load the files again over what was read by then.
bool layouts_read = false;

constexpr size_t LAYOUT_FILE_MAX = 16u << 20;

// The lines of a layout file (none when it is missing): carriage returns
// read as blanks, trailing blanks removed
std::vector<std::string> LayoutLines(const std::string &path)
{
	std::vector<std::string> lines;
	if (!File_Exists(path.c_str()))
		return lines;
	long size = 0;
	uint8_t *bytes = File_ReadRegular(path.c_str(), &size, LAYOUT_FILE_MAX);
	if (bytes == nullptr)
		return lines;
	std::string line;
	// Runs one step past the last byte so that a final line without a line feed is stored too. A
	// file that does end in a line feed yields one empty line more, which both readers ignore.
	for (long i = 0; i <= size; i++) {
		if (i == size || bytes[i] == '\n') {
			// For a line of blanks alone find_last_not_of returns npos; adding 1 wraps it to 0,
			// and the whole line is erased.
			line.erase(line.find_last_not_of(' ') + 1);
			lines.push_back(line);
			line.clear();
		} else {
			line += bytes[i] == '\r' ? ' ' : static_cast<char>(bytes[i]);
		}
	}
	free(bytes);
	return lines;
}

std::string TrimBlanks(const std::string &text)
{
	const size_t first = text.find_first_not_of(" \t");
	if (first == std::string::npos)
		return "";
	return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "{name" opens a structure, "}" closes it, "#<type>[count] name" inside
// one adds a member
void ReadStructs(const std::string &path)
{
	// Points into layout_structs, whose push_back may move the elements. That is harmless because
	// the only push_back in the loop is followed at once by a new assignment of this pointer.
	DisasmStruct *open = nullptr;
	for (const std::string &line : LayoutLines(path)) {
		// An empty line is fine here: index 0 of an empty std::string yields the terminating zero
		// character, which matches none of the cases.
		if (line[0] == '{') {
			layout_structs.push_back({TrimBlanks(line.substr(1)), 0, {}});
			open = &layout_structs.back();
		} else if (line == "}") {
			// The size is summed only at the closing brace, so a structure that the next "{" or
			// the end of the file cuts off keeps size 0 and cannot be used by a symbol.
			if (open != nullptr)
				for (const DisasmStructMember &member : open->members)
					open->size += member.size;
			open = nullptr;
		} else if (open != nullptr && line[0] == '#' && line.size() > 1) {
			DisasmStructMember member{"", 0, 0};
			// For "#W flags" the name starts at index 3. The types with a count move this on: in
			// "#A16 title" the digits end at index 4, so the name starts at 5.
			size_t name_at = 3; // one character after the type letter
			switch (line[1]) {
			case 'A':
			case 'B': {
				size_t end = 2;
				while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
					end++;
				const unsigned long count = end > 2 ? strtoul(line.substr(2, end - 2).c_str(), nullptr, 10) : 0;
				member.type = line[1] == 'A' ? LAYOUT_FIXED_TEXT : LAYOUT_BYTES;
				// No count, or a count of 0, means one byte. Larger counts are limited to 65535.
				member.size = count == 0 ? 1 : static_cast<uint32_t>(std::min(count, 0xFFFFUL));
				name_at = end + 1;
				break;
			}
			case 'C': member.type = LAYOUT_CODE; member.size = 2; break;
			case 'W': member.type = LAYOUT_WORDS; member.size = 2; break;
			case 'L': member.type = LAYOUT_LONGS; member.size = 4; break;
			case 'p': member.type = LAYOUT_POINTER; member.size = 4; break;
			case 'f': member.type = LAYOUT_FUNCTION; member.size = 4; break;
			// The member is still added, with type 0 and size 0. It takes no room in the
			// structure, so no address falls into it and it gives no line of its own.
			default: printf("Unknown type in \"%s\"\n", line.c_str()); break;
			}
			member.name = name_at < line.size() ? line.substr(name_at) : "";
			open->members.push_back(member);
		}
	}
}

// "<hex address> <type>,<count>,<name>[,<comment>]" per line
void ReadSymbols(const std::string &path)
{
	struct Letter {
		char letter;
		int type;
		uint32_t size;
	};
	// The size is that of one element. ReadSymbols multiplies it by the count to get the area
	// covered, so "C" counts 2-byte words, not instructions.
	static constexpr Letter letters[] = {{'A', LAYOUT_TEXT, 1},    {'B', LAYOUT_BYTES, 1},   {'C', LAYOUT_CODE, 2},
	                                     {'W', LAYOUT_WORDS, 2},   {'L', LAYOUT_LONGS, 4},   {'p', LAYOUT_POINTER, 4},
	                                     {'f', LAYOUT_FUNCTION, 4}};
	for (const std::string &line : LayoutLines(path)) {
		char *end = nullptr;
		const unsigned long address = strtoul(line.c_str(), &end, 16);
		if (end == line.c_str())
			continue; // no address: an empty or other line
		std::string rest = TrimBlanks(end);
		if (!rest.empty() && rest[0] == ',')
			rest = rest.substr(1);
		std::vector<std::string> fields;
		// Splits at each comma and always yields at least one field. After the last comma the
		// length passed to substr is huge and gets clamped to the end of the string.
		for (size_t from = 0;;) {
			const size_t comma = rest.find(',', from);
			fields.push_back(TrimBlanks(rest.substr(from, comma - from)));
			if (comma == std::string::npos)
				break;
			from = comma + 1;
		}
		// Type, count and name are required, the comment is optional. A comment that contains a
		// comma makes a fifth field, and the line is skipped.
		if (fields.size() < 3 || fields.size() > 4)
			continue;
		DisasmSymbolEntry entry{static_cast<uint32_t>(address), 0, 0, 0, -1, fields[2],
		                        fields.size() == 4 ? fields[3] : ""};
		entry.count = static_cast<uint32_t>(strtoul(fields[1].c_str(), nullptr, 10));
		const std::string &type = fields[0];
		// A type of one character is looked up among the letters only, so a structure needs a name
		// of at least two characters to be used by a symbol.
		if (type.size() == 1) {
			const Letter *found = nullptr;
			for (const Letter &l : letters)
				if (l.letter == type[0])
					found = &l;
			if (found == nullptr) {
				printf("ERROR: $%lx : %s\n", address, type.c_str());
				continue;
			}
			entry.type = found->type;
			entry.element_size = found->size;
		} else {
			// The search goes on after a hit so that a later definition wins. As the file for the
			// TOS version is read second, its structure replaces the general one of the same name.
			for (size_t i = 0; i < layout_structs.size(); i++)
				if (layout_structs[i].name == type)
					entry.structure = static_cast<int>(i); // the last of that name
			if (entry.structure < 0 || layout_structs[static_cast<size_t>(entry.structure)].size == 0)
				continue;
			entry.type = LAYOUT_STRUCT;
			entry.element_size = layout_structs[static_cast<size_t>(entry.structure)].size;
		}
		// Covers a count that is 0 and one that is not a number, which strtoul turns into 0. Such
		// an entry would contain no address.
		if (entry.count == 0)
			continue;
		layout_entries.push_back(entry);
	}
}

// Once per process, from the user's folder and for the loaded TOS
void ReadLayouts()
{
	if (!layouts_read)
		Disasm_ReadLayouts(Paths_GetUserConfigDir() ? Paths_GetUserConfigDir() : ".", TosImageVersion);
}

// Where entries overlap, the first one read wins. That puts an entry of the general symbol file
// before one of the TOS version's file, the reverse of the rule for structures. The pointer holds
// until the layouts are read again.
const DisasmSymbolEntry *LayoutEntryAt(uint32_t address)
{
	for (const DisasmSymbolEntry &entry : layout_entries)
		if (address >= entry.address && address < entry.End())
			return &entry;
	return nullptr;
}

// The data-layout name of an address: the entry's name, then the element
// ("+size*index") and the offset inside it; empty for none
std::string SymbolName(uint32_t value)
{
	const DisasmSymbolEntry *entry = LayoutEntryAt(value);
	if (entry == nullptr || entry->name.empty())
		return "";
	// With 4-byte elements at $1000 named "tab", the address $100a has offset 10 and becomes
	// "tab+4*2+2": element size, index of the element, then the bytes inside it. $1000 itself is
	// plain "tab".
	const uint32_t offset = value - entry->address;
	std::string name = entry->name;
	if (offset >= entry->element_size)
		name += Format("+%u*%u", entry->element_size, offset / entry->element_size);
	if (offset % entry->element_size)
		name += Format("+%u", offset % entry->element_size);
	return name;
}

// The register functions mask the number themselves, so callers can pass an instruction word
// shifted to the right place without clearing the bits above the field.
std::string DataReg(int n) { return RegCase(Format("D%d", n & 7)); }
std::string AddrReg(int n)
{
	if ((n & 7) == 7 && (options & DISASM_OPT_SP))
		return RegCase("SP");
	return RegCase(Format("A%d", n & 7));
}
// Takes the four-bit register field of the extension words: bit 3 chooses address registers, the
// low three bits the number. 9 is A1.
std::string Reg(int n) { return n & 8 ? AddrReg(n) : DataReg(n); }
std::string FpReg(int n) { return RegCase(Format("FP%d", n & 7)); }

// A register list: bit i of `mask` is register i of `count` (D0-D7 A0-A7,
// or FP0-FP7); runs within one bank of eight join with a dash.
std::string RegisterList(uint32_t mask, int count, const char *bank0, const char *bank1)
{
	std::string text;
	for (int bank = 0; bank < count; bank += 8) {
		const char *prefix = bank == 0 ? bank0 : bank1;
		// Mask $0307 with 16 registers gives D0-D2/A0-A1. The inner scan stops at bit 7 of the
		// bank, so D7 and A0 side by side come out as D7/A0 and not as a range.
		for (int i = 0; i < 8; i++) {
			if (!(mask & (1u << (bank + i))))
				continue;
			int last = i;
			while (last < 7 && (mask & (1u << (bank + last + 1))))
				last++;
			if (!text.empty())
				text += '/';
			text += RegCase(Format("%s%d", prefix, i));
			if (last > i)
				text += RegCase(Format("-%s%d", prefix, last));
			// Continues after the run just written; without this its registers would be listed
			// again one by one.
			i = last;
		}
	}
	return text.empty() ? "0" : text;
}

// Swaps the order of the lowest `bits` bits, so that a mask that lists its registers from the top
// down fits RegisterList, which expects register 0 in bit 0. With 16 bits, $c0c0 becomes $0303.
uint32_t ReverseBits(uint32_t value, int bits)
{
	uint32_t result = 0;
	for (int i = 0; i < bits; i++)
		if (value & (1u << i))
			result |= 1u << (bits - 1 - i);
	return result;
}

// ---------------------------------------------------------------------------
// Decoding

struct Decoder {
	// Scratch state for one line. The caller sets `address` on a fresh object; decoding moves
	// `pos` behind the bytes used, and pos - address is the length of the line. Failed rows leave
	// traces in the other fields, which the next row or the data fallback in Decode overwrites.
	// `label` is left alone by Decode, so a layout can set it first.
	uint32_t address = 0;  // start of the instruction
	uint32_t pos = 0;      // read position
	// The words the row's pattern covered; the rest are zero. Operands take their register and
	// format fields from here and read further extension words through `pos`.
	uint16_t words[5] = {};
	const DisasmOpcodeEntry *row = nullptr;
	int size = 0;           // operation size in bytes
	char size_letter = 0;
	std::string label, mnemonic, operands, comment;

	uint16_t ReadWord()
	{
		const uint16_t word = static_cast<uint16_t>(debug_peek_word(pos));
		pos += 2;
		return word;
	}
	uint32_t ReadLong()
	{
		// The high word is read in a statement of its own because C++ does not fix which side of |
		// is evaluated first, and each ReadWord moves the position.
		const uint32_t high = ReadWord();
		return high << 16 | ReadWord();
	}
};

// "#" and the number, or its data-layout name on rows that look them up
std::string ImmediateText(const Decoder &d, uint32_t value)
{
	if (d.row != nullptr && d.row->symbol) {
		const std::string name = SymbolName(value);
		if (!name.empty())
			return "#" + name;
	}
	return "#" + Number(value);
}

bool Immediate(Decoder &d, int size, std::string &out)
{
	uint32_t value;
	switch (size) {
	// A byte immediate still takes a whole word in the instruction stream, with the value in the
	// low half. Reading just one byte would shift every operand after it.
	case 1: value = d.ReadWord() & 0xFF; break;
	case 2: value = d.ReadWord(); break;
	case 4: value = d.ReadLong(); break;
	// Sizes such as the 8 and 12 bytes of the FPU formats end here; the row is then given up and
	// Decode goes on with the next one.
	default: return false; // no immediate of this size
	}
	out = ImmediateText(d, value);
	return true;
}

std::string AbsoluteShort(uint16_t word)
{
	// The CPU sign-extends a short address: the word $8240 means $ffff8240 and is written with all
	// eight digits, while $0420 stays "$0420.w".
	const uint32_t address = static_cast<uint32_t>(static_cast<int16_t>(word));
	const bool brackets = !(options & DISASM_OPT_NO_BRACKETS);
	const std::string name = SymbolName(address);
	if (!name.empty())
		return brackets ? "(" + name + ").w" : name + ".w";
	if (word & 0x8000)
		return Format(brackets ? "($%8.8x).w" : "$%8.8x.w", address);
	return Format(brackets ? "($%4.4x).w" : "$%4.4x.w", address);
}

std::string AbsoluteLong(uint32_t address)
{
	std::string text = SymbolName(address);
	if (text.empty())
		text = Number(address);
	// Without brackets the ".l" is dropped as well, so an absolute long address is told from a
	// short one by the missing ".w".
	if (options & DISASM_OPT_NO_BRACKETS)
		return text;
	return "(" + text + ").l";
}

std::string IndexReg(uint16_t ext)
{
	// Bits 12 to 15 select the register, bit 11 the long form, bits 9 and 10 the scale as a power
	// of two. For $9c00 that is A1, long, scale 4: "a1.l*4".
	std::string text = Reg(ext >> 12) + (ext & 0x800 ? ".l" : ".w");
	const int scale = 1 << ((ext >> 9) & 3);
	if (scale != 1)
		text += Format("*%d", scale);
	return text;
}

// Puts commas between the parts that are not empty, so a suppressed base, index or displacement
// leaves no stray comma.
std::string Join(std::initializer_list<std::string> parts)
{
	std::string text;
	for (const std::string &part : parts) {
		if (part.empty())
			continue;
		if (!text.empty())
			text += ',';
		text += part;
	}
	return text;
}

// Indexed modes on An (reg 0-7) or the PC (pc set)
bool Indexed(Decoder &d, bool pc, int reg, std::string &out)
{
	// Displacements relative to the PC count from the extension word itself, so its address has to
	// be kept before ReadWord moves on.
	const uint32_t ext_address = d.pos;
	const uint16_t ext = d.ReadWord();
	const bool scaled = (ext >> 9) & 3;
	if (!(ext & 0x100)) {
		// The 68000 and 68010 have no scaled index. Rejecting the mode here makes Decode try other
		// rows and in the end show the word as data.
		if (scaled && !(cpu_mask & DISASM_CPU_020UP))
			return false;
		const uint8_t disp = ext & 0xFF;
		if (pc) {
			const uint32_t target = ext_address + static_cast<uint32_t>(static_cast<int8_t>(disp));
			out = Format("$%x(", target) + RegCase("PC") + "," + IndexReg(ext) + ")";
			// The text shows the target as a number, so its layout name, if it has one, goes to
			// the comment column.
			d.comment += SymbolName(target);
		} else {
			out = (disp ? Number(disp) : "") + "(" + AddrReg(reg) + "," + IndexReg(ext) + ")";
		}
		return true;
	}
	// Full extension word (68020 and up)
	if (!(cpu_mask & DISASM_CPU_020UP))
		return false;
	const bool base_suppressed = ext & 0x80, index_suppressed = ext & 0x40;
	const int bd_size = (ext >> 4) & 3, selection = ext & 7;
	// Rejects the reserved encodings: a base displacement size of 0, bit 3 set, and the selections
	// not defined with a suppressed index (5 to 7) or with an index in use (4).
	if (bd_size == 0 || (ext & 8) || (index_suppressed && selection > 3) || (!index_suppressed && selection == 4))
		return false;
	// The CPU32 takes the full extension word but has no memory indirect modes, which are all the
	// selections other than 0.
	if (selection != 0 && (cpu_mask & DISASM_CPU_CPU32))
		return false;
	std::string bd;
	// Size 1 means no base displacement, so no word is read. The base displacement must be read
	// before the outer one, as that is their order in memory.
	if (bd_size == 2)
		bd = Number(static_cast<uint32_t>(static_cast<int16_t>(d.ReadWord())));
	else if (bd_size == 3)
		bd = Number(d.ReadLong());
	std::string od;
	if ((selection & 3) == 2)
		od = Number(static_cast<uint32_t>(static_cast<int16_t>(d.ReadWord())));
	else if ((selection & 3) == 3)
		od = Number(d.ReadLong());
	const std::string base = base_suppressed ? (pc ? RegCase("ZPC") : "") : (pc ? RegCase("PC") : AddrReg(reg));
	const std::string index = index_suppressed ? "" : IndexReg(ext);
	if (selection == 0) {
		// Plain indexing without memory indirection. With both base and index suppressed the
		// brackets would be empty, so a 0 is written.
		const std::string inner = Join({base, index});
		out = bd + "(" + (inner.empty() ? "0" : inner) + ")";
	} else if (selection & 4) { // post-indexed
		out = "([" + Join({bd, base}) + "]," + Join({index, od}) + ")";
	} else { // pre-indexed, or memory indirect without an index
		out = "([" + Join({bd, base, index}) + "]" + (od.empty() ? "" : "," + od) + ")";
	}
	return true;
}

// The effective address of `mode` and `reg`, unless its mode bit is in `forbid`
bool EffectiveAddress(Decoder &d, int mode, int reg, int32_t forbid, std::string &out)
{
	static constexpr int32_t mode_bits[8] = {EA_DN, EA_AN, EA_AIND, EA_AIPI, EA_APDI, EA_AD16, EA_AD16, 0};
	static constexpr int32_t special_bits[5] = {EA_ABS, EA_ABS, EA_PC, EA_PC, EA_IMM};
	// Mode 7 uses the register field to select among five special modes. Its values 5 to 7, which
	// do not exist, yield bit 0 and are refused together with the forbidden modes. Modes 5 and 6
	// share one bit, so a row forbids or allows both.
	const int32_t bit = mode < 7 ? mode_bits[mode] : reg < 5 ? special_bits[reg] : 0;
	if (bit == 0 || (bit & forbid))
		return false;
	switch (mode) {
	case 0: out = DataReg(reg); return true;
	case 1: out = AddrReg(reg); return true;
	case 2: out = "(" + AddrReg(reg) + ")"; return true;
	case 3: out = "(" + AddrReg(reg) + ")+"; return true;
	case 4: out = "-(" + AddrReg(reg) + ")"; return true;
	case 5: out = Number(d.ReadWord()) + "(" + AddrReg(reg) + ")"; return true;
	case 6: return Indexed(d, false, reg, out);
	default: break;
	}
	switch (reg) {
	case 0: out = AbsoluteShort(d.ReadWord()); return true;
	case 1: out = AbsoluteLong(d.ReadLong()); return true;
	case 2: {
		const uint32_t ext_address = d.pos;
		const uint32_t target = ext_address + static_cast<uint32_t>(static_cast<int16_t>(d.ReadWord()));
		const std::string name = SymbolName(target);
		out = (name.empty() ? Format("$%x", target) : name) + "(" + RegCase("PC") + ")";
		return true;
	}
	case 3: return Indexed(d, true, 0, out);
	// Depends on d.size, which is why MatchRow calls RowSize before it formats any operand.
	default: return Immediate(d, d.size, out);
	}
}

// The usual place of the effective address: mode in bits 3 to 5 of the opcode, register in bits 0
// to 2.
bool OpcodeEA(Decoder &d, int32_t forbid, std::string &out)
{
	return EffectiveAddress(d, (d.words[0] >> 3) & 7, d.words[0] & 7, forbid, out);
}

bool ControlReg(int32_t code, std::string &out)
{
	const char *name = ControlRegName(code);
	if (name == nullptr)
		return false;
	out = RegCase(name);
	return true;
}

bool Branch(Decoder &d, std::string &out)
{
	const uint16_t w0 = d.words[0];
	// In the Bcc family the low byte doubles as a size code: 0 announces a word displacement, $ff
	// a long one. A row of another size must not match these, or it would take the code for a
	// displacement of 0 or -1.
	if ((w0 >> 12) == 6) {
		const int low = w0 & 0xFF;
		if ((low == 0 && d.size != 2) || (low == 0xFF && d.size != 4))
			return false;
	}
	uint32_t target;
	if (d.size == 1) {
		// The byte displacement counts from the address after the opcode word: $60fe at $1000 is
		// $1002 - 2, a branch to itself.
		target = d.address + 2 + static_cast<uint32_t>(static_cast<int8_t>(w0 & 0xFF));
	} else if (d.size == 2) {
		// Word and long displacements count from their own position, which also holds when a
		// condition word stands between the opcode and the displacement.
		const uint32_t at = d.pos;
		target = at + static_cast<uint32_t>(static_cast<int16_t>(d.ReadWord()));
	} else {
		const uint32_t at = d.pos;
		target = at + d.ReadLong();
	}
	out = SymbolName(target);
	if (out.empty())
		out = Format("$%x", target);
	return true;
}

// Data registers are a source only for the integer formats
bool FpuSource(Decoder &d, std::string &out)
{
	const uint16_t w1 = d.words[1];
	if (w1 & 0x4000) {
		// The single format counts among these although it is a floating-point one: at 4 bytes it
		// fits a data register, which the 8 and 12-byte formats do not.
		const bool integer = d.size_letter == 'L' || d.size_letter == 'W' || d.size_letter == 'B' || d.size_letter == 'S';
		return OpcodeEA(d, EA_AN | (integer ? 0 : EA_DN), out);
	}
	// With a register as the source, the effective address field of the opcode has no use and must
	// be zero for the row to match.
	if (d.words[0] & 0x3F)
		return false;
	out = FpReg(w1 >> 10);
	return true;
}

// Formats one operand of the row into `out`; false gives up the whole row. Operands with extension
// words consume them through d.pos, so they must be called in the order in which the words stand
// in memory. `param` depends on the kind: forbidden modes, a register code or a bit mask.
bool Operand(Decoder &d, int kind, int32_t param, std::string &out)
{
	const uint16_t w0 = d.words[0], w1 = d.words[1];
	switch (kind) {
	case OP_EA: return OpcodeEA(d, param, out);
	case OP_DN_0: out = DataReg(w0); return true;
	case OP_AN_0: out = AddrReg(w0); return true;
	case OP_AIND_0: out = "(" + AddrReg(w0) + ")"; return true;
	case OP_IMM: return Immediate(d, d.size, out);
	case OP_CREG: return ControlReg(param, out);
	case OP_MOVEC: return ControlReg(w1 & 0xFFF, out);
	case OP_AD16_0: out = Number(d.ReadWord()) + "(" + AddrReg(w0) + ")"; return true;
	case OP_DN_9: out = DataReg(w0 >> 9); return true;
	case OP_AN_9: out = AddrReg(w0 >> 9); return true;
	case OP_RN_W1_12: out = Reg(w1 >> 12); return true;
	case OP_AIPI_W1_12: out = "(" + AddrReg(w1 >> 12) + ")+"; return true;
	case OP_DN_W1_0: out = DataReg(w1); return true;
	case OP_AN_W1_0: out = AddrReg(w1); return true;
	case OP_DN_W1_4: out = DataReg(w1 >> 4); return true;
	case OP_AN_W1_5: out = AddrReg(w1 >> 5); return true;
	case OP_FPLIST: {
		// Control and postincrement lists have FP0 in bit 7, predecrement lists in bit 0
		const bool predecrement = !(w1 & 0x1000);
		out = RegisterList(predecrement ? w1 & 0xFF : ReverseBits(w1 & 0xFF, 8), 8, "FP", "FP");
		return true;
	}
	case OP_FPCLIST: {
		static constexpr const char *names[3] = {"FPIAR", "FPSR", "FPCR"};
		out.clear();
		// Bits 10, 11 and 12 stand for FPIAR, FPSR and FPCR, so a mask of $1800 gives FPSR/FPCR.
		for (int i = 0; i < 3; i++)
			if (w1 & (0x400 << i))
				out += (out.empty() ? "" : "/") + RegCase(names[i]);
		if (out.empty())
			out = "0";
		return true;
	}
	case OP_MOVE_DST:
		// MOVE keeps its destination with the fields swapped: mode in bits 6 to 8, register in
		// bits 9 to 11. $33c0 has mode 7 and register 1, an absolute long address. Its extension
		// words follow those of the source, so the source operand has to be formatted first.
		return EffectiveAddress(d, (w0 >> 6) & 7, (w0 >> 9) & 7, EA_AN | EA_PC | EA_IMM, out);
	case OP_ABSL: out = AbsoluteLong(d.ReadLong()); return true;
	case OP_IMM_FIELD: out = ImmediateText(d, w0 & static_cast<uint32_t>(param)); return true;
	case OP_CAS: out = DataReg(w1) + "," + DataReg(w1 >> 6); return true;
	case OP_CAS2: {
		const uint16_t w2 = d.words[2];
		out = DataReg(w1) + ":" + DataReg(w2) + "," + DataReg(w1 >> 6) + ":" + DataReg(w2 >> 6) + ",(" +
		      Reg(w1 >> 12) + "):(" + Reg(w2 >> 12) + ")";
		return true;
	}
	case OP_QUICK: {
		const int value = (w0 >> 9) & 7;
		// The three-bit field cannot hold 8, so the CPU reads 0 as 8.
		out = ImmediateText(d, value == 0 ? 8 : value);
		return true;
	}
	case OP_IMM_W1: out = "#" + Number(w1 & 0xFF); return true;
	case OP_TRAP_IMM: return Immediate(d, d.size, out);
	case OP_IMM4_W1: out = "#" + Number(w1 & 0xF); return true;
	case OP_IMM3_W1: out = "#" + Number((w1 >> 10) & 7); return true;
	case OP_BRANCH: return Branch(d, out);
	case OP_APDI_0: out = "-(" + AddrReg(w0) + ")"; return true;
	case OP_APDI_9: out = "-(" + AddrReg(w0 >> 9) + ")"; return true;
	case OP_AIPI_0: out = "(" + AddrReg(w0) + ")+"; return true;
	case OP_AIPI_9: out = "(" + AddrReg(w0 >> 9) + ")+"; return true;
	case OP_BITFIELD: {
		if (!OpcodeEA(d, param, out))
			return false;
		std::string offset, width;
		// Bit 11 says that the offset is in a data register, bit 5 the same for the width. The
		// unused bits of a register field must be zero, else the row is refused.
		if (w1 & 0x800) {
			if (w1 & 0x600)
				return false;
			offset = DataReg(w1 >> 6);
		} else {
			offset = Format("%d", (w1 >> 6) & 31);
		}
		if (w1 & 0x20) {
			if (w1 & 0x18)
				return false;
			width = DataReg(w1);
		} else {
			// A width field of 0 means 32 bits. An extension word of $0108 has offset 4 and width
			// 8 and gives "{4:8}".
			width = Format("%d", (w1 & 31) == 0 ? 32 : w1 & 31);
		}
		out += "{" + offset + ":" + width + "}";
		return true;
	}
	case OP_MOVEM: {
		// For -(An) the mask runs backwards, with A7 in bit 0 and D0 in bit 15. $c0c0 is reversed
		// to $0303, which reads D0-D1/A0-A1.
		const bool predecrement = ((w0 >> 3) & 7) == 4;
		out = RegisterList(predecrement ? ReverseBits(w1, 16) : w1, 16, "D", "A");
		return true;
	}
	case OP_TBL: out = DataReg(w0) + ":" + DataReg(w1) + "," + DataReg(w1 >> 12); return true;
	case OP_FPGEN: {
		if (!FpuSource(d, out))
			return false;
		const int source = (w1 >> 10) & 7, destination = (w1 >> 7) & 7;
		// A register operation on a single register is written with one operand. A source in
		// memory or in a data register gets its destination named even if the two fields happen to
		// be equal.
		if ((w1 & 0x4000) || source != destination)
			out += "," + FpReg(destination);
		return true;
	}
	case OP_FPOUT: {
		const int format = (w1 >> 10) & 7;
		// Long, single, word and byte fit a data register, so only these formats accept one as the
		// destination.
		const bool integer = format == 0 || format == 1 || format == 4 || format == 6;
		std::string ea;
		if (!OpcodeEA(d, EA_AN | EA_PC | EA_IMM | (integer ? 0 : EA_DN), ea))
			return false;
		out = FpReg(w1 >> 7) + "," + ea;
		if (format == 3) {
			// The k-factor of a packed number is a signed 7-bit value. Shifting left by one puts
			// its sign into bit 7, and the shift back extends it: $7d becomes $fa, which is -6,
			// and then -3.
			out += Format("{%d}", static_cast<int>(static_cast<int8_t>((w1 & 0x7F) << 1) >> 1));
		} else if (format == 7) {
			// Format 7 takes the k-factor from a data register, named in bits 4 to 6; the four
			// bits below must be zero. The remaining formats have no k-factor, and all seven bits
			// must be zero.
			if (w1 & 0xF)
				return false;
			out += "{" + DataReg(w1 >> 4) + "}";
		} else if (w1 & 0x7F) {
			return false;
		}
		return true;
	}
	case OP_FMOVECR: {
		const int offset = w1 & 0x7F;
		out = "#" + Number(offset) + "," + FpReg(w1 >> 7);
		for (const ConstantName &constant : fmovecr_names)
			if (constant.offset == offset)
				d.comment = constant.name;
		return true;
	}
	case OP_FSINCOS:
		if (!FpuSource(d, out))
			return false;
		out += "," + FpReg(w1) + "," + FpReg(w1 >> 7);
		return true;
	case OP_LINEA:
		out = "#" + Number(w0 & 0xFFF);
		if ((w0 & 0xFFF) < 16)
			d.comment = linea_names[w0 & 0xFFF];
		return true;
	case OP_MMU_FC:
		// The five-bit function code field: 0 and 1 name SFC and DFC, %01rrr a data register, %10
		// followed by three bits an immediate value. Anything else refuses the row.
		if ((w1 & 0x1F) <= 1)
			return ControlReg(w1 & 1, out);
		if ((w1 & 0x18) == 0x08) {
			out = DataReg(w1);
			return true;
		}
		if ((w1 & 0x18) != 0x10)
			return false;
		out = "#" + Number(w1 & 7);
		return true;
	case OP_MMU_MASK: out = "#" + Number((w1 >> 5) & 7); return true;
	default: return false;
	}
}

// The size of the row: fixed, or from an integer or FPU format field
bool RowSize(Decoder &d)
{
	// size[0] is the size in bytes, or $ff when it comes from an instruction field. Then size[1]
	// holds the word's index in its high and the shift in its low four bits, size[2] the width in
	// bits, and size[3] selects integer (0) or FPU codes. With $ff, $06, 2, 0 the opcode $4a40 has
	// field 1: letter W, 2 bytes.
	const uint8_t *size = d.row->size;
	d.size_letter = 0;
	if (size[0] != 0xFF) {
		d.size = size[0];
		return true;
	}
	const uint16_t word = d.words[size[1] >> 4];
	const int field = (word >> (size[1] & 15)) & ((1 << size[2]) - 1);
	if (size[3] == 0) {
		static constexpr char letters[3] = {'B', 'W', 'L'};
		static constexpr int bytes[3] = {1, 2, 4};
		// 3 is no integer size. Other instructions use these opcodes, so the row must not claim
		// them.
		if (field == 3)
			return false;
		d.size_letter = letters[field];
		d.size = bytes[field];
		return true;
	}
	const uint16_t w1 = d.words[1];
	// Between FPU registers the format field names the source register instead, and the operation
	// is in extended precision.
	if (!(w1 & 0x4000)) {
		d.size_letter = 'X';
		d.size = 12;
		return true;
	}
	static constexpr char letters[8] = {'L', 'S', 'X', 'P', 'W', 'D', 'B', 'P'};
	static constexpr int bytes[8] = {4, 4, 12, 12, 2, 8, 1, 12};
	// Format 7, packed with the k-factor in a register, exists just for moves out of the FPU,
	// which have %011 in the top three bits.
	if (field == 7 && (w1 >> 13) != 3)
		return false;
	d.size_letter = letters[field];
	d.size = bytes[field];
	return true;
}

// Expands the row's mnemonic: "?" becomes the size letter, and "c" with the character after it a
// condition name. A "c" at the end is copied as it stands. "?" needs a row whose size comes from a
// field, since RowSize leaves size_letter at 0 for a fixed size.
bool Mnemonic(Decoder &d)
{
	const uint16_t w0 = d.words[0], w1 = d.words[1];
	std::string text;
	for (const char *p = d.row->mnemonic; *p; p++) {
		if (*p == '?') {
			text += d.size_letter;
		} else if (*p == 'c' && p[1] != 0) {
			const char *name = nullptr;
			switch (*++p) {
			case 'b': name = branch_conditions[(w0 >> 8) & 15]; break;
			case 'd': name = dbcc_conditions[(w0 >> 8) & 15]; break;
			case 'i': name = scc_conditions[(w0 >> 8) & 15]; break;
			case 'F': name = (w0 & 0x3F) < 32 ? fpu_conditions[w0 & 0x3F] : nullptr; break;
			case 'f': name = (w1 & 0x3F) < 32 ? fpu_conditions[w1 & 0x3F] : nullptr; break;
			case 'p': name = mmu_conditions[w1 & 15]; break;
			default: break;
			}
			// An unknown selector or a condition code without a name rejects the row.
			if (name == nullptr)
				return false;
			text += name;
		} else {
			text += *p;
		}
	}
	if (options & DISASM_OPT_LOWER_OPCODES)
		for (char &c : text)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	d.mnemonic = text;
	return true;
}

// Tries one row at the decoder's address
bool MatchRow(Decoder &d, const DisasmOpcodeEntry &row)
{
	// Everything a failed row may have changed is set again here or below, so one Decoder can be
	// tried against row after row.
	d.row = &row;
	d.pos = d.address;
	std::memset(d.words, 0, sizeof(d.words));
	// The first zero mask ends the pattern. Afterwards `pos` is behind the matched words, at the
	// first extension word of the operands.
	for (int i = 0; i < 5 && row.pattern[i].mask != 0; i++) {
		d.words[i] = static_cast<uint16_t>(debug_peek_word(d.pos));
		if ((d.words[i] & row.pattern[i].mask) != row.pattern[i].value)
			return false;
		d.pos += 2;
	}
	// The size must be known first: Mnemonic puts in its letter, and immediate operands read as
	// many bytes as it says.
	if (!RowSize(d) || !Mnemonic(d))
		return false;
	d.operands.clear();
	d.comment.clear();
	for (int i = 0; i < 4 && row.kind[i] != OP_NONE; i++) {
		std::string text;
		if (!Operand(d, row.kind[i], row.param[i], text))
			return false;
		if (i > 0)
			d.operands += ',';
		d.operands += text;
	}
	return true;
}

// The first row that fits wins, so the order of the table matters where patterns overlap. An entry
// without a mnemonic ends the table. `comment` gets replaced, so callers that have one to keep
// must save it.
void Decode(Decoder &d)
{
	for (const DisasmOpcodeEntry &row : DisasmOpcodes) {
		if (row.mnemonic == nullptr)
			break;
		if ((row.cpu & cpu_mask) && MatchRow(d, row))
			return;
	}
	// No row fits: the word is data
	d.mnemonic = options & DISASM_OPT_LOWER_OPCODES ? "dc.w" : "DC.W";
	d.operands = Format("$%4.4x", debug_peek_word(d.address) & 0xFFFF);
	d.comment.clear();
	// Moving on by one word even for an unknown opcode guarantees that a listing makes progress.
	d.pos = d.address + 2;
}

// ---------------------------------------------------------------------------
// Data lines

std::string OpcodeCase(const char *text)
{
	std::string opcode = text;
	if (options & DISASM_OPT_LOWER_OPCODES)
		for (char &c : opcode)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return opcode;
}

// Up to `most` elements of `size` bytes from the decoder's address, at
// most `bytes` bytes in all: "DC.B", "DC.W" or "DC.L" and their values
void DataValues(Decoder &d, int size, uint32_t bytes, uint32_t most)
{
	static constexpr const char *opcodes[5] = {"", "DC.B", "DC.W", "", "DC.L"};
	static constexpr const char *formats[5] = {"", "$%2.2x", "$%4.4x", "", "$%8.8x"};
	d.mnemonic = OpcodeCase(opcodes[size]);
	uint32_t shown = 0;
	for (; shown < most && (shown + 1) * static_cast<uint32_t>(size) <= bytes; shown++) {
		const uint32_t at = d.address + shown * static_cast<uint32_t>(size);
		const uint32_t value = size == 1 ? debug_peek_byte(at) & 0xFFu
		                       : size == 2 ? debug_peek_word(at) & 0xFFFFu
		                                   : (debug_peek_word(at) & 0xFFFFu) << 16 | (debug_peek_word(at + 2) & 0xFFFFu);
		d.operands += (shown ? "," : "") + Format(formats[size], value);
	}
	d.pos = d.address + shown * static_cast<uint32_t>(size);
}

// A pointer: its data-layout name or its value
void DataPointer(Decoder &d)
{
	d.mnemonic = OpcodeCase("DC.L");
	const uint32_t value = (debug_peek_word(d.address) & 0xFFFFu) << 16 | (debug_peek_word(d.address + 2) & 0xFFFFu);
	d.operands = SymbolName(value);
	if (d.operands.empty())
		d.operands = Format("$%8.8x", value);
	d.pos = d.address + 4;
}

// The most characters a text line shows, and the longest text it takes
constexpr uint32_t TEXT_LINE_MAX = 64, TEXT_MAX = 0x10000;

// Text up to its zero byte or `limit` bytes: runs of printable characters
// in quotes (line feed, carriage return and tab as the escapes \n, \r and
// \t), every other byte as a number between them, so no byte of the text
// goes unseen. At most TEXT_LINE_MAX bytes are shown, then "...". `length`
// gets the bytes before the zero byte (or the limit), `terminated` whether
// a zero byte ended the text.
std::string TextOperand(uint32_t address, uint32_t limit, uint32_t &length, bool &terminated)
{
	std::string text;
	bool quoted = false;
	length = 0;
	terminated = false;
	for (; length < limit; length++) {
		const int c = debug_peek_byte(address + length) & 0xFF;
		if (c == 0) {
			terminated = true;
			break;
		}
		// Goes on counting without showing, because the caller needs the full length to find the
		// end of the text.
		if (length >= TEXT_LINE_MAX)
			continue;
		const char *escape = c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : nullptr;
		if (escape != nullptr || (c >= 32 && c <= 126)) {
			if (!quoted)
				text += text.empty() ? "'" : ",'";
			quoted = true;
			text += escape != nullptr ? std::string(escape) : std::string(1, static_cast<char>(c));
		} else {
			if (quoted)
				text += '\'';
			quoted = false;
			text += Format(text.empty() ? "$%02x" : ",$%02x", c);
		}
	}
	if (quoted)
		text += '\'';
	if (length > TEXT_LINE_MAX)
		text += "...";
	return text;
}

// Zero-terminated text inside its entry: "DC.B" 'text',0 over the text
// rounded down to even plus 2 (never past the entry's end); text that
// fills the entry without a zero byte ends with it, without the 0
void DataText(Decoder &d, uint32_t left)
{
	d.mnemonic = OpcodeCase("DC.B");
	uint32_t length = 0;
	bool terminated = false;
	const std::string text = TextOperand(d.address, std::min(left, TEXT_MAX), length, terminated);
	// An empty text takes up to two bytes, so that the line after it starts at an even distance
	// from this one.
	if (length == 0) {
		d.operands = "0";
		d.pos = d.address + std::min(left, 2u);
		return;
	}
	d.operands = terminated ? text + ",0" : text;
	// Five characters give 4 + 2 = 6 bytes, text and zero byte. Four characters also give 6, which
	// takes in the byte that pads the zero byte to an even length. Text without a zero byte ends
	// exactly where its characters do; if TEXT_MAX cut it, the next line carries on from there.
	d.pos = d.address + (terminated ? std::min((length & ~1u) + 2, left) : length);
}

// One line of a structure: the member that holds the address, its name
// as the comment, one element of its type
void DataStructLine(Decoder &d, const DisasmSymbolEntry &entry, uint32_t offset)
{
	const DisasmStruct &structure = layout_structs[static_cast<size_t>(entry.structure)];
	// The offset within one structure of the array; the size cannot be 0, as ReadSymbols skips
	// such structures.
	const uint32_t inside = offset % structure.size;
	uint32_t start = 0;
	const DisasmStructMember *member = nullptr;
	for (const DisasmStructMember &m : structure.members) {
		if (inside < start + m.size) {
			member = &m;
			break;
		}
		start += m.size;
	}
	if (member == nullptr) // cannot happen: the members fill the structure
		return DataValues(d, 1, 1, 1);
	// Compares the offset in the whole entry, not in one element, so the label appears in the
	// first structure of an array and not in the ones after it.
	if (offset < structure.members.front().size)
		d.label = entry.name + ":";
	// The member's name takes the place of the symbol's own comment, which DataLine has set for
	// the first line.
	d.comment = Format("[%s]", member->name.c_str());
	const uint32_t left = start + member->size - inside;
	if (inside != start) // inside a member: its bytes
		return DataValues(d, 1, left, 8);
	// Here the address is at the member's start. Byte members fall to the default and show a
	// single byte; the rest of a longer one follows through the branch above, up to 8 a line: 16
	// bytes take lines of 1, 8 and 7.
	switch (member->type) {
	case LAYOUT_WORDS: return DataValues(d, 2, left, 1);
	case LAYOUT_LONGS: return DataValues(d, 4, left, 1);
	case LAYOUT_POINTER:
	case LAYOUT_FUNCTION: return DataPointer(d);
	case LAYOUT_FIXED_TEXT: {
		uint32_t length = 0;
		bool terminated = false;
		const std::string text = TextOperand(d.address, member->size, length, terminated);
		d.mnemonic = OpcodeCase("DC.B");
		d.operands = text.empty() ? "''" : text;
		// The line covers the whole member even if a zero byte ends the text early, so the next
		// line starts at the next member.
		d.pos = d.address + member->size;
		return;
	}
	case LAYOUT_CODE: {
		// Decode replaces the comment, so the member's name is kept here and put in front again.
		// The instruction may be longer than the member's two bytes; the next line then starts
		// wherever the instruction ended.
		const std::string comment = d.comment;
		Decode(d);
		d.comment = comment + " " + d.comment;
		return;
	}
	default: return DataValues(d, 1, 1, 1);
	}
}

// The line at the decoder's address inside a layout entry
void DataLine(Decoder &d, const DisasmSymbolEntry &entry)
{
	const uint32_t offset = d.address - entry.address;
	// At least 1, because LayoutEntryAt returns an entry only for an address before its end.
	const uint32_t left = static_cast<uint32_t>(entry.End() - d.address);
	if (offset == 0) {
		d.label = entry.name + ":";
		d.comment = entry.comment;
	}
	switch (entry.type) {
	case LAYOUT_STRUCT: return DataStructLine(d, entry, offset);
	case LAYOUT_TEXT: return DataText(d, left);
	case LAYOUT_CODE: break;
	default: {
		// A line that starts between two elements (or in the last, cut
		// short) shows the bytes up to the next element
		const uint32_t into = offset % entry.element_size;
		// With longs at $1000, a line started at $1002 shows the two bytes up to $1004, and the
		// lines after it are in step with the elements again.
		if (into != 0 || left < entry.element_size)
			return DataValues(d, 1, std::min(left, entry.element_size - into), 8);
		// Each limit amounts to 8 bytes a line: eight bytes, four words or two longs. A pointer
		// gets a line of its own, as its name can be long.
		switch (entry.type) {
		case LAYOUT_BYTES: return DataValues(d, 1, left, 8);
		case LAYOUT_WORDS: return DataValues(d, 2, left, 4);
		case LAYOUT_LONGS: return DataValues(d, 4, left, 2);
		case LAYOUT_POINTER:
		case LAYOUT_FUNCTION: return DataPointer(d);
		default: break;
		}
	}
	}
	// Code: an instruction, the entry's comment before its own
	const std::string comment = d.comment;
	Decode(d);
	if (!comment.empty())
		d.comment = comment + " " + d.comment;
}

// Decodes the line at the decoder's address: data inside a layout entry,
// else an instruction
void DecodeLine(Decoder &d)
{
	if (const DisasmSymbolEntry *entry = LayoutEntryAt(d.address))
		DataLine(d, *entry);
	else
		Decode(d);
}

// ---------------------------------------------------------------------------
// Line layout

void PadTo(std::string &line, int column)
{
	// Text that already reaches past the column is neither cut nor separated; the caller adds a
	// blank where one is needed. Negative columns, which mean hidden, are ignored.
	if (column >= 0 && static_cast<int>(line.size()) < column)
		line.append(column - line.size(), ' ');
}

std::string Layout(const Decoder &d)
{
	const uint32_t length = d.pos - d.address;
	std::string line;
	if (columns[DISASM_COLUMN_ADDRESS] >= 0) {
		PadTo(line, columns[DISASM_COLUMN_ADDRESS]);
		line += Format("$%*.*x :", 8, 8, d.address);
	}
	if (columns[DISASM_COLUMN_HEXDUMP] >= 0) {
		PadTo(line, columns[DISASM_COLUMN_HEXDUMP]);
		const size_t start = line.size();
		std::string hex;
		// Reads the bytes from memory again, by the length decoded, so data lines are covered as
		// well. An odd last byte is shown with two digits.
		for (uint32_t i = 0; i < length; i += 2) {
			if (i > 0)
				hex += ' ';
			hex += i + 1 < length ? Format("%4.4x", debug_peek_word(d.address + i) & 0xFFFF)
			                      : Format("%2.2x", debug_peek_byte(d.address + i) & 0xFF);
		}
		const int label = columns[DISASM_COLUMN_LABEL];
		// Just text lines can get this long, as the other data lines stop at 8 bytes. With the
		// default columns 23 / 5 leaves 4 words, which is too short for the "+" mark below.
		if (length >= 81 && strncasecmp(d.mnemonic.c_str(), "DC.", 3) == 0) {
			// A long data line shows as many words as fit before the label
			const int words = std::max(0, (label - columns[DISASM_COLUMN_HEXDUMP]) / 5);
			hex.resize(std::min(hex.size(), static_cast<size_t>(words) * 5));
		}
		// Keeps one blank before the label column. By default 22 characters fit: four words take
		// 19, while five take 24 and are cut to 22 with "+" as the last, to show that bytes are
		// missing.
		if (label > 0 && start + hex.size() >= static_cast<size_t>(label)) {
			hex.resize(label - start - 1);
			hex.back() = '+';
		}
		line += hex;
	}
	if (columns[DISASM_COLUMN_LABEL] >= 0 && !d.label.empty()) {
		PadTo(line, columns[DISASM_COLUMN_LABEL]);
		line += d.label;
	}
	// No test for a hidden column here: PadTo ignores a negative position, and the mnemonic
	// follows directly on what the line holds so far.
	PadTo(line, columns[DISASM_COLUMN_OPCODE]);
	line += d.mnemonic;
	if (!d.operands.empty()) {
		if (line.back() != ' ')
			line += ' ';
		PadTo(line, columns[DISASM_COLUMN_OPERAND]);
		line += d.operands;
	}
	float percentage;
	uint32_t count, cycles, i_misses, d_hits;
	// The column is tested first, so the profiler is not asked when there is no place to show its
	// data. The variables are used only after it has returned true.
	if (columns[DISASM_COLUMN_COMMENT] >= 0 &&
	    Profile_CpuAddressData(d.address, &percentage, &count, &cycles, &i_misses, &d_hits)) {
		// The CPU profiler's data of the address take the comment's place
		PadTo(line, columns[DISASM_COLUMN_COMMENT] + 1);
		line += Format("%5.2f%% (%u, %u, %u, %u)", percentage, count, cycles, i_misses, d_hits);
	} else if (!d.comment.empty() && columns[DISASM_COLUMN_COMMENT] >= 0) {
		PadTo(line, columns[DISASM_COLUMN_COMMENT]);
		line += " ;";
		// Comments line up three characters after the column, behind the " ;" mark.
		PadTo(line, columns[DISASM_COLUMN_COMMENT] + 3);
		line += d.comment;
	}
	return line;
}

} // namespace

// ---------------------------------------------------------------------------
// Interface

void Disasm_ReadLayouts(const char *dir, uint16_t tos_version)
{
	// Set before any reading, so missing files are not looked for again at every line.
	layouts_read = true;
	layout_structs.clear();
	layout_entries.clear();
	const std::string folder = dir;
	char version[8];
	// The version as four hex digits is part of the second pair of file names: $0206 reads
	// "DisassStructs_0206.txt" and "DisassSymbols_0206.txt".
	snprintf(version, sizeof version, "%4.4X", tos_version);
	// The structures first, as symbol lines refer to them
	ReadStructs(folder + "/DisassStructs.txt");
	ReadStructs(folder + "/DisassStructs_" + version + ".txt");
	ReadSymbols(folder + "/DisassSymbols.txt");
	ReadSymbols(folder + "/DisassSymbols_" + version + ".txt");
}

// The mask holds one CPU bit and not those of earlier models, so a table row has to list each CPU
// that it is valid for. It is built anew at every call, which also drops the FPU bit when `fpu` is
// neither of the two coprocessors.
void Disasm_SetCPUType(int level, int fpu)
{
	switch (level) {
	case 1: cpu_mask = DISASM_CPU_68010; break;
	case 2: cpu_mask = DISASM_CPU_68020; break;
	case 3: cpu_mask = DISASM_CPU_68030; break;
	case 4: cpu_mask = DISASM_CPU_68040; break;
	default: cpu_mask = DISASM_CPU_68000; break;
	}
	if (fpu == FPU_68881 || fpu == FPU_68882)
		cpu_mask |= DISASM_CPU_6888X;
}

// Returns the number of bytes the line covers. `text` may be null when just that length is wanted;
// otherwise the line is cut to `size`, including the ending zero.
int Disasm_Line(uint32_t address, char *text, int size)
{
	ReadLayouts();
	Decoder d;
	d.address = address;
	DecodeLine(d);
	if (text != nullptr && size > 0)
		snprintf(text, size, "%s", Layout(d).c_str());
	return static_cast<int>(d.pos - address);
}

// `next` gets the address after the last line. Without a file the lines are decoded but not
// formatted, which is how Disasm_GetNextPC steps over one.
void Disasm_External(FILE *file, uint32_t address, uint32_t *next, int count)
{
	ReadLayouts();
	for (int i = 0; i < count; i++) {
		// A new Decoder for each line: label and comment are set just on some lines, and data
		// values are appended, so leftovers from the line before would show up.
		Decoder d;
		d.address = address;
		DecodeLine(d);
		if (file != nullptr)
			fprintf(file, "%s\n", Layout(d).c_str());
		address = d.pos;
	}
	if (next != nullptr)
		*next = address;
}

void Disasm(FILE *file, uint32_t address, uint32_t *next, int count)
{
	if (Config.Debugger.bDisasmQel)
		m68k_disasm_to_file(file, address, next, count);
	else
		Disasm_External(file, address, next, count);
}

// Uses the table-driven decoder whatever the selected disassembler is, and follows the data
// layouts: inside a data area the result is the end of the data line, not of an instruction.
uint32_t Disasm_GetNextPC(uint32_t address)
{
	uint32_t next = address;
	Disasm_External(nullptr, address, &next, 1);
	return next;
}

uint32_t Disasm_GetOptions() { return options; }

// Returns null when the setting was taken, an empty string after the help text, and an error
// message otherwise.
const char *Disasm_ParseOption(const char *arg)
{
	static constexpr const char *flag_names[4] = {
		"no brackets around absolute addressing", "opcodes in small letters",
		"register names in small letters", "stack pointer as 'SP', not 'A7'"};
	if (strcasecmp(arg, "help") == 0) {
		fputs("Disassembly settings:\n"
		      "\tqel - use CPU core internal disassembler which has better\n"
		      "\t      instruction support\n"
		      "\text - use external disassembler which has nicer output\n"
		      "\t      and supports options below\n"
		      "\t<bitmask> - disassembly output option flags\n"
		      "Flag values:\n", stderr);
		// The text at index i describes the flag of value 1 << i, so the order of flag_names has
		// to follow the flag bits.
		for (int i = 0; i < 4; i++)
			fprintf(stderr, "\t%d: %s\n", 1 << i, flag_names[i]);
		fprintf(stderr, "Current settings are:\n\t--disasm %s --disasm %d\n",
		        Config.Debugger.bDisasmQel ? "qel" : "ext", Config.Debugger.nDisasmOptions);
		return "";
	}
	if (strcasecmp(arg, "qel") == 0) {
		Control_RemoteNote("Selected QEL CPU core internal disassembler.\n");
		Config.Debugger.bDisasmQel = true;
		return nullptr;
	}
	if (strcasecmp(arg, "ext") == 0) {
		Control_RemoteNote("Selected external disassembler.\n");
		Control_RemoteNote("Disassembly output flags are %d.\n", options);
		Config.Debugger.bDisasmQel = false;
		return nullptr;
	}
	// Also keeps out signs and leading blanks, which strtoul would accept, and the empty string.
	// After this test at least one digit gets converted.
	if (!std::isdigit(static_cast<unsigned char>(*arg)))
		return "invalid disasm option";
	char *end = nullptr;
	// Base 0 takes C notation: "0xf" is 15 and "010" is 8. Characters left over, or a value above
	// the four flags (15), are refused before anything changes.
	const unsigned long value = strtoul(arg, &end, 0);
	if (*end != 0 || value > 15)
		return "unknown flags in the bitmask";
	// Must come before the assignments below, since it reports the old value.
	Control_RemoteNote("Changed CPU disassembly output flags from %d to %lu.\n", Config.Debugger.nDisasmOptions, value);
	options = static_cast<uint32_t>(value);
	Config.Debugger.nDisasmOptions = static_cast<int>(value);
	if (Config.Debugger.bDisasmQel)
		Control_RemoteNote("WARNING: disassembly options are supported only for '--disasm ext'!\n");
	return nullptr;
}

// `out` must have room for DISASM_COLUMNS values.
void Disasm_GetColumns(int *out)
{
	std::memcpy(out, columns, sizeof(columns));
}

// Takes the positions as they are, without checking their order; negative ones hide a column.
void Disasm_SetColumns(const int *in)
{
	std::memcpy(columns, in, sizeof(columns));
	if (Config.Debugger.bDisasmQel)
		Control_RemoteNote("WARNING: disassembly options are supported only for '--disasm ext'!\n");
}

// Works out the columns with one hidden and the later ones moved left by its width. Hiding the hex
// dump (12, next column 35) from the defaults gives 0, -1, 12, 24, 34, 59. When it returns early,
// newcols stays untouched, so the caller should have filled it. Both pointers may name the same
// array, as the width is taken before the first write.
void Disasm_DisableColumn(int column, const int *oldcols, int *newcols)
{
	if (column < 0 || column >= DISASM_COLUMNS)
		return;
	// The width is the distance to the next column, so the positions must not decrease. A column
	// hidden earlier counts as -1 and fails this test unless it is the first.
	for (int i = 0; i + 1 < DISASM_COLUMNS; i++) {
		if (oldcols[i] > oldcols[i + 1]) {
			Control_RemoteNote("WARNING: disassembly columns aren't in the expected order!\n");
			return;
		}
	}
	// Nothing follows the last column, so no other has to move and its width is taken as 0.
	const int width = column + 1 < DISASM_COLUMNS ? oldcols[column + 1] - oldcols[column] : 0;
	for (int i = 0; i < DISASM_COLUMNS; i++)
		newcols[i] = i < column ? oldcols[i] : i == column ? -1 : oldcols[i] - width;
}
