// The debugger console: reads command lines on standard input, expands
// quoted expressions, dispatches them to the generic and the CPU commands,
// and runs command files.
#include "debug/debugui.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <strings.h>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>
#include <readline/history.h>
#include <readline/readline.h>
#include <sys/stat.h>
#include <vector>

#include "configuration.h"
#include "cpu/m68k.h"
#include "m68000.h"
#include "debug/breakcond.h"
#include "debug/calculate.h"
#include "debug/debuginfo.h"
#include "debug/debugcpu.h"
#include "debug/debugdsp.h"
#include "debug/history.h"
#include "debug/symbols.h"
#include "debug/vars.h"
#include "file.h"
#include "host/hostdisplay.h"
#include "host/hostevents.h"
#include "host/hostfs.h"
#include "log.h"
#include "main.h"
#include "memorysnapshot.h"
#include "reset.h"
#include "options.h"
#include "str.h"
#include "gui/change.h"
#include "gui/control.h"
#include "video/screen.h"
#include "video/statusbar.h"

FILE *DebuggerOutputFile;
uint32_t ExceptionDebugFlags;
bool ExceptionDebugByGuest;

namespace {

constexpr int MAX_ARGS = 64;
// Longest command line read from a file or a pipe; a longer one is refused
// whole (cut, its rest would run as a command of its own).
constexpr size_t INPUT_LINE_MAX = 4095;

std::vector<DebuggerCommand> commands; // the command list, built on first use
std::string last_command;              // the last command that asked to be repeated
std::string last_result;               // the last evaluate result, "%x"
std::string parse_file;                // the --parse file
bool welcome_shown = false;
bool in_console = false;

// The command files being read, outermost first: a file is never read again
// from inside itself (by parse, the file subject or a breakpoint's file).
struct FileId {
	dev_t device;
	ino_t inode;
	bool operator==(const FileId &) const = default;
};
std::vector<FileId> running_files;
// How many of them changed the working folder to their own
int files_in_own_folder = 0;

enum class LineRead { Line, TooLong, End };

// One line of input without its line feed, read whole. A line longer than
// INPUT_LINE_MAX is consumed to its end and reported as too long; the end
// of the input, or a read that a signal broke off, ends the reading.
LineRead ReadInputLine(FILE *file, std::string &line)
{
	line.clear();
	bool any = false, too_long = false;
	for (;;) {
		const int c = getc(file);
		if (c == EOF) {
			if (ferror(file))
				clearerr(file); // a signal: the next read may go on
			return !any ? LineRead::End : too_long ? LineRead::TooLong : LineRead::Line;
		}
		any = true;
		if (c == '\n')
			return too_long ? LineRead::TooLong : LineRead::Line;
		if (line.size() < INPUT_LINE_MAX) {
			line += static_cast<char>(c);
		} else {
			too_long = true;
			if (DebugUI_Interrupted()) // an endless line (a device) ends with the program
				return LineRead::End;
		}
	}
}

std::string CommandHelp(const char *name, bool *known);

int CmdEvaluate(int argc, char *argv[])
{
	if (argc < 2)
		return DebugUI_PrintCmdHelp(argv[0]);
	const char *expression = argv[1];
	while (*expression == ' ' || *expression == '\t')
		expression++;
	uint32_t value = 0;
	int offset = 0;
	if (const char *error = Calculate_Expression(expression, &value, &offset, false)) {
		Control_RemoteError("ERROR in the expression:\n'%s'\n%*c-%s\n", expression, offset + 3, '^', error);
		return DebugCmd_Done;
	}
	std::string binary;
	for (int bit = 31; bit >= 0; bit--)
		if (!binary.empty() || (value >> bit) & 1 || bit == 0)
			binary += (value >> bit) & 1 ? '1' : '0';
	if (static_cast<int32_t>(value) < 0)
		fprintf(stderr, "= %%%s (bin), #%u/%d (dec), $%x (hex)\n", binary.c_str(), value, static_cast<int32_t>(value), value);
	else
		fprintf(stderr, "= %%%s (bin), #%u (dec), $%x (hex)\n", binary.c_str(), value, value);
	char text[16];
	snprintf(text, sizeof(text), "%x", value);
	last_result = text;
	return DebugCmd_Done;
}

int CmdHelp(int argc, char *argv[])
{
	if (argc > 1) {
		bool known = false;
		const std::string text = CommandHelp(argv[1], &known);
		if (known)
			fputs(text.c_str(), stderr);
		else
			Control_RemoteError("%s", text.c_str());
		return DebugCmd_Done;
	}
	for (const DebuggerCommand &command : commands) {
		if (command.handler == nullptr)
			fprintf(stderr, "\n%s:\n", command.long_name);
		else
			fprintf(stderr, " %12s (%2s) : %s\n", command.long_name, command.short_name, command.help);
	}
	fprintf(stderr,
	        "\nIf value is prefixed with '$', it's a hexadecimal, if with '#', it's\n"
	        "a normal decimal, if with '%%', it's a binary decimal. Prefix can\n"
	        "be skipped for numbers in the default number base (currently %d).\n\n"
	        "Any expression given in quotes (within \"\"), will be evaluated\n"
	        "before given to the debugger command.  Any register and symbol\n"
	        "names in the expression are replaced by their values.\n\n"
	        "Note that address ranges like '$fc0000-$fc0100' should have no\n"
	        "spaces between the range numbers.\n\n"
	        "'help <command>' gives more help.\n",
	        Config.Debugger.nNumberBase);
	return DebugCmd_Done;
}

// The file `logfile` opened (a remote line writes it through a stream of
// its own, which DebuggerOutputFile then names), and whether a write it
// refused was said: once per file opened.
struct DebugLogFile {
	FILE *file = nullptr;
	std::string name;
	bool failed = false;
};
DebugLogFile debug_log;

// What the log file could not take (a full disk) is lost: said when it is
// found, and again at the end of the run, which then fails. `error` is the
// reason, 0 when it is not known any more.
void NoteLogNotWritten(int error)
{
	if (debug_log.failed)
		return;
	debug_log.failed = true;
	if (error != 0)
		Control_RemoteError("ERROR: writing debug log '%s' failed (%s)!\n", debug_log.name.c_str(), strerror(error));
	else
		Control_RemoteError("ERROR: writing debug log '%s' failed!\n", debug_log.name.c_str());
	Main_NoteNotSaved("The debug log '" + debug_log.name + "' could not be written whole.");
}

// Flushes `stream` (the log file, or a remote line's stream to it) and the
// log file; what the log file refused is said, with the reason when the
// failing write was one of these flushes (one inside a dump's output may
// be followed by a flush with nothing left to fail).
void FlushLog(FILE *stream)
{
	errno = 0;
	bool flushed = fflush(stream) == 0;
	if (stream != debug_log.file)
		flushed = fflush(debug_log.file) == 0 && flushed;
	const int error = errno;
	if (!flushed || ferror(debug_log.file))
		NoteLogNotWritten(error);
}

void CloseLog()
{
	if (DebuggerOutputFile == nullptr || DebuggerOutputFile == stderr)
		return;
	if (debug_log.file != nullptr)
		FlushLog(DebuggerOutputFile);
	// (Through a remote line's stream, its close is the log file's.)
	errno = 0;
	if (fclose(DebuggerOutputFile) != 0)
		NoteLogNotWritten(errno);
	DebuggerOutputFile = stderr;
	debug_log = DebugLogFile{};
}

int CmdLogfile(int argc, char *argv[])
{
	if (DebuggerOutputFile != stderr) {
		Control_RemoteNote("Debug log closed.\n");
		CloseLog();
	}
	if (argc > 1) {
		FILE *file = DebugUI_OpenOutputFile(argv[1]);
		if (file != nullptr) {
			Control_RemoteNote("Debug log '%s' opened.\n", argv[1]);
			DebuggerOutputFile = file;
			debug_log = DebugLogFile{file, argv[1], false};
		} else {
			Control_RemoteError("Debug log '%s' opening FAILED.\n", argv[1]);
		}
	}
	return DebugCmd_Done;
}

int CmdParse(int argc, char *argv[])
{
	if (argc != 2)
		return DebugUI_PrintCmdHelp(argv[0]);
	DebugUI_RunCommandFile(argv[1], true);
	return DebugCmd_Done;
}

int CmdSetopt(int argc, char *argv[])
{
	struct BaseName { const char *name; int base; };
	static constexpr BaseName bases[] = {{"bin", 2}, {"dec", 10}, {"hex", 16}};
	if (argc < 2)
		return DebugUI_PrintCmdHelp(argv[0]);
	for (const BaseName &entry : bases) {
		if (strcasecmp(argv[1], entry.name) != 0)
			continue;
		if (Config.Debugger.nNumberBase == entry.base) {
			Control_RemoteNote("Already in '%s' mode.\n", entry.name);
		} else {
			Control_RemoteNote("Switched default number base from %d to %d-based (%s) values.\n",
			        Config.Debugger.nNumberBase, entry.base, entry.name);
			Config.Debugger.nNumberBase = entry.base;
		}
		return DebugCmd_Done;
	}
	// Command-line options: parsed into the live configuration, then applied
	// over the record kept before; a failed parse puts that record back.
	const ConfigParams kept = Config;
	if (!Options_Parse(argc, argv) || !Control_RemoteDevicesShared(kept)) {
		Config = kept;
		RestoreSnapshotAtStart = false;
		return DebugCmd_Done;
	}
	Config.Screen.bFullScreen = false;
	Change_ApplyConfiguration(kept, Config, false);
	Change_RestoreGivenSnapshot();
	return DebugCmd_Done;
}

int CmdTrace(int argc, char *argv[])
{
	if (argc != 2)
		return DebugUI_PrintCmdHelp(argv[0]);
	if (!Control_RemoteAllows("trace", "tracing writes without bound"))
		return DebugCmd_Done;
	const char *error = Log_OptionFlags(argv[1]);
	if (error != nullptr && error[0] != 0)
		Control_RemoteError("ERROR: %s\n", error);
	return DebugCmd_Done;
}

int CmdVariables(int, char *[])
{
	Vars_List();
	return DebugCmd_Done;
}

int CmdCd(int argc, char *argv[])
{
	if (argc == 2) {
		if (chdir(argv[1]) == 0)
			return DebugCmd_Done;
		Control_RemoteError("ERROR: %s\n", strerror(errno));
	}
	return DebugUI_PrintCmdHelp(argv[0]);
}

int CmdRename(int argc, char *argv[])
{
	if (argc == 3) {
		if (HostFs_Rename(argv[1], argv[2]) == 0)
			return DebugCmd_Done;
		Control_RemoteError("ERROR: %s\n", strerror(errno));
	}
	DebugUI_PrintCmdHelp(argv[0]);
	return DebugCmd_Done;
}

char *MatchResetKind(const char *text, int state)
{
	static constexpr const char *kinds[] = {"cold", "hard", "soft", "warm"};
	return DebugUI_CompleteFromList(kinds, text, state);
}

int CmdReset(int argc, char *argv[])
{
	if (argc == 2) {
		if (strcasecmp(argv[1], "soft") == 0 || strcasecmp(argv[1], "warm") == 0) {
			Reset_WarmBoot();
			return DebugCmd_Leave;
		}
		if (strcasecmp(argv[1], "cold") == 0 || strcasecmp(argv[1], "hard") == 0) {
			Reset_ColdBoot();
			return DebugCmd_Leave;
		}
	}
	return DebugUI_PrintCmdHelp(argv[0]);
}

// The snapshot file: the argument, else the configured one
const char *SnapshotFile(int argc, char *argv[]) { return argc >= 2 ? argv[1] : Config.Memory.szMemoryCaptureFileName; }

int CmdStateLoad(int argc, char *argv[])
{
	MemorySnapShot_RestoreFile(SnapshotFile(argc, argv), true);
	return DebugCmd_Done;
}

// A snapshot that could not be written (a full or read-only disk) leaves
// the file as it was, and the run does not end as a success.
int CmdStateSave(int argc, char *argv[])
{
	const char *file = SnapshotFile(argc, argv);
	MemorySnapShot_SaveFile(file, true);
	MemorySnapShot_NoteIfNotSaved(file);
	return DebugCmd_Done;
}

int CmdQuit(int argc, char *argv[])
{
	if (argc > 2)
		return DebugUI_PrintCmdHelp(argv[0]);
	const int exit_value = argc == 2 ? atoi(argv[1]) : 0;
	Config.Log.bConfirmQuit = false;
	Main_AskQuit(exit_value);
	return DebugCmd_Leave;
}

const DebuggerCommand generic_commands[] = {
	{nullptr, "Generic commands", "", nullptr, nullptr, false},
	{CmdCd, "cd", "", "change directory", "<directory>\n\tChange Dovrin work directory.", false},
	{CmdEvaluate, "evaluate", "e", "evaluate an expression",
	 "<expression>\n\tEvaluate an expression and show the result.  Expression can\n"
	 "\tinclude CPU register & symbol and Dovrin variable names.\n"
	 "\tThose are replaced by their values. Supported operators in\n"
	 "\texpressions are, in the decending order of precedence:\n"
	 "\t\t(), +, -, ~, *, /, +, -, >>, <<, ^, &, |\n"
	 "\tParenthesis will fetch a _long_ value from the address\n"
	 "\tto what the value inside it evaluates to. Prefixes can be\n"
	 "\tused only in start of line or parenthesis.\n"
	 "\tFor example:\n\t\t~%101 & $f0f0f ^ (d0 + 0x21)\n"
	 "\tResult value is shown as binary, decimal and hexadecimal.\n"
	 "\tAfter this, '$' will TAB-complete to last result value.", true, Vars_MatchCpuVariable},
	{CmdHelp, "help", "h", "print help", "[command]\n\tPrint help text for available commands.", false,
	 DebugUI_CompleteCommandName},
	{History_Command, "history", "hi", "show last CPU/DSP PC values & executed instructions",
	 "cpu|dsp|on|off|<count> [limit]|save <file>\n\t'cpu' and 'dsp' enable instruction history tracking for just given\n"
	 "\tprocessor, 'on' tracks them both, 'off' will disable history.\n"
	 "\tOptional 'limit' will set how many past instructions are tracked.\n"
	 "\tGiving just count will show (at max) given number of last saved PC\n"
	 "\tvalues and instructions currently at corresponding RAM addresses.", false, History_Match},
	{DebugInfo_Command, "info", "i", "show machine/OS information",
	 "[subject [arg]]\n\tPrint information on requested subject or list them if\n\tno subject given.", false,
	 DebugInfo_MatchInfo},
	{DebugInfo_Command, "lock", "", "specify information to show on entering the debugger",
	 "[subject [args]]\n\tLock what information should be shown every time debugger\n"
	 "\tis entered, or list available options if no subject's given.", false, DebugInfo_MatchLock},
	{CmdLogfile, "logfile", "f", "open or close log file",
	 "[filename]\n\tOpen log file, no argument closes the log file. Output of\n"
	 "\tregister & memory dumps and disassembly will be written to it.", false},
	{CmdParse, "parse", "p", "get debugger commands from file",
	 "[filename]\n\tRead debugger commands from given file and do them.", false},
	{CmdRename, "rename", "", "rename given file", "old new\n\tRenames file with 'old' name to 'new'.", false},
	{CmdReset, "reset", "", "reset emulation", "<soft|hard>\n", false, MatchResetKind},
	{CmdSetopt, "setopt", "o", "set Dovrin command line and debugger options",
	 "[bin|dec|hex|<command line options>]\n\tSpecial 'bin', 'dec' and 'hex' arguments change the default\n"
	 "\tnumber base used in debugger.  <TAB> lists available command\n"
	 "\tline options, 'setopt --help' their descriptions.", false, Options_MatchOption},
	{CmdStateLoad, "stateload", "", "restore emulation state",
	 "[filename]\n\tRestore emulation snapshot from default or given file", false},
	{CmdStateSave, "statesave", "", "save emulation state",
	 "[filename]\n\tSave emulation snapshot to default or given file", false},
	{CmdTrace, "trace", "t", "select Dovrin tracing settings",
	 "[set1,set2...]\n\tSelect Dovrin tracing settings. 'help' shows all the available\n"
	 "\tsettings.  For example, to enable CPU disassembly and VBL\n\ttracing, use:\n"
	 "\t\ttrace cpu_disasm,video_hbl", false, Log_MatchTrace},
	{CmdVariables, "variables", "v", "List builtin symbols / variables",
	 "\n\tList Dovrin debugger builtin symbols / variables and their values.\n"
	 "\tThey're accepted by breakpoints and evaluate command.", false},
	{CmdQuit, "quit", "q", "quit emulator", "[exit value]\n\tLeave debugger and quit emulator with given exit value.", false},
};

void BuildCommands()
{
	if (!commands.empty())
		return;
	if (DebuggerOutputFile == nullptr)
		DebuggerOutputFile = stderr;
	commands.assign(std::begin(generic_commands), std::end(generic_commands));
	const DebuggerCommand *cpu = nullptr;
	const int count = DebugCpu_Init(&cpu);
	commands.insert(commands.end(), cpu, cpu + count);
	const DebuggerCommand *dsp = nullptr;
	const int dsp_count = DebugDsp_Init(&dsp);
	commands.insert(commands.end(), dsp, dsp + dsp_count);
}

// The words of the commands that name host files: on a remote line each
// must lie in the shared host folder, and one the command writes only there
// while the folder is not write-protected; each is then the absolute name
// it resolves to. `sub`: only after this first word; `not_files`: first
// words that name no file; `default_name`: the configured file the command
// uses without its word, checked the same and then given as the word.
// Commands whose `first` is 0 are refused: they change where every relative
// name points, or leave a file to run at every later entry, outside the
// remote control.
struct HostFileWords {
	const char *command, *sub;
	size_t first, last;
	RemoteUse use;
	const char *not_files[4];
	char *(*default_name)() = nullptr;
};

char *SnapshotName() { return Config.Memory.szMemoryCaptureFileName; }

constexpr RemoteUse R = RemoteUse::Read, W = RemoteUse::Write;
constexpr HostFileWords HostFiles[] = {
	{"cd", nullptr, 0, 0, R, {}},
	{"lock", "file", 0, 0, R, {}},
	{"logfile", nullptr, 1, 1, W, {}},
	{"parse", nullptr, 1, 1, R, {}},
	{"rename", nullptr, 1, 2, W, {}},
	{"stateload", nullptr, 1, 1, R, {}, SnapshotName},
	{"statesave", nullptr, 1, 1, W, {}, SnapshotName},
	{"loadbin", nullptr, 1, 1, R, {}},
	{"savebin", nullptr, 1, 1, W, {}},
	{"info", "file", 2, 2, R, {}},
	{"history", "save", 2, 2, W, {}},
	{"profile", "save", 2, 2, W, {}},
	{"profile", "loops", 2, 2, W, {}},
	{"dspprofile", "save", 2, 2, W, {}},
	{"dspprofile", "loops", 2, 2, W, {}},
	{"symbols", nullptr, 1, 1, R, {"name", "addr", "free", "prg"}},
	{"dspsymbols", nullptr, 1, 1, R, {"name", "addr", "free", "prg"}},
};

bool RemoteAllowsWords(std::vector<std::string> &words)
{
	for (const HostFileWords &rule : HostFiles) {
		if (words[0] != rule.command || (rule.sub && (words.size() < 2 || words[1] != rule.sub)))
			continue;
		if (rule.first == 0)
			return Control_RemoteAllows(rule.sub ? (words[0] + " " + rule.sub).c_str() : rule.command,
			                            "it would reach the host outside the remote control");
		for (const char *word : rule.not_files)
			if (word && words.size() > 1 && words[1] == word)
				return true;
		if (rule.default_name && words.size() == rule.first)
			words.push_back(rule.default_name());
		for (size_t i = rule.first; i <= rule.last && i < words.size(); i++) {
			std::string resolved;
			if (!Control_RemotePathShared(rule.command, words[i].c_str(), rule.use, &resolved))
				return false;
			words[i] = resolved;
		}
		return true;
	}
	return true;
}

const DebuggerCommand *FindCommand(const char *name)
{
	for (const DebuggerCommand &command : commands)
		if (command.handler != nullptr &&
		    ((command.short_name[0] && std::strcmp(name, command.short_name) == 0) || std::strcmp(name, command.long_name) == 0))
			return &command;
	return nullptr;
}

// Whether a line's expressions use the DSP's registers and symbols: it
// starts with a DSP command ("d", a letter and no further letter, or "dsp")
bool IsDspLine(const std::string &line)
{
	return (line.size() >= 2 && line[0] == 'd' && std::isalpha(static_cast<unsigned char>(line[1])) &&
	        (line.size() == 2 || !std::isalpha(static_cast<unsigned char>(line[2])))) ||
	       line.rfind("dsp", 0) == 0;
}

// Runs one line through the quote pre-pass and the dispatcher
int RunLine(const char *line, bool echo)
{
	char *expanded = DebugUI_ExpandQuotes(line);
	if (expanded == nullptr)
		return DebugCmd_Done;
	if (echo)
		Control_RemoteEcho("> %s\n", Str_Trim(expanded));
	const int result = DebugUI_DispatchLine(expanded);
	free(expanded);
	return result;
}

char *CompleteLastResult(const char *, int state)
{
	return state == 0 ? strdup(last_result.c_str()) : nullptr;
}

} // namespace

