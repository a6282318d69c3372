// Conditional breakpoints of the CPU and the DSP. A condition compares two
// sides, each a number, a builtin variable, a register or the memory such a
// value points at (CPU: through a width; DSP: in its P, X or Y space),
// through a mask; a breakpoint hits when all its conditions hold.
#include "debug/breakcond.h"

#include <cerrno>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cpu/m68k.h"
#include "debug/calculate.h"
#include "debug/debugcpu.h"
#include "debug/debugdsp.h"
#include "debug/debugui.h"
#include "debug/disasm.h"
#include "debug/symbols.h"
#include "debug/vars.h"
#include "debug/debuginfo.h"
#include "dsp/dsp.h"
#include "file.h"
#include "gui/control.h"
#include "host/hostfs.h"
#include "main.h"
#include "stmemory.h"

namespace {

enum ValueKind : int { VALUE_NUMBER = 0, VALUE_GETTER = 2, VALUE_VAR32 = 4, VALUE_REG16 = 16, VALUE_REG32 = 32 };

struct BreakpointValue {
	bool indirect = false;
	char space = 0; // 0 for the CPU, else the DSP memory space 'P', 'X' or 'Y'
	int kind = VALUE_NUMBER;
	uint32_t number = 0;
	uint32_t (*getter)() = nullptr;
	const void *address = nullptr;
	int bits = 0;
	uint32_t mask = 0;
	bool operator==(const BreakpointValue &) const = default;
};

struct BreakpointCondition {
	BreakpointValue left, right;
	char comparison = 0;
	bool track = false;
};

struct Breakpoint {
	std::string expression;
	std::string file;
	int skip = 0;
	bool once = false, quiet = false, trace = false, noinit = false, lock = false, deleted = false;
	bool handling = false; // its hit's command file runs
	bool by_guest = false; // a remote line set it: its hits are the guest's debugger entries
	std::vector<BreakpointCondition> conditions;
	int hits = 0;
};

struct BreakpointList {
	std::vector<Breakpoint> breakpoints;
	const char *name;
	DebuggerReason reason;
	bool dsp;
	bool matching = false;
	bool changed = false;
};

// The most breakpoints a list holds: a hit's command file that adds a
// breakpoint matching as it does would double the list at every
// instruction.
constexpr size_t BREAKPOINTS_MAX = 1024;

BreakpointList cpu_list{{}, "CPU", REASON_CPU_BREAKPOINT, false};
BreakpointList dsp_list{{}, "DSP", REASON_DSP_BREAKPOINT, true};

constexpr const char *SYNTAX_HELP =
	"  condition = <value>[.mode] [& <mask>] <comparison> <value>[.mode]\n\n"
	"  where:\n"
	"  \tvalue = [(] <register/symbol/variable name | number> [)]\n"
	"  \tnumber/mask = [#|$|%]<digits>\n"
	"  \tcomparison = '<' | '>' | '=' | '!'\n"
	"  \taddressing mode (width) = 'b' | 'w' | 'l'\n"
	"  \taddressing mode (space) = 'p' | 'x' | 'y'\n\n"
	"  If the value is in parenthesis like in '($ff820)' or '(a0)', then\n"
	"  the used value will be read from the memory address pointed by it.\n\n"
	"  If the parsed value expressions on both sides of it are exactly\n"
	"  the same, right side is replaced with its current value.  For\n"
	"  inequality ('!') comparison, the breakpoint will additionally track\n"
	"  all further changes for the given address/register expression value.\n"
	"  (This is useful for tracking register and memory value changes.)\n\n"
	"  M68k addresses can have byte (b), word (w) or long (l, default) width.\n"
	"  DSP addresses belong to different address spaces: P, X or Y. Note that\n"
	"  on DSP only R0-R7 registers can be used for memory addressing.\n\n"
	"  Examples:\n"
	"  \tpc = $64543  &&  ($ff820).w & 3 = (a0)  &&  d0 = %1100\n"
	"       ($ffff9202).w ! ($ffff9202).w :trace\n"
	"  \t(r0).x = 1 && (r0).y = 2\n\n"
	"  For breakpoint options, see 'help b'.\n";

std::string Trim(const std::string &text)
{
	const size_t first = text.find_first_not_of(" \t\r\n");
	if (first == std::string::npos)
		return "";
	return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

uint32_t GetPc() { return m68k_getpc(); }
uint32_t GetSr()
{
	m68k_compose_sr();
	return regs.sr;
}

// ---------------------------------------------------------------------------
// Tokens

struct Tokens {
	std::vector<std::string> items;
	std::string text;     // joined by single blanks
	size_t error_at = 0;  // the failing input position
	const char *error = nullptr;
};

bool Tokenize(const std::string &input, Tokens &tokens)
{
	std::string current;
	auto flush = [&]() {
		if (!current.empty())
			tokens.items.push_back(current);
		current.clear();
	};
	for (size_t i = 0; i < input.size(); i++) {
		const char c = input[i];
		if (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("#$%_", c) != nullptr) {
			current += c;
		} else if (c == ' ' || c == '\t') {
			flush();
		} else if (std::strchr("=!<>().&", c) != nullptr) {
			flush();
			if (c == '&' && i + 1 < input.size() && input[i + 1] == '&') {
				tokens.items.push_back("&&");
				i++;
			} else {
				tokens.items.push_back(std::string(1, c));
			}
		} else {
			tokens.error = "invalid character";
			tokens.error_at = i;
			return false;
		}
	}
	flush();
	if (input.find_first_of("=!<>") == std::string::npos) {
		tokens.error = "condition comparison missing";
		tokens.error_at = input.size() / 2;
		return false;
	}
	for (const std::string &item : tokens.items)
		tokens.text += (tokens.text.empty() ? "" : " ") + item;
	return true;
}

// ---------------------------------------------------------------------------
// Conditions

struct Parser {
	const std::vector<std::string> &items;
	bool dsp;
	size_t at = 0;
	const char *error = nullptr;
	bool Has() const { return at < items.size(); }
	const std::string &Next() { return items[at++]; }
	bool Fail(const char *text)
	{
		error = text;
		return false;
	}
};

bool ParseRegister(const std::string &name, BreakpointValue &side, bool dsp)
{
	if (dsp) {
		void *location = nullptr;
		uint32_t mask = 0;
		const int width = DSP_GetRegisterByName(name.c_str(), &location, &mask);
		if (width == 0)
			return false;
		side.kind = width == 16 ? VALUE_REG16 : VALUE_REG32;
		side.address = location;
		if (!side.indirect)
			side.mask = mask;
		side.bits = 24;
		return true;
	}
	uint32_t *address = nullptr;
	if (DebugCpu_GetRegisterAddress(name.c_str(), &address) == 32) {
		side.kind = VALUE_REG32;
		side.address = address;
		side.bits = 32;
		return true;
	}
	if (strcasecmp(name.c_str(), "PC") == 0 || strcasecmp(name.c_str(), "SR") == 0) {
		const bool pc = strcasecmp(name.c_str(), "PC") == 0;
		side.kind = VALUE_GETTER;
		side.getter = pc ? GetPc : GetSr;
		side.bits = pc ? 32 : 16;
		return true;
	}
	return false;
}

// A register or a symbol of `symbol_mask` (none: only a number), else a number
bool NameOrNumber(Parser &p, const std::string &token, BreakpointValue &side, uint32_t symbol_mask, const char *error)
{
	uint32_t value = 0;
	if (symbol_mask != 0 && ParseRegister(token, side, p.dsp)) {
		if (p.dsp && side.indirect && std::toupper(static_cast<unsigned char>(token[0])) != 'R') {
			Control_RemoteError("ERROR: only R0-R7 DSP registers can be used for indirect addressing!\n");
			return p.Fail("invalid register/symbol name for indirection");
		}
		return true;
	}
	if (symbol_mask != 0 && p.dsp && Symbols_GetDspAddress(symbol_mask, token.c_str(), &value)) {
		side.number = value;
		side.bits = 24;
		return true;
	}
	if (symbol_mask != 0 && !p.dsp && Symbols_GetCpuAddress(symbol_mask, token.c_str(), &value)) {
		side.number = value;
		side.bits = value & 1 ? 8 : 32;
		return true;
	}
	if (!Calculate_Number(token.c_str(), &value)) {
		p.at--;
		return p.Fail(error);
	}
	side.number = value;
	return true;
}

bool ParseSide(Parser &p, BreakpointValue &side)
{
	if (!p.Has())
		return p.Fail("value missing");
	if (p.items[p.at] == "(") {
		p.at++;
		side.indirect = true;
	}
	if (!p.Has())
		return p.Fail("value missing");
	const std::string &token = p.Next();
	const bool name = std::isalpha(static_cast<unsigned char>(token[0])) || token[0] == '_';
	if (name && !side.indirect) {
		if (const DebugVariable *variable = Vars_Find(token.c_str())) {
			side.kind = variable->kind == VarKind::Getter ? VALUE_GETTER : VALUE_VAR32;
			side.getter = variable->getter;
			side.address = variable->counter;
			side.bits = variable->bits;
		} else if (!NameOrNumber(p, token, side, SYMTYPE_ALL, "invalid variable/register/symbol name")) {
			return false;
		}
	} else if (name) {
		if (!NameOrNumber(p, token, side, SYMTYPE_DATA | SYMTYPE_BSS, "invalid register/symbol name for indirection"))
			return false;
	} else if (!NameOrNumber(p, token, side, 0, "invalid dec/hex/bin value")) {
		return false;
	}
	if (side.indirect) {
		const bool valid = p.dsp ? side.number <= 0xFFFF : STMemory_CheckRegion(side.number, 1, 0xB);
		if (side.kind == VALUE_NUMBER && !valid) {
			p.at--;
			return p.Fail("invalid address");
		}
		if (!p.Has() || p.Next() != ")")
			return p.Fail("value missing");
	}
	// Width modifier
	if (p.Has() && p.items[p.at] == ".") {
		p.at++;
		if (!side.indirect) {
			p.at--;
			return p.Fail("space/width modifier makes sense only for an address (register)");
		}
		if (!p.Has())
			return p.Fail("value missing");
		const std::string &mode = p.items[p.at];
		if (mode.size() != 1)
			return p.Fail("invalid address space/width modifier");
		const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(mode[0])));
		if (p.dsp) {
			if (letter != 'p' && letter != 'x' && letter != 'y')
				return p.Fail("invalid address space modifier");
			side.space = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
		} else {
			switch (letter) {
			case 'b': side.bits = 8; break;
			case 'w': side.bits = 16; break;
			case 'l': side.bits = 32; break;
			default: return p.Fail("invalid address width modifier");
			}
		}
		p.at++;
	} else if (p.dsp && side.indirect) {
		return p.Fail("DSP memory addresses need to specify address space");
	}
	// Mask
	if (p.Has() && p.items[p.at] == "&") {
		p.at++;
		if (!p.Has())
			return p.Fail("value missing");
		if (side.kind == VALUE_NUMBER && !side.indirect)
			Control_RemoteNote("WARNING: plain numbers shouldn't need masks.\n");
		uint32_t mask = 0;
		if (!Calculate_Number(p.Next().c_str(), &mask))
			return p.Fail("invalid dec/hex/bin value");
		if (mask == 0 || (side.kind == VALUE_NUMBER && !side.indirect && side.number != 0 && !(side.number & mask)))
			return p.Fail("mask zeroes value");
		side.mask = mask;
	}
	return true;
}

