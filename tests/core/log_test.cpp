/*
 * Tests the logging module through its globals: level parsing and filtering, alerts, throttled
 * lines, opening and closing the log and trace files, and the flag lists for tracing and exception
 * debugging. The module keeps its state in LogFile, TraceFile, the levels, TraceFlags and
 * Config.Log, so the fixture saves these before each test and puts them back after it. Tests point
 * the globals at known values, call the module, then compare the text it wrote, caught in a memory
 * stream, a scratch file or a capture of standard error. The flag tests also compare the resulting
 * mask and the returned string, where a null pointer means success.
 */
#include "log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "configuration.h"
#include "support/testdata.h"

namespace {

// The shift works on 1ULL because the trace masks go past bit 31; n must stay within 0 to 63.
constexpr uint64_t bit(int n) { return 1ULL << n; }

// Both ends are included: bit_range(9, 12) gives 0x1E00. A first above last gives 0.
constexpr uint64_t bit_range(int first, int last)
{
	uint64_t mask = 0;
	for (int n = first; n <= last; n++)
		mask |= bit(n);
	return mask;
}

// Keeps the log globals and the [Log] section as they were before each test.
class LogTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// Only the stream pointers are saved, not the streams, so a test that opens a file must
		// also close it.
		saved_log = LogFile;
		saved_trace = TraceFile;
		saved_text_level = TextLogLevel;
		saved_alert_level = AlertDlgLogLevel;
		saved_flags = TraceFlags;
		saved_config = Config.Log;
	}

	void TearDown() override
	{
		LogFile = saved_log;
		TraceFile = saved_trace;
		TextLogLevel = saved_text_level;
		AlertDlgLogLevel = saved_alert_level;
		TraceFlags = saved_flags;
		Config.Log = saved_config;
	}

	FILE *saved_log = nullptr;
	FILE *saved_trace = nullptr;
	int saved_text_level = 0;
	int saved_alert_level = 0;
	uint64_t saved_flags = 0;
	ConfigLog saved_config{};
};

// The log file's text after running `write` with LogFile on a memory stream.
template <typename Fn>
std::string captured_log(Fn write)
{
	char *buf = nullptr;
	size_t len = 0;
	FILE *fp = open_memstream(&buf, &len);
	LogFile = fp;
	write();
	// The global is cleared before the stream is closed, so it never points at a closed FILE. The
	// close must also come before buf and len are read: open_memstream brings them up to date only
	// on a flush or close. The buffer then belongs to the caller, hence the free.
	LogFile = nullptr;
	fclose(fp);
	std::string text(buf, len);
	free(buf);
	return text;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so compare the
// result with non-empty text.
std::string read_file(const std::string &path)
{
	std::string text;
	if (FILE *fp = fopen(path.c_str(), "rb")) {
		char buf[256];
		size_t n;
		while ((n = fread(buf, 1, sizeof(buf), fp)) > 0)
			text.append(buf, n);
		fclose(fp);
	}
	return text;
}

} // namespace

TEST_F(LogTest, ParseLevelIgnoresCaseAndFlagsUnknownNames)
{
	struct Case {
		const char *name;
		int level;
	};
	// "debug2" checks that a known name at the start is not enough, and the null entry that a
	// missing name is an unknown level, not a crash.
	const Case cases[] = {
		{ "fatal", LOG_FATAL }, { "error", LOG_ERROR }, { "Warn", LOG_WARN },
		{ "info", LOG_INFO },   { "todo", LOG_TODO },   { "DEBUG", LOG_DEBUG },
		{ "verbose", LOG_UNKNOWN }, { "", LOG_UNKNOWN }, { "debug2", LOG_UNKNOWN },
		{ nullptr, LOG_UNKNOWN },
	};
	// The null name is replaced in the failure message because streaming a null char pointer is
	// undefined.
	for (const Case &c : cases)
		EXPECT_EQ(Log_ParseLevel(c.name), c.level) << (c.name ? c.name : "(null)");
}

TEST_F(LogTest, DefaultsSendEverythingToStandardError)
{
	// Each global starts away from its default, so the checks pass only if Log_SetDefaults sets
	// all three.
	LogFile = nullptr;
	TraceFile = nullptr;
	TextLogLevel = LOG_DEBUG;
	Log_SetDefaults();
	EXPECT_EQ(LogFile, stderr);
	EXPECT_EQ(TraceFile, stderr);
	EXPECT_EQ(TextLogLevel, LOG_INFO);
}