char *DebugUI_CompleteCommandName(const char *text, int state)
{
	static size_t index;
	if (state == 0)
		index = 0;
	const size_t length = std::strlen(text);
	while (index < commands.size()) {
		const DebuggerCommand &command = commands[index++];
		if (command.handler != nullptr && std::strncmp(command.long_name, text, length) == 0)
			return strdup(command.long_name);
	}
	return nullptr;
}

char *DebugUI_CompleteFromList(const char *const *words, size_t count, const char *text, int state)
{
	static size_t index;
	if (state == 0)
		index = 0;
	const size_t length = std::strlen(text);
	while (index < count) {
		const char *word = words[index++];
		if (strncasecmp(word, text, length) == 0)
			return strdup(word);
	}
	return nullptr;
}

char **DebugUI_CompleteLine(const char *text, int start, int)
{
	BuildCommands();
	const std::string line(rl_line_buffer, start);
	const size_t first = line.find_first_not_of(" \t");
	if (first == std::string::npos || line.find_first_of(" \t", first) == std::string::npos)
		return rl_completion_matches(text, DebugUI_CompleteCommandName);
	if (!last_result.empty() && start > 0 && rl_line_buffer[start - 1] == '$')
		return rl_completion_matches(text, CompleteLastResult);
	const std::string name = line.substr(first, line.find_first_of(" \t", first) - first);
	// Inside a quoted expression: the symbols of the line's processor
	const size_t rest = line.find_first_of(" \t", first);
	if (std::count(line.begin() + static_cast<long>(rest), line.end(), '"') % 2 == 1)
		return rl_completion_matches(text, IsDspLine(name.substr(0, 31)) ? Symbols_MatchDspAddress
		                                                                             : Symbols_MatchCpuAddress);
	const DebuggerCommand *command = FindCommand(name.c_str());
	if (command == nullptr) {
		rl_attempted_completion_over = 1;
		return nullptr;
	}
	if (command->completer == nullptr)
		return nullptr; // readline's file-name completion
	return rl_completion_matches(text, command->completer);
}

