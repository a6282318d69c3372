// The debugger's CPU symbol table, sorted once by name and once by address
// for binary searches both ways.
#include "debug/symbols.h"

#include <cerrno>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "configuration.h"
#include "cpu/cpuconfig.h"
#include "debug/calculate.h"
#include "debug/debuginfo.h"
#include "debug/debugui.h"
#include "file.h"
#include "options.h"
#include "gui/control.h"

namespace {

// One record per accepted symbol. The type holds a single SYMTYPE bit rather than a sequence
// number, so a lookup can test it against a mask of several types with one AND.
struct Symbol {
	std::string name;
	uint32_t address;
	uint32_t type;
};

// Both arrays hold the same symbols as full copies. While a file is being read only by_name is
// filled, in file order; FinishList then derives by_address and sorts both. The binary searches
// rely on that order, so a list must pass through FinishList before it becomes one of the two live
// tables.
struct SymbolList {
	std::vector<Symbol> by_name, by_address;
};

SymbolList cpu_symbols, dsp_symbols;

// The last program started from a GEMDOS drive, whether loading its symbols
// failed (tried once per program), and whether the CPU list came from a
// program file (it then goes when the program ends)
std::string program_path;
// Set when an automatic load fails and reset when a program starts or ends, so a program without
// usable symbols doesn't repeat its error messages at every console entry.
bool program_load_failed = false;
bool loaded_from_program = false;

char TypeLetter(uint32_t type)
{
	switch (type) {
	case SYMTYPE_TEXT: return 'T';
	case SYMTYPE_DATA: return 'D';
	case SYMTYPE_BSS: return 'B';
	default: return '?';
	}
}

// An nm-style file: "address type name" per line; offsets per TEXT, DATA, BSS
bool LoadTextFile(FILE *file, const char *path, const uint32_t offsets[3], uint32_t highest, SymbolList &list)
{
	Control_RemoteNote("Reading 'nm' style ASCII symbols from '%s'...\n", path);
	char line[128];
	// The first counter numbers every line for the warnings. The second counts lines that are
	// neither blank nor comments, and does so before they are parsed: a file of nothing but
	// malformed lines passes here and is turned down by FinishList instead.
	int number = 0, symbol_lines = 0;
	while (fgets(line, sizeof(line), file) != nullptr) {
		number++;
		const char *p = line;
		while (*p == ' ' || *p == '\t')
			p++;
		if (*p == '#' || *p == '*' || *p == '\n' || *p == '\r' || *p == 0)
			continue;
		symbol_lines++;
		unsigned int address = 0;
		// The name buffer has room for the 32 characters the scan accepts plus the terminating
		// zero, so the width in the format and this size must change together.
		char type = 0, name[33];
		if (sscanf(p, "%x %c %32[0-9A-Za-z_.-]s", &address, &type, name) != 3) {
			Control_RemoteNote("WARNING: syntax error on line %d, skipping.\n", number);
			continue;
		}
		// Each section letter picks its own offset, and case doesn't matter. With a TEXT offset of
		// 0x10000, the line "100 t start" gives address 0x10100.
		uint32_t symbol_type = 0, offset = 0;
		switch (std::toupper(static_cast<unsigned char>(type))) {
		case 'T': symbol_type = SYMTYPE_TEXT; offset = offsets[0]; break;
		case 'D': case 'O': symbol_type = SYMTYPE_DATA; offset = offsets[1]; break;
		case 'B': symbol_type = SYMTYPE_BSS; offset = offsets[2]; break;
		default:
			Control_RemoteNote("WARNING: unrecognized symbol type '%c' on line %d, skipping.\n", type, number);
			continue;
		}
		// The sum is made in 64 bits so that an overflow is seen rather than wrapped: 0xFFFFFFFF
		// plus an offset of 0x10 is 0x10000000F, which fails the test below even when the highest
		// address is 0xFFFFFFFF.
		const uint64_t full = static_cast<uint64_t>(address) + offset;
		if (full > highest) {
			Control_RemoteNote("WARNING: invalid address 0x%x on line %d, skipping.\n", static_cast<uint32_t>(full), number);
			continue;
		}
		list.by_name.push_back({name, static_cast<uint32_t>(full), symbol_type});
	}
	if (symbol_lines == 0) {
		Control_RemoteError("ERROR: no symbols.\n");
		return false;
	}
	return true;
}

// Sorts both arrays and reports what was loaded; false when nothing was kept.
bool FinishList(const char *path, SymbolList &list)
{
	if (list.by_name.empty()) {
		Control_RemoteError("ERROR: no valid symbols in '%s', loading failed!\n", path);
		return false;
	}
	// The copy is taken while by_name is still in file order. Together with the stable sorts this
	// keeps symbols with equal addresses, or equal names, in the order they were read, and a
	// lower_bound search then lands on the first one read.
	list.by_address = list.by_name;
	std::stable_sort(list.by_address.begin(), list.by_address.end(),
	                 [](const Symbol &a, const Symbol &b) { return a.address < b.address; });
	// After sorting, equal addresses are neighbours, so comparing each entry with the one before
	// it finds them all. Three symbols at one address give two warnings, and all three stay in the
	// list.
	for (size_t i = 1; i < list.by_address.size(); i++)
		if (list.by_address[i].address == list.by_address[i - 1].address)
			Control_RemoteNote("WARNING: symbols '%s' & '%s' have the same 0x%x address.\n",
			        list.by_address[i - 1].name.c_str(), list.by_address[i].name.c_str(), list.by_address[i].address);
	std::stable_sort(list.by_name.begin(), list.by_name.end(),
	                 [](const Symbol &a, const Symbol &b) { return a.name < b.name; });
	for (size_t i = 1; i < list.by_name.size(); i++)
		if (list.by_name[i].name == list.by_name[i - 1].name)
			Control_RemoteNote("WARNING: addresses 0x%x & 0x%x have the same '%s' name.\n",
			        list.by_name[i - 1].address, list.by_name[i].address, list.by_name[i].name.c_str());
	Control_RemoteNote("Loaded %d symbols from '%s'.\n", static_cast<int>(list.by_name.size()), path);
	return true;
}

// Reads a big-endian long at any alignment. The bytes are widened to unsigned 32 bits before
// shifting, since a byte of 0x80 or more shifted left by 24 wouldn't fit a signed int. The bytes
// 00 01 02 03 give 0x00010203.
uint32_t Be32(const uint8_t *p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

// The three sections' bases and last valid addresses
struct Sections {
	uint32_t base[3], limit[3];
};

// InvalidOffsets is kept apart from Failed because the caller can try again with other section
// bases; a bad table size or a read error ends the load.
enum class DriResult { Ok, Failed, InvalidOffsets };

// A DRI/GST table of 14-byte entries; GST long names take a second slot.
DriResult LoadDriTable(FILE *file, const Sections &sec, uint32_t size, SymbolList &list)
{
	// The size must be a whole number of entries: 28 bytes are two slots, while 30 bytes are
	// refused before anything is read.
	if (size == 0 || size % 14 != 0) {
		Control_RemoteError("ERROR: invalid DRI/GST symbol table size %u!\n", size);
		return DriResult::Failed;
	}
	const uint32_t slots = size / 14;
	int equated = 0, local = 0, object_files = 0, invalid = 0;
	for (uint32_t slot = 0; slot < slots; slot++) {
		uint8_t entry[14];
		if (fread(entry, 14, 1, file) != 1) {
			Control_RemoteError("ERROR: reading symbol failed: %s\n", strerror(errno));
			return DriResult::Failed;
		}
		// Eight characters from the entry and 14 from a continuation make 22, and the zeroed 23rd
		// byte ends the string even when both parts are full.
		char name[23] = {};
		memcpy(name, entry, 8);
		const uint16_t type = static_cast<uint16_t>(entry[8] << 8 | entry[9]);
		const uint32_t value = Be32(entry + 10);
		// The continuation is consumed before any filtering, so that a symbol skipped further down
		// doesn't leave its second half to be read as an entry of its own. Advancing the slot as
		// well keeps the loop from reading past the table's end. In the last slot there is nothing
		// to follow, and the name stays at eight characters.
		if (type & 0x0048) {
			uint8_t more[14];
			if (slot + 1 < slots && fread(more, 14, 1, file) == 1) {
				slot++;
				memcpy(name + 8, more, 14);
			}
		}
		int section;
		// The section numbers index base, limit, the "TDB" letters and the types array, so all of
		// them must keep the order TEXT, DATA, BSS. A type of 0xA200 masks to 0x0200 and gives
		// section 0; 0xE000 masks to zero and is counted as an equated value.
		switch (type & 0x0F00) {
		case 0x0200: section = 0; break;
		case 0x0400: section = 1; break;
		case 0x0100: section = 2; break;
		default:
			if (type >= 0xE000)
				equated++;
			else
				Control_RemoteNote("WARNING: ignoring symbol '%s' in slot %u of unknown type 0x%x.\n", name, slot, type);
			continue;
		}
		if (strncmp(name, ".L", 2) == 0) {
			local++;
			continue;
		}
		const size_t length = strlen(name);
		// The length test keeps the suffix pointer from going before the start of a one-letter
		// name. For "crt0.o" the length is 6 and the comparison starts at index 4.
		if (strchr(name, '/') || (length >= 2 && strcmp(name + length - 2, ".o") == 0)) {
			object_files++;
			continue;
		}
		const uint32_t address = value + sec.base[section];
		if (address > sec.limit[section]) {
			// Two bad offsets are tolerated with a warning each. The third gives up on the whole
			// table, as the bases themselves are then in doubt. Symbols accepted so far remain in
			// the list, so the caller has to empty it before another pass.
			if (++invalid > 2) {
				Control_RemoteError("ERROR: too many invalid offsets, skipping rest of symbols!\n");
				return DriResult::InvalidOffsets;
			}
			Control_RemoteNote("WARNING: ignoring symbol '%s' of %c type in slot %u with invalid offset 0x%x (>= 0x%x).\n",
			        name, "TDB"[section], slot, address, sec.limit[section]);
			continue;
		}
		static constexpr uint32_t types[3] = {SYMTYPE_TEXT, SYMTYPE_DATA, SYMTYPE_BSS};
		list.by_name.push_back({name, address, types[section]});
	}
	if (equated)
		Control_RemoteNote("NOTE: ignored %d globally defined equated values.\n", equated);
	if (local)
		Control_RemoteNote("NOTE: ignored %d unnamed / local symbols (= name starts with '.L').\n", local);
	if (object_files)
		Control_RemoteNote("NOTE: ignored %d object file names (= name has '/' or ends in '.o').\n", object_files);
	return DriResult::Ok;
}

// The symbol table of a GEMDOS program, placed at the sections of the
// program the current basepage describes.
bool LoadProgramFile(FILE *file, const char *path, SymbolList &list)
{
	if (program_path.empty())
		Control_RemoteNote("WARNING: no program loaded yet (through GEMDOS HD emu)!\n");
	else if (program_path != path)
		Control_RemoteNote("WARNING: given program doesn't match last program executed by GEMDOS HD emulation:\n\t%s\n",
		        program_path.c_str());
	Control_RemoteNote("Reading symbols from program '%s' symbol table...\n", path);
	uint8_t header[28];
	if (fread(header, sizeof header, 1, file) != 1) {
		Control_RemoteError("ERROR: program header reading failed!\n");
		return false;
	}
	// The fields are big-endian longs following the two-byte magic: the sizes of TEXT, DATA, BSS
	// and the symbol table, in bytes.
	const uint32_t text = Be32(header + 2), data = Be32(header + 6), bss = Be32(header + 10), table = Be32(header + 14);
	const uint32_t reserved = Be32(header + 18), flags = Be32(header + 22);
	const uint16_t reloc = static_cast<uint16_t>(header[26] << 8 | header[27]);
	const bool mint = reserved == 0x4D694E54; // "MiNT"
	if (reserved != 0 && !mint) {
		Control_RemoteError("ERROR: unknown executable type 0x%x!\n", reserved);
		return false;
	}
	fprintf(stderr, "%s, reloc=%d, program flags:",
	        mint ? "GCC/MiNT executable, GST symbol table" : "TOS executable, DRI / GST symbol table", reloc);
	static constexpr struct {
		uint32_t bit;
		const char *name;
	} flag_names[] = {{0x1, "FASTLOAD"}, {0x2, "TTRAMLOAD"}, {0x4, "TTRAMMEM"}, {0x8, "MINIMUM"}, {0x1000, "SHAREDTEXT"}};
	for (const auto &f : flag_names)
		if (flags & f.bit)
			fprintf(stderr, " %s", f.name);
	// Bits 4 and 5 of the flags form a number from 0 to 3 that indexes this array. Flags of 0x17
	// print FASTLOAD, TTRAMLOAD and TTRAMMEM, then GLOBAL.
	static constexpr const char *protection[] = {"PRIVATE", "GLOBAL", "SUPER", "READONLY"};
	fprintf(stderr, " %s (0x%x)\n", protection[(flags >> 4) & 3], flags);
	const uint32_t text_start = DebugInfo_GetTEXT();
	// The first check that fails supplies the message. The last one compares the file with the
	// program in memory, where the TEXT end is the last address inside the section: a start of
	// 0x10000 and a size of 0x2000 need an end of 0x11FFF.
	const char *error = nullptr;
	if (table == 0)
		error = "ERROR: symbol table missing from the program!\n";
	else if (text_start == 0)
		error = "ERROR: no valid program basepage!\n";
	else if (text_start + text != DebugInfo_GetTEXTEnd() + 1)
		error = "ERROR: given program TEXT section size differs from one in RAM!\n";
	if (error) {
		Control_RemoteError("%s", error);
		return false;
	}
	Sections sec;
	sec.base[0] = text_start;
	sec.limit[0] = text_start + text;
	sec.base[1] = DebugInfo_GetDATA();
	sec.limit[1] = sec.base[1] + data - 1;
	sec.base[2] = DebugInfo_GetBSS();
	sec.limit[2] = sec.base[2] + bss - 1;
	// The table follows the header, TEXT and DATA; BSS takes no room in the file. Sizes of 0x2000
	// and 0x400 put it at 0x241C.
	const long offset = 28 + static_cast<long>(text) + static_cast<long>(data);
	if (fseek(file, offset, SEEK_SET) != 0) {
		Control_RemoteError("ERROR: seeking to symbol table failed: %s\n", strerror(errno));
		return false;
	}
	Control_RemoteNote("Trying to load symbol table at offset 0x%lx...\n", offset);
	DriResult result = LoadDriTable(file, sec, table, list);
	// The first pass has moved the file position by an unknown number of entries, so the retry
	// must seek back to the table's start.
	if (result == DriResult::InvalidOffsets && fseek(file, offset, SEEK_SET) == 0) {
		Control_RemoteNote("Re-trying with TEXT-relative BSS/DATA section offsets...\n");
		// Drops the symbols of the first pass, whose DATA and BSS addresses were computed from the
		// wrong bases and would otherwise appear twice.
		list = SymbolList{};
		// Here the stored values count from the start of TEXT for all sections. With TEXT at
		// 0x10000 and DATA at 0x12000, a DATA value of 0x2010 means 0x12010, where the first pass
		// would have made it 0x14010.
		sec.base[1] = sec.base[2] = text_start;
		sec.limit[1] += text;
		sec.limit[2] += text + data;
		result = LoadDriTable(file, sec, table, list);
	}
	return result == DriResult::Ok;
}

// Reads a program's or a text file's symbols into list.
bool Load(const char *path, const uint32_t offsets[3], uint32_t highest, SymbolList &list)
{
	if (!File_Exists(path)) {
		Control_RemoteError("ERROR: file '%s' doesn't exist or isn't readable!\n", path);
		return false;
	}
	// Only a regular file, opened without waiting: a FIFO or a device (which
	// never ends) is refused with a message naming it.
	FILE *file = File_OpenRegular(path);
	if (file == nullptr) {
		Control_RemoteError("ERROR: reading symbols from '%s' failed!\n", path);
		return false;
	}
	bool ok;
	// The kind of file decides the reader. Offsets and the highest address go to the text reader
	// alone, as a program's symbols are placed by the current basepage.
	if (Options_IsAtariProgram(path)) {
		ok = LoadProgramFile(file, path, list);
		loaded_from_program = true;
	} else {
		ok = LoadTextFile(file, path, offsets, highest, list);
		loaded_from_program = false;
	}
	fclose(file);
	if (!ok) {
		Control_RemoteError("ERROR: reading symbols from '%s' failed!\n", path);
		return false;
	}
	return FinishList(path, list);
}

// Returns early when no program is recorded, so a list loaded by hand before any program start
// stays. Otherwise the CPU list goes only if it came from a program file, and one read from a text
// file outlives the program.
void ForgetProgram()
{
	if (program_path.empty())
		return;
	program_path.clear();
	if (loaded_from_program)
		cpu_symbols = SymbolList{};
}

void ListSymbols(const std::vector<Symbol> &symbols, const char *processor, const char *order)
{
	if (symbols.empty()) {
		fprintf(stderr, "No symbols!\n");
		return;
	}
	fprintf(stderr, "%s symbols sorted by %s:\n", processor, order);
	for (size_t i = 0; i < symbols.size() && !DebugUI_Interrupted(); i++) {
		fprintf(stderr, "0x%08x %c %s\n", symbols[i].address, TypeLetter(symbols[i].type), symbols[i].name.c_str());
		// Entry 0 is excluded, so the first prompt comes after 21 lines (indexes 0 to 20) and the
		// next ones after 20 more each.
		if (i > 0 && i % 20 == 0 && !DebugUI_AskToContinue("--- q to exit listing, just enter to continue --- "))
			break;
	}
}

// The search yields the first name not less than the one wanted, which may be a longer one such as
// "foobar" for "foo", hence the equality test. The output address is written only on success.
bool GetAddress(const SymbolList &symbols, uint32_t type_mask, const char *name, uint32_t *address)
{
	const auto &list = symbols.by_name;
	const auto it = std::lower_bound(list.begin(), list.end(), name,
	                                 [](const Symbol &s, const char *n) { return s.name < n; });
	if (it == list.end() || it->name != name || !(it->type & type_mask))
		return false;
	*address = it->address;
	return true;
}

// Finds exact matches only: an address between two symbols gives -1, not the symbol below it.
int AddressIndex(const SymbolList &symbols, uint32_t address)
{
	const auto &list = symbols.by_address;
	const auto it = std::lower_bound(list.begin(), list.end(), address,
	                                 [](const Symbol &s, uint32_t a) { return s.address < a; });
	return it != list.end() && it->address == address ? static_cast<int>(it - list.begin()) : -1;
}

// The returned pointer refers to the string inside the table and is good only until that table is
// replaced or freed.
const char *ByAddress(const SymbolList &symbols, uint32_t address)
{
	const int i = AddressIndex(symbols, address);
	return i >= 0 ? symbols.by_address[static_cast<size_t>(i)].name.c_str() : nullptr;
}

// Readline generator over the names of the symbols of the given types
char *MatchName(const SymbolList &symbols, uint32_t type_mask, size_t &index, const char *text, int state)
{
	// Readline calls a generator with state 0 first and with other values for further matches. The
	// position lives in the caller, so each completer keeps its own.
	if (state == 0)
		index = 0;
	const size_t length = std::strlen(text);
	while (index < symbols.by_name.size()) {
		// The index moves on before the test, so the call after a match resumes at the following
		// symbol. An empty text matches every symbol of the wanted types.
		const Symbol &symbol = symbols.by_name[index++];
		if ((symbol.type & type_mask) && symbol.name.compare(0, length, text) == 0)
			return strdup(symbol.name.c_str());
	}
	return nullptr;
}

} // namespace

bool Symbols_GetCpuAddress(uint32_t type_mask, const char *name, uint32_t *address)
{
	return GetAddress(cpu_symbols, type_mask, name, address);
}

bool Symbols_GetDspAddress(uint32_t type_mask, const char *name, uint32_t *address)
{
	return GetAddress(dsp_symbols, type_mask, name, address);
}

const char *Symbols_GetByCpuAddress(uint32_t address) { return ByAddress(cpu_symbols, address); }
const char *Symbols_GetByDspAddress(uint32_t address) { return ByAddress(dsp_symbols, address); }
int Symbols_CpuCount() { return static_cast<int>(cpu_symbols.by_name.size()); }
int Symbols_DspCount() { return static_cast<int>(dsp_symbols.by_name.size()); }

char *Symbols_MatchCpuAddress(const char *text, int state)
{
	static size_t index;
	return MatchName(cpu_symbols, SYMTYPE_ALL, index, text, state);
}

char *Symbols_MatchCpuCodeAddress(const char *text, int state)
{
	static size_t index;
	return MatchName(cpu_symbols, SYMTYPE_TEXT, index, text, state);
}

char *Symbols_MatchCpuDataAddress(const char *text, int state)
{
	static size_t index;
	return MatchName(cpu_symbols, SYMTYPE_DATA | SYMTYPE_BSS, index, text, state);
}

char *Symbols_MatchCommand(const char *text, int state)
{
	static constexpr const char *words[] = {"addr", "free", "name", "prg"};
	return DebugUI_CompleteFromList(words, text, state);
}

char *Symbols_MatchDspAddress(const char *text, int state)
{
	static size_t index;
	return MatchName(dsp_symbols, SYMTYPE_ALL, index, text, state);
}

char *Symbols_MatchDspCodeAddress(const char *text, int state)
{
	static size_t index;
	return MatchName(dsp_symbols, SYMTYPE_TEXT, index, text, state);
}

char *Symbols_MatchDspDataAddress(const char *text, int state)
{
	static size_t index;
	return MatchName(dsp_symbols, SYMTYPE_DATA | SYMTYPE_BSS, index, text, state);
}

int Symbols_Command(int argc, char *argv[])
{
	const bool dsp = std::strcmp(argv[0], "dspsymbols") == 0;
	SymbolList &symbols = dsp ? dsp_symbols : cpu_symbols;
	if (argc < 2)
		return DebugUI_PrintCmdHelp(argv[0]);
	if (std::strcmp(argv[1], "name") == 0 || std::strcmp(argv[1], "addr") == 0) {
		const bool by_name = argv[1][0] == 'n';
		ListSymbols(by_name ? symbols.by_name : symbols.by_address, dsp ? "DSP" : "CPU", by_name ? "name" : "address");
		return DebugCmd_Done;
	}
	if (std::strcmp(argv[1], "free") == 0) {
		symbols = SymbolList{};
		return DebugCmd_Done;
	}
	const char *path = argv[1];
	if (std::strcmp(path, "prg") == 0) {
		if (program_path.empty()) {
			Control_RemoteError("ERROR: no program loaded (through GEMDOS HD emu)!\n");
			return DebugCmd_Done;
		}
		path = program_path.c_str();
	}
	// Offsets not given stay zero, and an expression that can't be evaluated also counts as zero
	// instead of stopping the load.
	uint32_t offsets[3] = {0, 0, 0};
	for (int i = 2; i < argc && i < 5; i++) {
		uint32_t value = 0;
		int error_offset = 0;
		if (Calculate_Expression(argv[i], &value, &error_offset, false) != nullptr)
			value = 0;
		offsets[i - 2] = value;
	}
	// A single offset serves all three sections. With two, the second is for DATA, and BSS shares
	// the first.
	if (argc == 3)
		offsets[1] = offsets[2] = offsets[0];
	else if (argc == 4)
		offsets[2] = offsets[0];
	// The DSP limit is 16 bits wide; the CPU limit follows the configured address bus, 24 or 32
	// bits.
	const uint32_t highest = dsp ? 0xFFFF : current_cpu_config.address_24bit ? 0xFFFFFF : 0xFFFFFFFF;
	// Loading into a separate list means a failed load leaves the current table as it was, and a
	// good one replaces both arrays together.
	SymbolList list;
	if (!Load(path, offsets, highest, list))
		return DebugUI_PrintCmdHelp(argv[0]);
	symbols = std::move(list);
	return DebugCmd_Done;
}

int Symbols_GetCpuAddressIndex(uint32_t address) { return AddressIndex(cpu_symbols, address); }
int Symbols_GetDspAddressIndex(uint32_t address) { return AddressIndex(dsp_symbols, address); }

void Symbols_ProgramStarted(const char *path)
{
	if (!Options_IsAtariProgram(path))
		return;
	// The old program must be forgotten before the new path is stored, because ForgetProgram
	// clears the path and uses it to tell whether there was a program at all.
	ForgetProgram();
	program_load_failed = false;
	program_path = path;
}

void Symbols_ProgramEnded()
{
	ForgetProgram();
	program_load_failed = false;
}

void Symbols_LoadCurrentProgram()
{
	// Symbols already present, whatever their source, are never replaced here.
	if (!cpu_symbols.by_name.empty() || program_path.empty() || program_load_failed)
		return;
	static constexpr uint32_t none[3] = {0, 0, 0};
	SymbolList list;
	const std::string path = program_path;
	if (Load(path.c_str(), none, 0xFFFFFFFF, list))
		cpu_symbols = std::move(list);
	else
		program_load_failed = true;
}

const char Symbols_Usage[] =
	"<filename|prg|addr|name|free> [<T offset> [<D offset> <B offset>]]\n"
	"\tLoads symbol names and their addresses from the given file.\n"
	"\tIf there were previously loaded symbols, they're replaced.\n\n"
	"\tGiving 'prg' instead of a file name, loads DRI/GST symbol table\n"
	"\tfrom the last program executed through the GEMDOS HD emulation.\n\n"
	"\tGiving either 'name' or 'addr' instead of a file name, will\n"
	"\tlist the currently loaded symbols.  Giving 'free' will remove\n"
	"\tthe loaded symbols.\n\n"
	"\tIf one base address/offset is given, its added to all addresses.\n"
	"\tIf three offsets are given (and non-zero), they're applied to\n"
	"\ttext (T), data (D) and BSS (B) symbols.  Given offsets are used\n"
	"\tonly when loading ASCII symbol files.";
