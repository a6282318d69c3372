// Remote control. Each line holds a command word, then optionally one blank
// and an argument. An unknown word stops the whole text; a known command
// whose result is false stops it too.
#include "gui/control.h"

#include <cctype>
#include <cstdarg>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "configuration.h"
#include "log.h"
#include "main.h"
#include "paths.h"
#include "str.h"
#include "debug/debugui.h"
#include "host/hostfs.h"
#include "gui/change.h"
#include "gui/shortcut.h"
#include "io/ikbd.h"
#include "io/keymap.h"
#include "io/midi.h"
#include "io/printer.h"
#include "io/rs232.h"

namespace {

// A guest may send the same refused or failing line in a loop, or one that
// runs: the refusals, the errors, the echoes and the other log lines of
// remote lines are throttled, each by its count of lines and of bytes (a
// guest's line may be long, a command's usage text is). The refusals are
// warnings at the level the user set, so a remote line's own --log-level
// does not silence them. A reset or a restore a remote line asks for does
// not refill them.
// One remote text may hold many lines, each refused once: the throttles
// let more through than those of a repeated fault.
// A refusal names the shared folder and the guest's path: its record
// holds more bytes. All four together write less than 64 KB.
constexpr int REMOTE_REPORTS = 4 * LOG_THROTTLE_LINES;
constexpr size_t REMOTE_REPORT_BYTES = 12 * 1024;
Log_Throttle RemoteRefusals = {"Remote control refusals: further reports suppressed until the next reset.",
                               REMOTE_REPORTS, true, 2 * REMOTE_REPORT_BYTES};
Log_Throttle RemoteErrors = {"Remote control errors: further reports suppressed until the next reset.",
                             REMOTE_REPORTS, false, REMOTE_REPORT_BYTES};
Log_Throttle RemoteEchoes = {"Remote control echoes: further reports suppressed until the next reset.",
                             REMOTE_REPORTS, false, REMOTE_REPORT_BYTES};
Log_Throttle RemoteMessages = {"Remote control messages: further reports suppressed until the next reset.",
                               REMOTE_REPORTS, false, REMOTE_REPORT_BYTES};
bool LineFailed = false; // the running line was refused or failed

// The refusal of a remote line (or of a guest's call held to the same rule)
__attribute__((format(printf, 1, 2))) void Refusal(const char *format, ...)
{
	LineFailed = true;
	va_list args;
	va_start(args, format);
	Log_VThrottled(RemoteRefusals, LOG_WARN, format, args);
	va_end(args);
}

const char CommandHelp[] =
    "Supported commands are:\n- dovrin-debug <Debug UI command>\n- dovrin-event <event to simulate>\n"
    "- dovrin-option <command line options>\n- dovrin-enable/disable/toggle <device name>\n"
    "- dovrin-path <config name> <new path>\n- dovrin-shortcut <shortcut name>\n- dovrin-embed-info\n"
    "- dovrin-stop\n- dovrin-cont\nThe last two can be used to stop and continue the Dovrin emulation.\n"
    "All commands need to be separated by newlines.  Spaces in command\n"
    "line option arguments need to be quoted with \\.\n";

const char EventHelp[] =
    "Supported mouse button and key events are:\n- doubleclick\n- rightdown\n- rightup\n- keypress <key>\n"
    "- keydown <key>\n- keyup <key>\n<key> can be either a single ASCII character or an ST scancode\n"
    "(e.g. space has scancode of 57 and enter 28).\n";

struct PathType {
	const char *name;
	char *field;
	RemoteUse use; // the file the component opens: read, or written
};

const std::vector<PathType> &PathTypes()
{
	static const std::vector<PathType> types = {
	    {"memauto", Config.Memory.szAutoSaveFileName, RemoteUse::Write},
	    {"memsave", Config.Memory.szMemoryCaptureFileName, RemoteUse::Write},
	    {"midiin", Config.Midi.sMidiInFileName, RemoteUse::Read},
	    {"midiout", Config.Midi.sMidiOutFileName, RemoteUse::Write},
	    {"printout", Config.Printer.szPrintToFileName, RemoteUse::Write},
	    {"soundout", Config.Sound.szYMCaptureFileName, RemoteUse::Write},
	    {"rs232in", Config.RS232.szInFileName, RemoteUse::Read},
	    {"rs232out", Config.RS232.szOutFileName, RemoteUse::Write},
	};
	return types;
}

struct Device {
	const char *name;
	bool *field;
	void (*start)();
	void (*stop)();
	const char *files[2]; // what the device opens once on: path types, null for none
};

const Device Devices[] = {
    {"printer", &Config.Printer.bEnablePrinting, Printer_Init, Printer_UnInit, {"printout", nullptr}},
    {"rs232", &Config.RS232.bEnableRS232, RS232_Init, RS232_UnInit, {"rs232out", "rs232in"}},
    {"midi", &Config.Midi.bEnableMidi, MIDI_Init, MIDI_UnInit, {"midiout", "midiin"}},
};

// One key of an event: an alphanumeric character, or an ST scancode as a
// decimal, 0x hexadecimal or 0 octal number. False after the message.
bool SimulateKey(const char *key, bool press, bool release)
{
	if (!key[1]) {
		if (!isalnum(static_cast<unsigned char>(key[0]))) {
			Control_RemoteError("ERROR: non-alphanumeric character '%c' needs to be given as keycode\n", key[0]);
			return false;
		}
		if (press)
			Keymap_SimulateCharacter(key[0], true);
		if (release)
			Keymap_SimulateCharacter(key[0], false);
		return true;
	}
	char *end = nullptr;
	const long value = strtol(key, &end, 0);
	if (*end || value < 0 || value > 255) {
		Control_RemoteError("ERROR: '%s' isn't a valid key scancode, got value %ld\n", key, value);
		return false;
	}
	if (press)
		IKBD_SendKey(static_cast<uint8_t>(value), true);
	if (release)
		IKBD_SendKey(static_cast<uint8_t>(value), false);
	return true;
}

bool Event(const char *event)
{
	if (strcmp(event, "doubleclick") == 0) {
		IkbdKeyboard.LDoubleClick = 1;
		return true;
	}
	if (strcmp(event, "rightdown") == 0) {
		IkbdKeyboard.RButton |= 1;
		return true;
	}
	if (strcmp(event, "rightup") == 0) {
		IkbdKeyboard.RButton &= ~1;
		return true;
	}
	struct KeyEvent {
		const char *prefix;
		bool press, release;
	};
	static constexpr KeyEvent kinds[] = {{"keypress ", true, true}, {"keydown ", true, false}, {"keyup ", false, true}};
	const char *key = nullptr;
	const KeyEvent *kind = nullptr;
	for (const KeyEvent &k : kinds) {
		if (strncmp(event, k.prefix, strlen(k.prefix)) == 0) {
			kind = &k;
			key = event + strlen(k.prefix);
			break;
		}
	}
	if (!kind || !key[0])
		Control_RemoteError("ERROR: '%s' contains no key press/down/up event\n", event);
	else if (SimulateKey(key, kind->press, kind->release))
		return true;
	Control_RemoteError("ERROR: unrecognized event: '%s'\n%s", event, EventHelp);
	return false;
}

// How deep remote texts run (a debugger command can run options again).
int RemoteDepth = 0;

// What a remote line's command writes as its output (the debugger's
// results, the success lines of paths and devices, anything on standard
// output or error) is what the user asked the guest for, but a guest's
// loop of the line would write it without end. While a remote text runs,
// all of it passes through one count of bytes; the lines of the log keep
// their own throttles (the log's stream is the process's, not these).
// Generous: a dump or a disassembly of thousands of lines fits many times.
constexpr size_t REMOTE_OUTPUT_BYTES = 1024 * 1024; // per reset the user asks for
Log_Throttle RemoteOutput = {"Remote control output: further output suppressed until the next reset.", INT_MAX,
                             false, REMOTE_OUTPUT_BYTES};
// The same for what the debugger's entries the guest caused write, all of
// them and by every way together: a guest's loop of steps or of calls for
// the console enters once per turn, long after its remote line ended.
Log_Throttle GuestEntryOutput = {"Guest debugger entries: further output suppressed until the next reset.", INT_MAX,
                                 false, REMOTE_OUTPUT_BYTES};

// A stream that forwards to `target` while its budget lasts
struct OutputStream {
	Log_Throttle *budget = nullptr;
	FILE *target = nullptr;
	FILE *fp = nullptr;
	bool owns_target = false; // the debugger's log file: its `logfile` closes it through this stream
	bool closed = false;
};

ssize_t OutputWrite(void *cookie, const char *buf, size_t size)
{
	const auto *stream = static_cast<OutputStream *>(cookie);
	if (Log_ThrottleBytes(*stream->budget, size)) {
		fwrite(buf, 1, size, stream->target);
		fflush(stream->target);
	}
	// What is held back counts as written: the command goes on as it would
	return static_cast<ssize_t>(size);
}

int OutputClose(void *cookie)
{
	auto *stream = static_cast<OutputStream *>(cookie);
	stream->closed = true;
	return stream->owns_target ? fclose(stream->target) : 0;
}

// Opened with the outermost remote text (or guest's debugger entry):
// `stdout`, `stderr` and the debugger's output name streams over theirs,
// under `budget`, until it ends. Unbuffered, they write each piece when the
// command does, in the order it would.
class OutputScope {
public:
	explicit OutputScope(Log_Throttle &budget)
	{
		fflush(stdout);
		fflush(stderr);
		for (OutputStream *stream : {&out_, &err_, &debug_})
			stream->budget = &budget;
		out_.target = stdout;
		err_.target = stderr;
		Open(out_);
		Open(err_);
		FILE *debug = DebuggerOutputFile;
		if (debug == err_.target)
			DebuggerOutputFile = err_.fp;
		else if (debug) {
			fflush(debug);
			debug_.target = debug;
			debug_.owns_target = true;
			Open(debug_);
			DebuggerOutputFile = debug_.fp;
		}
		stdout = out_.fp;
		stderr = err_.fp;
	}
	~OutputScope()
	{
		// The debugger's output may have been set meanwhile to another file,
		// or to `stderr`: this one
		DebuggerOutputFile = Target(DebuggerOutputFile);
		stdout = out_.target;
		stderr = err_.target;
		for (OutputStream *stream : {&out_, &err_, &debug_})
			if (stream->fp != stream->target && !stream->closed) {
				stream->owns_target = false;
				fclose(stream->fp);
			}
	}
	OutputScope(const OutputScope &) = delete;
	OutputScope &operator=(const OutputScope &) = delete;

private:
	// Without memory for the stream the target is written as it is
	static void Open(OutputStream &stream)
	{
		static constexpr cookie_io_functions_t io = {nullptr, OutputWrite, nullptr, OutputClose};
		stream.fp = fopencookie(&stream, "w", io);
		if (stream.fp)
			setvbuf(stream.fp, nullptr, _IONBF, 0);
		else
			stream.fp = stream.target;
	}
	FILE *Target(FILE *fp) const
	{
		for (const OutputStream *stream : {&out_, &err_, &debug_})
			if (fp != nullptr && fp == stream->fp && !stream->closed)
				return stream->target;
		return fp;
	}
	OutputStream out_, err_, debug_;
};

std::unique_ptr<OutputScope> Output;
int GuestEntryDepth = 0;
std::unique_ptr<OutputScope> GuestOutput;

// The absolute name `path` resolves to: an existing entry's with every link
// followed, a new one's by the folder it would be made in. Empty for a link
// that leads nowhere and a folder that does not resolve.
std::string ResolvedName(const char *path)
{
	char real[PATH_MAX];
	if (realpath(path, real))
		return real;
	struct stat st;
	if (errno != ENOENT || lstat(path, &st) == 0)
		return {};
	std::string dir = path;
	while (dir.size() > 1 && dir.back() == PATHSEP)
		dir.pop_back();
	const size_t sep = dir.rfind(PATHSEP);
	const std::string name = sep == std::string::npos ? dir : dir.substr(sep + 1);
	if (name.empty() || name == "." || name == "..")
		return {};
	dir = sep == std::string::npos ? "." : sep == 0 ? "/" : dir.substr(0, sep);
	if (!realpath(dir.c_str(), real))
		return {};
	std::string resolved = real;
	if (resolved.back() != PATHSEP)
		resolved += PATHSEP;
	return resolved + name;
}

bool SetPath(char *argument)
{
	char *blank = strchr(argument, ' ');
	if (!blank)
		return false;
	*blank = '\0';
	const char *path = Str_Trim(blank + 1);
	for (const PathType &t : PathTypes()) {
		if (strcmp(argument, t.name) != 0)
			continue;
		const std::string what = std::string("dovrin-path ") + t.name;
		std::string resolved;
		if (!Control_RemotePathShared(what.c_str(), path, t.use, &resolved))
			return false;
		fprintf(stderr, "%s: %s -> %s\n", t.name, t.field, resolved.c_str());
		snprintf(t.field, FILE_PATH_MAX, "%s", resolved.c_str());
		return true;
	}
	std::string accepted;
	for (const PathType &t : PathTypes())
		accepted += std::string("- ") + t.name + "\n";
	Control_RemoteError("WARNING: unknown path type '%s'\n\nAccepted paths types are:\n%s", argument, accepted.c_str());
	return false;
}

// One command; false ends the processing. unknown: the word was no command.
bool Command(const char *word, char *argument, bool last, bool *unknown)
{
	*unknown = false;
	if (argument) {
		if (strcmp(word, "dovrin-option") == 0)
			return Change_ApplyCommandText(argument);
		if (strcmp(word, "dovrin-debug") == 0)
			return DebugUI_RunCommandLine(argument);
		if (strcmp(word, "dovrin-shortcut") == 0)
			return Shortcut_InvokeByName(argument);
		if (strcmp(word, "dovrin-event") == 0)
			return Event(argument);
		if (strcmp(word, "dovrin-path") == 0)
			return SetPath(argument);
		if (strcmp(word, "dovrin-enable") == 0)
			return Control_SetDevice(argument, 1);
		if (strcmp(word, "dovrin-disable") == 0)
			return Control_SetDevice(argument, 0);
		if (strcmp(word, "dovrin-toggle") == 0)
			return Control_SetDevice(argument, 2);
	} else if (strcmp(word, "dovrin-embed-info") == 0) {
		fputs("Embedded window ID change messages = ON\n", stderr);
		return last;
	} else if (strcmp(word, "dovrin-stop") == 0) {
		Main_Pause(true);
		return last;
	} else if (strcmp(word, "dovrin-cont") == 0) {
		Main_Resume();
		return last;
	}
	*unknown = true;
	return false;
}

} // namespace