namespace {

// A command's help: its names, what it does and its usage; for a name that
// is no command's, the message that says so (`known` false).
std::string CommandHelp(const char *name, bool *known)
{
	const DebuggerCommand *command = FindCommand(name);
	*known = command != nullptr;
	if (command == nullptr)
		return std::string("Unknown command '") + name + "'\n";
	const bool both = command->short_name[0] != 0;
	return "'" + std::string(command->long_name) + (both ? "' or '" + std::string(command->short_name) : "") +
	       "' - " + command->help + "\nUsage:  " + (both ? command->short_name : command->long_name) + " " +
	       command->usage + "\n";
}

} // namespace

int DebugUI_PrintCmdHelp(const char *name)
{
	bool known;
	Control_RemoteError("%s", CommandHelp(name, &known).c_str());
	return DebugCmd_Done;
}

int DebugUI_DispatchLine(const char *input)
{
	std::string line = input;
	size_t start = line.find_first_not_of(" \t");
	if (start == std::string::npos) {
		if (last_command.empty())
			return DebugCmd_Done;
		line = last_command;
		start = 0;
	}
	const size_t name_end = line.find_first_of(" \t", start);
	const std::string name = line.substr(start, name_end == std::string::npos ? std::string::npos : name_end - start);
	const DebuggerCommand *command = FindCommand(name.c_str());
	if (command == nullptr) {
		Control_RemoteError("Command '%s' not found.\nUse 'help' to view a list of available commands.\n", name.c_str());
		return DebugCmd_Done;
	}
	std::vector<std::string> words{name};
	if (name_end != std::string::npos) {
		const std::string rest = line.substr(name_end + 1);
		if (command->no_split) {
			words.push_back(rest);
		} else {
			size_t at = 0;
			while ((at = rest.find_first_not_of(" \t", at)) != std::string::npos && words.size() < MAX_ARGS) {
				const size_t end = rest.find_first_of(" \t", at);
				words.push_back(rest.substr(at, end == std::string::npos ? std::string::npos : end - at));
				at = end;
			}
		}
	}
	if (Control_RemoteActive()) {
		words[0] = command->long_name;
		if (!RemoteAllowsWords(words))
			return DebugCmd_Done;
	}
	std::vector<char *> argv;
	for (std::string &word : words)
		argv.push_back(word.data());
	argv.push_back(nullptr);
	const int result = command->handler(static_cast<int>(words.size()), argv.data());
	if (result == DebugCmd_Repeat)
		last_command = name.substr(0, 79);
	else
		last_command.clear();
	return result;
}

