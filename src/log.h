// Logging and trace flags: user messages filtered by level, per-component
// trace lines selected by named flags, and the mask of CPU exceptions that
// enter the debugger.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

// Message levels; a message is shown when its level is at or below the
// threshold (compared as unsigned numbers).
enum LogLevel : int {
	LOG_FATAL = 0,
	LOG_ERROR = 1,
	LOG_WARN = 2,
	LOG_INFO = 3,
	LOG_TODO = 4,
	LOG_DEBUG = 5,
	LOG_UNKNOWN = 6, // result of Log_ParseLevel for an unknown name
};

// Log state
extern int TextLogLevel;      // threshold of the log file
extern int AlertDlgLogLevel;  // threshold of alert dialogs; 0 until Log_Init
extern FILE *LogFile;         // destination of Log_Print
extern FILE *TraceFile;       // destination of every component's trace lines
extern uint64_t TraceFlags;   // selected trace flags (TRACE_* bits)

// Trace-flag bits
constexpr uint64_t TRACE_VIDEO_SYNC = 1ULL << 0;
constexpr uint64_t TRACE_VIDEO_RES = 1ULL << 1;
constexpr uint64_t TRACE_VIDEO_COLOR = 1ULL << 2;
constexpr uint64_t TRACE_VIDEO_BORDER_V = 1ULL << 3;
constexpr uint64_t TRACE_VIDEO_BORDER_H = 1ULL << 4;
constexpr uint64_t TRACE_VIDEO_ADDR = 1ULL << 5;
constexpr uint64_t TRACE_VIDEO_VBL = 1ULL << 6;
constexpr uint64_t TRACE_VIDEO_HBL = 1ULL << 7;
constexpr uint64_t TRACE_VIDEO_STE = 1ULL << 8;
constexpr uint64_t TRACE_MFP_EXCEPTION = 1ULL << 9;
constexpr uint64_t TRACE_MFP_START = 1ULL << 10;
constexpr uint64_t TRACE_MFP_READ = 1ULL << 11;
constexpr uint64_t TRACE_MFP_WRITE = 1ULL << 12;
constexpr uint64_t TRACE_PSG_READ = 1ULL << 13;
constexpr uint64_t TRACE_PSG_WRITE = 1ULL << 14;
constexpr uint64_t TRACE_CPU_PAIRING = 1ULL << 15;
constexpr uint64_t TRACE_CPU_DISASM = 1ULL << 16;
constexpr uint64_t TRACE_CPU_EXCEPTION = 1ULL << 17;
constexpr uint64_t TRACE_INT = 1ULL << 18;
constexpr uint64_t TRACE_FDC = 1ULL << 19;
constexpr uint64_t TRACE_ACIA = 1ULL << 20;
constexpr uint64_t TRACE_IKBD_CMDS = 1ULL << 21;
constexpr uint64_t TRACE_IKBD_ACIA = 1ULL << 22;
constexpr uint64_t TRACE_IKBD_EXEC = 1ULL << 23;
constexpr uint64_t TRACE_BLITTER = 1ULL << 24;
constexpr uint64_t TRACE_OS_BIOS = 1ULL << 25;
constexpr uint64_t TRACE_OS_XBIOS = 1ULL << 26;
constexpr uint64_t TRACE_OS_GEMDOS = 1ULL << 27;
constexpr uint64_t TRACE_OS_VDI = 1ULL << 28;
constexpr uint64_t TRACE_OS_AES = 1ULL << 29;
constexpr uint64_t TRACE_IOMEM_RD = 1ULL << 30;
constexpr uint64_t TRACE_IOMEM_WR = 1ULL << 31;
constexpr uint64_t TRACE_DMASND = 1ULL << 32;
constexpr uint64_t TRACE_CROSSBAR = 1ULL << 33;
constexpr uint64_t TRACE_VIDEL = 1ULL << 34;
constexpr uint64_t TRACE_DSP_HOST_INTERFACE = 1ULL << 35;
constexpr uint64_t TRACE_DSP_HOST_COMMAND = 1ULL << 36;
constexpr uint64_t TRACE_DSP_HOST_SSI = 1ULL << 37;
constexpr uint64_t TRACE_DSP_DISASM = 1ULL << 38;
constexpr uint64_t TRACE_DSP_DISASM_REG = 1ULL << 39;
constexpr uint64_t TRACE_DSP_DISASM_MEM = 1ULL << 40;
constexpr uint64_t TRACE_DSP_STATE = 1ULL << 41;
constexpr uint64_t TRACE_DSP_INTERRUPT = 1ULL << 42;
constexpr uint64_t TRACE_DSP_SYMBOLS = 1ULL << 43;
constexpr uint64_t TRACE_CPU_SYMBOLS = 1ULL << 44;
constexpr uint64_t TRACE_NVRAM = 1ULL << 45;
constexpr uint64_t TRACE_SCSI_CMD = 1ULL << 46;
constexpr uint64_t TRACE_NATFEATS = 1ULL << 47;
constexpr uint64_t TRACE_KEYMAP = 1ULL << 48;
constexpr uint64_t TRACE_MIDI = 1ULL << 49;
constexpr uint64_t TRACE_IDE = 1ULL << 50;
constexpr uint64_t TRACE_OS_BASE = 1ULL << 51;
constexpr uint64_t TRACE_SCSIDRV = 1ULL << 52;

