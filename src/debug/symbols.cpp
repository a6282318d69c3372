// The debugger's CPU symbol table, sorted once by name and once by address
// for binary searches both ways.
#include "debug/symbols.h"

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
#include "debug/debugui.h"
#include "file.h"

namespace {

struct Symbol {
	std::string name;
	uint32_t address;
	uint32_t type;
};

struct SymbolList {
	std::vector<Symbol> by_name, by_address;
};

SymbolList cpu_symbols;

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
bool LoadTextFile(const char *path, const uint32_t offsets[3], uint32_t highest, SymbolList &list)
{
	FILE *file = fopen(path, "r");
	if (file == nullptr) {
		fprintf(stderr, "ERROR: file '%s' doesn't exist or isn't readable!\n", path);
		return false;
	}
	fprintf(stderr, "Reading 'nm' style ASCII symbols from '%s'...\n", path);
	char line[128];
	int number = 0;
	while (fgets(line, sizeof(line), file) != nullptr) {
		number++;
		const char *p = line;
		while (*p == ' ' || *p == '\t')
			p++;
		if (*p == '#' || *p == '*' || *p == '\n' || *p == '\r' || *p == 0)
			continue;
		unsigned int address = 0;
		char type = 0, name[33];
		if (sscanf(p, "%x %c %32[0-9A-Za-z_.-]s", &address, &type, name) != 3) {
			fprintf(stderr, "WARNING: syntax error on line %d, skipping.\n", number);
			continue;
		}
		uint32_t symbol_type = 0, offset = 0;
		switch (std::toupper(static_cast<unsigned char>(type))) {
		case 'T': symbol_type = SYMTYPE_TEXT; offset = offsets[0]; break;
		case 'D': case 'O': symbol_type = SYMTYPE_DATA; offset = offsets[1]; break;
		case 'B': symbol_type = SYMTYPE_BSS; offset = offsets[2]; break;
		default:
			fprintf(stderr, "WARNING: unrecognized symbol type '%c' on line %d, skipping.\n", type, number);
			continue;
		}
		const uint64_t full = static_cast<uint64_t>(address) + offset;
		if (full > highest) {
			fprintf(stderr, "WARNING: invalid address 0x%x on line %d, skipping.\n", static_cast<uint32_t>(full), number);
			continue;
		}
		list.by_name.push_back({name, static_cast<uint32_t>(full), symbol_type});
	}
	fclose(file);
	if (list.by_name.empty()) {
		fprintf(stderr, "ERROR: no valid symbols in '%s', loading failed!\n", path);
		return false;
	}
	list.by_address = list.by_name;
	std::stable_sort(list.by_address.begin(), list.by_address.end(),
	                 [](const Symbol &a, const Symbol &b) { return a.address < b.address; });
	for (size_t i = 1; i < list.by_address.size(); i++)
		if (list.by_address[i].address == list.by_address[i - 1].address)
			fprintf(stderr, "WARNING: symbols '%s' & '%s' have the same 0x%x address.\n",
			        list.by_address[i - 1].name.c_str(), list.by_address[i].name.c_str(), list.by_address[i].address);
	std::stable_sort(list.by_name.begin(), list.by_name.end(),
	                 [](const Symbol &a, const Symbol &b) { return a.name < b.name; });
	for (size_t i = 1; i < list.by_name.size(); i++)
		if (list.by_name[i].name == list.by_name[i - 1].name)
			fprintf(stderr, "WARNING: addresses 0x%x & 0x%x have the same '%s' name.\n",
			        list.by_name[i - 1].address, list.by_name[i].address, list.by_name[i].name.c_str());
	fprintf(stderr, "Loaded %d symbols from '%s'.\n", static_cast<int>(list.by_name.size()), path);
	return true;
}

void ListSymbols(const std::vector<Symbol> &symbols, const char *order)
{
	if (symbols.empty()) {
		fprintf(stderr, "No symbols!\n");
		return;
	}
	fprintf(stderr, "CPU symbols sorted by %s:\n", order);
	for (size_t i = 0; i < symbols.size(); i++) {
		fprintf(stderr, "0x%08x %c %s\n", symbols[i].address, TypeLetter(symbols[i].type), symbols[i].name.c_str());
		if (i > 0 && i % 20 == 0) {
			fprintf(stderr, "--- q to exit listing, just enter to continue --- ");
			const int c = getchar();
			if (c == 'q' || c == 'Q' || c == EOF)
				break;
		}
	}
}

} // namespace

bool Symbols_GetCpuAddress(uint32_t type_mask, const char *name, uint32_t *address)
{
	const auto &list = cpu_symbols.by_name;
	const auto it = std::lower_bound(list.begin(), list.end(), name,
	                                 [](const Symbol &s, const char *n) { return s.name < n; });
	if (it == list.end() || it->name != name || !(it->type & type_mask))
		return false;
	*address = it->address;
	return true;
}

const char *Symbols_GetByCpuAddress(uint32_t address)
{
	const auto &list = cpu_symbols.by_address;
	const auto it = std::lower_bound(list.begin(), list.end(), address,
	                                 [](const Symbol &s, uint32_t a) { return s.address < a; });
	return it != list.end() && it->address == address ? it->name.c_str() : nullptr;
}

int Symbols_CpuCount() { return static_cast<int>(cpu_symbols.by_name.size()); }

char *Symbols_MatchCpuAddress(const char *text, int state)
{
	static size_t index;
	if (state == 0)
		index = 0;
	const size_t length = std::strlen(text);
	while (index < cpu_symbols.by_name.size()) {
		const std::string &name = cpu_symbols.by_name[index++].name;
		if (name.compare(0, length, text) == 0)
			return strdup(name.c_str());
	}
	return nullptr;
}

int Symbols_Command(int argc, char *argv[])
{
	if (argc < 2)
		return DebugUI_PrintCmdHelp(argv[0]);
	if (std::strcmp(argv[1], "name") == 0 || std::strcmp(argv[1], "addr") == 0) {
		const bool by_name = argv[1][0] == 'n';
		ListSymbols(by_name ? cpu_symbols.by_name : cpu_symbols.by_address, by_name ? "name" : "address");
		return DebugCmd_Done;
	}
	if (std::strcmp(argv[1], "free") == 0) {
		cpu_symbols = SymbolList{};
		return DebugCmd_Done;
	}
	if (std::strcmp(argv[1], "prg") == 0) {
		// Symbols of the program started from a GEMDOS drive join here
		fprintf(stderr, "ERROR: no program loaded (through GEMDOS HD emu)!\n");
		return DebugCmd_Done;
	}
	uint32_t offsets[3] = {0, 0, 0};
	for (int i = 2; i < argc && i < 5; i++) {
		uint32_t value = 0;
		int error_offset = 0;
		if (Calculate_Expression(argv[i], &value, &error_offset, false) != nullptr)
			value = 0;
		offsets[i - 2] = value;
	}
	if (argc == 3)
		offsets[1] = offsets[2] = offsets[0];
	else if (argc == 4)
		offsets[2] = offsets[0];
	const uint32_t highest = current_cpu_config.address_24bit ? 0xFFFFFF : 0xFFFFFFFF;
	SymbolList list;
	if (!LoadTextFile(argv[1], offsets, highest, list))
		return DebugUI_PrintCmdHelp(argv[0]);
	cpu_symbols = std::move(list);
	return DebugCmd_Done;
}