char *DebugUI_ExpandQuotes(const char *input)
{
	std::string line = input;
	const bool dsp = IsDspLine(line);
	size_t at = 0;
	while ((at = line.find_first_of("\"'", at)) != std::string::npos) {
		const char quote = line[at];
		const size_t end = line.find(quote, at + 1);
		if (end == std::string::npos) {
			Control_RemoteError("ERROR: matching '%c' missing from '%s'!\n", quote, line.c_str() + at);
			return nullptr;
		}
		if (end == at + 1) {
			line.erase(at, 2);
			continue;
		}
		const std::string expression = line.substr(at + 1, end - at - 1);
		uint32_t value = 0;
		int offset = 0;
		if (const char *error = Calculate_Expression(expression.c_str(), &value, &offset, dsp)) {
			Control_RemoteError("Expression ERROR:\n'%s'\n%*c-%s\n", line.c_str(), static_cast<int>(at) + offset + 3, '^',
			                    error);
			return nullptr;
		}
		char replacement[16];
		snprintf(replacement, sizeof(replacement), "$%x", value);
		Control_RemoteEcho("- '%s' -> %s\n", expression.c_str(), replacement);
		line.replace(at, end - at + 1, replacement);
		at += std::strlen(replacement);
	}
	return strdup(line.c_str());
}