uint32_t WidthMask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

bool CrossCheck(BreakpointValue &first, BreakpointValue &second, bool dsp, const char **error)
{
	if (first.bits == 0)
		first.bits = second.bits != 0 ? second.bits : dsp ? 24 : 32;
	if (first.mask == 0)
		first.mask = second.mask != 0 ? second.mask : WidthMask(first.bits);
	if (first.mask & ~WidthMask(first.bits)) {
		Control_RemoteNote("WARNING: mask 0x%x doesn't fit into %d address/register bits.\n", first.mask, first.bits);
		first.mask &= WidthMask(first.bits);
	}
	if (!dsp && first.indirect && first.kind == VALUE_NUMBER && (first.number & 1) && first.bits > 8)
		Control_RemoteNote("WARNING: odd CPU address 0x%x given without using byte (.b) width.\n", first.number);
	const uint32_t second_mask = second.mask != 0 ? second.mask : WidthMask(second.bits != 0 ? second.bits : first.bits);
	if (!(WidthMask(second.bits != 0 ? second.bits : first.bits) & second_mask & first.mask)) {
		*error = "values masks cancel each other";
		return false;
	}
	if (!second.indirect && second.kind == VALUE_NUMBER && second.number != 0 && (second.number & ~first.mask)) {
		*error = "number doesn't fit the other side address width&mask";
		return false;
	}
	return true;
}