// The output scope is the outermost text's: nested ones keep it.
Control_RemoteText::Control_RemoteText()
{
	if (RemoteDepth == 0)
		Output = std::make_unique<OutputScope>(RemoteOutput);
	RemoteDepth++;
}

Control_RemoteText::~Control_RemoteText()
{
	if (--RemoteDepth == 0)
		Output.reset();
}

Control_GuestEntryOutput::Control_GuestEntryOutput(bool guest) : guest_(guest)
{
	if (guest_ && GuestEntryDepth++ == 0)
		GuestOutput = std::make_unique<OutputScope>(GuestEntryOutput);
}

Control_GuestEntryOutput::~Control_GuestEntryOutput()
{
	if (guest_ && --GuestEntryDepth == 0)
		GuestOutput.reset();
}

void Control_EntryLine(bool by_guest, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	if (by_guest)
		Log_VThrottled(GuestEntryOutput, LOG_INFO, format, args);
	else
		vfprintf(stderr, format, args);
	va_end(args);
}

// Each line runs under the remote control's rules; between lines, outside
// them, the host is answered and the run's count goes on by a line that
// put the machine back (Main_EndRemoteLine).
void Control_ProcessCommands(const char *text)
{
	std::vector<char> copy(text, text + strlen(text) + 1);
	char *line = copy.data();
	bool result = true;
	for (;;) {
		char *newline = strchr(line, '\n');
		if (newline)
			*newline = '\0';
		char *blank = strchr(line, ' ');
		char *argument = nullptr;
		if (blank) {
			*blank = '\0';
			argument = Str_Trim(blank + 1);
		}
		bool unknown;
		{
			const Control_RemoteText remote;
			LineFailed = false;
			result = Command(line, argument, result, &unknown) && !LineFailed;
			if (unknown)
				Control_RemoteError("ERROR: unrecognized dovrin command: '%s'!\n%s", line, CommandHelp);
		}
		// (A text a line of a remote text ran in turn leaves this to it.)
		if (!Control_RemoteActive())
			Main_EndRemoteLine();
		// A signal that ended the program is taken after every line: a guest
		// that sends line after line (a snapshot save or restore among them)
		// may keep the machine from its next frame, whose event poll would
		// take it.
		if (Main_QuitIfEnding() || unknown || !newline || !result || !newline[1])
			return;
		line = newline + 1;
	}
}

