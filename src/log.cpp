// Logging and trace flags: the message levels and their two destinations, the
// trace file, and the parsers of the trace-flag and exception-debug lists.
#include "log.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <unistd.h>

#include "configuration.h"
#include "debug/console.h"
#include "gui/control.h"
#include "gui/dlgalert.h"
#include "video/screen.h"
#include "file.h"
#include "host/hostfs.h"
#include "video/vdi.h"

int TextLogLevel = LOG_INFO;
static int UserTextLogLevel = LOG_INFO; // the threshold last set other than by a guest's remote line
static unsigned ThrottleGeneration = 1; // counts Log_ResetThrottles; 0 marks a record never filled
int AlertDlgLogLevel = 0;
FILE *LogFile = nullptr;
FILE *TraceFile = nullptr;
uint64_t TraceFlags = 0;

namespace {

struct FlagName {
	uint64_t mask;
	const char *name;
};

constexpr uint64_t bits(int first, int last)
{
	uint64_t mask = 0;
	for (int bit = first; bit <= last; bit++)
		mask |= 1ULL << bit;
	return mask;
}

// Trace flags in the order the help lists them; the groups (video_all ...)
// are rows of their own.
constexpr std::array<FlagName, 63> TraceFlagNames = {{
	{ 0,                           "none" },
	{ TRACE_VIDEO_SYNC,            "video_sync" },
	{ TRACE_VIDEO_RES,             "video_res" },
	{ TRACE_VIDEO_COLOR,           "video_color" },
	{ TRACE_VIDEO_BORDER_V,        "video_border_v" },
	{ TRACE_VIDEO_BORDER_H,        "video_border_h" },
	{ TRACE_VIDEO_ADDR,            "video_addr" },
	{ TRACE_VIDEO_HBL,             "video_hbl" },
	{ TRACE_VIDEO_VBL,             "video_vbl" },
	{ TRACE_VIDEO_STE,             "video_ste" },
	{ bits(0, 8),                  "video_all" },
	{ TRACE_MFP_EXCEPTION,         "mfp_exception" },
	{ TRACE_MFP_START,             "mfp_start" },
	{ TRACE_MFP_READ,              "mfp_read" },
	{ TRACE_MFP_WRITE,             "mfp_write" },
	{ bits(9, 12),                 "mfp_all" },
	{ TRACE_PSG_READ,              "psg_read" },
	{ TRACE_PSG_WRITE,             "psg_write" },
	{ bits(13, 14),                "psg_all" },
	{ TRACE_CPU_PAIRING,           "cpu_pairing" },
	{ TRACE_CPU_DISASM,            "cpu_disasm" },
	{ TRACE_CPU_EXCEPTION,         "cpu_exception" },
	{ bits(15, 17),                "cpu_all" },
	{ TRACE_INT,                   "int" },
	{ TRACE_FDC,                   "fdc" },
	{ TRACE_ACIA,                  "acia" },
	{ TRACE_IKBD_CMDS,             "ikbd_cmds" },
	{ TRACE_IKBD_ACIA,             "ikbd_acia" },
	{ TRACE_IKBD_EXEC,             "ikbd_exec" },
	{ bits(21, 23),                "ikbd_all" },
	{ TRACE_BLITTER,               "blitter" },
	{ TRACE_OS_BIOS,               "bios" },
	{ TRACE_OS_XBIOS,              "xbios" },
	{ TRACE_OS_GEMDOS,             "gemdos" },
	{ TRACE_OS_VDI,                "vdi" },
	{ TRACE_OS_AES,                "aes" },
	{ bits(25, 29) | TRACE_OS_BASE, "os_all" },
	{ TRACE_IOMEM_RD,              "io_read" },
	{ TRACE_IOMEM_WR,              "io_write" },
	{ bits(30, 31),                "io_all" },
	{ TRACE_DMASND,                "dmasound" },
	{ TRACE_CROSSBAR,              "crossbar" },
	{ TRACE_VIDEL,                 "videl" },
	{ TRACE_DSP_HOST_INTERFACE,    "dsp_host_interface" },
	{ TRACE_DSP_HOST_COMMAND,      "dsp_host_command" },
	{ TRACE_DSP_HOST_SSI,          "dsp_host_ssi" },
	{ TRACE_DSP_INTERRUPT,         "dsp_interrupt" },
	{ TRACE_DSP_DISASM,            "dsp_disasm" },
	{ TRACE_DSP_DISASM_REG,        "dsp_disasm_reg" },
	{ TRACE_DSP_DISASM_MEM,        "dsp_disasm_mem" },
	{ TRACE_DSP_STATE,             "dsp_state" },
	{ bits(35, 42),                "dsp_all" },
	{ TRACE_DSP_SYMBOLS,           "dsp_symbols" },
	{ TRACE_CPU_SYMBOLS,           "cpu_symbols" },
	{ TRACE_NVRAM,                 "nvram" },
	{ TRACE_SCSI_CMD,              "scsi_cmd" },
	{ TRACE_NATFEATS,              "natfeats" },
	{ TRACE_KEYMAP,                "keymap" },
	{ TRACE_MIDI,                  "midi" },
	{ TRACE_IDE,                   "ide" },
	{ TRACE_OS_BASE,               "os_base" },
	{ TRACE_SCSIDRV,               "scsidrv" },
	{ ~0ULL,                       "all" },
}};

// CPU exceptions that enter the debugger.
constexpr std::array<FlagName, 13> ExceptionFlagNames = {{
	{ 0,                "none" },
	{ EXCEPT_BUS,       "bus" },
	{ EXCEPT_ADDRESS,   "address" },
	{ EXCEPT_ILLEGAL,   "illegal" },
	{ EXCEPT_ZERODIV,   "zerodiv" },
	{ EXCEPT_CHK,       "chk" },
	{ EXCEPT_TRAPV,     "trapv" },
	{ EXCEPT_PRIVILEGE, "privilege" },
	{ EXCEPT_TRACE,     "trace" },
	{ EXCEPT_NOHANDLER, "nohandler" },
	{ EXCEPT_DSP,       "dsp" },
	{ EXCEPT_AUTOSTART, "autostart" },
	{ EXCEPT_ALL,       "all" },
}};

template <size_t N>
constexpr bool rows_named(const std::array<FlagName, N> &table)
{
	for (const FlagName &row : table) {
		if (row.name == nullptr)
			return false;
	}
	return true;
}
static_assert(rows_named(TraceFlagNames) && rows_named(ExceptionFlagNames), "every row has its name");

constexpr const char *LevelNames[] = { "fatal", "error", "warn", "info", "todo", "debug" };

// The name of each open output, for the message of a failed write, whether
// that message was given (once per output; the serial input thread writes
// trace lines too), and the reason of the last write that failed. That is
// kept where the write fails: the failure shows later (at a flush, a later
// message or the close, also after components' own writes to the trace
// file), when errno may say something else.
struct OutputState {
	char name[FILE_PATH_MAX] = {};
	std::atomic<bool> failure_told{false};
	std::atomic<int> write_error{0};
	int fd = -1;
	void Open(const char *file)
	{
		snprintf(name, sizeof name, "%s", file);
		failure_told = false;
		write_error = 0;
	}
};
OutputState LogOutput, TraceOutput;
bool OutputsOpen = false; // from a Log_Init that opened both to Log_UnInit

ssize_t OutputWrite(void *cookie, const char *data, size_t size)
{
	OutputState &output = *static_cast<OutputState *>(cookie);
	size_t done = 0;
	while (done < size) {
		const ssize_t n = write(output.fd, data + done, size - done);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0) {
			output.write_error = n < 0 ? errno : EIO;
			break;
		}
		done += static_cast<size_t>(n);
	}
	return static_cast<ssize_t>(done); // short: the stream takes it as an error
}