namespace {

// Whether a command file line is a breakpoint command (`breakpoint` or
// `dspbreak`, by any of their names). A first word with quotes names no
// command, before their expansion or after it.
bool IsBreakpointLine(const char *line)
{
	const std::string word(line, std::strcspn(line, " \t"));
	const DebuggerCommand *command = FindCommand(word.c_str());
	return command != nullptr &&
	       (std::strcmp(command->long_name, "breakpoint") == 0 || std::strcmp(command->long_name, "dspbreak") == 0);
}

// Which lines of a command file run: all, or only its breakpoints (the file
// beside a snapshot, which the guest may have written).
enum class FileLines { All, Breakpoints };

bool RunFile(const char *path, bool reinit, FileLines lines)
{
	BuildCommands();
	if (!Control_RemotePathShared("parse", path, RemoteUse::Read))
		return false;
	Control_RemoteNote("Reading debugger commands from '%s'...\n", path);
	// Only a regular file, opened without waiting: a FIFO or a device
	// (which never ends) is refused with a message naming it.
	FILE *file = File_OpenRegular(path);
	if (file == nullptr) {
		if (errno != EINVAL)
			Control_RemoteError("ERROR: %s\n", strerror(errno));
		return false;
	}
	struct stat info;
	const FileId id = fstat(fileno(file), &info) == 0 ? FileId{info.st_dev, info.st_ino} : FileId{};
	if (std::find(running_files.begin(), running_files.end(), id) != running_files.end()) {
		Control_RemoteError("ERROR: '%s' is already being read, not reading it again from inside itself!\n", path);
		fclose(file);
		return false;
	}
	// The working folder to go back to, of any length ("." when it cannot
	// be read)
	std::string saved_dir = ".";
	const char *slash = std::strrchr(path, '/');
	const bool change_dir = slash != nullptr;
	if (change_dir) {
		if (char *cwd = getcwd(nullptr, 0)) {
			saved_dir = cwd;
			free(cwd);
		}
		const std::string dir(path, slash == path ? 1 : slash - path);
		if (chdir(dir.c_str()) != 0) {
			Control_RemoteError("ERROR: %s\n", strerror(errno));
			fclose(file);
			return false;
		}
		Control_RemoteNote("Changed to input file dir '%s'.\n", dir.c_str());
		files_in_own_folder++;
	}
	running_files.push_back(id);
	std::string text;
	int number = 0;
	LineRead read;
	while (!DebugUI_Interrupted() && (read = ReadInputLine(file, text)) != LineRead::End) {
		number++;
		if (read == LineRead::TooLong) {
			Control_RemoteError("ERROR: line %d is longer than %d characters, skipped!\n", number,
			        static_cast<int>(INPUT_LINE_MAX));
			continue;
		}
		const char *line = Str_Trim(text.data());
		if (line[0] == 0 || line[0] == '#')
			continue;
		if (lines == FileLines::Breakpoints && !IsBreakpointLine(line)) {
			Control_RemoteError("ERROR: '%s' holds breakpoints only, line %d not run: %s\n", path, number, line);
			continue;
		}
		RunLine(line, true);
	}
	running_files.pop_back();
	fclose(file);
	if (change_dir) {
		files_in_own_folder--;
		if (chdir(saved_dir.c_str()) == 0)
			Control_RemoteNote("Changed back to '%s' dir.\n", saved_dir.c_str());
		else
			Control_RemoteError("ERROR: %s\n", strerror(errno));
	}
	if (reinit) {
		DebugCpu_UpdateActive();
		DebugDsp_UpdateActive();
	}
	return true;
}

} // namespace