namespace {

// A remote line switches a device on only with all its files in the shared
// folder: the user's own would take what the guest sends, or be read to it.
bool DeviceFilesShared(const Device &d, const std::string &what)
{
	for (const char *file : d.files)
		for (const PathType &t : PathTypes())
			if (file && strcmp(file, t.name) == 0 && !Control_RemoteFieldShared(what.c_str(), t.field, t.use))
				return false;
	return true;
}

} // namespace

bool Control_SetDevice(const char *name, int mode)
{
	for (const Device &d : Devices) {
		if (strcmp(name, d.name) != 0)
			continue;
		const bool on = mode == 2 ? !*d.field : mode == 1;
		if (on && Control_RemoteActive() && !DeviceFilesShared(d, std::string("dovrin-enable ") + d.name))
			return false;
		*d.field = on;
		if (on)
			d.start();
		else
			d.stop();
		fprintf(stderr, "%s: %s\n", d.name, on ? "ON" : "OFF");
		return true;
	}
	std::string accepted;
	for (const Device &d : Devices)
		accepted += std::string("- ") + d.name + "\n";
	Control_RemoteError("WARNING: unknown device '%s'\n\nAccepted devices are:\n%s", name, accepted.c_str());
	return false;
}

bool Control_RemoteDevicesShared(const ConfigParams &before)
{
	if (!Control_RemoteActive())
		return true;
	// In the order of Devices
	const bool was_on[] = {before.Printer.bEnablePrinting, before.RS232.bEnableRS232, before.Midi.bEnableMidi};
	static_assert(std::size(was_on) == std::size(Devices));
	for (size_t i = 0; i < std::size(Devices); i++)
		if (*Devices[i].field && !was_on[i] &&
		    !DeviceFilesShared(Devices[i], std::string("an option switching on ") + Devices[i].name))
			return false;
	return true;
}