TEST_F(LogTest, PrintFiltersByLevelAndEndsTheLine)
{
	struct Case {
		int level;
		int threshold;
		const char *format;
		const char *expected;
	};
	// A message passes when its level is not above the threshold. Taken as unsigned, -1 is the
	// largest value: as a level it is hidden even at LOG_DEBUG, as a threshold it lets LOG_DEBUG
	// through.
	const Case cases[] = {
		{ LOG_INFO, LOG_INFO, "value %d", "value 7\n" },
		{ LOG_INFO, LOG_INFO, "value %d\n", "value 7\n" },  // no second newline
		{ LOG_WARN, LOG_INFO, "", "\n" },                   // empty format: a newline
		{ LOG_DEBUG, LOG_INFO, "value %d", "" },            // above the default level
		{ LOG_FATAL, LOG_FATAL, "fatal %d", "fatal 7\n" },
		{ -1, LOG_DEBUG, "value %d", "" },                  // levels compare unsigned
		{ LOG_DEBUG, -1, "value %d", "value 7\n" },
	};
	for (const Case &c : cases) {
		TextLogLevel = c.threshold;
		// The 7 is passed for each format; printf-style calls ignore arguments the format does not
		// use.
		std::string text = captured_log([&] { Log_Print(c.level, c.format, 7); });
		EXPECT_EQ(text, c.expected) << "level " << c.level << " format '" << c.format << "'";
	}

	LogFile = nullptr;
	Log_Print(LOG_FATAL, "no log file %d", 1); // nothing to write to, no crash
}

TEST_F(LogTest, AlertWritesOnlyToTheLogFileWithoutAScreen)
{
	TextLogLevel = LOG_INFO;
	// The alert threshold admits both messages, so the second stays out of the log because of
	// TextLogLevel alone.
	AlertDlgLogLevel = LOG_DEBUG;
	EXPECT_EQ(captured_log([] { Log_AlertDlg(LOG_ERROR, "disk %c missing", 'A'); }), "disk A missing\n");
	EXPECT_EQ(captured_log([] { Log_AlertDlg(LOG_DEBUG, "hidden %d", 1); }), "");
}

TEST_F(LogTest, SetAlertLevelReturnsThePreviousLevel)
{
	AlertDlgLogLevel = LOG_ERROR;
	EXPECT_EQ(Log_SetAlertLevel(LOG_FATAL), LOG_ERROR);
	EXPECT_EQ(AlertDlgLogLevel, LOG_FATAL);
	EXPECT_EQ(Log_SetAlertLevel(LOG_INFO), LOG_FATAL);
}

