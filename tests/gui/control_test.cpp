// Keyboard shortcuts and remote-control commands, checked by what they do to
// the pending action, the configuration and the messages on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "configuration.h"
#include "log.h"
#include "main.h"
#include "gui/control.h"
#include "gui/shortcut.h"
#include "host/hostevents.h"
#include "io/ikbd.h"
#include "support/capture.h"
#include "support/testdata.h"

namespace {

class ControlTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		// The log's refusals on standard error, with the other messages
		saved_log = LogFile;
		saved_level = TextLogLevel;
		LogFile = stderr;
		TextLogLevel = LOG_WARN;
		saved = Config;
		Configuration_SetDefaults();
		Shortcut_PendingAction = SHORTCUT_NONE;
	}
	void TearDown() override
	{
		LogFile = saved_log;
		TextLogLevel = saved_level;
		Shortcut_PendingAction = SHORTCUT_NONE;
		Config = saved;
	}
	// Runs the commands and returns what they printed.
	static std::string Run(const char *text)
	{
		testing::internal::CaptureStderr();
		Control_ProcessCommands(text);
		return testing::internal::GetCapturedStderr();
	}
	static bool Has(const std::string &out, const std::string &text) { return out.find(text) != std::string::npos; }
	ConfigParams saved;
	FILE *saved_log = nullptr;
	int saved_level = 0;
};

TEST_F(ControlTest, ShortcutKeysByTheLeftAltState)
{
	Config.Shortcut.withModifier[SHORTCUT_PAUSE] = 'x';
	Config.Shortcut.withoutModifier[SHORTCUT_FASTFORWARD] = 'x';
	struct Case {
		int modifiers;
		int32_t key;
		int action; // pending afterwards
	};
	const Case cases[] = {
	    {HOSTMOD_LALT, 'q', SHORTCUT_QUIT},
	    {HOSTMOD_RALT, 'q', SHORTCUT_NONE},         // right Alt: the table of keys alone
	    {HOSTMOD_LALT, 'x', SHORTCUT_PAUSE},        // bound in both tables
	    {0, 'x', SHORTCUT_FASTFORWARD},
	    {0, 19, SHORTCUT_PAUSE},                    // the Pause key alone
	    {0, 'p', SHORTCUT_NONE},                    // a letter alone reaches the machine
	    {0, 0, SHORTCUT_NONE},                      // a key the host cannot name
	    {HOSTMOD_LALT, 0, SHORTCUT_NONE},
	};
	for (const Case &c : cases) {
		Shortcut_PendingAction = SHORTCUT_NONE;
		EXPECT_EQ(Shortcut_CheckKey(c.modifiers, c.key, false), c.action != SHORTCUT_NONE) << c.key;
		EXPECT_EQ(Shortcut_PendingAction, SHORTCUT_NONE) << "a release makes nothing pending";
		Shortcut_CheckKey(c.modifiers, c.key, true);
		EXPECT_EQ(Shortcut_PendingAction, c.action) << c.key << " with modifiers " << c.modifiers;
	}

	// The pending fast-forward runs once, between frames.
	Shortcut_PendingAction = SHORTCUT_FASTFORWARD;
	const bool fast = Config.System.bFastForward;
	Shortcut_PerformPending();
	EXPECT_NE(Config.System.bFastForward, fast);
	EXPECT_EQ(Shortcut_PendingAction, SHORTCUT_NONE);
	Shortcut_PerformPending();
	EXPECT_NE(Config.System.bFastForward, fast);
	// The pause key toggles pausing.
	EmulationActive = true;
	Shortcut_PendingAction = SHORTCUT_PAUSE;
	Shortcut_PerformPending();
	EXPECT_FALSE(EmulationActive);
	Shortcut_PendingAction = SHORTCUT_PAUSE;
	Shortcut_PerformPending();
	EXPECT_TRUE(EmulationActive);
}

TEST_F(ControlTest, ShortcutsByRemoteName)
{
	// recsound does nothing while the host audio is off
	EXPECT_EQ(Run("dovrin-shortcut recsound"), "");
	// An action pending from a key stays; the remote one fails.
	Shortcut_PendingAction = SHORTCUT_PAUSE;
	EXPECT_EQ(Run("dovrin-shortcut screenshot"), "Shortcut invocation failed, shortcut already active\n");
	EXPECT_EQ(Shortcut_PendingAction, SHORTCUT_PAUSE);
	Shortcut_PendingAction = SHORTCUT_NONE;
	const std::string out = Run("dovrin-shortcut fullscreen");
	EXPECT_TRUE(Has(out, "WARNING: unknown shortcut 'fullscreen'\n\nDovrin shortcuts are:\n- mousegrab\n")) << out;
	EXPECT_TRUE(Has(out, "- quit\n")) << out;
}