bool DebugUI_RunCommandFile(const char *path, bool reinit)
{
	return RunFile(path, reinit, FileLines::All);
}

bool DebugUI_InCommandFileFolder() { return files_in_own_folder > 0; }

void DebugUI(DebuggerReason reason, bool by_guest)
{
	// Up to the first line read: the user types into the console from then on
	std::optional<Control_GuestEntryOutput> guest;
	std::optional<Main_GuestCall> call;
	if (by_guest) {
		guest.emplace();
		call.emplace();
	}
	if (in_console) {
		fprintf(stderr, "WARNING: recursive call to DebugUI (through profiler debug option?)!\n");
		in_console = false;
		return;
	}
	in_console = true;
	DebugUI_HistoryMark(reason);
	// The console is on the host's terminal: the window gives up full
	// screen and the mouse
	Screen_LeaveFullScreen();
	HostDisplay_GrabInput(false);
	BuildCommands();
	if (!welcome_shown) {
		fprintf(stderr, "\n----------------------------------------------------------------------\n"
		                "You have entered debug mode. Type c to continue emulation, h for help.\n");
		welcome_shown = true;
	}
	DebugCpu_PrepareEntry();
	DebugDsp_PrepareEntry();
	Symbols_LoadCurrentProgram();
	DebugInfo_ShowLocked();
	Statusbar_AddMessage("Console Debugger", 100);
	Statusbar_Update(HostScreen.Surface, true);
	// Only a fatal error opens an alert while the console runs: a dialog
	// would wait for the window while the user types in the terminal
	const int alert_level = Log_SetAlertLevel(LOG_FATAL);
	// Line editing, history and completion on a terminal; other input is
	// read line by line. A signal that ends the program ends the console too
	// (the emulation then takes it and shuts down).
	const bool terminal = isatty(fileno(stdin));
	std::string text;
	while (!DebugUI_Interrupted()) {
		if (terminal) {
			rl_readline_name = "Dovrin";
			rl_outstream = File_StdStream(true); // the user's terminal, also under a remote line
			rl_attempted_completion_function = DebugUI_CompleteLine;
			char *input = readline("> ");
			if (input == nullptr)
				break;
			text = input;
			free(input);
		} else {
			fprintf(stderr, "> ");
			fflush(stderr);
			const LineRead read = ReadInputLine(stdin, text);
			if (read == LineRead::End)
				break;
			guest.reset();
			if (read == LineRead::TooLong) {
				fprintf(stderr, "ERROR: input line is longer than %d characters, skipped!\n",
				        static_cast<int>(INPUT_LINE_MAX));
				continue;
			}
		}
		if (DebugUI_Interrupted())
			break;
		guest.reset();
		char *line = Str_Trim(text.data());
		const int result = RunLine(line, false);
		if (terminal && line[0] != 0) {
			HIST_ENTRY *last = history_length > 0 ? history_get(history_base + history_length - 1) : nullptr;
			if (last == nullptr || std::strcmp(last->line, line) != 0)
				add_history(line);
		}
		if (result == DebugCmd_Leave)
			break;
	}
	Log_SetAlertLevel(alert_level);
	DebugCpu_UpdateActive();
	DebugDsp_UpdateActive();
	in_console = false;
}