// A throttle lets its limit of lines through, then its summary once, then
// nothing until a reset; the level hides lines without counting them; a
// throttle on the user's level
// keeps to it when a guest's remote line set another.
TEST_F(LogTest, ThrottledLinesStopAfterTheirLimitUntilTheNextReset)
{
	TextLogLevel = LOG_INFO;
	// The second argument tells whose level is set: false for the user's, true for the guest's.
	Log_SetTextLevel(LOG_INFO, false);
	// The fields, in order, are the summary text, the line limit, whether the user's level
	// applies, and a byte limit; the later ones may be left out.
	Log_Throttle throttle = {"fault lines suppressed", 3};
	// The numbering restarts at 0 in each call while the throttle, captured by reference, keeps
	// its count between calls. "fault 0" can therefore be the third line counted.
	const auto lines = [&](int count, int level = LOG_WARN) {
		return captured_log([&] {
			for (int i = 0; i < count; i++)
				Log_Throttled(throttle, level, "fault %d\n", i);
		});
	};
	Log_ResetThrottles();
	EXPECT_EQ(lines(2, LOG_DEBUG), "") << "hidden by the level";
	EXPECT_EQ(lines(2), "fault 0\nfault 1\n") << "the hidden ones were not counted";
	// Two of the three lines are used up, so one more passes, the next attempt brings the summary
	// and the other three print nothing.
	EXPECT_EQ(lines(5), "fault 0\nfault lines suppressed\n") << "the third, then the summary";
	EXPECT_EQ(lines(1000), "");
	Log_ResetThrottles();
	EXPECT_EQ(lines(5), "fault 0\nfault 1\nfault 2\nfault lines suppressed\n") << "counted again after a reset";

	// Counted by bytes as well: "fault N\n" is 8 bytes. A line that does not
	// fit is the last, in its place the summary, also when a shorter one
	// would still fit.
	Log_Throttle bytes = {"bytes suppressed", 100, false, 20};
	// With a limit of 20 bytes, two lines take 16 and a third would make 24, so the summary
	// replaces it. The "a" line needs only 2 bytes but is dropped too. The line limit of 100 is
	// never reached.
	const auto sized = [&](const std::vector<std::string> &texts) {
		return captured_log([&] {
			for (const std::string &text : texts)
				Log_Throttled(bytes, LOG_WARN, "%s\n", text.c_str());
		});
	};
	Log_ResetThrottles();
	EXPECT_EQ(sized({"fault 0", "fault 1", "fault 2", "a"}), "fault 0\nfault 1\nbytes suppressed\n");
	EXPECT_EQ(sized({"a"}), "");
	Log_ResetThrottles();
	// A line that fills the limit exactly still passes; the limit itself is included.
	EXPECT_EQ(sized({std::string(19, 'x'), "a"}), std::string(19, 'x') + "\nbytes suppressed\n")
	    << "20 bytes with the newline";

	Log_Throttle refusals = {"refusals suppressed", 2, true};
	Log_ResetThrottles();
	// LOG_FATAL from the guest would hide a warning, but refusals is measured against the user's
	// level, still LOG_INFO.
	Log_SetTextLevel(LOG_FATAL, true); // a guest's remote line
	EXPECT_EQ(captured_log([&] { Log_Throttled(refusals, LOG_WARN, "refused"); }), "refused\n");
	EXPECT_EQ(lines(1), "") << "the others keep to the level the guest set";
	Log_SetTextLevel(LOG_ERROR, false); // the user's
	// Only one of the two allowed lines has been used, so the empty result comes from the user's
	// new level and not from the limit.
	EXPECT_EQ(captured_log([&] { Log_Throttled(refusals, LOG_WARN, "refused"); }), "");
	// The user's level is held apart from TextLogLevel and the fixture does not save it, so it is
	// set back here for later tests.
	Log_SetTextLevel(LOG_INFO, false);
}

TEST_F(LogTest, CoreLogGoesStraightToStandardError)
{
	testing::internal::CaptureStderr();
	// Unlike Log_Print, this adds no newline.
	core_log_printf("MMU: %d", 3);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "MMU: 3");
}

TEST_F(LogTest, InitOpensTheConfiguredFilesAndUnInitClosesThem)
{
	std::string dir = TestData_ScratchDir("log_init");
	std::string log_path = dir + "/dovrin.log";
	std::string trace_path = dir + "/trace.txt";
	std::string missing = dir + "/no-such-folder/dovrin.log";

	struct Case {
		std::string log_name;
		std::string trace_name;
		bool ok;
	};
	// Each file is opened successfully by just one case, so its content at the end is exactly one
	// line. The last two cases fail on the log file and on the trace file in turn.
	const Case cases[] = {
		{ log_path, "stdout", true },
		{ "stderr", trace_path, true },
		{ missing, "stderr", false },
		{ "stderr", missing, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.log_name + " / " + c.trace_name);
		snprintf(Config.Log.sLogFileName, FILE_PATH_MAX, "%s", c.log_name.c_str());
		snprintf(Config.Log.sTraceFileName, FILE_PATH_MAX, "%s", c.trace_name.c_str());
		Config.Log.nTextLogLevel = LOG_DEBUG;
		Config.Log.nAlertDlgLogLevel = LOG_WARN;
		// The capture has to end within each pass, as googletest allows only one capture of a
		// stream at a time.
		testing::internal::CaptureStderr(); // the open failure's own message
		bool ok = Log_Init();
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(ok, c.ok);
		// The levels are expected to be taken from the configuration even when opening a file
		// fails.
		EXPECT_EQ(TextLogLevel, LOG_DEBUG);
		EXPECT_EQ(AlertDlgLogLevel, LOG_WARN);
		if (c.log_name == "stderr") {
			EXPECT_EQ(LogFile, stderr);
		}
		if (c.trace_name == "stdout") {
			EXPECT_EQ(TraceFile, stdout);
		}
		if (ok && LogFile != stderr)
			Log_Print(LOG_DEBUG, "debug line %d", 1);
		if (ok && TraceFile != stdout)
			fprintf(TraceFile, "trace line\n");
		// Called after a failed Log_Init as well: it must cope with a half-opened pair and leave
		// both pointers null.
		Log_UnInit();
		EXPECT_EQ(LogFile, nullptr);
		EXPECT_EQ(TraceFile, nullptr);
	}
	// Read only after Log_UnInit, whose close writes out what stdio still had buffered.
	EXPECT_EQ(read_file(log_path), "debug line 1\n");
	EXPECT_EQ(read_file(trace_path), "trace line\n");
	// The standard streams stay open after Log_UnInit.
	EXPECT_NE(fcntl(STDOUT_FILENO, F_GETFD), -1);
	EXPECT_NE(fcntl(STDERR_FILENO, F_GETFD), -1);
}