bool Control_RemoteActive()
{
	return RemoteDepth > 0;
}

bool Control_RemotePathShared(const char *what, const char *path, RemoteUse use, std::string *resolved)
{
	if (RemoteDepth == 0) {
		if (resolved)
			*resolved = path;
		return true;
	}
	return Control_GuestPathShared(what, path, use, resolved, true);
}

bool Control_GuestPathShared(const char *what, const char *path, RemoteUse use, std::string *resolved, bool say)
{
	char root[PATH_MAX];
	const bool shared = Config.HardDisk.bUseHardDiskDirectory && Config.HardDisk.szHardDiskDirectory[0][0] &&
	                    realpath(Config.HardDisk.szHardDiskDirectory[0], root);
	const std::string name = shared ? ResolvedName(path) : std::string();
	const bool below = !name.empty() && name != root && HostFs_PathWithin(root, name.c_str());
	// The user's "on" protects the whole folder from the guest's writes
	if (below && use == RemoteUse::Write && Config.HardDisk.nWriteProtection == 1) {
		if (say)
			Refusal("Remote control: '%s' with '%s' refused: the shared host folder is write-protected.\n", what,
			        path);
		return false;
	}
	if (below && name.size() >= FILE_PATH_MAX) {
		if (say)
			Refusal("Remote control: '%s' with '%s' refused: the name it resolves to is too long.\n", what, path);
		return false;
	}
	if (below) {
		HostFs_ConfineName(name.c_str(), root);
		if (resolved)
			*resolved = name;
		return true;
	}
	if (!say)
		return false;
	if (shared)
		Refusal("Remote control: '%s' with '%s' refused: it lies outside the shared host folder '%s'.\n", what, path,
		        Config.HardDisk.szHardDiskDirectory[0]);
	else
		Refusal("Remote control: '%s' with '%s' refused: no host folder is shared.\n", what, path);
	return false;
}