int OutputClose(void *cookie)
{
	OutputState &output = *static_cast<OutputState *>(cookie);
	const int result = close(output.fd);
	output.fd = -1;
	return result;
}

// An output the user named: the standard streams by their names, else the
// file, created or emptied. It is opened without waiting, so a FIFO without
// a reader is refused at once instead of stopping the start-up; writes then
// block as usual.
FILE *OpenOutput(const char *name, OutputState &output)
{
	output.Open(name);
	if (strcmp(name, "stdout") == 0 || strcmp(name, "stderr") == 0)
		return File_Open(name, "w");
	const int fd = HostFs_MayUse(name, HostFsUse::File)
	                   ? open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666)
	                   : -1;
	const int flags = fd >= 0 ? fcntl(fd, F_GETFL) : -1;
	FILE *fp = nullptr;
	if (flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
		static constexpr cookie_io_functions_t io = {nullptr, OutputWrite, nullptr, OutputClose};
		output.fd = fd;
		fp = fopencookie(&output, "w", io);
	}
	if (!fp) {
		const int err = errno;
		if (fd >= 0)
			close(fd);
		output.fd = -1;
		fprintf(stderr, "Can't open file '%s' (wr=1, rd=0):\n  %s\n", name, strerror(err));
	}
	return fp;
}