// A trace file on a full disk, written the way components write it (their
// own fprintf and fflush): the failure shows at the close, after other calls
// changed errno, and the message gives the reason the write met.
TEST_F(LogTest, AFailedTraceWriteIsSaidWithItsOwnReason)
{
	snprintf(Config.Log.sLogFileName, FILE_PATH_MAX, "stderr");
	// On Linux this device opens normally but fails each write with ENOSPC, so Log_Init succeeds
	// and the error comes later.
	snprintf(Config.Log.sTraceFileName, FILE_PATH_MAX, "/dev/full");
	ASSERT_TRUE(Log_Init());
	fprintf(TraceFile, "trace line\n");
	fflush(TraceFile);
	// Had the message used errno as it stands at the close, it would say "No such file or
	// directory".
	errno = ENOENT; // an unrelated failure since
	testing::internal::CaptureStderr();
	Log_UnInit();
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "Could not write to '/dev/full' (No space left on device): messages written there are lost.\n");
}

TEST_F(LogTest, TraceFlagTableInOrderWithItsMasks)
{
	struct Row {
		const char *name;
		uint64_t mask;
	};
	// Rows follow the order of the module's table, not of the bits: video_hbl (bit 7) comes before
	// video_vbl (bit 6), and dsp_interrupt (bit 42) before dsp_disasm (bit 38). A new flag goes in
	// at the same place in both. os_all needs bit 51 added because os_base lies outside its range,
	// and "all" also sets bits 53 to 63, which no other row names.
	const Row rows[] = {
		{ "none", 0 },
		{ "video_sync", bit(0) }, { "video_res", bit(1) }, { "video_color", bit(2) },
		{ "video_border_v", bit(3) }, { "video_border_h", bit(4) }, { "video_addr", bit(5) },
		{ "video_hbl", bit(7) }, { "video_vbl", bit(6) }, { "video_ste", bit(8) },
		{ "video_all", bit_range(0, 8) },
		{ "mfp_exception", bit(9) }, { "mfp_start", bit(10) }, { "mfp_read", bit(11) },
		{ "mfp_write", bit(12) }, { "mfp_all", bit_range(9, 12) },
		{ "psg_read", bit(13) }, { "psg_write", bit(14) }, { "psg_all", bit_range(13, 14) },
		{ "cpu_pairing", bit(15) }, { "cpu_disasm", bit(16) }, { "cpu_exception", bit(17) },
		{ "cpu_all", bit_range(15, 17) },
		{ "int", bit(18) }, { "fdc", bit(19) }, { "acia", bit(20) },
		{ "ikbd_cmds", bit(21) }, { "ikbd_acia", bit(22) }, { "ikbd_exec", bit(23) },
		{ "ikbd_all", bit_range(21, 23) },
		{ "blitter", bit(24) }, { "bios", bit(25) }, { "xbios", bit(26) }, { "gemdos", bit(27) },
		{ "vdi", bit(28) }, { "aes", bit(29) }, { "os_all", bit_range(25, 29) | bit(51) },
		{ "io_read", bit(30) }, { "io_write", bit(31) }, { "io_all", bit_range(30, 31) },
		{ "dmasound", bit(32) }, { "crossbar", bit(33) }, { "videl", bit(34) },
		{ "dsp_host_interface", bit(35) }, { "dsp_host_command", bit(36) },
		{ "dsp_host_ssi", bit(37) }, { "dsp_interrupt", bit(42) }, { "dsp_disasm", bit(38) },
		{ "dsp_disasm_reg", bit(39) }, { "dsp_disasm_mem", bit(40) }, { "dsp_state", bit(41) },
		{ "dsp_all", bit_range(35, 42) },
		{ "dsp_symbols", bit(43) }, { "cpu_symbols", bit(44) }, { "nvram", bit(45) },
		{ "scsi_cmd", bit(46) }, { "natfeats", bit(47) }, { "keymap", bit(48) }, { "midi", bit(49) },
		{ "ide", bit(50) }, { "os_base", bit(51) }, { "scsidrv", bit(52) },
		{ "all", ~0ULL },
	};

	// The completion generator walks the table in order: with "" it yields
	// every name.
	int state = 0;
	for (const Row &row : rows) {
		// The returned name is allocated for the caller, who frees it.
		char *name = Log_MatchTrace("", state++);
		ASSERT_NE(name, nullptr) << "missing row " << row.name;
		EXPECT_STREQ(name, row.name);
		free(name);
	}
	// state now equals the number of rows, so a null here shows the table has no further entries.
	EXPECT_EQ(Log_MatchTrace("", state), nullptr);

	for (const Row &row : rows) {
		// A non-zero start shows that the call replaces the old mask instead of adding to it.
		TraceFlags = 0x5A5A;
		EXPECT_EQ(Log_OptionFlags(row.name), nullptr) << row.name;
		EXPECT_EQ(TraceFlags, row.mask) << row.name;
	}
}