namespace {

struct DeferredEntry {
	bool pending = false;
	DebuggerReason reason = REASON_USER;
	bool by_guest = false;
} Deferred;

} // namespace

void DebugUI_EnterAfterInstruction(DebuggerReason reason, bool by_guest)
{
	if (!Deferred.pending)
		Deferred = {true, reason, by_guest};
	M68000_SetSpecial(SPCFLAG_HOST);
}

void DebugUI_EnterDeferred()
{
	if (!Deferred.pending)
		return;
	const DeferredEntry entry = std::exchange(Deferred, {});
	DebugUI(entry.reason, entry.by_guest);
}

void DebugUI_Init()
{
	BuildCommands();
}

void DebugUI_UnInit() { CloseLog(); }

void DebugUI_FlushOutput()
{
	if (debug_log.file != nullptr)
		FlushLog(DebuggerOutputFile);
	else
		fflush(DebuggerOutputFile);
}

// Opened without waiting (a FIFO without a reader is refused at once, one
// with a reader as no regular file); writes then block as usual.
FILE *DebugUI_OpenOutputFile(const char *path)
{
	const int fd = File_OpenOutputFd(path, FileKind::Regular, false);
	if (fd < 0)
		return nullptr;
	const int flags = fcntl(fd, F_GETFL);
	FILE *file = flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "w") : nullptr;
	if (file == nullptr)
		close(fd);
	return file;
}