// Flushes the output; a file that could not take what was written (a full
// disk) is said on standard error, once, so messages are not lost without
// a word.
void FlushChecked(FILE *fp, OutputState &output)
{
	const bool flushed = fflush(fp) == 0;
	if (flushed && !ferror(fp))
		return;
	const int err = output.write_error != 0 ? output.write_error.load() : flushed ? 0 : errno;
	if (fp == File_StdStream(true) || output.failure_told.exchange(true))
		return;
	if (err != 0)
		fprintf(stderr, "Could not write to '%s' (%s): messages written there are lost.\n", output.name, strerror(err));
	else
		fprintf(stderr, "Could not write to '%s': messages written there are lost.\n", output.name);
}

// Writes one message and, when its format does not end a line, a newline;
// the stream lock keeps the two together against the serial input thread.
// The message is flushed at once, so it is on the disk (or its failure is
// known) before anything else happens.
void vlog(FILE *fp, const char *format, va_list args)
{
	flockfile(fp);
	vfprintf(fp, format, args);
	size_t len = strlen(format);
	if (len == 0 || format[len - 1] != '\n')
		fputc('\n', fp);
	funlockfile(fp);
	FlushChecked(fp, LogOutput);
}

bool level_shown(int level, int threshold)
{
	return static_cast<unsigned>(level) <= static_cast<unsigned>(threshold);
}

// Parses a comma-separated list of names from `table` into *mask: a '-'
// prefix removes the row's bits, '+' or no prefix adds them. Returns null on
// success, "" after the help, or the error text; *mask holds what was parsed.
template <size_t N>
const char *parse_flag_list(const char *list, const std::array<FlagName, N> &table, uint64_t *mask)
{
	*mask = 0;
	if (list == nullptr)
		list = "";

	if (strcmp(list, "help") == 0) {
		std::string help = "\nList of available option flags :\n";
		for (const FlagName &row : table)
			help += std::string("  ") + row.name + "\n";
		help += "Multiple flags can be separated by ','.\n"
		        "They can be prefixed by '+' or '-' to be mixed.\n"
		        "Giving just 'none' flag disables all of them.\n\n";
		Control_RemoteNote("%s", help.c_str());
		return "";
	}
	if (strcmp(list, "none") == 0)
		return nullptr;

	char *copy = strdup(list);
	if (copy == nullptr)
		return "strdup error in Log_OptionFlags";

	uint64_t result = 0;
	const char *error = nullptr;
	char *token = copy;
	for (;;) {
		char *comma = strchr(token, ',');
		if (comma != nullptr)
			*comma = '\0';

		bool clear = false;
		if (*token == '+') {
			token++;
		} else if (*token == '-') {
			token++;
			clear = true;
		}

		const FlagName *found = nullptr;
		for (const FlagName &row : table) {
			if (strcmp(token, row.name) == 0) {
				found = &row;
				break;
			}
		}
		if (found == nullptr) {
			Control_RemoteError("Unknown flag type '%s'\n", token);
			error = "Unknown flag type.";
			break;
		}
		if (clear)
			result &= ~found->mask;
		else
			result |= found->mask;

		if (comma == nullptr)
			break;
		token = comma + 1;
	}
	free(copy);
	*mask = result;
	return error;
}

} // namespace