TEST_F(LogTest, TraceFlagListsSetAndClearInOrder)
{
	struct Case {
		const char *list;
		uint64_t mask;
		const char *result; // nullptr = success
		const char *error_output;
	};
	// A list starts from an empty mask and is applied left to right: video_all sets bits 0 to 8,
	// then -video_hbl clears bit 7. An unknown name stops the parsing but keeps what was set
	// before it, so "fdc,bogus,int" leaves fdc and never reaches int. A trailing comma counts as
	// an empty, unknown name.
	const Case cases[] = {
		{ "video_all,-video_hbl", bit_range(0, 6) | bit(8), nullptr, "" },
		{ "-video_hbl", 0, nullptr, "" },
		{ "none,fdc", bit(19), nullptr, "" },  // parsed as a list
		{ "none", 0, nullptr, "" },
		{ "+fdc,+int,acia", bit(18) | bit(19) | bit(20), nullptr, "" },
		{ "all,-all,fdc", bit(19), nullptr, "" },
		{ "FDC", 0, "Unknown flag type.", "Unknown flag type 'FDC'\n" },  // case-sensitive
		{ "fdc,bogus,int", bit(19), "Unknown flag type.", "Unknown flag type 'bogus'\n" },
		{ "fdc,", bit(19), "Unknown flag type.", "Unknown flag type ''\n" },
	};
	for (const Case &c : cases) {
		TraceFlags = 0x5A5A;
		testing::internal::CaptureStderr();
		const char *result = Log_OptionFlags(c.list);
		std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(TraceFlags, c.mask) << c.list;
		if (c.result == nullptr) {
			EXPECT_EQ(result, nullptr) << c.list;
		} else {
			EXPECT_STREQ(result, c.result) << c.list;
		}
		EXPECT_EQ(err, c.error_output) << c.list;
	}
	Log_OptionFlags("fdc");
	EXPECT_TRUE(LOG_TRACE_LEVEL(TRACE_FDC));
	EXPECT_FALSE(LOG_TRACE_LEVEL(TRACE_INT | TRACE_ACIA));
}