bool ParseConditions(Parser &p, std::vector<BreakpointCondition> &conditions)
{
	while (true) {
		BreakpointCondition condition;
		if (!ParseSide(p, condition.left))
			return false;
		if (!p.Has())
			return p.Fail("breakpoint comparison missing");
		const std::string &comparison = p.Next();
		if (std::strchr("<>=!", comparison[0]) == nullptr) {
			p.at--;
			return p.Fail("invalid comparison character");
		}
		if (comparison.size() > 1)
			return p.Fail("trailing comparison character(s)");
		condition.comparison = comparison[0];
		if (!p.Has())
			return p.Fail("right side missing");
		if (!ParseSide(p, condition.right))
			return false;
		const char *error = nullptr;
		if (!CrossCheck(condition.left, condition.right, p.dsp, &error) ||
		    !CrossCheck(condition.right, condition.left, p.dsp, &error))
			return p.Fail(error);
		conditions.push_back(condition);
		if (!p.Has())
			return true;
		if (p.Next() != "&&") {
			p.at--;
			return p.Fail("trailing content for breakpoint condition");
		}
	}
}

// The current value of a side, memory read through an indirect side
uint32_t SideValue(const BreakpointValue &side)
{
	uint32_t value = 0;
	switch (side.kind) {
	case VALUE_NUMBER: value = side.number; break;
	case VALUE_GETTER: value = side.getter(); break;
	case VALUE_VAR32: case VALUE_REG32: value = *static_cast<const uint32_t *>(side.address); break;
	case VALUE_REG16: value = *static_cast<const uint16_t *>(side.address); break;
	default: break;
	}
	if (side.indirect && side.space != 0) {
		value = DSP_ReadMemory(static_cast<uint16_t>(value), side.space, nullptr) & 0xFFFFFF;
	} else if (side.indirect) {
		switch (side.bits) {
		case 8: value = STMemory_ReadByte(value); break;
		case 16: value = STMemory_ReadWord(value); break;
		default: value = STMemory_ReadLong(value); break;
		}
	}
	return value;
}