// True when any of the given trace bits is selected: one load and one test.
inline bool LOG_TRACE_LEVEL(uint64_t mask) { return (TraceFlags & mask) != 0; }

// One trace line, written to the trace file by one formatted-output call and
// flushed; LOG_TRACE costs one bit test when its flag is not selected.
__attribute__((cold, noinline, format(printf, 1, 2))) void Log_TracePrint(const char *format, ...);
#define LOG_TRACE(flag, ...)                             \
	do {                                             \
		if (LOG_TRACE_LEVEL(flag) && TraceFile) \
			Log_TracePrint(__VA_ARGS__);     \
	} while (0)

// Exception-debug bits (stored in ConfigLog::nExceptionDebugMask)
constexpr uint32_t EXCEPT_BUS = 0x1;
constexpr uint32_t EXCEPT_ADDRESS = 0x2;
constexpr uint32_t EXCEPT_ILLEGAL = 0x4;
constexpr uint32_t EXCEPT_ZERODIV = 0x8;
constexpr uint32_t EXCEPT_CHK = 0x10;
constexpr uint32_t EXCEPT_TRAPV = 0x20;
constexpr uint32_t EXCEPT_PRIVILEGE = 0x40;
constexpr uint32_t EXCEPT_TRACE = 0x80;
constexpr uint32_t EXCEPT_NOHANDLER = 0x100;
constexpr uint32_t EXCEPT_DSP = 0x200;
constexpr uint32_t EXCEPT_AUTOSTART = 0x400;
constexpr uint32_t EXCEPT_ALL = 0xFFFFFBFF; // everything but autostart

// Start-up and shut-down
void Log_SetDefaults();
bool Log_Init();
void Log_UnInit();
// The name the log (or, with `trace`, the trace) file was opened with, from
// a Log_Init that opened both to Log_UnInit; null outside. The two files
// stay for the whole run: the serial input thread writes trace lines at any
// time.
const char *Log_OpenedName(bool trace);
int Log_SetAlertLevel(int level);

// Messages. While a remote text runs (gui/control.h), these and the CPU
// core's lines are the remote line's, under the remote control's throttles.
void Log_Print(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Sets the log file's threshold; `by_guest` when a guest's remote line set it,
// which refusals of remote lines do not follow (Log_Throttle::user_level).
void Log_SetTextLevel(int level, bool by_guest);

// Diagnostic lines a guest can cause again and again (a fault per access, a
// failing call in a loop) are throttled: each kind of line has a record
// that lets `limit` lines through until the next machine reset, the last
// followed by its `summary` line; the rest are not written. The lines go
// through the log's level and file like Log_Print's; a line the level hides
// is not counted. Records are static and need no registration:
// Log_ResetThrottles refills them all, each at its next line.
constexpr int LOG_THROTTLE_LINES = 50; // per kind of line and machine reset
// A record with `bytes` set also counts what it writes: a line that would
// take more than the bytes left is the last (its summary is written in its
// place), so lines of any length, a guest's own text among them, write at
// most that much.
struct Log_Throttle {
	const char *summary;           // the line written after the last one let through
	int limit = LOG_THROTTLE_LINES; // lines let through after each reset
	bool user_level = false;       // compared with the level the user set, not one a guest's remote line set
	size_t bytes = 0;              // bytes let through after each reset; 0 for no such count
	int left = 0;                  // lines still let through
	size_t bytes_left = 0;         // bytes still let through (with `bytes`)
	unsigned generation = 0;       // Log_ResetThrottles count at the last refill
};
// Both give whether the line was written.
__attribute__((cold, format(printf, 3, 4))) bool Log_Throttled(Log_Throttle &throttle, int level, const char *format,
                                                              ...);
bool Log_VThrottled(Log_Throttle &throttle, int level, const char *format, va_list args);
// Whether `size` more bytes of raw output (no line of the log: a remote
// line's command output) fit the record's `bytes`, levels aside; the first
// that do not write its summary, and none pass after it until a refill.
bool Log_ThrottleBytes(Log_Throttle &throttle, size_t size);
// Refills one throttle now (a component's own restart of its count)
void Log_ThrottleRefill(Log_Throttle &throttle);
// Refills every throttle: called at each machine reset the user asked for
// (not at one a guest's remote line asked for: a loop of resets or
// restores would start every count afresh).
void Log_ResetThrottles();
void Log_AlertDlg(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));
void core_log_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Parsers of level names and flag lists
int Log_ParseLevel(const char *name);
const char *Log_OptionFlags(const char *list);
const char *Log_ParseExceptionFlags(const char *list);
char *Log_MatchTrace(const char *text, int state);