// The user shared the host folder write-protected: a remote line may still
// name a file there to read, but none to write, make or rename, and the
// protection stays.
TEST_F(ControlTest, AWriteProtectedSharedFolderTakesNoWritesFromRemoteLines)
{
	const std::string dir = TestData_ScratchDir("control_protected");
	const TestData_RemovedAtEnd removed{dir};
	Config.HardDisk.bUseHardDiskDirectory = true;
	snprintf(Config.HardDisk.szHardDiskDirectory[0], FILE_PATH_MAX, "%s", dir.c_str());
	Config.HardDisk.nWriteProtection = 1;
	std::ofstream(dir + "/keep.txt") << "KEEP\n";
	const struct {
		std::string line, refusal; // refusal empty: the line is taken
	} cases[] = {
	    {"dovrin-path memsave " + dir + "/a.sav", "'dovrin-path memsave' with '" + dir + "/a.sav' refused: the shared host folder is write-protected"},
	    {"dovrin-option --printer " + dir + "/p.txt", "'--printer' with '" + dir + "/p.txt' refused: the shared host folder is write-protected"},
	    {"dovrin-debug savebin " + dir + "/x.bin 0 16", "'savebin' with '" + dir + "/x.bin' refused: the shared host folder is write-protected"},
	    {"dovrin-debug rename " + dir + "/keep.txt " + dir + "/gone.txt", "'rename' with '" + dir + "/keep.txt' refused: the shared host folder is write-protected"},
	    {"dovrin-option --protect-hd off", "'--protect-hd' refused: the write protection is the user's to lower"},
	    {"dovrin-path rs232in " + dir + "/keep.txt", ""},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.line);
		const std::string out = Run(c.line.c_str());
		if (c.refusal.empty())
			EXPECT_FALSE(Has(out, "refused")) << out;
		else
			EXPECT_TRUE(Has(out, "Remote control: " + c.refusal)) << out;
	}
	EXPECT_EQ(std::string(Config.RS232.szInFileName), dir + "/keep.txt");
	EXPECT_NE(std::string(Config.Memory.szMemoryCaptureFileName), dir + "/a.sav");
	EXPECT_FALSE(Config.Printer.bEnablePrinting);
	EXPECT_EQ(Config.HardDisk.nWriteProtection, 1);
	std::vector<std::string> files;
	for (const auto &entry : std::filesystem::directory_iterator(dir))
		files.push_back(entry.path().filename().string());
	EXPECT_EQ(files, std::vector<std::string>{"keep.txt"});
	EXPECT_EQ(TestData_ReadText(dir + "/keep.txt"), "KEEP\n");
}

// An option that switches a device on from a remote line: the device opens
// its other file too (--midi-in opens the MIDI output), which must lie in
// the shared folder as well; named with it, the pair is not refused.
TEST_F(ControlTest, ARemoteOptionSwitchesADeviceOnOnlyWithAllItsFilesShared)
{
	const std::string dir = TestData_ScratchDir("control_devices");
	const TestData_RemovedAtEnd removed{dir};
	const std::string share = dir + "/share", user = dir + "/capture.mid";
	std::filesystem::create_directories(share);
	std::ofstream(share + "/in.txt") << "";
	std::ofstream(user) << "USER DATA";
	Config.HardDisk.bUseHardDiskDirectory = true;
	snprintf(Config.HardDisk.szHardDiskDirectory[0], FILE_PATH_MAX, "%s", share.c_str());
	Config.Midi.bEnableMidi = false;
	snprintf(Config.Midi.sMidiOutFileName, FILE_PATH_MAX, "%s", user.c_str());
	std::string out = Run(("dovrin-option --midi-in " + share + "/in.txt").c_str());
	EXPECT_TRUE(Has(out, "Remote control: 'an option switching on midi' with '" + user +
	                         "' refused: it lies outside the shared host folder")) << out;
	EXPECT_FALSE(Config.Midi.bEnableMidi);
	EXPECT_EQ(TestData_ReadText(user), "USER DATA");
	out = Run(("dovrin-option --midi-in " + share + "/in.txt --midi-out " + share + "/out.mid").c_str());
	EXPECT_FALSE(Has(out, "refused")) << out;
	EXPECT_EQ(TestData_ReadText(user), "USER DATA");
}