// The breakpoint's options as the command takes them (" :once :trace"),
// its command file under the name `file`
std::string OptionsText(const Breakpoint &bp, const std::string &file)
{
	std::string text;
	if (bp.skip)
		text += " :" + std::to_string(bp.skip);
	if (bp.once)
		text += " :once";
	if (bp.quiet)
		text += " :quiet";
	if (bp.trace)
		text += bp.lock ? " :lock" : " :trace";
	if (bp.noinit)
		text += " :noinit";
	if (!file.empty())
		text += " :file " + file;
	return text;
}

// The host file `name` by its absolute name, from the working folder, at
// any length (as it was given when the working folder is unknown)
std::string AbsoluteName(const std::string &name)
{
	const std::string absolute = File_AbsoluteName(name.c_str());
	return absolute.empty() ? name : absolute;
}

// `hit`: the line of a hit, which is the guest's for a guest's breakpoint
void PrintBreakpoint(const Breakpoint &bp, bool hit = false)
{
	Control_EntryLine(hit && bp.by_guest, "\t%s%s%s\n", bp.expression.c_str(), OptionsText(bp, bp.file).c_str(),
	                  bp.deleted ? " (deleted)" : "");
}

bool RemoveIndex(BreakpointList &list, int n)
{
	if (list.breakpoints.empty()) {
		Control_RemoteNote("No (more) %s breakpoints to remove.\n", list.name);
		return false;
	}
	if (n < 1 || n > static_cast<int>(list.breakpoints.size())) {
		Control_RemoteError("ERROR: No such %s breakpoint.\n", list.name);
		return false;
	}
	Breakpoint &bp = list.breakpoints[n - 1];
	if (list.matching) {
		bp.deleted = true;
		list.changed = true;
		return true;
	}
	if (!bp.quiet) {
		Control_RemoteNote("Removed %s breakpoint %d:\n", list.name, n);
		PrintBreakpoint(bp);
	}
	list.breakpoints.erase(list.breakpoints.begin() + (n - 1));
	return true;
}