TEST_F(LogTest, HelpListsTheNamesAndClearsTheMask)
{
	TraceFlags = 0x5A5A;
	testing::internal::CaptureStderr();
	const char *result = Log_OptionFlags("help");
	std::string help = testing::internal::GetCapturedStderr();
	// An empty string, not null, tells a caller that help was printed, apart from both success and
	// an error text.
	EXPECT_STREQ(result, "");
	EXPECT_EQ(TraceFlags, 0u);
	const std::string head = "\nList of available option flags :\n  none\n  video_sync\n";
	const std::string tail = "  scsidrv\n  all\n"
				 "Multiple flags can be separated by ','.\n"
				 "They can be prefixed by '+' or '-' to be mixed.\n"
				 "Giving just 'none' flag disables all of them.\n\n";
	EXPECT_EQ(help.substr(0, head.size()), head);
	// Without this stop, a shorter output would make the subtraction below wrap around and substr
	// throw.
	ASSERT_GE(help.size(), tail.size());
	EXPECT_EQ(help.substr(help.size() - tail.size()), tail);

	Config.Log.nExceptionDebugMask = 0x203;
	testing::internal::CaptureStderr();
	result = Log_ParseExceptionFlags("help");
	help = testing::internal::GetCapturedStderr();
	EXPECT_STREQ(result, "");
	EXPECT_EQ(Config.Log.nExceptionDebugMask, 0);
	EXPECT_NE(help.find("  none\n  bus\n  address\n  illegal\n"), std::string::npos);
	// Matching on into the closing text shows that "all" is the last name listed.
	EXPECT_NE(help.find("  dsp\n  autostart\n  all\nMultiple flags"), std::string::npos);
}

TEST_F(LogTest, ExceptionFlagListsFillTheDebugMask)
{
	struct Case {
		const char *list;
		uint32_t mask;
		const char *result;
	};
	// bus, address and dsp are bits 0, 1 and 9, which gives 0x203. autostart is bit 10 (0x400),
	// the one bit missing from 0xFFFFFBFF, so it has to be asked for by name. The last case keeps
	// bus although the next name fails.
	const Case cases[] = {
		{ "bus,address,dsp", 0x203, nullptr },
		{ "illegal,zerodiv,chk,trapv", 0x3C, nullptr },
		{ "privilege,trace,nohandler,autostart", 0x5C0, nullptr },
		{ "all", 0xFFFFFBFF, nullptr },  // everything but autostart
		{ "all,autostart", 0xFFFFFFFF, nullptr },
		{ "all,-bus", 0xFFFFFBFE, nullptr },
		{ "none", 0, nullptr },
		{ "bus,Address", 0x1, "Unknown flag type." },
	};
	for (const Case &c : cases) {
		Config.Log.nExceptionDebugMask = 0x5A5A;
		testing::internal::CaptureStderr();
		const char *result = Log_ParseExceptionFlags(c.list);
		testing::internal::GetCapturedStderr();
		// The cast compares plain bit patterns, so masks with the top bit set match whatever the
		// sign of the field's type.
		EXPECT_EQ(static_cast<uint32_t>(Config.Log.nExceptionDebugMask), c.mask) << c.list;
		if (c.result == nullptr) {
			EXPECT_EQ(result, nullptr) << c.list;
		} else {
			EXPECT_STREQ(result, c.result) << c.list;
		}
	}
}

TEST_F(LogTest, MatchTraceCompletesPrefixesIgnoringCase)
{
	struct Case {
		const char *text;
		std::vector<std::string> names;
	};
	// Matches come in table order, a complete name still matches itself, and a prefix without
	// matches gives null on the first call.
	const Case cases[] = {
		{ "video_b", { "video_border_v", "video_border_h" } },
		{ "DSP_DISASM", { "dsp_disasm", "dsp_disasm_reg", "dsp_disasm_mem" } },
		{ "ide", { "ide" } },
		{ "zz", {} },
	};
	for (const Case &c : cases) {
		std::vector<std::string> found;
		int state = 0;
		// state 0 begins a search, each higher value continues it, and null ends it.
		while (char *name = Log_MatchTrace(c.text, state++)) {
			found.push_back(name);
			free(name);
		}
		EXPECT_EQ(found, c.names) << c.text;
	}
	// State 0 starts again from the first row.
	char *first = Log_MatchTrace("video_b", 0);
	// A continued search would return video_border_h here. Both strings are held at once and freed
	// separately, as each call hands out its own.
	char *again = Log_MatchTrace("video_b", 0);
	EXPECT_STREQ(first, "video_border_v");
	EXPECT_STREQ(again, "video_border_v");
	free(first);
	free(again);
}