TEST_F(ControlTest, CommandsRunLineByLineUntilOneFails)
{
	const std::string dir = TestData_ScratchDir("control_commands");
	// The folder shared with the machine, where the paths may point
	Config.HardDisk.bUseHardDiskDirectory = true;
	snprintf(Config.HardDisk.szHardDiskDirectory[0], FILE_PATH_MAX, "%s", dir.c_str());
	std::string text = "dovrin-path memsave " + dir + "/a.sav\ndovrin-path printout\ndovrin-path memauto " + dir + "/b.sav\n";
	std::string out = Run(text.c_str());
	EXPECT_EQ(std::string(Config.Memory.szMemoryCaptureFileName), dir + "/a.sav");
	EXPECT_TRUE(Has(out, "memsave: ")) << out;
	EXPECT_NE(std::string(Config.Memory.szAutoSaveFileName), dir + "/b.sav") << "the failed line ends the text";

	out = Run(("dovrin-path memsave " + dir + "/../a.sav\ndovrin-path memauto " + dir + "/b.sav").c_str());
	EXPECT_TRUE(Has(out, "Remote control: 'dovrin-path memsave' with '" + dir + "/../a.sav' refused: it lies outside")) << out;
	EXPECT_EQ(std::string(Config.Memory.szMemoryCaptureFileName), dir + "/a.sav");
	EXPECT_NE(std::string(Config.Memory.szAutoSaveFileName), dir + "/b.sav") << "the refused line ends the text";
	out = Run("dovrin-path nothing x");
	EXPECT_TRUE(Has(out, "WARNING: unknown path type 'nothing'\n\nAccepted paths types are:\n- memauto\n")) << out;
	out = Run("dovrin-stop \ndovrin-path memsave x");
	EXPECT_TRUE(Has(out, "ERROR: unrecognized dovrin command: 'dovrin-stop'!\nSupported commands are:\n")) << out;
	EXPECT_NE(std::string(Config.Memory.szMemoryCaptureFileName), "x");
	EXPECT_EQ(Run("dovrin-embed-info"), "Embedded window ID change messages = ON\n");

	// Toggling twice returns the printer to its first state.
	snprintf(Config.Printer.szPrintToFileName, FILE_PATH_MAX, "%s/printer.txt", dir.c_str());
	EXPECT_EQ(Run("dovrin-toggle printer\ndovrin-toggle printer"), "printer: ON\nprinter: OFF\n");
	EXPECT_FALSE(Config.Printer.bEnablePrinting);
	out = Run("dovrin-enable modem");
	EXPECT_TRUE(Has(out, "WARNING: unknown device 'modem'\n\nAccepted devices are:\n- printer\n- rs232\n- midi\n")) << out;
}

TEST_F(ControlTest, EventsAndTheKeysTheyRefuse)
{
	IkbdKeyboard.RButton = 0;
	IkbdKeyboard.LDoubleClick = 0;
	EXPECT_EQ(Run("dovrin-event rightdown\ndovrin-event doubleclick"), "");
	EXPECT_EQ(IkbdKeyboard.RButton & 1, 1);
	EXPECT_EQ(IkbdKeyboard.LDoubleClick, 1);
	EXPECT_EQ(Run("dovrin-event rightup"), "");
	EXPECT_EQ(IkbdKeyboard.RButton & 1, 0);
	struct Case {
		const char *event, *message;
	};
	const Case cases[] = {
	    {"keypress 256", "ERROR: '256' isn't a valid key scancode, got value 256\n"},
	    {"keydown .", "ERROR: non-alphanumeric character '.' needs to be given as keycode\n"},
	    {"keyup ", "ERROR: 'keyup' contains no key press/down/up event\n"},
	    {"wiggle", "ERROR: 'wiggle' contains no key press/down/up event\n"},
	};
	for (const Case &c : cases) {
		const std::string out = Run((std::string("dovrin-event ") + c.event + "\ndovrin-event rightdown").c_str());
		EXPECT_EQ(out.substr(0, strlen(c.message)), c.message) << c.event;
		EXPECT_TRUE(Has(out, "ERROR: unrecognized event: ")) << c.event;
		EXPECT_TRUE(Has(out, "Supported mouse button and key events are:\n")) << c.event;
		EXPECT_EQ(IkbdKeyboard.RButton & 1, 0) << "the failed event ends the text";
	}
}

// What the debugger's entries the guest caused write passes through one
// budget of 1 MiB: a scope opened inside another counts once, the rest is
// held back after one summary line in the log, the user's own entry writes
// in full meanwhile, and the user's next reset lets the guest's through
// again.
TEST(GuestEntryOutput, EntriesShareOneBudgetThatTheUsersResetRefills)
{
	constexpr size_t BUDGET = 1024 * 1024;
	const std::string summary = "Guest debugger entries: further output suppressed until the next reset.\n";
	FileCapture log(LogFile);
	FileCapture err(stderr);
	Log_ResetThrottles();
	const std::string entry(999, 'x');
	for (int i = 0; i < 2000; i++) {
		const Control_GuestEntryOutput outer;
		const Control_GuestEntryOutput inner;
		fprintf(stderr, "%s\n", entry.c_str());
	}
	const size_t written = err.Take().size();
	EXPECT_LE(written, BUDGET);
	EXPECT_GT(written, BUDGET - 1000);
	EXPECT_EQ(log.Take(), summary);
	{
		const Control_GuestEntryOutput user(false);
		fputs("the user's\n", stderr);
	}
	EXPECT_EQ(err.Take(), "the user's\n");
	Log_ResetThrottles();
	{
		const Control_GuestEntryOutput again;
		fputs("again\n", stderr);
	}
	EXPECT_EQ(err.Take(), "again\n");
}

} // namespace