bool ParseOptions(const std::string &options, Breakpoint &bp)
{
	size_t start = 0;
	while (start <= options.size()) {
		size_t end = options.find(':', start);
		if (end == std::string::npos)
			end = options.size();
		const std::string option = Trim(options.substr(start, end - start));
		start = end + 1;
		if (option == "once") {
			bp.once = true;
		} else if (option == "quiet") {
			bp.quiet = true;
		} else if (option == "trace" || option == "lock" || option == "noinit") {
			// Each prints at every hit without stopping
			if (!Control_RemoteAllows(("breakpoint :" + option).c_str(), "tracing writes without bound"))
				return false;
			bp.trace = true;
			bp.lock = bp.lock || option == "lock";
			bp.noinit = bp.noinit || option == "noinit";
		} else if (option.rfind("file ", 0) == 0) {
			// The file would run at each hit, after the remote control
			if (!Control_RemoteAllows("breakpoint :file", "it would run later, outside the remote control"))
				return false;
			bp.file = Trim(option.substr(5));
			struct stat info;
			if (stat(bp.file.c_str(), &info) != 0) {
				Control_RemoteError("ERROR: given file '%s' doesn't exist!\n", bp.file.c_str());
				Control_RemoteError("(if you use 'cd' command, do it before setting breakpoints)\n");
				return false;
			}
			// Found in the folder of the command file that sets the
			// breakpoint: its hits run from the working folder of the
			// moment, back outside that folder.
			if (bp.file[0] != '/' && DebugUI_InCommandFileFolder())
				bp.file = AbsoluteName(bp.file);
		} else if (!option.empty() && std::isdigit(static_cast<unsigned char>(option[0]))) {
			bp.skip = atoi(option.c_str());
			if (bp.skip < 2) {
				Control_RemoteError("ERROR: invalid breakpoint skip count '%s'!\n", option.c_str());
				return false;
			}
		} else {
			Control_RemoteError("ERROR: unrecognized breakpoint option '%s'!\n", option.c_str());
			return false;
		}
	}
	return true;
}

bool AddBreakpoint(BreakpointList &list, const std::string &condition_text, const std::string &options)
{
	if (list.breakpoints.size() >= BREAKPOINTS_MAX) {
		Control_RemoteError("ERROR: %s breakpoint list is full (%d breakpoints)!\n", list.name,
		        static_cast<int>(BREAKPOINTS_MAX));
		return false;
	}
	Breakpoint bp;
	bp.by_guest = Control_RemoteActive();
	if (!options.empty() && !ParseOptions(options, bp))
		return false;
	Tokens tokens;
	if (!Tokenize(condition_text, tokens)) {
		Control_RemoteError("ERROR in parsed string:\n'%s'\n%*c-%s\n", condition_text.c_str(),
		        static_cast<int>(tokens.error_at + 2), '^', tokens.error);
		return false;
	}
	Parser parser{tokens.items, list.dsp};
	if (!ParseConditions(parser, bp.conditions)) {
		// The caret stands under the failing token
		size_t offset = 0;
		for (size_t i = 0; i < parser.at && i < tokens.items.size(); i++)
			offset += tokens.items[i].size() + 1;
		Control_RemoteError("ERROR in tokenized string:\n'%s'\n%*c-%s\n", tokens.text.c_str(),
		        static_cast<int>(offset + 2), '^', parser.error);
		return false;
	}
	bp.expression = tokens.text;
	list.breakpoints.push_back(bp);
	Breakpoint &added = list.breakpoints.back();
	if (!added.quiet) {
		Control_RemoteNote("%s condition breakpoint %d with %d condition(s) added:\n\t%s\n", list.name,
		        static_cast<int>(list.breakpoints.size()), static_cast<int>(added.conditions.size()),
		        added.expression.c_str());
		if (added.skip)
			Control_RemoteNote("-> Break only on every %d hit.\n", added.skip);
		if (added.once)
			Control_RemoteNote("-> Once, delete after breaking.\n");
		if (added.trace) {
			Control_RemoteNote("-> Trace instead of breaking, but show still hits.\n");
			if (added.lock)
				Control_RemoteNote("-> Show also info selected with lock command.\n");
			if (added.noinit)
				Control_RemoteNote("-> Skip debugger inits on hit.\n");
		}
		if (!added.file.empty())
			Control_RemoteNote("-> Execute debugger commands from '%s' file on hit.\n", added.file.c_str());
	}
	// Identical sides: compare with the current value, or track changes
	bool tracking = false;
	for (size_t i = 0; i < added.conditions.size(); i++) {
		BreakpointCondition &condition = added.conditions[i];
		if (!(condition.left == condition.right))
			continue;
		const uint32_t value = SideValue(condition.left) & condition.right.mask;
		condition.right = BreakpointValue{};
		condition.right.number = value;
		condition.right.bits = condition.left.bits;
		condition.right.mask = condition.left.mask;
		if (condition.comparison == '=') {
			fprintf(stderr, "\t%d. condition: %c $%x\n", static_cast<int>(i + 1), condition.comparison, value);
		} else {
			condition.track = true;
			tracking = true;
		}
	}
	if (tracking)
		Control_RemoteNote("-> Track value changes, show value(s) when matched.\n");
	return true;
}