// A signal may have been taken already, by a snapshot save the console ran
bool DebugUI_Interrupted() { return HostEvents_TerminatePending() || QuitRequested; }

bool DebugUI_AskToContinue(const char *prompt)
{
	// Piped or redirected input holds commands, never answers: go on.
	if (!isatty(fileno(stdin)))
		return !DebugUI_Interrupted();
	fputs(prompt, stderr);
	fflush(stderr);
	std::string answer;
	if (ReadInputLine(stdin, answer) == LineRead::End || DebugUI_Interrupted())
		return false;
	const char *first = Str_Trim(answer.data());
	return first[0] != 'q' && first[0] != 'Q';
}

void DebugUI_RunParseFile()
{
	if (parse_file.empty())
		return;
	const std::string file = parse_file;
	parse_file.clear();
	DebugUI_RunCommandFile(file.c_str(), true);
}

bool DebugUI_SetParseFile(const char *path)
{
	if (!File_Exists(path)) {
		fprintf(stderr, "ERROR: debugger input file '%s' missing.\n", path);
		return false;
	}
	parse_file = path;
	return true;
}

bool DebugUI_RunCommandLine(const char *line)
{
	BuildCommands();
	char *expanded = DebugUI_ExpandQuotes(line);
	if (expanded == nullptr)
		return false;
	Control_RemoteEcho("> %s\n", expanded);
	const int result = DebugUI_DispatchLine(expanded);
	free(expanded);
	DebugCpu_UpdateActive();
	DebugDsp_UpdateActive();
	return result == DebugCmd_Done;
}

void DebugUI_CheckException(int vector, unsigned long pc)
{
	static constexpr const char *names[8] = {"Bus error", "Address error", "Illegal instruction", "Div by zero",
	                                         "CHK", "TRAPV", "Privilege violation", "Trace"};
	if (vector < 2 || vector > 9 || !(ExceptionDebugFlags & (1u << (vector - 2))))
		return;
	Control_EntryLine(ExceptionDebugByGuest, "%s exception at 0x%lx!\n", names[vector - 2], pc);
	DebugUI_EnterAfterInstruction(REASON_CPU_EXCEPTION, ExceptionDebugByGuest);
}

void DebugUI_HistoryMark(DebuggerReason reason)
{
	History_Mark(reason);
}

void DebugUI_SnapshotBreakpoints(const char *snapshot, bool save)
{
	const std::string path = std::string(snapshot) + ".debug";
	if (save) {
		if (!BreakCond_SaveFile(path.c_str()))
			Main_NoteNotSaved("The breakpoints of memory state file '" + std::string(snapshot) +
			                  "' could not be saved whole in '" + path + "'.");
		return;
	}
	BreakCond_Command("all", false);
	BreakCond_Command("all", true);
	if (!File_Exists(path.c_str()))
		return;
	// Only its breakpoints are taken. One in the shared folder may be the
	// guest's: its breakpoints then follow a remote line's rules (no
	// command file runs at a hit, none traces).
	std::optional<Control_RemoteText> guest;
	if (Control_GuestPathShared("breakpoint file", path.c_str(), RemoteUse::Read, nullptr, false)) {
		Control_RemoteNote("'%s' lies in the shared folder: its breakpoints are taken as a remote line's.\n", path.c_str());
		guest.emplace();
	}
	RunFile(path.c_str(), true, FileLines::Breakpoints);
}
