// Command-line options: the option table, the usage text, each kind of
// option value, the free argument and the over-long names that must be
// refused rather than cut or overflowed.
#include "options.h"
#include "video/avirecord.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "configuration.h"
#include "main.h"
#include "tos.h"
#include "support/capture.h"
#include "support/testdata.h"

namespace {

// Empty until SetUpTestSuite fills it, so NameOfLength and Expand are of use only to tests of the
// OptionsTest fixture. The check lambdas read it when they run, not when the case list is built.
std::string Scratch;     // folder of the fixture files
// Built from two nested folders, since common file systems take at most 255 characters in one
// name. The folder really exists, so an option that refuses it can do so only for its length.
std::string LongFolder;  // an existing folder whose name is longer than 259 characters

// Replaces the file if it is there already. The length comes from the string object, so contents
// with zero bytes inside are written whole.
void WriteFile(const std::string &path, const std::string &bytes)
{
	std::ofstream out(path, std::ios::binary);
	out << bytes;
}

// A file name in the scratch folder that is `length` characters long.
std::string NameOfLength(size_t length)
{
	// The length must exceed that of the scratch folder by at least two, or the unsigned
	// subtraction wraps or the name is empty. With a 40-character folder and length 259 there are
	// 218 letters: 40 + 1 + 218 = 259. No file of that name is created.
	return Scratch + "/" + std::string(length - Scratch.size() - 1, 'n');
}

// "$S" in an argument stands for the scratch folder, "$LF" for a folder name
// longer than 259 characters, "$LONG" for a file name of 300 characters and
// "$N259"/"$N260" for names of exactly that length.
std::string Expand(std::string arg)
{
	// Each loop searches again from the start after a replacement, so a replacement must not
	// contain its own placeholder, or the loop would not end. No placeholder is the beginning of
	// another one, so the order of the loops does not matter.
	for (size_t at; (at = arg.find("$LONG")) != std::string::npos;)
		arg.replace(at, 5, NameOfLength(300));
	for (size_t at; (at = arg.find("$N259")) != std::string::npos;)
		arg.replace(at, 5, NameOfLength(259));
	for (size_t at; (at = arg.find("$N260")) != std::string::npos;)
		arg.replace(at, 5, NameOfLength(260));
	for (size_t at; (at = arg.find("$LF")) != std::string::npos;)
		arg.replace(at, 3, LongFolder);
	for (size_t at; (at = arg.find("$S")) != std::string::npos;)
		arg.replace(at, 2, Scratch);
	// An argument without placeholders comes back as it was, which lets Parse send every argument
	// through here.
	return arg;
}

// What one run of the option parser gave: its result and everything it printed on the two output
// streams.
struct ParseResult {
	// False does not always mean a usage error: help and version requests end the parse with false
	// too.
	bool ok;
	std::string out;
	std::string err;
};

// Runs the option parser on the given arguments as a command line, with the program name put in
// front. The arguments may use the placeholders of Expand. Both output streams are captured for
// the length of the call, so the caller must not have a capture of its own running: googletest
// allows one per stream.
ParseResult Parse(const std::vector<std::string> &args)
{
	// All strings are expanded and stored before the first pointer to them is taken. Taking
	// pointers while this vector still grows would leave them dangling once it moves its strings.
	std::vector<std::string> expanded;
	for (const std::string &a : args)
		expanded.push_back(Expand(a));
	// No null pointer closes this list; the count handed to the parser marks its end.
	std::vector<const char *> argv{ "dovrin" };
	for (const std::string &a : expanded)
		argv.push_back(a.c_str());
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	bool ok = Options_Parse((int)argv.size(), argv.data());
	// Fetching the text also ends each capture. Both must be fetched on every path, or the next
	// call of Parse could not start its own.
	ParseResult r{ ok, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr() };
	return r;
}

// One row for RunCases. The members from check on have defaults, so a row may stop after the
// message. Note the order: prepare is the last member although it runs first.
struct ParseCase {
	const char *name;
	std::vector<std::string> args;
	bool ok;
	// Looked for as a part of standard error, not compared as a whole. A nullptr means that the
	// text is not examined, not that it must be empty. Accepted options may have a message too,
	// such as "Exit after 1 VBLs.".
	const char *message;            // expected on standard error, or nullptr
	// Also runs when the parse was refused; such rows use it to show that the setting kept its
	// value.
	std::function<void()> check = nullptr;    // expectations on the record afterwards
	// Runs after the defaults are set. Rows use it to start from the opposite of the expected
	// value, so that an option which does nothing cannot pass by luck.
	std::function<void()> prepare = nullptr;  // changes to the defaults before parsing
};

// Fixture for the tests that parse options into the global configuration. The fixture files are
// made once for the suite and shared, while the settings are brought back to a known state for
// each test, and by RunCases for each row.
class OptionsTest : public testing::Test {
protected:
	// Runs once, before the first test of the fixture. The tests share these files, so a test that
	// changed or removed one would disturb those that follow.
	static void SetUpTestSuite()
	{
		Scratch = TestData_ScratchDir("options");
		// The contents are mere filler. The same file also stands in for a memory state and a key
		// map in the option cases, which look at the stored name and not at what was loaded.
		WriteFile(Scratch + "/tos.img", std::string(16, '\x11'));
		WriteFile(Scratch + "/disk.st", std::string(512, '\0'));
		// Turns auto-save on. The "configfile" case first turns it off, so the request to restore
		// the auto-saved state shows that the file was read during the parse.
		WriteFile(Scratch + "/extra.cfg", "[Memory]\nbAutoSave = TRUE\n");
		std::filesystem::create_directories(Scratch + "/hd");
		std::filesystem::create_directories(Scratch + "/prog");
		// The explicit length is needed because the text holds zero bytes: built from the pointer
		// alone, the string would stop at the first zero and have two bytes instead of six.
		WriteFile(Scratch + "/prog/game.prg", std::string("\x60\x1a\0\0\0\x10", 6));
		// Differs from game.prg in its second byte, so a test of the first byte alone would
		// wrongly take it for a program.
		WriteFile(Scratch + "/notprog.prg", std::string("\x60\x1b\0\0", 4));
		// A single byte, the first of a program's two-byte mark: a file too short to hold the
		// mark.
		WriteFile(Scratch + "/short.prg", std::string("\x60", 1));
		// At least 302 characters whatever the scratch folder is called: two separators, 200
		// letters and 100 letters.
		LongFolder = Scratch + "/" + std::string(200, 'a') + "/" + std::string(100, 'b');
		std::filesystem::create_directories(LongFolder);
		WriteFile(LongFolder + "/game.prg", std::string("\x60\x1a\0\0", 4));
		// mkfifo fails if the name exists, so a pipe left by an earlier run goes first. Removing a
		// name that does not exist is no error.
		std::filesystem::remove(Scratch + "/fifo.prg");
		// Nothing ever writes to this pipe. A plain blocking open for reading would therefore hang
		// the test instead of failing it.
		mkfifo((Scratch + "/fifo.prg").c_str(), 0600);
	}

	// Called by googletest before each test and again by RunCases before each row, so it must stay
	// free of effects that add up when repeated.
	void SetUp() override
	{
		Configuration_SetDefaults();
		// With auto-save on, every case also shows whether it cleared the
		// auto-save restore request.
		Config.Memory.bAutoSave = true;
		// These two are globals beside Config and are switched on by options, so they are set back
		// by hand here.
		RecordAviAtStart = false;
		NoSdlParachute = false;
	}

	// Options set the configuration, the autostart program, the log and
	// trace settings and the run state: each test leaves them as it found them.
	void TearDown() override
	{
		TOS_SetAutostartProgram(nullptr);
		// The copy was taken when the fixture object was made, before SetUp put the defaults in
		// place, so this brings back the state from before the test and not the defaults.
		Config = saved_config;
		RecordAviAtStart = saved_avi_at_start;
		NoSdlParachute = saved_no_parachute;
		ExitAfterVbls = saved_exit_after;
	}