void RemoveDeleted(BreakpointList &list)
{
	for (int i = static_cast<int>(list.breakpoints.size()); i >= 1; i--) {
		if (list.breakpoints[i - 1].deleted) {
			list.breakpoints[i - 1].deleted = false;
			const Control_GuestEntryOutput output(list.breakpoints[i - 1].by_guest);
			RemoveIndex(list, i);
		}
	}
}

// A tracking condition's new value: a guest's breakpoint's is a line of the
// guest's debugger entries.
__attribute__((noinline)) void PrintTracked(const Breakpoint &bp, const BreakpointValue &left, uint32_t value)
{
	if (left.indirect && left.kind == VALUE_NUMBER)
		Control_EntryLine(bp.by_guest, "  $%x = $%x\n", left.number, value);
	else
		Control_EntryLine(bp.by_guest, "  $%x\n", value);
}

// What a hit asks for
enum HitResult { HIT_QUIT, HIT_GO_ON, HIT_GUEST_STOP, HIT_USER_STOP };

// The hit of breakpoint `n` that its skip count lets through: its lines,
// lock and command file, its removal when once; whether it asks to stop,
// and whose breakpoint it is then. A quit ends the pass.
__attribute__((noinline)) HitResult TakeHit(BreakpointList &list, size_t n)
{
	// A quit (a signal, a file's quit) ends the pass: the machine stops
	if (Main_QuitIfEnding())
		return HIT_QUIT;
	Breakpoint *bp = &list.breakpoints[n];
	// The hit's lines are the guest's for its breakpoint, and so is what its
	// locked information and command file write
	const Control_GuestEntryOutput output(bp->by_guest && (bp->lock || !bp->file.empty()));
	if (!bp->quiet) {
		Control_EntryLine(bp->by_guest, "%d. %s breakpoint condition(s) matched %d times.\n", static_cast<int>(n + 1),
		                  list.name, bp->hits);
		PrintBreakpoint(*bp, true);
	}
	DebugUI_HistoryMark(list.reason);
	if (bp->lock || !bp->file.empty()) {
		if (!bp->noinit) {
			DebugCpu_PrepareEntry();
			DebugDsp_PrepareEntry();
		}
		if (bp->lock)
			DebugInfo_ShowLocked();
		if (!bp->file.empty()) {
			// While its file runs, a snapshot it saves leaves it out:
			// the restore would take the same hit again
			const std::string file = bp->file;
			const bool reinit = !bp->noinit;
			bp->handling = true;
			DebugUI_RunCommandFile(file.c_str(), reinit);
			list.changed = true;
			bp = &list.breakpoints[n];
			bp->handling = false;
		}
	}
	if (bp->once) {
		bp->deleted = true;
		list.changed = true;
	}
	if (bp->trace)
		return HIT_GO_ON;
	return bp->by_guest ? HIT_GUEST_STOP : HIT_USER_STOP;
}