bool Control_GuestScreenshotShared(const char *what, bool say)
{
	const std::string shots = std::string(Paths_GetWorkingDir()) + "/grab*.png";
	return Control_GuestPathShared(what, shots.c_str(), RemoteUse::Write, nullptr, say);
}

bool Control_RemoteFieldShared(const char *what, char *field, RemoteUse use)
{
	std::string resolved;
	if (!Control_RemotePathShared(what, field, use, &resolved))
		return false;
	snprintf(field, FILE_PATH_MAX, "%s", resolved.c_str());
	return true;
}

bool Control_RemoteAllows(const char *what, const char *why)
{
	if (RemoteDepth == 0)
		return true;
	Refusal("Remote control: '%s' refused: %s.\n", what, why);
	return false;
}

namespace {

// A line to the user at the terminal, or a remote line's under its
// throttle: `throttle`, else the one of its level (Control_RemoteVLog).
void RemoteVLine(int level, const char *format, va_list args, Log_Throttle *throttle = nullptr)
{
	if (RemoteDepth == 0)
		vfprintf(stderr, format, args);
	else if (throttle)
		Log_VThrottled(*throttle, level, format, args);
	else
		Control_RemoteVLog(level, format, args);
}

} // namespace

void Control_RemoteEcho(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	RemoteVLine(LOG_INFO, format, args, &RemoteEchoes);
	va_end(args);
}

void Control_RemoteNote(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	RemoteVLine(LOG_INFO, format, args);
	va_end(args);
}

void Control_RemoteError(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	RemoteVLine(LOG_ERROR, format, args);
	va_end(args);
}

bool Control_RemoteVLog(int level, const char *format, va_list args)
{
	if (level <= LOG_ERROR)
		LineFailed = true;
	return Log_VThrottled(level <= LOG_WARN ? RemoteErrors : RemoteMessages, level, format, args);
}