	// Runs the rows one after the other, each as a command line of its own. The expectations do
	// not stop the loop, so one run reports every failing row.
	void RunCases(const std::vector<ParseCase> &cases)
	{
		for (const ParseCase &c : cases) {
			SCOPED_TRACE(c.name);
			// Takes back what the previous row did to the configuration. TearDown is not run
			// between rows: the autostart program, the log settings and ExitAfterVbls carry over
			// to the next one.
			SetUp();
			if (c.prepare)
				c.prepare();
			ParseResult r = Parse(c.args);
			EXPECT_EQ(r.ok, c.ok) << r.err;
			if (c.message) {
				EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
			}
			// Comes after the comparison of result and message, when the captures are closed, so
			// failures reported by the check reach the real output.
			if (c.check)
				c.check();
		}
	}

	// Googletest makes a new fixture object for each test and only then calls SetUp, so these
	// member initialisers see the values from before the test changed anything.
	const ConfigParams saved_config = Config;
	const bool saved_avi_at_start = RecordAviAtStart;
	const bool saved_no_parachute = NoSdlParachute;
	const uint32_t saved_exit_after = ExitAfterVbls;
	const LogStateGuard saved_log;
};

// ---------------------------------------------------------------------------
// The table and the usage text

TEST(OptionsTable, RowsIdsAndNamesAreConsistent)
{
	// The argument placeholders the table may use. A row with a new kind of argument needs its
	// placeholder added here.
	const std::set<std::string> kinds{ "<bool>", "<file>", "<dir>", "<x>", "<w>", "<h>", "<port>", "<type>",
					   "<drive>", "<id>=<file>", "<flags>", "<device>" };
	std::set<std::string> long_names, short_names;
	int titles = 0, options = 0, last_id = 0;
	const char *previous = nullptr;
	// Stops one row early: the last row closes the table and is checked on its own after the loop.
	for (int r = 0; r < OPTION_TABLE_ROWS - 1; r++) {
		const OptionRow &row = OptionTable[r];
		SCOPED_TRACE(r);
		ASSERT_NE(row.help, nullptr);
		// A section title carries only a help text. Forgetting the previous name here means that
		// rows in different sections can never pass as neighbours sharing a name.
		if (row.id == OPT_HEADER) {
			titles++;
			EXPECT_EQ(row.long_name, nullptr);
			previous = nullptr;
			continue;
		}
		options++;
		// Ids follow the table order in steps of one, starting at 1, with one gap: 100 is followed
		// by 102. A row put in the wrong place or an id out of turn fails here.
		EXPECT_EQ(row.id, last_id == 100 ? 102 : last_id + 1);
		last_id = row.id;
		// Must stop the test, because a null pointer would be passed to strcmp and to a
		// std::string below.
		ASSERT_NE(row.long_name, nullptr);
		if (row.arg) {
			EXPECT_TRUE(kinds.count(row.arg)) << row.arg;
		}
		// Only the consecutive --joy<port> rows share their name
		if (!previous || strcmp(previous, row.long_name) != 0) {
			// The insertion reports false when the name is already in the set, which catches a
			// name used twice in rows that are not neighbours. The first joystick row passes
			// through here and enters the shared name.
			EXPECT_TRUE(long_names.insert(row.long_name).second) << row.long_name;
		} else {
			// A row with the same name as the one before it is accepted for joystick ports 1 to 5
			// alone.
			EXPECT_TRUE(row.id >= OPT_JOYSTICK1 && row.id <= OPT_JOYSTICK5) << row.long_name;
		}
		previous = row.long_name;
		if (row.short_name) {
			// Short names must be unique over the whole table.
			EXPECT_TRUE(short_names.insert(row.short_name).second) << row.short_name;
		}
	}
	// Counts titles and options together, without the closing row. Adding or removing a row means
	// changing this number.
	EXPECT_EQ(titles + options, 119);
	EXPECT_EQ(last_id, OPT_RUNVBLS);
	const OptionRow &end = OptionTable[OPTION_TABLE_ROWS - 1];
	EXPECT_EQ(end.id, OPT_NONE);
	EXPECT_EQ(end.long_name, nullptr);
}

// Help and version share the banner; only help goes on with the usage and the option list.
TEST_F(OptionsTest, HelpPrintsTheUsageAndEndsTheParse)
{
	const std::string banner = "\nDovrin v2.0.0 - the Atari ST, STE, TT and Falcon emulator.\n";
	for (const char *opt : { "--help", "-h" }) {
		SCOPED_TRACE(opt);
		ParseResult r = Parse({ opt });
		EXPECT_FALSE(r.ok);
		// Has to hold before going on, since the positions below are counted from the end of the
		// banner.
		ASSERT_EQ(r.out.compare(0, banner.size(), banner), 0) << r.out;
		// The licence line, then the usage and the first section; the
		// General column is as wide as "--confirm-quit <bool>"
		size_t licence_end = r.out.find('\n', banner.size());
		// Without a line end the position would be the largest size_t, and adding one below would
		// wrap to 0 and compare the wrong part of the text.
		ASSERT_NE(licence_end, std::string::npos);
		EXPECT_NE(r.out.find("free software", banner.size()), std::string::npos);
		// The widest entry, "--confirm-quit <bool>", has 21 characters, so help texts start 22
		// characters after the two-space indent. "--help or -h" has 12 characters and gets 10
		// spaces.
		const std::string usage = "Usage:\n dovrin [options] [directory|disk image|Atari program]\n"
					  "\nGeneral options:\n"
					  "  --help or -h          Print this help text and exit\n"
					  "  --version or -v       Print";
		EXPECT_EQ(r.out.substr(licence_end + 1, usage.size()), usage);
		// An option that takes a value shows its short form on a second line with the value
		// repeated, while one without a value, such as --help, has both forms on one line.
		EXPECT_NE(r.out.find("  --configfile <file>   Read further configuration values from <file>\n"
				     "    or -c <file>\n"),
			  std::string::npos);
		// The six joystick rows print as one
		size_t joy = r.out.find("--joy<port> <type>");
		ASSERT_NE(joy, std::string::npos);
		// The second search starts one character after the first hit, so any further joystick line
		// would be found.
		EXPECT_EQ(r.out.find("--joy<port> <type>", joy + 1), std::string::npos);
		EXPECT_NE(r.out.find("\nDebug options:\n"), std::string::npos);
		const std::string tail = "\tSetting the file to 'none', disables given device or disk\n";
		// Compares the very end of the output, so anything printed after the last hint fails too.
		EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
	}

	ParseResult v = Parse({ "--version" });
	// False as for help: the request is fulfilled and there is nothing to start.
	EXPECT_FALSE(v.ok);
	EXPECT_EQ(v.out.compare(0, banner.size(), banner), 0);
	EXPECT_EQ(v.out.find("Usage"), std::string::npos);
}

TEST_F(OptionsTest, ShowUsageReportsTheErrorWithTheOptionsLine)
{
	// The rows cover each shape of the error line: an option with the faulty value, an option
	// without a value (twice), and no known option, where the value is the unknown text itself and
	// no option usage follows.
	struct {
		int id;
		const char *value;
		const char *error;
		const char *expected;
	} cases[] = {
		{ OPT_MEMSIZE, "15", "Invalid memory size",
		  "\nError while parsing argument \"15\" for option \"--memsize\":\n  Invalid memory size\n"
		  "\nOption usage:\n  --memsize <x> ST RAM size (x = size in MiB from 0 to 14, 0 = 512KiB)\n    or -s <x>\n" },
		{ OPT_TOS, nullptr, "Missing argument",
		  "\nError (--tos): Missing argument\n\nOption usage:\n  --tos <file> Use the TOS image <file>\n    or -t <file>\n" },
		{ OPT_GRAB, nullptr, "Oops", "\nError (--grab): Oops\n\nOption usage:\n  --grab Grab the mouse also in a window\n" },
		{ OPT_NONE, "--nope", "Unrecognized option", "\nError: Unrecognized option (--nope)\n" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.expected);
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		// The result is false whenever an error text is given, and true without one, as the call
		// after the loop shows.
		EXPECT_FALSE(Options_ShowUsage(c.id, c.value, c.error));
		std::string out = testing::internal::GetCapturedStdout();
		// The error goes to standard error and is compared as a whole; the general usage hint goes
		// to standard output and is only searched for.
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
		EXPECT_NE(out.find("Usage:\n dovrin [options] [disk image name]\n\n"
				   "Try option \"-h\" or \"--help\" to display more information."),
			  std::string::npos);
	}
	testing::internal::CaptureStderr();
	EXPECT_TRUE(Options_ShowUsage(OPT_NONE, nullptr, nullptr));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ---------------------------------------------------------------------------
// Value kinds

TEST(OptionsValues, ParseBoolForms)
{
	// In the rows that are not valid the value column only decides what the target holds
	// beforehand: false here means that it starts as true and must stay so.
	struct {
		const char *text;
		bool valid;
		bool value;
	} cases[] = {
		{ "y", true, true }, { "YES", true, true }, { "On", true, true }, { "true", true, true }, { "1", true, true },
		{ "n", true, false }, { "No", true, false }, { "OFF", true, false }, { "False", true, false }, { "0", true, false },
		{ "2", false, false }, { "", false, false }, { "yes please", false, false }, { "enable", false, false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		// Starts as the opposite of the expected value, so a call that accepts the text but does
		// not store the value is noticed.
		bool target = !c.value;
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		// The option id serves the error report only; the value goes to the local target, so the
		// configuration needs no restoring here.
		EXPECT_EQ(Options_ParseBool(c.text, OPT_BORDERS, &target), c.valid);
		testing::internal::GetCapturedStdout();
		std::string err = testing::internal::GetCapturedStderr();
		if (c.valid) {
			EXPECT_EQ(target, c.value);
			// The target may be null: the text is then checked without being stored.
			EXPECT_TRUE(Options_ParseBool(c.text, OPT_BORDERS, nullptr));
		} else {
			EXPECT_EQ(target, !c.value); // untouched
			EXPECT_NE(err.find("Not a <bool> value"), std::string::npos);
		}
	}
}

TEST_F(OptionsTest, BoolOptions)
{
	// Two things are shown beside the values. "bad bool" starts from true, so reading an unknown
	// word as false would show. And options that leave the emulated machine alone, such as
	// --borders, keep the request to restore the auto-saved state, while --compatible, which
	// changes the machine, clears it.
	RunCases({
		{ "borders yes", { "--borders", "yes" }, true, nullptr,
		  [] { EXPECT_TRUE(Config.Screen.bAllowOverscan); EXPECT_TRUE(RestoreAutoSaveAtStart); },
		  [] { Config.Screen.bAllowOverscan = false; } },
		{ "borders OFF", { "--borders", "OFF" }, true, nullptr, [] { EXPECT_FALSE(Config.Screen.bAllowOverscan); } },
		{ "bad bool", { "--borders", "maybe" }, false, "Not a <bool> value",
		  [] { EXPECT_TRUE(Config.Screen.bAllowOverscan); }, [] { Config.Screen.bAllowOverscan = true; } },
		{ "confirm-quit 0", { "--confirm-quit", "0" }, true, nullptr, [] { EXPECT_FALSE(Config.Log.bConfirmQuit); } },
		{ "gemdos-conv on", { "--gemdos-conv", "on" }, true, nullptr,
		  [] { EXPECT_TRUE(Config.HardDisk.bFilenameConversion); } },
		{ "machine bool clears auto-restore", { "--compatible", "false" }, true, nullptr,
		  [] { EXPECT_FALSE(Config.System.bCompatibleCpu); EXPECT_FALSE(RestoreAutoSaveAtStart); } },
		{ "mmu y", { "--mmu", "y" }, true, nullptr, [] { EXPECT_TRUE(Config.System.bMMU); } },
		{ "natfeats", { "--natfeats", "yes" }, true, "Native Features enabled.", [] { EXPECT_TRUE(Config.Log.bNatFeats); } },
		{ "missing value", { "--borders" }, false, "Missing argument", nullptr },
	});
}

// Out-of-range numbers are mostly refused with the option's own message, and text that is no whole
// decimal number with "Not a number". Numbers beyond 31 bits, such as 2147483648 or 99999999999,
// are among the rows because they must meet the same range check and not wrap into a small valid
// value.
TEST_F(OptionsTest, NumericOptionsAndTheirRanges)
{
	// Some values are adjusted instead of refused: TT RAM is rounded up (5 gives 8, 255 gives
	// 256), CPU level 6 is stored as 5 although 5 itself is refused, 24 bits per pixel become 32,
	// and the VDI sizes are held within their limits (width 0 gives 320, a huge height gives
	// 1280). Zoom sets the window limits, and zoom 2 is not simply double zoom 1: 416x312 becomes
	// 832x588.
	RunCases({
		{ "memsize 14", { "--memsize", "14" }, true, nullptr,
		  [] { EXPECT_EQ(Config.Memory.nMemorySize, 14); EXPECT_FALSE(RestoreAutoSaveAtStart); } },
		{ "memsize 15", { "-s", "15" }, false, "Invalid memory size", nullptr },
		{ "memsize -1", { "--memsize", "-1" }, false, "Invalid memory size", nullptr },
		{ "ttram 5", { "--ttram", "5" }, true, nullptr, [] { EXPECT_EQ(Config.Memory.nTTRamSize, 8); } },
		{ "ttram 255", { "--ttram", "255" }, true, nullptr, [] { EXPECT_EQ(Config.Memory.nTTRamSize, 256); } },
		{ "ttram 0", { "--ttram", "0" }, true, nullptr, [] { EXPECT_EQ(Config.Memory.nTTRamSize, 0); } },
		{ "ttram 300", { "--ttram", "300" }, false, "Invalid TT RAM size", nullptr },
		{ "ttram -7", { "--ttram", "-7" }, false, "Invalid TT RAM size", nullptr },
		{ "ttram huge", { "--ttram", "99999999999" }, false, "Invalid TT RAM size", nullptr },
		{ "cpulevel 6", { "--cpulevel", "6" }, true, nullptr, [] { EXPECT_EQ(Config.System.nCpuLevel, 5); } },
		{ "cpulevel 5", { "--cpulevel", "5" }, false, "Invalid CPU level", nullptr },
		{ "cpulevel 4", { "--cpulevel", "4" }, true, nullptr, [] { EXPECT_EQ(Config.System.nCpuLevel, 4); } },
		{ "cpuclock 12", { "--cpuclock", "12" }, false, "Invalid CPU clock", nullptr },
		{ "bpp 0", { "--bpp", "0" }, false, "Invalid bit depth", nullptr },
		{ "bpp 24", { "--bpp", "24" }, true, "Dovrin window BPP = 32.", [] { EXPECT_EQ(Config.Screen.nForceBpp, 32); } },
		{ "spec512 512", { "--spec512", "512" }, true, nullptr, [] { EXPECT_EQ(Config.Screen.nSpec512Threshold, 512); } },
		{ "spec512 513", { "--spec512", "513" }, false, "Invalid palette writes per line threshold for Spec512", nullptr },
		{ "zoom 1", { "-z", "1" }, true, nullptr,
		  [] { EXPECT_EQ(Config.Screen.nMaxWidth, 416); EXPECT_EQ(Config.Screen.nMaxHeight, 312); } },
		{ "zoom 2", { "--zoom", "2" }, true, nullptr,
		  [] { EXPECT_EQ(Config.Screen.nMaxWidth, 832); EXPECT_EQ(Config.Screen.nMaxHeight, 588); } },
		{ "zoom 0", { "--zoom", "0" }, false, "Invalid zoom value", nullptr },
		{ "zoom 3", { "--zoom", "3" }, false, "Invalid zoom value", nullptr },
		{ "zoom huge", { "--zoom", "99999999999" }, false, "Invalid zoom value", nullptr },
		{ "frameskips -1", { "--frameskips", "-1" }, false, "Invalid frame skip value, must be 0-50", nullptr },
		{ "frameskips 9", { "--frameskips", "9" }, true, nullptr, [] { EXPECT_EQ(Config.Screen.nFrameSkips, 9); } },
		{ "frameskips 50", { "--frameskips", "50" }, true, nullptr, [] { EXPECT_EQ(Config.Screen.nFrameSkips, 50); } },
		{ "frameskips 51", { "--frameskips", "51" }, false, "Invalid frame skip value, must be 0-50", nullptr },
		{ "frameskips huge", { "--frameskips", "2147483648" }, false, "Invalid frame skip value, must be 0-50", nullptr },
		{ "max-width 0", { "--max-width", "0" }, true, nullptr, [] { EXPECT_EQ(Config.Screen.nMaxWidth, 0); } },
		{ "max-width 8192", { "--max-width", "8192" }, true, nullptr, [] { EXPECT_EQ(Config.Screen.nMaxWidth, 8192); } },
		{ "max-width 8193", { "--max-width", "8193" }, false, "Invalid window size, must be 0-8192", nullptr },
		{ "max-height -1", { "--max-height", "-1" }, false, "Invalid window size, must be 0-8192", nullptr },
		{ "max-height 600", { "--max-height", "600" }, true, nullptr, [] { EXPECT_EQ(Config.Screen.nMaxHeight, 600); } },
		{ "run-vbls 1", { "--run-vbls", "1" }, true, "Exit after 1 VBLs.", [] { EXPECT_EQ(ExitAfterVbls, 1u); } },
		{ "run-vbls 2^31-1", { "--run-vbls", "2147483647" }, true, nullptr,
		  [] { EXPECT_EQ(ExitAfterVbls, 2147483647u); } },
		{ "run-vbls 0", { "--run-vbls", "0" }, false, "Invalid VBL count, must be 1-2147483647", nullptr },
		{ "run-vbls -1", { "--run-vbls", "-1" }, false, "Invalid VBL count, must be 1-2147483647", nullptr },
		{ "run-vbls 2^31", { "--run-vbls", "2147483648" }, false, "Invalid VBL count, must be 1-2147483647", nullptr },
		{ "run-vbls 2^32", { "--run-vbls", "4294967296" }, false, "Invalid VBL count, must be 1-2147483647", nullptr },
		{ "vdi-width 0 is held at the smallest", { "--vdi-width", "0" }, true, nullptr,
		  [] { EXPECT_EQ(Config.Screen.nVdiWidth, 320); EXPECT_TRUE(Config.Screen.bUseExtVdiResolutions); } },
		{ "vdi-height huge is held at the largest", { "--vdi-height", "99999999999" }, true, nullptr,
		  [] { EXPECT_EQ(Config.Screen.nVdiHeight, 1280); } },
		{ "avi-fps 101", { "--avi-fps", "101" }, false, "Invalid frame rate for avi recording", nullptr },
		{ "vdi-planes 2", { "--vdi-planes", "2" }, true, nullptr,
		  [] { EXPECT_EQ(Config.Screen.nVdiColors, 1); EXPECT_TRUE(Config.Screen.bUseExtVdiResolutions); } },
		{ "vdi-planes 3", { "--vdi-planes", "3" }, false, "Unsupported VDI bit-depth", nullptr },
		{ "sound off", { "--sound", "off" }, true, "Sound OFF, frequency = 44100.",
		  [] { EXPECT_FALSE(Config.Sound.bEnableSound); }, [] { Config.Sound.nPlaybackFreq = 44100; } },
		{ "sound 6000", { "--sound", "6000" }, true, nullptr,
		  [] { EXPECT_TRUE(Config.Sound.bEnableSound); EXPECT_EQ(Config.Sound.nPlaybackFreq, 6000); } },
		{ "sound 5999", { "--sound", "5999" }, false, "Unsupported sound frequency", nullptr },
		{ "sound buffer 5", { "--sound-buffer-size", "5" }, false, "Unsupported sound buffer size", nullptr },
		{ "sound buffer 0", { "--sound-buffer-size", "0" }, true, nullptr,
		  [] { EXPECT_EQ(Config.Sound.nSdlAudioBufferSize, 0); }, [] { Config.Sound.nSdlAudioBufferSize = 50; } },
		{ "heads 3", { "--drive-a-heads", "3" }, false, "Invalid number of heads", nullptr },
		{ "heads 1", { "--drive-b-heads", "1" }, true, nullptr, [] { EXPECT_EQ(Config.DiskImage.DriveB_NumberOfHeads, 1); } },
		{ "conout 8", { "--conout", "8" }, false, "Invalid console device vector number", nullptr },
		{ "slowdown 9", { "--slowdown", "9" }, false, "Invalid VBL wait slowdown multiplier", nullptr },
		{ "slowdown 8", { "--slowdown", "8" }, true, nullptr, [] { EXPECT_EQ(VblSlowdown, 8); } },
		// Text that is not a whole number is a usage error, never read as 0.
		{ "memsize abc", { "--memsize", "abc" }, false, "Not a number",
		  [] { EXPECT_EQ(Config.Memory.nMemorySize, 1); } },
		{ "memsize 4M", { "--memsize", "4M" }, false, "Not a number", nullptr },
		{ "cpuclock empty", { "--cpuclock", "" }, false, "Not a number", nullptr },
		{ "sound loud", { "--sound", "loud" }, false, "Not a number", nullptr },
		{ "run-vbls ten", { "--run-vbls", "ten" }, false, "Not a number", nullptr },
		{ "frameskips 0x2", { "--frameskips", "0x2" }, false, "Not a number", nullptr },
	});
}

// --png-level takes a whole decimal number 0-9 (an empty text reads as 0).
TEST_F(OptionsTest, PngLevelIsAWholeNumberFromZeroToNine)
{
	// In the refused rows the level is 4, the value set before each parse, which shows that a
	// refused text changes nothing. The forms " 5" and "+5" are listed because the usual C number
	// functions would accept them.
	const struct {
		const char *text;
		bool ok;
		int level;
	} cases[] = {
		{ "0", true, 0 }, { "9", true, 9 }, { "", true, 0 }, { "10", false, 4 },
		{ "-1", false, 4 }, { "5x", false, 4 }, { " 5", false, 4 }, { "+5", false, 4 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		// Set anew for each row, to a value no accepted row expects, so that a level left
		// unchanged cannot be taken for one that was stored.
		ASSERT_TRUE(Avi_SetCompressionLevel("4"));
		ParseResult r = Parse({ "--png-level", c.text });
		EXPECT_EQ(r.ok, c.ok);
		EXPECT_EQ(Avi_CompressionLevel(), c.level);
		// Works both ways: the message must be there when the text is refused and must be missing
		// when it is accepted.
		EXPECT_EQ(r.err.find("Invalid compression level") != std::string::npos, !c.ok) << r.err;
	}
	// The level is held outside the fixture's saved settings and TearDown has no step for it, so
	// the test itself moves it off the 4 used above.
	Avi_SetCompressionLevel("9");
}

// Values that are words chosen from a list. Several rows use capitals (VGA, WS2, SKIP, DEBUG) to
// show that case does not matter.
TEST_F(OptionsTest, EnumeratedValues)
{
	// Drive letters are stored as their distance from C: C gives 0 and Z gives 23, skip gives -1,
	// and B lies before the first one and is refused. The joystick port is one digit 0-5 inside
	// the option name, so --joy6 and --joy55 match no option, while the literal --joy<port>
	// matches the table's name and fails on its port. "--joystick 12" must not be read as port 1.
	RunCases({
		{ "monitor VGA", { "--monitor", "VGA" }, true, nullptr,
		  [] { EXPECT_EQ(Config.Screen.nMonitorType, MONITOR_TYPE_VGA); EXPECT_FALSE(RestoreAutoSaveAtStart); } },
		{ "monitor unknown", { "--monitor", "hdmi" }, false, "Unknown monitor type", nullptr },
		{ "mono", { "-m" }, true, nullptr, [] { EXPECT_EQ(Config.Screen.nMonitorType, MONITOR_TYPE_MONO); } },
		{ "video-timing ws2", { "--video-timing", "WS2" }, true, "has no effect", [] { EXPECT_EQ(Config.System.VideoTiming, 2); } },
		{ "video-timing random", { "--video-timing", "random" }, true, nullptr, [] { EXPECT_EQ(Config.System.VideoTiming, 0); } },
		{ "video-timing ws5", { "--video-timing", "ws5" }, false, "Unknown video timing mode", nullptr },
		{ "protect-floppy auto", { "--protect-floppy", "auto" }, true, nullptr,
		  [] { EXPECT_EQ(Config.DiskImage.nWriteProtection, 2); EXPECT_EQ(Config.HardDisk.nWriteProtection, 0); } },
		{ "protect-hd on", { "--protect-hd", "on" }, true, nullptr, [] { EXPECT_EQ(Config.HardDisk.nWriteProtection, 1); } },
		{ "protect-hd bad", { "--protect-hd", "yes" }, false, "Unknown option value", nullptr },
		{ "gemdos-case lower", { "--gemdos-case", "lower" }, true, nullptr, [] { EXPECT_EQ(Config.HardDisk.nGemdosCase, 2); } },
		{ "gemdos-drive c", { "--gemdos-drive", "c" }, true, nullptr, [] { EXPECT_EQ(Config.HardDisk.nGemdosDrive, 0); } },
		{ "gemdos-drive Z", { "--gemdos-drive", "Z" }, true, nullptr, [] { EXPECT_EQ(Config.HardDisk.nGemdosDrive, 23); } },
		{ "gemdos-drive skip", { "--gemdos-drive", "SKIP" }, true, nullptr, [] { EXPECT_EQ(Config.HardDisk.nGemdosDrive, -1); } },
		{ "gemdos-drive B", { "--gemdos-drive", "B" }, false, "Invalid <drive>", nullptr },
		{ "gemdos-drive CD", { "--gemdos-drive", "CD" }, false, "Invalid <drive>", nullptr },
		{ "fpu internal", { "--fpu", "internal" }, true, nullptr, [] { EXPECT_EQ(Config.System.n_FPUType, FPU_CPU); } },
		{ "fpu 68881", { "--fpu", "68881" }, true, nullptr, [] { EXPECT_EQ(Config.System.n_FPUType, FPU_68881); } },
		{ "fpu 68883", { "--fpu", "68883" }, false, "Unknown FPU type", nullptr },
		{ "dsp emu", { "--dsp", "emu" }, true, nullptr, [] { EXPECT_EQ(Config.System.nDSPType, DSP_TYPE_EMU); } },
		{ "ym-mixing model", { "--ym-mixing", "model" }, true, nullptr, [] { EXPECT_EQ(Config.Sound.YmVolumeMixing, 3); } },
		{ "avi-vcodec bmp", { "--avi-vcodec", "bmp" }, true, nullptr, [] { EXPECT_EQ(Config.Video.AviRecordVcodec, 1); } },
		{ "avi-vcodec gif", { "--avi-vcodec", "gif" }, false, "Unknown video codec", nullptr },
		{ "log-level DEBUG", { "--log-level", "DEBUG" }, true, nullptr, [] { EXPECT_EQ(Config.Log.nTextLogLevel, 5); } },
		{ "log-level loud", { "--log-level", "loud" }, false, "Unknown log level!", nullptr },
		{ "alert-level bad", { "--alert-level", "never" }, false, "Unknown alert level!", nullptr },
		{ "joy5 keys", { "--joy5", "keys" }, true, nullptr,
		  [] { EXPECT_EQ(Config.Joysticks[5].nJoystickMode, JOYSTICK_KEYBOARD); } },
		{ "joy0 real", { "--joy0", "real" }, true, nullptr,
		  [] { EXPECT_EQ(Config.Joysticks[0].nJoystickMode, JOYSTICK_REALSTICK); } },
		{ "joy6 refused", { "--joy6", "keys" }, false, "Unrecognized option", nullptr },
		{ "joy55 refused", { "--joy55", "keys" }, false, "Unrecognized option", nullptr },
		{ "joy literal name", { "--joy<port>", "keys" }, false, "Invalid joystick port", nullptr },
		{ "joy1 bad type", { "--joy1", "mouse" }, false, "Invalid joystick type", nullptr },
		{ "joystick 3", { "-j", "3" }, true, nullptr, [] { EXPECT_EQ(Config.Joysticks[3].nJoystickMode, JOYSTICK_KEYBOARD); } },
		{ "joystick 6", { "--joystick", "6" }, false, "Invalid joystick port", nullptr },
		{ "joystick 12", { "--joystick", "12" }, false, "Invalid joystick port", nullptr },
		{ "machine unknown", { "--machine", "amiga" }, false, "Unknown machine type", nullptr },
	});
}

TEST_F(OptionsTest, MachinePresetsAndLeftToRightOrder)
{
	// Options take effect one by one as they are read. In "later error stops" the memory size 4
	// stays set although the parse fails, and --ttram after the faulty option is not reached,
	// leaving 0. The prepare functions set the fields a preset should change, or should leave
	// alone, to a telling value.
	RunCases({
		{ "tt then 16 MHz", { "--machine", "tt", "--cpuclock", "16" }, true, nullptr,
		  [] {
			  EXPECT_EQ(Config.System.nModelType, MACHINE_TT);
			  EXPECT_EQ(Config.System.nCpuLevel, 3);
			  // The clock option comes after the machine option and so has the last word over the
			  // preset.
			  EXPECT_EQ(Config.System.nCpuFreq, 16);
			  EXPECT_EQ(Config.System.n_FPUType, FPU_68882);
			  EXPECT_TRUE(Config.System.bFpuCompatFlag);
			  EXPECT_FALSE(RestoreAutoSaveAtStart);
		  },
		  [] { Config.System.bFpuCompatFlag = false; } },
		{ "falcon", { "--machine", "Falcon" }, true, nullptr,
		  [] {
			  EXPECT_EQ(Config.System.nModelType, MACHINE_FALCON);
			  EXPECT_EQ(Config.System.nCpuFreq, 16);
			  EXPECT_EQ(Config.System.nDSPType, DSP_TYPE_EMU);
			  // The row starts with a 68881 set, so the preset must actively take the FPU out.
			  EXPECT_EQ(Config.System.n_FPUType, FPU_NONE);
			  EXPECT_TRUE(Config.System.bMMU); // the Falcon preset leaves it
		  },
		  [] { Config.System.bMMU = true; Config.System.n_FPUType = FPU_68881; } },
		{ "megaste after tt", { "--machine", "tt", "--machine", "megaste" }, true, nullptr,
		  [] {
			  // The second preset must undo what the first one set: the CPU level goes from the
			  // TT's 3 back to 0 and the FPU is gone again.
			  EXPECT_EQ(Config.System.nModelType, MACHINE_MEGA_STE);
			  EXPECT_EQ(Config.System.nCpuLevel, 0);
			  EXPECT_EQ(Config.System.nCpuFreq, 16);
			  EXPECT_EQ(Config.System.n_FPUType, FPU_NONE);
			  // Here the preset does clear the MMU flag, unlike the Falcon's, which leaves it as
			  // it finds it.
			  EXPECT_FALSE(Config.System.bMMU);
			  EXPECT_TRUE(Config.System.bAddressSpace24);
		  },
		  [] { Config.System.bMMU = true; Config.System.bAddressSpace24 = false; } },
		{ "later error stops", { "--memsize", "4", "--memsize", "99", "--ttram", "8" }, false, "Invalid memory size",
		  [] { EXPECT_EQ(Config.Memory.nMemorySize, 4); EXPECT_EQ(Config.Memory.nTTRamSize, 0); } },
		{ "unrecognized", { "--no-such-option" }, false, "Unrecognized option", nullptr },
	});
}

// ---------------------------------------------------------------------------
// Files, folders and devices

TEST_F(OptionsTest, FileAndFolderOptions)
{
	// A name may have 259 characters, which with its closing zero makes 260; one more is refused
	// and the old name stays whole. Files to be written, such as the log and the AVI file, need
	// not exist, but a TOS image or configuration file must. The word "none", in any case,
	// switches a disk off, and for --harddrive an empty text does so too.
	RunCases({
		{ "tos exists", { "--tos", "$S/tos.img" }, true, nullptr,
		  [] { EXPECT_EQ(Config.Rom.szTosImageFileName, Scratch + "/tos.img"); EXPECT_FALSE(RestoreAutoSaveAtStart); } },
		{ "tos missing", { "-t", "$S/missing.img" }, false,
		  "Given file doesn't exist or permissions prevent access to it!", nullptr },
		{ "tos is a folder", { "--tos", "$S/hd" }, false, "Given file doesn't exist", nullptr },
		{ "tos too long", { "--tos", "$LONG" }, false, "File name too long!",
		  [] { EXPECT_EQ(strlen(Config.Rom.szTosImageFileName), 0u); },
		  [] { Config.Rom.szTosImageFileName[0] = '\0'; } },
		{ "log-file unchecked", { "--log-file", "$S/new.log" }, true, nullptr,
		  [] { EXPECT_EQ(Config.Log.sLogFileName, Scratch + "/new.log"); } },
		{ "trace-file too long", { "--trace-file", "$LONG" }, false, "File name too long!", nullptr },
		{ "259 characters fit", { "--avi-file", "$N259" }, true, nullptr,
		  [] { EXPECT_EQ(Config.Video.AviRecordFile, NameOfLength(259)); } },
		{ "260 characters do not", { "--avi-file", "$N260" }, false, "File name too long!",
		  [] { EXPECT_STREQ(Config.Video.AviRecordFile, "old.avi"); },
		  [] { strcpy(Config.Video.AviRecordFile, "old.avi"); } },
		{ "harddrive of 260 characters", { "--harddrive", "$N260" }, false, "File name too long!",
		  [] { EXPECT_FALSE(Config.HardDisk.bUseHardDiskDirectory); } },
		{ "memstate", { "--memstate", "$S/tos.img" }, true, nullptr,
		  [] {
			  // Parsing records the name and the request, no more: the file given here is not a
			  // memory state, and the parse still succeeds.
			  EXPECT_TRUE(RestoreSnapshotAtStart);
			  // Auto-save is on in this row, yet an explicitly named snapshot takes the place of
			  // the auto-saved one.
			  EXPECT_FALSE(RestoreAutoSaveAtStart);
			  EXPECT_EQ(Config.Memory.szMemoryCaptureFileName, Scratch + "/tos.img");
		  } },
		{ "keymap", { "-k", "$S/tos.img" }, true, nullptr,
		  [] { EXPECT_EQ(Config.Keyboard.nKeymapType, KEYMAP_LOADED); EXPECT_EQ(Config.Keyboard.szMappingFileName, Scratch + "/tos.img"); } },
		{ "disk-a", { "--disk-a", "$S/disk.st" }, true, nullptr,
		  [] {
			  EXPECT_EQ(Config.DiskImage.szDiskAFileName, Scratch + "/disk.st");
			  // Putting a disk in drive A makes the machine boot from floppy; the row for drive B
			  // shows that a disk there leaves the boot choice alone.
			  EXPECT_FALSE(Config.HardDisk.bBootFromHardDisk);
			  EXPECT_FALSE(RestoreAutoSaveAtStart);
		  },
		  [] { Config.HardDisk.bBootFromHardDisk = true; } },
		{ "disk-b keeps the boot drive", { "--disk-b", "$S/disk.st" }, true, nullptr,
		  [] { EXPECT_EQ(Config.DiskImage.szDiskBFileName, Scratch + "/disk.st"); EXPECT_TRUE(Config.HardDisk.bBootFromHardDisk); },
		  [] { Config.HardDisk.bBootFromHardDisk = true; } },
		{ "disk-a missing", { "--disk-a", "$S/nodisk.st" }, false, "Not a disk image", nullptr },
		{ "disk-a none", { "--disk-a", "NONE" }, true, nullptr, [] { EXPECT_EQ(Config.DiskImage.szDiskAFileName[0], '\0'); },
		  [] { strcpy(Config.DiskImage.szDiskAFileName, "old.st"); } },
		{ "disk-a too long", { "--disk-a", "$LONG" }, false, "File name too long!", nullptr },
		{ "harddrive", { "-d", "$S/hd" }, true, nullptr,
		  [] {
			  EXPECT_TRUE(Config.HardDisk.bUseHardDiskDirectory);
			  // Naming a folder both turns the hard disk on and boots from it, and "none" takes
			  // both back.
			  EXPECT_TRUE(Config.HardDisk.bBootFromHardDisk);
			  EXPECT_EQ(Config.HardDisk.szHardDiskDirectory[0], Scratch + "/hd");
			  EXPECT_FALSE(RestoreAutoSaveAtStart);
		  } },
		{ "harddrive none", { "--harddrive", "none" }, true, nullptr,
		  [] { EXPECT_FALSE(Config.HardDisk.bUseHardDiskDirectory); EXPECT_FALSE(Config.HardDisk.bBootFromHardDisk); },
		  [] { Config.HardDisk.bUseHardDiskDirectory = true; Config.HardDisk.bBootFromHardDisk = true; } },
		{ "harddrive empty", { "--harddrive", "" }, true, nullptr,
		  [] { EXPECT_FALSE(Config.HardDisk.bUseHardDiskDirectory); } },
		{ "harddrive too long", { "--harddrive", "$LF" }, false, "File name too long!",
		  [] { EXPECT_FALSE(Config.HardDisk.bUseHardDiskDirectory); } },
		{ "configfile", { "--configfile", "$S/extra.cfg" }, true, nullptr,
		  [] { EXPECT_EQ(UserConfigFilePath, Scratch + "/extra.cfg"); EXPECT_TRUE(RestoreAutoSaveAtStart); },
		  [] { Config.Memory.bAutoSave = false; } },
		{ "configfile missing", { "-c", "$S/missing.cfg" }, false, "Given file doesn't exist", nullptr },
	});
}

TEST_F(OptionsTest, DeviceOptions)
{
	// Files that are read, such as disk images and the MIDI input, must exist, or the device stays
	// off. Outputs like the printer file or the serial output may be new, and "stdout" is stored
	// as it stands. For ACSI the part before "=" is the device number 0-7; without one, device 0
	// is meant.
	RunCases({
		{ "acsi id=file", { "--acsi", "3=$S/disk.st" }, true, nullptr,
		  [] {
			  EXPECT_TRUE(Config.Acsi[3].bUseDevice);
			  EXPECT_EQ(Config.Acsi[3].sDeviceFile, Scratch + "/disk.st");
			  // Makes sure that the number was used: a parser that ignored it would have set up
			  // device 0.
			  EXPECT_FALSE(Config.Acsi[0].bUseDevice);
			  EXPECT_FALSE(RestoreAutoSaveAtStart);
		  } },
		{ "acsi file only", { "--acsi", "$S/disk.st" }, true, nullptr,
		  [] { EXPECT_TRUE(Config.Acsi[0].bUseDevice); EXPECT_EQ(Config.Acsi[0].sDeviceFile, Scratch + "/disk.st"); } },
		{ "acsi id 9", { "--acsi", "9=$S/disk.st" }, false, "Invalid ACSI drive <id>, must be 0-7", nullptr },
		{ "acsi none", { "--acsi", "2=none" }, true, nullptr, [] { EXPECT_FALSE(Config.Acsi[2].bUseDevice); },
		  [] { Config.Acsi[2].bUseDevice = true; } },
		{ "acsi missing", { "--acsi", "1=$S/missing.img" }, false, "Given file doesn't exist",
		  [] { EXPECT_FALSE(Config.Acsi[1].bUseDevice); } },
		{ "acsi too long", { "--acsi", "4=$LONG" }, false, "File name too long!", nullptr },
		{ "ide-master", { "--ide-master", "$S/disk.st" }, true, nullptr,
		  [] { EXPECT_TRUE(Config.HardDisk.bUseIdeMasterHardDiskImage); EXPECT_FALSE(RestoreAutoSaveAtStart); } },
		{ "ide-slave missing", { "--ide-slave", "$S/missing.img" }, false, "Given file doesn't exist", nullptr },
		{ "printer to a new file", { "--printer", "$S/print.out" }, true, nullptr,
		  [] { EXPECT_TRUE(Config.Printer.bEnablePrinting); EXPECT_EQ(Config.Printer.szPrintToFileName, Scratch + "/print.out"); } },
		{ "printer none", { "--printer", "None" }, true, nullptr, [] { EXPECT_FALSE(Config.Printer.bEnablePrinting); },
		  [] { Config.Printer.bEnablePrinting = true; } },
		{ "midi-in must exist", { "--midi-in", "$S/missing.mid" }, false, "Given file doesn't exist",
		  [] { EXPECT_FALSE(Config.Midi.bEnableMidi); } },
		{ "rs232-out need not exist", { "--rs232-out", "stdout" }, true, nullptr,
		  [] { EXPECT_TRUE(Config.RS232.bEnableRS232); EXPECT_STREQ(Config.RS232.szOutFileName, "stdout"); } },
		{ "rs232-in too long", { "--rs232-in", "$LONG" }, false, "File name too long!", nullptr },
	});
}

TEST_F(OptionsTest, FreeArgument)
{
	// Only the last argument may come without an option, and only if no option takes it as its
	// value: the folder in front of --mono is refused, and the image after --tos is not mounted as
	// a disk. The over-long cases differ: a folder or a program's folder gives the message but
	// lets the parse succeed with the hard drive off, while an image name makes it fail.
	RunCases({
		{ "folder", { "$S/hd" }, true, nullptr,
		  [] {
			  // The same result as --harddrive with this folder.
			  EXPECT_TRUE(Config.HardDisk.bUseHardDiskDirectory);
			  EXPECT_TRUE(Config.HardDisk.bBootFromHardDisk);
			  EXPECT_EQ(Config.HardDisk.szHardDiskDirectory[0], Scratch + "/hd");
			  EXPECT_FALSE(RestoreAutoSaveAtStart);
		  } },
		{ "program", { "$S/prog/game.prg" }, true, nullptr,
		  [] {
			  EXPECT_TRUE(Config.HardDisk.bUseHardDiskDirectory);
			  EXPECT_TRUE(Config.HardDisk.bBootFromHardDisk);
			  // A program is reached through its folder, which becomes the hard disk directory;
			  // the file name is not part of it.
			  EXPECT_EQ(Config.HardDisk.szHardDiskDirectory[0], Scratch + "/prog");
		  } },
		{ "floppy image", { "--mono", "$S/disk.st" }, true, nullptr,
		  [] {
			  EXPECT_EQ(Config.DiskImage.szDiskAFileName, Scratch + "/disk.st");
			  // A free disk image is treated like --disk-a: it goes in drive A and turns off
			  // booting from hard disk.
			  EXPECT_FALSE(Config.HardDisk.bBootFromHardDisk);
			  EXPECT_EQ(Config.Screen.nMonitorType, MONITOR_TYPE_MONO);
		  },
		  [] { Config.HardDisk.bBootFromHardDisk = true; } },
		{ "nothing there", { "$S/nothing.st" }, false, "Not a disk image, Atari program or directory", nullptr },
		{ "not the last argument", { "$S/hd", "--mono" }, false, "Unrecognized option",
		  [] { EXPECT_FALSE(Config.HardDisk.bUseHardDiskDirectory); } },
		{ "value of the last option", { "--tos", "$S/tos.img" }, true, nullptr,
		  [] { EXPECT_FALSE(Config.HardDisk.bUseHardDiskDirectory); } },
		// Refused, not cut; the parse goes on with the hard drive off.
		{ "folder too long", { "$LF" }, true, "File name too long!",
		  [] { EXPECT_FALSE(Config.HardDisk.bUseHardDiskDirectory); },
		  [] { Config.HardDisk.bUseHardDiskDirectory = true; } },
		{ "program in a folder too long", { "$LF/game.prg" }, true, "File name too long!",
		  [] { EXPECT_FALSE(Config.HardDisk.bUseHardDiskDirectory); },
		  [] { Config.HardDisk.bUseHardDiskDirectory = true; } },
		{ "image name too long", { "$LONG" }, false, "File name too long!", nullptr },
		// Opened without waiting for a writer, and refused
		{ "a FIFO", { "$S/fifo.prg" }, false, "is not a regular file!", nullptr },
	});
}

// ---------------------------------------------------------------------------
// Start-up requests and the debug options

TEST_F(OptionsTest, StartupRequests)
{
	// Set beforehand so that the test can see the parse clear a request left from earlier, even
	// with no arguments at all.
	RestoreSnapshotAtStart = true;
	ParseResult r = Parse({});
	EXPECT_TRUE(r.ok);
	EXPECT_FALSE(RestoreSnapshotAtStart);
	EXPECT_TRUE(RestoreAutoSaveAtStart); // the auto-save setting
	// Zero as long as --no-parachute has not been given; afterwards the function returns a single
	// bit.
	EXPECT_EQ(Options_NoParachuteFlag(), 0u);

	r = Parse({ "--fullscreen", "--no-parachute", "--avirecord" });
	EXPECT_TRUE(r.ok);
	EXPECT_TRUE(Config.Screen.bFullScreen);
	EXPECT_TRUE(RecordAviAtStart);
	EXPECT_EQ(Options_NoParachuteFlag(), 0x100000u);
	EXPECT_TRUE(RestoreAutoSaveAtStart); // none of these changes the machine
}

TEST_F(OptionsTest, TraceHelpEndsTheParse)
{
	// Like --help, the list of trace flags ends the parse with false. The result alone does not
	// tell this from an unknown flag; the text on standard error does.
	ParseResult r = Parse({ "--trace", "help" });
	EXPECT_FALSE(r.ok);
	EXPECT_NE(r.err.find("video_sync"), std::string::npos);
	EXPECT_EQ(r.err.find("Error"), std::string::npos); // quietly, without an error line

	r = Parse({ "--trace", "no_such_flag" });
	EXPECT_FALSE(r.ok);
	EXPECT_NE(r.err.find("Unknown flag type"), std::string::npos);

	// Several flags may be given at once, separated by commas.
	EXPECT_TRUE(Parse({ "--trace", "fdc,acia" }).ok);
}

// --disasm takes help, qel, ext or an output-flag bitmask 0-15; any other
// text is a usage error.
TEST_F(OptionsTest, DisasmTakesItsChoicesAndBitmasksOnly)
{
	// The flags are four bits, so 15 (1 + 2 + 4 + 8) is the largest mask and 16 the first with an
	// unknown one. Text that starts with a digit is judged as a mask, so "3x" gets the mask's
	// message, while "-1" and the empty text count as unknown words. The message names the old and
	// the new flags, hence the start from 0. With qel selected a mask draws a warning but is still
	// stored.
	RunCases({
		{ "qel", { "--disasm", "qel" }, true, "Selected QEL CPU core internal disassembler.",
		  [] { EXPECT_TRUE(Config.Debugger.bDisasmQel); } },
		{ "EXT", { "--disasm", "EXT" }, true, "Selected external disassembler.",
		  [] { EXPECT_FALSE(Config.Debugger.bDisasmQel); }, [] { Config.Debugger.bDisasmQel = true; } },
		{ "bitmask 15", { "--disasm", "15" }, true, "Changed CPU disassembly output flags from 0 to 15.",
		  [] { EXPECT_EQ(Config.Debugger.nDisasmOptions, 15); }, [] { Config.Debugger.nDisasmOptions = 0; } },
		{ "bitmask with qel", { "--disasm", "qel", "--disasm", "3" }, true,
		  "WARNING: disassembly options are supported only for '--disasm ext'!",
		  [] { EXPECT_EQ(Config.Debugger.nDisasmOptions, 3); } },
		{ "bitmask 16", { "--disasm", "16" }, false, "unknown flags in the bitmask",
		  [] { EXPECT_EQ(Config.Debugger.nDisasmOptions, 0); }, [] { Config.Debugger.nDisasmOptions = 0; } },
		{ "bitmask with a tail", { "--disasm", "3x" }, false, "unknown flags in the bitmask", nullptr },
		{ "word", { "--disasm", "pretty" }, false, "invalid disasm option", nullptr },
		{ "negative", { "--disasm", "-1" }, false, "invalid disasm option", nullptr },
		{ "empty", { "--disasm", "" }, false, "invalid disasm option", nullptr },
	});
	// help lists the choices and ends the parse without an error line
	const ParseResult r = Parse({ "--disasm", "help" });
	EXPECT_FALSE(r.ok);
	// One line of the list, the one for bit 8, stands for the whole help text.
	EXPECT_NE(r.err.find("\t8: stack pointer as 'SP', not 'A7'\n"), std::string::npos) << r.err;
	EXPECT_EQ(r.err.find("Error"), std::string::npos) << r.err;
}

// Body of the two exit tests, run in a child process. It calls Options_Parse directly and not
// through Parse, whose capture would keep the error text away from the pattern match of the exit
// test.
void ParseAndSave()
{
	// The memory size has to come before --saveconfig: options act from left to right, and the
	// program ends at the save.
	const char *argv[] = { "dovrin", "--memsize", "4", "--saveconfig" };
	Options_Parse(4, argv);
	// The value 3 differs from the 0 and 1 the two tests wait for, so a parse that returned would
	// fail either of them.
	std::exit(3); // not reached: --saveconfig ends the program
}

TEST_F(OptionsTest, SaveConfigWritesTheFileAndExitsWithZero)
{
	const std::string path = Scratch + "/saved.cfg";
	// A file left by an earlier run could otherwise satisfy the check below without anything being
	// saved.
	std::filesystem::remove(path);
	// Names the file that --saveconfig writes. It is set in the test before the child process
	// runs, so both sides agree on the path.
	snprintf(UserConfigFilePath, sizeof(UserConfigFilePath), "%s", path.c_str());
	// The exit ends only the child, and its changes to the configuration are lost with it, but the
	// file it wrote stays for the parent to read. The empty pattern matches any error text.
	EXPECT_EXIT(ParseAndSave(), testing::ExitedWithCode(0), "");
	std::ifstream in(path);
	std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// The default size is 1, so a 4 in the file must come from the command line.
	EXPECT_NE(text.find("nMemorySize = 4"), std::string::npos) << text;
}

TEST_F(OptionsTest, SaveConfigThatFailsExitsWithTheFailureValue)
{
	// The folders on the way to this file do not exist, so the save cannot create it.
	snprintf(UserConfigFilePath, sizeof(UserConfigFilePath), "%s", (Scratch + "/no/such/folder/saved.cfg").c_str());
	EXPECT_EXIT(ParseAndSave(), testing::ExitedWithCode(1), "Error while updating section");
}

// ---------------------------------------------------------------------------
// Helpers used by other components

TEST(OptionsHelpers, ClampToStep)
{
	// The result is a multiple of the step inside the limits. 385 with step 128 gives 3 x 128 =
	// 384. 100 lies below 320, and the next multiple from there is again 384. 3000 lies above
	// 2000, and 15 x 128 = 1920 is the last multiple that fits. The negative rows end at the
	// minimum 0.
	struct {
		int value, step, min, max, expected;
	} cases[] = {
		{ 385, 128, 320, 2048, 384 },  // aligned down
		{ 100, 128, 320, 2048, 384 },  // below: the minimum aligned up
		{ 3000, 128, 320, 2000, 1920 }, // above: the maximum aligned down
		{ 3000, 128, 320, 2048, 2048 },
		{ 6, 4, 0, 256, 4 },
		{ 14, 4, 0, 256, 12 },
		{ -3, 4, 0, 256, 0 },          // division truncates toward zero
		{ -9, 4, 0, 256, 0 },
		{ 260, 4, 0, 256, 256 },
		{ 640, 16, 208, 1280, 640 },
	};
	for (const auto &c : cases)
		EXPECT_EQ(Options_ClampToStep(c.value, c.step, c.min, c.max), c.expected)
			<< c.value << " step " << c.step;
}

// Uses the fixture for its files only; no option is parsed.
TEST_F(OptionsTest, IsAtariProgram)
{
	// The sample program has just six bytes, so its leading mark is enough and no full program
	// header is asked for. A missing file and a folder give a plain false like any other file that
	// is no program.
	struct {
		const char *file;
		bool expected;
	} cases[] = {
		{ "/prog/game.prg", true },
		{ "/notprog.prg", false },
		{ "/short.prg", false },
		{ "/missing.prg", false },
		{ "/prog", false },
	};
	for (const auto &c : cases)
		EXPECT_EQ(Options_IsAtariProgram((Scratch + c.file).c_str()), c.expected) << c.file;
}

// Option names are completed one per call, in the manner of a readline generator: state 0 begins a
// search, later calls go on with it, and null ends it.
TEST(OptionsHelpers, MatchOptionCompletesLongNames)
{
	// The matches come in table order and regardless of case. A text that is itself a full name,
	// like --debug, is among its own completions.
	struct {
		const char *text;
		std::vector<std::string> expected;
	} cases[] = {
		{ "--sou", { "--sound", "--sound-buffer-size", "--sound-sync" } },
		{ "--JOY", { "--joystick", "--joy<port>" } }, // the port rows complete once
		{ "--debug", { "--debug", "--debug-except" } },
		{ "--zzz", {} },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		std::vector<std::string> got;
		// Has no end condition of its own: the loop relies on the null that follows the last
		// match. For "--zzz" that null comes with the first call.
		for (int state = 0;; state++) {
			char *match = Options_MatchOption(c.text, state);
			if (!match)
				break;
			got.push_back(match);
			// Each match is a separate allocation that belongs to the caller. The vector has made
			// its own copy by now, so the text can go.
			free(match);
		}
		EXPECT_EQ(got, c.expected);
	}
}

} // namespace