// `by_guest` (when given) tells whether only the guest's breakpoints asked
// to stop.
bool MatchList(BreakpointList &list, bool *by_guest)
{
	bool stop = false, user_stop = false;
	list.matching = true;
	list.changed = false;
	// A command file of a hit may add breakpoints (they match from the next
	// instruction on) and remove them (they match no more): walk by index
	// over those there were.
	const size_t count = list.breakpoints.size();
	for (size_t n = 0; n < count; n++) {
		if (list.breakpoints[n].deleted)
			continue;
		bool all = true;
		for (BreakpointCondition &condition : list.breakpoints[n].conditions) {
			const uint32_t left = SideValue(condition.left) & condition.left.mask;
			const uint32_t right = SideValue(condition.right) & condition.right.mask;
			bool holds = false;
			switch (condition.comparison) {
			case '=': holds = left == right; break;
			case '!': holds = left != right; break;
			case '<': holds = left < right; break;
			case '>': holds = left > right; break;
			default: break;
			}
			if (!holds) {
				all = false;
				break;
			}
			if (condition.track) {
				condition.right.number = left;
				PrintTracked(list.breakpoints[n], condition.left, left);
			}
		}
		if (!all)
			continue;
		Breakpoint &bp = list.breakpoints[n];
		bp.hits++;
		if (bp.skip && bp.hits % bp.skip != 0)
			continue;
		const HitResult hit = TakeHit(list, n);
		if (hit == HIT_QUIT)
			break;
		stop = stop || hit != HIT_GO_ON;
		user_stop = user_stop || hit == HIT_USER_STOP;
	}
	list.matching = false;
	if (list.changed)
		RemoveDeleted(list);
	if (stop && by_guest)
		*by_guest = !user_stop;
	return stop && !Main_QuitIfEnding();
}

} // namespace

const char BreakCond_AddressUsage[] =
	"<address> [:<option>]\n\tCreate conditional breakpoint for given PC <address>.\n\n"
	 "\tBreakpoint action option alternatives:\n\t- 'trace', print the breakpoint match without stopping\n"
	 "\t- 'lock', print the debugger entry info without stopping\n\t- 'once', delete the breakpoint after it's hit\n"
	 "\t- 'quiet', no output from setting & hitting breakpoint\n\t- '<count>', break only on every <count> hit\n\n"
	 "\tUse conditional breakpoint commands to manage the created\n\tbreakpoints.";
const char BreakCond_Usage[] =
	"<condition> [&& <condition> ...] [:<option>] | <index> | help | all\n\n"
	 "\tSet breakpoint with given <conditions>, remove breakpoint with\n"
	 "\tgiven <index>, remove all breakpoints with 'all' or output\n"
	 "\tbreakpoint condition syntax with 'help'.  Without arguments,\n"
	 "\tlists currently active breakpoints.\n\n"
	 "\tMultiple breakpoint action options can be specified after\n"
	 "\tthe breakpoint condition(s):\n"
	 "\t- 'trace', print the breakpoint match without stopping\n"
	 "\t- 'lock', print the debugger entry info without stopping\n"
	 "\t- 'noinit', no debugger inits on hit, useful for stack tracing\n"
	 "\t- 'file <file>', execute debugger commands from given <file>\n"
	 "\t- 'once', delete the breakpoint after it's hit\n"
	 "\t- 'quiet', no output from setting & hitting breakpoint\n"
	 "\t- '<count>', break only on every <count> hit";

bool BreakCond_Command(const char *text, bool for_dsp)
{
	BreakpointList &list = for_dsp ? dsp_list : cpu_list;
	if (text == nullptr || Trim(text).empty()) {
		if (list.breakpoints.empty()) {
			fprintf(stderr, "No conditional %s breakpoints.\n", list.name);
		} else {
			fprintf(stderr, "%d conditional %s breakpoints:\n", static_cast<int>(list.breakpoints.size()), list.name);
			for (size_t i = 0; i < list.breakpoints.size(); i++) {
				fprintf(stderr, "%4d:", static_cast<int>(i + 1));
				PrintBreakpoint(list.breakpoints[i]);
			}
		}
		return true;
	}
	const std::string line = Trim(text);
	if (line.rfind("help", 0) == 0) {
		fputs(SYNTAX_HELP, stderr);
		return true;
	}
	if (line == "all") {
		for (int i = static_cast<int>(list.breakpoints.size()); i >= 1; i--)
			RemoveIndex(list, i);
		Control_RemoteNote("%s breakpoints: %d\n", list.name, static_cast<int>(list.breakpoints.size()));
		return true;
	}
	if (for_dsp && !DSP_IsEnabled()) {
		Control_RemoteError("ERROR: DSP not enabled!\n");
		return false;
	}
	const size_t colon = line.find(':');
	const std::string condition = Trim(line.substr(0, colon));
	const std::string options = colon == std::string::npos ? "" : line.substr(colon + 1);
	if (!condition.empty() && condition.find_first_not_of("0123456789") == std::string::npos)
		return RemoveIndex(list, atoi(condition.c_str()));
	return AddBreakpoint(list, condition, options);
}