void Log_SetDefaults()
{
	TextLogLevel = UserTextLogLevel = LOG_INFO;
	LogFile = File_StdStream(true);
	TraceFile = File_StdStream(true);
	OutputsOpen = false;
}

bool Log_Init()
{
	TextLogLevel = UserTextLogLevel = Config.Log.nTextLogLevel;
	AlertDlgLogLevel = Config.Log.nAlertDlgLogLevel;
	LogFile = OpenOutput(Config.Log.sLogFileName, LogOutput);
	TraceFile = OpenOutput(Config.Log.sTraceFileName, TraceOutput);
	OutputsOpen = LogFile != nullptr && TraceFile != nullptr;
	return OutputsOpen;
}

const char *Log_OpenedName(bool trace)
{
	return OutputsOpen ? (trace ? TraceOutput : LogOutput).name : nullptr;
}

void Log_UnInit()
{
	if (LogFile)
		FlushChecked(LogFile, LogOutput);
	if (TraceFile)
		FlushChecked(TraceFile, TraceOutput);
	LogFile = File_Close(LogFile);
	TraceFile = File_Close(TraceFile);
	OutputsOpen = false;
}

int Log_SetAlertLevel(int level)
{
	int previous = AlertDlgLogLevel;
	AlertDlgLogLevel = level;
	return previous;
}

// While a remote text runs, what the log writes is a remote line's (a
// guest may send the line in a loop): its lines go through the remote
// control's throttles.
void Log_Print(int level, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	if (Control_RemoteActive())
		Control_RemoteVLog(level, format, args);
	else if (LogFile != nullptr && level_shown(level, TextLogLevel))
		vlog(LogFile, format, args);
	va_end(args);
}

void Log_SetTextLevel(int level, bool by_guest)
{
	TextLogLevel = level;
	if (!by_guest)
		UserTextLogLevel = level;
}

bool Log_Throttled(Log_Throttle &throttle, int level, const char *format, ...)
{
	va_list args;
	va_start(args, format);
	const bool written = Log_VThrottled(throttle, level, format, args);
	va_end(args);
	return written;
}

namespace {

// The bytes vlog writes for the message
size_t MessageBytes(const char *format, va_list args)
{
	va_list copy;
	va_copy(copy, args);
	const int length = vsnprintf(nullptr, 0, format, copy);
	va_end(copy);
	const size_t len = strlen(format);
	return static_cast<size_t>(length > 0 ? length : 0) + (len == 0 || format[len - 1] != '\n' ? 1 : 0);
}

void WriteSummary(const Log_Throttle &throttle)
{
	const size_t len = strlen(throttle.summary);
	flockfile(LogFile);
	fputs(throttle.summary, LogFile);
	if (len == 0 || throttle.summary[len - 1] != '\n')
		fputc('\n', LogFile);
	funlockfile(LogFile);
	FlushChecked(LogFile, LogOutput);
}

} // namespace

bool Log_VThrottled(Log_Throttle &throttle, int level, const char *format, va_list args)
{
	if (LogFile == nullptr || !level_shown(level, throttle.user_level ? UserTextLogLevel : TextLogLevel))
		return false;
	if (throttle.generation != ThrottleGeneration)
		Log_ThrottleRefill(throttle);
	if (throttle.left <= 0)
		return false;
	if (throttle.bytes != 0 && !Log_ThrottleBytes(throttle, MessageBytes(format, args)))
		return false;
	vlog(LogFile, format, args);
	if (--throttle.left == 0)
		WriteSummary(throttle);
	return true;
}