bool BreakCond_AddressCommand(char *text, bool for_dsp)
{
	if (text == nullptr || Trim(text).empty()) {
		DebugUI_PrintCmdHelp(for_dsp ? "dspaddress" : "address");
		return true;
	}
	std::string option;
	if (char *colon = std::strchr(text, ':')) {
		*colon = 0;
		option = Trim(colon + 1).substr(0, 5);
	}
	uint32_t address = 0;
	int offset = 0;
	if (const char *error = Calculate_Expression(text, &address, &offset, for_dsp)) {
		Control_RemoteError("ERROR in the address expression:\n'%s'\n%*c-%s\n", text, offset + 2, '^', error);
		return false;
	}
	char condition[64];
	snprintf(condition, sizeof(condition), "pc=$%x %c%s", address, option.empty() ? ' ' : ':', option.c_str());
	if (!BreakCond_Command(condition, for_dsp))
		return false;
	if (for_dsp)
		DSP_DisasmAddress(stderr, static_cast<uint16_t>(address), static_cast<uint16_t>(address));
	else
		Disasm(stderr, address, nullptr, 1);
	return true;
}

bool BreakCond_MatchCpu(bool *by_guest)
{
	return !cpu_list.breakpoints.empty() && MatchList(cpu_list, by_guest);
}

int BreakCond_CpuBreakPointCount() { return static_cast<int>(cpu_list.breakpoints.size()); }

bool BreakCond_MatchDsp(bool *by_guest)
{
	return !dsp_list.breakpoints.empty() && MatchList(dsp_list, by_guest);
}

int BreakCond_DspCount() { return static_cast<int>(dsp_list.breakpoints.size()); }

bool BreakCond_SaveFile(const char *path)
{
	// A breakpoint removed in the match pass under way, or one whose hit is
	// being taken (its command file saves the snapshot), stays out: the
	// restore would take that hit again at its first instruction.
	const auto saved = [](const Breakpoint &bp) { return !bp.deleted && !bp.handling; };
	const auto any_saved = [&](const BreakpointList &list) {
		return std::any_of(list.breakpoints.begin(), list.breakpoints.end(), saved);
	};
	// The file sits beside a snapshot that may be a remote line's: it is
	// removed, and written (whole, or the old one stays), only as the host
	// layer lets a file of such a name be reached, never through a link
	// that takes it out of the shared folder.
	if (!any_saved(cpu_list) && !any_saved(dsp_list)) {
		if (access(path, F_OK) == 0 && HostFs_Remove(path) != 0) {
			Control_RemoteError("ERROR: %s\n", strerror(errno));
			return false;
		}
		return true;
	}
	Control_RemoteNote("Saving breakpoints to '%s'...\n", path);
	// Each line as it was given, options included; the command file by its
	// absolute name, since the restore reads this file in its own folder.
	// (A name too long for a host path buffer stays as it was given.)
	std::string text;
	const auto write = [&](const char *command, const BreakpointList &list) {
		for (const Breakpoint &bp : list.breakpoints) {
			if (!saved(bp))
				continue;
			const std::string command_file = bp.file.empty() ? bp.file : AbsoluteName(bp.file);
			text += std::string(command) + " " + bp.expression + OptionsText(bp, command_file) + "\n";
		}
	};
	write("b", cpu_list);
	write("db", dsp_list);
	if (!File_Save(path, reinterpret_cast<const uint8_t *>(text.data()), text.size(), false)) {
		Control_RemoteError("ERROR: %s\n", strerror(errno));
		return false;
	}
	return true;
}