bool Log_ThrottleBytes(Log_Throttle &throttle, size_t size)
{
	if (throttle.generation != ThrottleGeneration)
		Log_ThrottleRefill(throttle);
	if (throttle.left <= 0)
		return false;
	if (size <= throttle.bytes_left) {
		throttle.bytes_left -= size;
		return true;
	}
	throttle.left = 0;
	if (LogFile != nullptr)
		WriteSummary(throttle);
	return false;
}

void Log_ThrottleRefill(Log_Throttle &throttle)
{
	throttle.left = throttle.limit;
	throttle.bytes_left = throttle.bytes;
	throttle.generation = ThrottleGeneration;
}

void Log_ResetThrottles()
{
	// The records refill themselves at their next line; 0 stays the mark of
	// a record never filled.
	if (++ThrottleGeneration == 0)
		ThrottleGeneration = 1;
}

void Log_AlertDlg(int level, const char *format, ...)
{
	if (Control_RemoteActive()) {
		// A remote line's alert goes through the remote control's throttle
		// and opens no dialog (DlgAlert_Notice asks nobody under a remote
		// line).
		va_list args;
		va_start(args, format);
		const bool written = Control_RemoteVLog(level, format, args);
		va_end(args);
		if (!written)
			return;
	} else if (LogFile != nullptr && level_shown(level, TextLogLevel)) {
		va_list args;
		va_start(args, format);
		vlog(LogFile, format, args);
		va_end(args);
	}
	if (HostScreen.Surface == nullptr || !level_shown(level, AlertDlgLogLevel))
		return;
	char message[2048];
	va_list args;
	va_start(args, format);
	vsnprintf(message, sizeof(message), format, args);
	va_end(args);
	DlgAlert_Notice(message);
}

void Log_TracePrint(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	vfprintf(TraceFile, format, args);
	va_end(args);
	FlushChecked(TraceFile, TraceOutput);
}

void core_log_printf(const char *format, ...)
{
	va_list args;
	va_start(args, format);
	// A remote line can rebuild the CPU (an option, a snapshot restore) in a
	// loop: its start-up lines are then the remote line's.
	if (Control_RemoteActive())
		Control_RemoteVLog(LOG_INFO, format, args);
	else
		vfprintf(stderr, format, args);
	va_end(args);
}

int Log_ParseLevel(const char *name)
{
	if (name == nullptr)
		return LOG_UNKNOWN;
	for (int level = LOG_FATAL; level <= LOG_DEBUG; level++) {
		if (strcasecmp(name, LevelNames[level]) == 0)
			return level;
	}
	return LOG_UNKNOWN;
}

const char *Log_OptionFlags(const char *list)
{
	const char *result = parse_flag_list(list, TraceFlagNames, &TraceFlags);
	// Whatever the result, the chosen flags act on two other components:
	// VDI or AES calls to trace are intercepted (never switched off here);
	// OS-call tracing echoes the console screen when no device was chosen.
	if (TraceFlags & (TRACE_OS_VDI | TRACE_OS_AES))
		VDI_EnableIntercept();
	if ((TraceFlags & TRACE_OS_BASE) && ConOutDevice == CONOUT_DEVICE_NONE)
		ConOutDevice = 2;
	return result;
}

const char *Log_ParseExceptionFlags(const char *list)
{
	uint64_t mask = 0;
	const char *result = parse_flag_list(list, ExceptionFlagNames, &mask);
	Config.Log.nExceptionDebugMask = static_cast<int>(static_cast<uint32_t>(mask));
	return result;
}

char *Log_MatchTrace(const char *text, int state)
{
	static size_t next_row;
	if (state == 0)
		next_row = 0;
	if (text == nullptr)
		text = "";
	size_t len = strlen(text);
	while (next_row < TraceFlagNames.size()) {
		const char *name = TraceFlagNames[next_row++].name;
		if (strncasecmp(name, text, len) == 0)
			return strdup(name);
	}
	return nullptr;
}
