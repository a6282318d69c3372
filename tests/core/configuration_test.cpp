/*
 * Checks the global record Config on its way through defaults, file reading, correction and
 * saving. Most tests run in a ScratchHost, whose folders Configuration_SetDefaults turns into file
 * names, then write a small file, load it and compare fields or warnings. Configuration_LoadFile
 * lays a file over what Config holds, Configuration_ApplySettings corrects values and completes
 * names, and Configuration_SaveFile writes the record back. The lower-level read_config_section
 * and update_config handle one section through a key table that ends with a null row. Since Config
 * is global, loops that load whole files set the defaults again first.
 */
#include "configuration.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "log.h"
#include "main.h"
#include "paths.h"
#include "support/scratchhost.h"
#include "support/testdata.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR bytes visible to the comparisons. A file that cannot be opened reads as an
// empty string, not as an error.
std::string ReadText(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// The stream closes when the function returns, so the text is complete before the code under test
// opens the file.
void WriteText(const std::string &path, const std::string &text)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << text;
}

// Shows leftovers: comparing with the single name dovrin.cfg proves that a save left no temporary
// file behind. The order of the names is unspecified, which does not matter for one entry.
std::vector<std::string> FolderEntries(const std::string &dir)
{
	std::vector<std::string> names;
	for (const auto &entry : fs::directory_iterator(dir))
		names.push_back(entry.path().filename().string());
	return names;
}

// Every test starts from the defaults worked out in its own scratch folders.
class ConfigurationTest : public testing::Test {
protected:
	void SetUp() override
	{
		// The folders must exist first, because Configuration_SetDefaults derives file names from
		// them.
		host_ = std::make_unique<ScratchHost>("configuration");
		Configuration_SetDefaults();
	}
	void TearDown() override { host_.reset(); }

	// Gives a path in the scratch working folder; the file itself need not exist.
	std::string Cfg(const std::string &name = "dovrin.cfg") const { return host_->work_ + "/" + name; }

	std::unique_ptr<ScratchHost> host_;
};

TEST_F(ConfigurationTest, DefaultsHoldValuesAndFolderNames)
{
	const std::string work = host_->work_;
	const std::string user = host_->home_ + "/.dovrin";
	// The texts are copied when the array is built, after SetUp has set the defaults. The disk
	// image folder is expected with a slash at its end, the hard disk folders without one.
	const struct {
		const char *what;
		std::string actual;
		std::string expected;
	} names[] = {
		{"sLogFileName",            Config.Log.sLogFileName,                 "stderr"},
		{"szYMCaptureFileName",     Config.Sound.szYMCaptureFileName,        work + "/dovrin.wav"},
		{"AviRecordFile",           Config.Video.AviRecordFile,              work + "/dovrin.avi"},
		{"szDiskImageDirectory",    Config.DiskImage.szDiskImageDirectory,   work + "/"},
		{"szHardDiskDirectory[0]",  Config.HardDisk.szHardDiskDirectory[0],  work},
		{"szHardDiskDirectory[23]", Config.HardDisk.szHardDiskDirectory[23], work},
		{"szIdeSlaveHardDiskImage", Config.HardDisk.szIdeSlaveHardDiskImage, work},
		{"Acsi[7].sDeviceFile",     Config.Acsi[7].sDeviceFile,              work},
		{"Scsi[0].sDeviceFile",     Config.Scsi[0].sDeviceFile,              work},
		{"szMemoryCaptureFileName", Config.Memory.szMemoryCaptureFileName,   user + "/dovrin.sav"},
		{"szAutoSaveFileName",      Config.Memory.szAutoSaveFileName,        user + "/auto.sav"},
		{"szPrintToFileName",       Config.Printer.szPrintToFileName,        user + "/dovrin.prn"},
		{"szTosImageFileName",      Config.Rom.szTosImageFileName,           host_->bin_ + "/tos.img"},
		{"szCartridgeImageFileName", Config.Rom.szCartridgeImageFileName,    ""},
		{"szOutFileName",           Config.RS232.szOutFileName,              "/dev/modem"},
		{"sMidiInFileName",         Config.Midi.sMidiInFileName,             "/dev/snd/midiC1D0"},
		{"UserConfigFilePath",      UserConfigFilePath,                      user + "/dovrin.cfg"},
	};
	for (const auto &c : names)
		EXPECT_EQ(c.actual, c.expected) << c.what;

	// Bool fields convert to 0 or 1 here, so one int column serves both kinds.
	const struct {
		const char *what;
		int actual;
		int expected;
	} values[] = {
		{"nExceptionDebugMask",  Config.Log.nExceptionDebugMask,          0x203},
		{"nTextLogLevel",        Config.Log.nTextLogLevel,                3},
		{"bConfirmQuit",         Config.Log.bConfirmQuit,                 1},
		{"nDisasmLines",         Config.Debugger.nDisasmLines,            8},
		{"nMonitorType",         Config.Screen.nMonitorType,              1},
		{"nFrameSkips",          Config.Screen.nFrameSkips,               5},
		{"bKeepResolutionST",    Config.Screen.bKeepResolutionST,         0},
		{"nMaxHeight",           Config.Screen.nMaxHeight,                588},
		{"port 3 nJoyId",        Config.Joysticks[3].nJoyId,              0},
		{"port 5 nKeyCodeLeft",  Config.Joysticks[5].nKeyCodeLeft,        276},
		{"port 0 nKeyCodeFire",  Config.Joysticks[0].nKeyCodeFire,        305},
		{"with mod Debug",       Config.Shortcut.withModifier[SHORTCUT_DEBUG], 19},
		{"with mod Pause",       Config.Shortcut.withModifier[SHORTCUT_PAUSE], 0},
		{"with mod PadB",        Config.Shortcut.withModifier[SHORTCUT_PAD_B], 285},
		{"without mod Options",  Config.Shortcut.withoutModifier[SHORTCUT_OPTIONS], 293},
		{"without mod Pause",    Config.Shortcut.withoutModifier[SHORTCUT_PAUSE], 19},
		{"without mod Quit",     Config.Shortcut.withoutModifier[SHORTCUT_QUIT], 0},
		{"bEnableMicrophone",    Config.Sound.bEnableMicrophone,          1},
		{"nPlaybackFreq",        Config.Sound.nPlaybackFreq,              44100},
		{"YmVolumeMixing",       Config.Sound.YmVolumeMixing,             2},
		{"nMemorySize",          Config.Memory.nMemorySize,               1},
		{"bAutoInsertDiskB",     Config.DiskImage.bAutoInsertDiskB,       1},
		{"DriveB_NumberOfHeads", Config.DiskImage.DriveB_NumberOfHeads,   2},
		{"nGemdosDrive",         Config.HardDisk.nGemdosDrive,            0},
		{"bPatchTos",            Config.Rom.bPatchTos,                    1},
		{"nCpuFreq",             Config.System.nCpuFreq,                  8},
		{"bCompatibleCpu",       Config.System.bCompatibleCpu,            1},
		{"VideoTiming",          Config.System.VideoTiming,               3},
		{"bCycleExactCpu",       Config.System.bCycleExactCpu,            1},
		{"bFpuCompatFlag",       Config.System.bFpuCompatFlag,            1},
		{"bAddressSpace24",      Config.System.bAddressSpace24,           1},
		{"AviRecordVcodec",      Config.Video.AviRecordVcodec,            2},
	};
	for (const auto &c : values)
		EXPECT_EQ(c.actual, c.expected) << c.what;
}

// A user folder name longer than 246 characters leaves no room for the file
// name, and the file of the working folder is used instead.
TEST(ConfigurationDefaults, UserFileNameFallsBackForLongUserFolder)
{
	// Both sides of the limit: at 246 the path is the folder plus /dovrin.cfg, 257 characters in
	// all; at 247 the folder is dropped.
	for (const size_t length : {246u, 247u}) {
		// The length of this path goes into the sum below, and ScratchHost gets the same folder
		// name. The assertion on Paths_GetUserConfigDir checks that the sum came out.
		const std::string root = TestData_ScratchDir("config_userdir");
		// HOME + "/.dovrin" must come to `length` characters.
		std::string home_name(length - 8 - root.size() - 1, 'h');
		// The name /.dovrin takes 8 characters and the slash behind root one more: with a root of
		// 40 characters, 246 - 8 - 40 - 1 leaves 197. A rest of more than 200 characters gets a
		// slash at index 200, so that single folder names stay short.
		for (size_t i = 200; i < home_name.size(); i += 200)
			home_name[i] = '/';
		ScratchHost host("config_userdir", home_name);
		ASSERT_EQ(strlen(Paths_GetUserConfigDir()), length);
		Configuration_SetDefaults();
		const std::string expected = length == 246 ? std::string(Paths_GetUserConfigDir()) + "/dovrin.cfg" : "dovrin.cfg";
		EXPECT_EQ(UserConfigFilePath, expected) << length;
	}
}

TEST_F(ConfigurationTest, ApplySettingsCorrectsAndKeepsValues)
{
	// Depths 0, 15 and 32 stay while 14 becomes 0. Mixing 1 and 3 stay, while 0, 7 and -1 become
	// 2, so 0 is no valid mixing although it is a valid depth.
	const struct {
		int *field;
		int given;
		int expected;
	} cases[] = {
		{&Config.Screen.nForceBpp,          0,  0},
		{&Config.Screen.nForceBpp,          14, 0},
		{&Config.Screen.nForceBpp,          15, 15},
		{&Config.Screen.nForceBpp,          32, 32},
		{&Config.Sound.YmVolumeMixing,      0,  2},
		{&Config.Sound.YmVolumeMixing,      1,  1},
		{&Config.Sound.YmVolumeMixing,      3,  3},
		{&Config.Sound.YmVolumeMixing,      7,  2},
		{&Config.Sound.YmVolumeMixing,      -1, 2},
		// The sound code raises 5 ms to 10; the record keeps what was given.
		{&Config.Sound.nSdlAudioBufferSize, 5,  5},
		{&Config.Sound.nSdlAudioBufferSize, 500, 500},
	};
	// Config is not reset between rows, so a row changes its own field on top of what earlier
	// calls left.
	for (const auto &c : cases) {
		*c.field = c.given;
		Configuration_ApplySettings(true);
		EXPECT_EQ(*c.field, c.expected) << "given " << c.given;
	}
}

TEST_F(ConfigurationTest, ApplySettingsSetsFrameSkipsOnlyUpToFour)
{
	const struct {
		int setting;
		int expected_count;
	} cases[] = {
		{3, 3},
		{0, 0},
		{4, 4},
		{5, 7}, // automatic skipping keeps the count it has
		{8, 7},
	};
	for (const auto &c : cases) {
		// No setting in the table asks for 7, so finding it afterwards means that the call left
		// the count alone.
		Main_SetVideoFrameSkips(7);
		Config.Screen.nFrameSkips = c.setting;
		Configuration_ApplySettings(false);
		EXPECT_EQ(Main_GetVideoFrameSkips(), c.expected_count) << c.setting;
	}
}

TEST_F(ConfigurationTest, ApplySettingsMakesFileNamesAbsolute)
{
	const std::string work = host_->work_;
	// Relative names, an absolute one, stream names and an empty one: the last three kinds need no
	// folder and must come back as they are.
	strcpy(Config.Rom.szTosImageFileName, "roms/tos.img");
	// Both trailing slashes have to go; the expected name ends in /hd.
	strcpy(Config.HardDisk.szHardDiskDirectory[0], "hd//");
	strcpy(Config.Acsi[2].sDeviceFile, "acsi2.img");
	strcpy(Config.Scsi[7].sDeviceFile, "/abs/scsi7.img");
	strcpy(Config.Log.sLogFileName, "dovrin.log");
	strcpy(Config.Log.sTraceFileName, "stdout");
	strcpy(Config.Midi.sMidiOutFileName, "");
	strcpy(Config.Printer.szPrintToFileName, "stderr");
	Configuration_ApplySettings(true);

	// Built after the call because the rows copy the strings; built earlier, they would hold the
	// names from before the change.
	const struct {
		const char *what;
		std::string actual;
		std::string expected;
	} cases[] = {
		{"TOS image",        Config.Rom.szTosImageFileName,          work + "/roms/tos.img"},
		{"hard disk folder", Config.HardDisk.szHardDiskDirectory[0], work + "/hd"},
		{"ACSI 2",           Config.Acsi[2].sDeviceFile,             work + "/acsi2.img"},
		{"SCSI 7",           Config.Scsi[7].sDeviceFile,             "/abs/scsi7.img"},
		{"log file",         Config.Log.sLogFileName,                work + "/dovrin.log"},
		{"trace stream",     Config.Log.sTraceFileName,              "stdout"},
		{"empty MIDI out",   Config.Midi.sMidiOutFileName,           ""},
		{"printer stream",   Config.Printer.szPrintToFileName,       "stderr"},
		{"empty cartridge",  Config.Rom.szCartridgeImageFileName,    ""},
		{"empty remap file", Config.Keyboard.szMappingFileName,      ""},
	};
	for (const auto &c : cases)
		EXPECT_EQ(c.actual, c.expected) << c.what;
}

// Reading: each case loads one file over the defaults and checks one field.
TEST_F(ConfigurationTest, LoadFileReadsValues)
{
	// A value of 259 characters still fits its field. One of 300 does not, and is refused whole
	// instead of being cut, so the default stays.
	const std::string long_value(300, 'x');
	const std::string longest_value(259, 'y');
	// A line that a reader of 1023-character chunks would split, the chunk
	// after the split reading as a key line of its own.
	const std::string split_comment = "#" + std::string(1022, 'c') + "nFrameSkips = 2";
	// For nFrameSkips the expected 5 is the default, so it stands for a line that was refused or
	// not seen, while 2 or 3 means that it was read. A key line with no name or an unknown one
	// expects 0, not the default. The rows with '=' show that the first one parts key and value:
	// "kUp = =" gives 61, and a=b.img stays whole. A row with a null field is compared as a
	// string.
	const struct {
		const char *what;
		std::string text;
		int *field; // or null for a string field
		int expected;
		char *string_field;
		std::string expected_string;
	} cases[] = {
		{"int",                 "[Screen]\nnFrameSkips = 3\n",     &Config.Screen.nFrameSkips, 3, nullptr, ""},
		{"int with blanks",     "[HardDisk]\n  nGemdosDrive   =   -1  \n", &Config.HardDisk.nGemdosDrive, -1, nullptr, ""},
		{"int with tail",       "[Screen]\nnFrameSkips = 12abc\n", &Config.Screen.nFrameSkips, 5, nullptr, ""},
		{"int not a number",    "[Screen]\nnFrameSkips = abc\n",   &Config.Screen.nFrameSkips, 5, nullptr, ""},
		{"int out of range",    "[Screen]\nnFrameSkips = 99999999999\n", &Config.Screen.nFrameSkips, 5, nullptr, ""},
		{"int without value",   "[Screen]\nnFrameSkips\n",         &Config.Screen.nFrameSkips, 5, nullptr, ""},
		{"last duplicate wins", "[Screen]\nnFrameSkips = 1\nnFrameSkips = 2\n", &Config.Screen.nFrameSkips, 2, nullptr, ""},
		{"unknown key ignored", "[Screen]\nnBogus = 1\nnFrameSkips = 2\n", &Config.Screen.nFrameSkips, 2, nullptr, ""},
		{"key names are case-sensitive", "[Screen]\nnframeskips = 2\n", &Config.Screen.nFrameSkips, 5, nullptr, ""},
		{"CRLF line ends",      "[Screen]\r\nnFrameSkips = 2\r\n", &Config.Screen.nFrameSkips, 2, nullptr, ""},
		{"header with trailing text", "[Screen] old\nnFrameSkips = 2\n", &Config.Screen.nFrameSkips, 2, nullptr, ""},
		{"header with a blank", "[ Screen]\nnFrameSkips = 2\n",    &Config.Screen.nFrameSkips, 5, nullptr, ""},
		{"section ends at next header", "[Screen]\n[Sound]\nnFrameSkips = 2\n", &Config.Screen.nFrameSkips, 5, nullptr, ""},
		{"comment line",        "[Screen]\n# nFrameSkips = 2\n",   &Config.Screen.nFrameSkips, 5, nullptr, ""},
		{"over-long line stays one line", "[Screen]\n" + split_comment + "\n", &Config.Screen.nFrameSkips, 5, nullptr, ""},
		{"no '=' at all",       "[Screen]\n====\nnFrameSkips = 2\n", &Config.Screen.nFrameSkips, 2, nullptr, ""},
		{"key by name",         "[Joystick2]\nkUp = q\n",          &Config.Joysticks[2].nKeyCodeUp, 113, nullptr, ""},
		{"key named with '='",  "[Joystick2]\nkUp = =\n",          &Config.Joysticks[2].nKeyCodeUp, 61, nullptr, ""},
		{"key named Keypad =",  "[Joystick2]\nkUp = Keypad =\n",   &Config.Joysticks[2].nKeyCodeUp, 272, nullptr, ""},
		{"key without value",   "[Joystick2]\nkUp =\n",            &Config.Joysticks[2].nKeyCodeUp, 0, nullptr, ""},
		{"unknown key name",    "[Joystick2]\nkUp = Hyper\n",      &Config.Joysticks[2].nKeyCodeUp, 0, nullptr, ""},
		{"Pause before Debugger", "[KeyShortcutsWithoutMod]\nkPause = F5\nkDebugger = F6\n",
		                        &Config.Shortcut.withoutModifier[SHORTCUT_DEBUG], 287, nullptr, ""},
		{"old joystick key code", "[Joystick1]\nnKeyCodeFire = 32\n", &Config.Joysticks[1].nKeyCodeFire, 32, nullptr, ""},
		{"current key overrides old", "[Joystick1]\nnKeyCodeFire = 32\nkFire = Tab\n",
		                        &Config.Joysticks[1].nKeyCodeFire, 9, nullptr, ""},
		{"old shortcut key code", "[ShortcutsWithModifiers]\nkeyPause = 32\n",
		                        &Config.Shortcut.withModifier[SHORTCUT_PAUSE], 32, nullptr, ""},
		{"old machine 0 with clock", "[System]\nnMachineType = 0\nbRealTimeClock = TRUE\n",
		                        &Config.System.nModelType, MACHINE_MEGA_ST, nullptr, ""},
		{"old machine 1",       "[System]\nnMachineType = 1\n",    &Config.System.nModelType, MACHINE_STE, nullptr, ""},
		{"old machine 2",       "[System]\nnMachineType = 2\n",    &Config.System.nModelType, MACHINE_TT, nullptr, ""},
		{"old machine 3",       "[System]\nnMachineType = 3\n",    &Config.System.nModelType, MACHINE_FALCON, nullptr, ""},
		{"old machine unknown", "[System]\nnMachineType = 7\n",    &Config.System.nModelType, MACHINE_ST, nullptr, ""},
		{"current machine overrides old", "[System]\nnMachineType = 3\nnModelType = 2\n",
		                        &Config.System.nModelType, MACHINE_STE, nullptr, ""},
		{"string",              "[ROM]\nszTosImageFileName = /roms/etos.img\n", nullptr, 0,
		                        Config.Rom.szTosImageFileName, "/roms/etos.img"},
		{"string holding '='",  "[ROM]\nszTosImageFileName = a=b.img\n", nullptr, 0, Config.Rom.szTosImageFileName, "a=b.img"},
		{"string of '=' alone", "[ROM]\nszTosImageFileName = =\n", nullptr, 0, Config.Rom.szTosImageFileName, "="},
		{"empty string",        "[RS232]\nszOutFileName =\n",     nullptr, 0, Config.RS232.szOutFileName, ""},
		{"string of 259",       "[ROM]\nszTosImageFileName = " + longest_value + "\n", nullptr, 0,
		                        Config.Rom.szTosImageFileName, longest_value},
		{"string too long refused", "[ROM]\nszTosImageFileName = " + long_value + "\n", nullptr, 0,
		                        Config.Rom.szTosImageFileName, "<default>"},
		{"ACSI device 0 in [HardDisk]", "[HardDisk]\nszHardDiskImage = /hd0.img\n", nullptr, 0,
		                        Config.Acsi[0].sDeviceFile, "/hd0.img"},
		{"ACSI device 5",       "[ACSI]\nsDeviceFile5 = /hd5.img\n", nullptr, 0, Config.Acsi[5].sDeviceFile, "/hd5.img"},
		{"SCSI device 7",       "[SCSI]\nsDeviceFile7 = /sd7.img\n", nullptr, 0, Config.Scsi[7].sDeviceFile, "/sd7.img"},
	};
	for (const auto &c : cases) {
		// The rows hold pointers into the global Config, which stay good while the defaults are
		// set again.
		Configuration_SetDefaults();
		// Read before the load, since a refused text must leave exactly this value.
		const std::string tos_default = Config.Rom.szTosImageFileName;
		WriteText(Cfg(), c.text);
		// The reader reports a line without a value on standard output; capturing keeps that out
		// of the test's own output.
		testing::internal::CaptureStdout();
		Configuration_LoadFile(Cfg().c_str());
		testing::internal::GetCapturedStdout();
		if (c.string_field) {
			// The real default depends on the scratch folder, so the table holds a mark that is
			// replaced here.
			const std::string expected = c.expected_string == "<default>" ? tos_default : c.expected_string;
			EXPECT_EQ(c.string_field, expected) << c.what;
		} else {
			EXPECT_EQ(*c.field, c.expected) << c.what;
		}
	}
}

// The log's warnings on standard error while it lives.
struct WarningsToStderr {
	// The member initializers below run before this body, so saved_file and saved_level hold the
	// old values although they are declared further down. With LogFile at stderr, CaptureStderr
	// sees the warnings.
	WarningsToStderr() { LogFile = stderr, TextLogLevel = LOG_WARN; }
	~WarningsToStderr() { LogFile = saved_file, TextLogLevel = saved_level; }
	FILE *saved_file = LogFile;
	int saved_level = TextLogLevel;
};

// A text that is no TRUE or FALSE for a bool, or no whole number for an
// int, leaves the field as it was and says so.
TEST_F(ConfigurationTest, TextsThatAreNoBoolOrNumberKeepTheFieldWithAWarning)
{
	// The table points at these locals, so read_config_section writes straight into them.
	bool flag = true;
	int number = 1;
	const ConfigKeyEntry table[] = {
		{"flag", ConfigValueType::Bool, &flag},
		{"number", ConfigValueType::Int, &number},
		{nullptr, ConfigValueType::Int, nullptr},
	};
	// FALSE is also taken in lower case, but yes and 0 are not. A number must use up its whole
	// text in decimal: -12 is taken, while 12abc and 0x10 are refused and not cut to 12 or 0.
	const struct {
		const char *line;
		bool expected_flag;
		int expected_number;
		const char *warning; // or null
	} cases[] = {
		{"flag = FALSE", false, 1, nullptr},
		{"flag = false", false, 1, nullptr},
		{"flag = yes",   true,  1, "value 'yes' of flag is not TRUE or FALSE, ignored."},
		{"flag = 0",     true,  1, "value '0' of flag is not TRUE or FALSE, ignored."},
		{"flag =",       true,  1, nullptr}, // no value: the reader's own error
		{"number = -12", true, -12, nullptr},
		{"number = abc", true,  1, "value 'abc' of number is not a number, ignored."},
		{"number = 12abc", true, 1, "value '12abc' of number is not a number, ignored."},
		{"number = 0x10", true, 1, "value '0x10' of number is not a number, ignored."},
	};
	const WarningsToStderr warnings;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.line);
		WriteText(Cfg(), std::string("[T]\n") + c.line + "\n");
		// Set again for each row, since the rows without a new value must find these two
		// unchanged.
		flag = true;
		number = 1;
		// Both streams are captured: the reader's error about a missing value goes to standard
		// output, the warnings to standard error.
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		const int applied = read_config_section(Cfg().c_str(), table, "[T]");
		const std::string err = testing::internal::GetCapturedStderr();
		testing::internal::GetCapturedStdout();
		EXPECT_EQ(flag, c.expected_flag);
		EXPECT_EQ(number, c.expected_number);
		if (c.warning)
			EXPECT_NE(err.find(c.warning), std::string::npos) << err;
		else
			EXPECT_EQ(err.find("ignored"), std::string::npos) << err;
		// A refused text still counts as applied; a missing value does not.
		EXPECT_EQ(applied, std::string(c.line).back() == '=' ? 0 : 1);
	}
}

TEST_F(ConfigurationTest, SectionReaderResultsAndLineNumbers)
{
	int number = 0;
	const ConfigKeyEntry table[] = {
		{"number", ConfigValueType::Int, &number},
		{nullptr, ConfigValueType::Int, nullptr},
	};
	// The result tells two cases apart: -1 when the file cannot be read, 0 when it can but lacks
	// the section, even if the key stands in another one.
	EXPECT_EQ(read_config_section(Cfg("missing.cfg").c_str(), table, "[T]"), -1);
	WriteText(Cfg(), "[Other]\nnumber = 1\n");
	EXPECT_EQ(read_config_section(Cfg().c_str(), table, "[T]"), 0);

	// Lines count from the one after the header, comments and blanks included.
	WriteText(Cfg(), "[T]\n# note\n\nnumber\nnumber = 4\nnumber=5\n");
	testing::internal::CaptureStdout();
	EXPECT_EQ(read_config_section(Cfg().c_str(), table, "[T]"), 2);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error in Config file " + Cfg() + " on line 3\n");
	EXPECT_EQ(number, 5);
}

TEST_F(ConfigurationTest, LoadOfMissingFileKeepsValues)
{
	// 2 differs from the default 5, so a load that set the defaults on failure would show as well.
	Config.Screen.nFrameSkips = 2;
	Configuration_LoadFile(Cfg("missing.cfg").c_str());
	EXPECT_EQ(Config.Screen.nFrameSkips, 2);
	// A folder is no configuration file either.
	Configuration_LoadFile(host_->work_.c_str());
	EXPECT_EQ(Config.Screen.nFrameSkips, 2);
}

// Changes a field of every kind in every saved section.
void ChangeSavedFields()
{
	// The values here must lie in the ranges that Configuration_LoadFile accepts; otherwise the
	// load would replace them and the round trip of SaveAndLoadGiveBackTheSameRecord would fail.
	strcpy(Config.Log.sTraceFileName, "/tmp/trace.txt");
	Config.Log.nExceptionDebugMask = 0x7FF;
	Config.Log.bNatFeats = true;
	Config.Debugger.nDisasmOptions = 12;
	Config.Debugger.bDisasmQel = true;
	Config.Screen.nMonitorType = MONITOR_TYPE_VGA;
	Config.Screen.bAllowOverscan = false;
	Config.Screen.nVdiColors = 0;
	Config.Screen.nMaxWidth = 1024;
	// The ports get different keys, so that a save or load that mixed up the joystick sections
	// would show.
	for (int port = 0; port < JOYSTICK_COUNT; port++) {
		Config.Joysticks[port].nJoystickMode = JOYSTICK_KEYBOARD;
		Config.Joysticks[port].bEnableJumpOnFire2 = true;
		Config.Joysticks[port].nJoyId = port;
		Config.Joysticks[port].nKeyCodeUp = 97 + port;  // A..F
		Config.Joysticks[port].nKeyCodeFire = 256 + port; // Keypad 0..5
	}
	// This key's name is the separator character itself, the hard case for splitting the line.
	Config.Joysticks[4].nKeyCodeDown = 61; // "="
	// 0 has to survive as a key without a name and must not fall back to a default key.
	Config.Joysticks[5].nKeyCodeDown = 0;  // no key
	Config.Keyboard.nKeymapType = KEYMAP_LOADED;
	strcpy(Config.Keyboard.szMappingFileName, "/keys/remap.txt");
	// Neighbours get different keys: shortcut 4 has 286 with the modifier and 48 + 4 = 52 without,
	// while shortcut 3 has 0 without.
	for (int i = 0; i < SHORTCUT_KEYS; i++) {
		Config.Shortcut.withModifier[i] = 282 + i % 15;                 // F1..F15
		Config.Shortcut.withoutModifier[i] = i % 3 == 0 ? 0 : 48 + i % 10; // none or 0..9
	}
	Config.Sound.bEnableSound = false;
	Config.Sound.nSdlAudioBufferSize = 40;
	strcpy(Config.Sound.szYMCaptureFileName, "/rec/tune.ym");
	Config.Memory.nTTRamSize = 64;
	// An empty name has to come back empty, not as the default auto.sav.
	strcpy(Config.Memory.szAutoSaveFileName, "");
	strcpy(Config.Rom.szTosImageFileName, "/roms/a=b.img"); // '=' in a string value
	Config.DiskImage.EnableDriveB = false;
	Config.DiskImage.DriveA_NumberOfHeads = 1;
	strcpy(Config.DiskImage.szDiskBFileName, "/disks/b.st");
	Config.HardDisk.nGemdosDrive = -1;
	Config.HardDisk.bFilenameConversion = true;
	strcpy(Config.HardDisk.szHardDiskDirectory[0], "/gemdos/c");
	// Device 0 has a key of its own in [HardDisk]. The [ACSI] and [SCSI] sections are never
	// written, so changing another device here would break the round trip.
	Config.Acsi[0].bUseDevice = true;
	strcpy(Config.Acsi[0].sDeviceFile, "/hd/acsi0.img");
	Config.HardDisk.bUseIdeSlaveHardDiskImage = true;
	strcpy(Config.HardDisk.szIdeMasterHardDiskImage, "/hd/ide with blanks.img");
	Config.Rom.bPatchTos = false;
	strcpy(Config.Rom.szCartridgeImageFileName, "/carts/c.img");
	Config.RS232.bEnableRS232 = true;
	strcpy(Config.RS232.szInFileName, "/dev/ttyS0");
	strcpy(Config.Printer.szPrintToFileName, "stdout");
	Config.Midi.bEnableMidi = true;
	strcpy(Config.Midi.sMidiOutFileName, "/dev/snd/midiC2D0");
	Config.System.nCpuLevel = 3;
	Config.System.nModelType = MACHINE_FALCON;
	Config.System.bCompatibleCpu = false;
	Config.System.nDSPType = DSP_TYPE_EMU;
	Config.System.n_FPUType = FPU_68882;
	Config.System.bMMU = true;
	Config.System.VideoTiming = 0;
	Config.Video.AviRecordFps = 25;
	strcpy(Config.Video.AviRecordFile, "/avi/out.avi");
}

TEST_F(ConfigurationTest, SaveAndLoadGiveBackTheSameRecord)
{
	ChangeSavedFields();
	Configuration_SaveFile(Cfg().c_str());
	ConfigParams saved;
	// memcpy and memcmp treat the record as raw bytes. The comparison covers padding and the bytes
	// behind the ends of strings too, and plain assignment need not copy padding, so it could make
	// equal records look different.
	memcpy(&saved, &Config, sizeof(saved));

	// Without this step the load could do nothing and the comparison would still hold.
	Configuration_SetDefaults();
	Configuration_LoadFile(Cfg().c_str());
	EXPECT_EQ(memcmp(&saved, &Config, sizeof(saved)), 0);

	// Saving over the file rewrites it in place and reads back the same way.
	Config.Screen.nMonitorType = MONITOR_TYPE_TV;
	Config.Joysticks[3].nKeyCodeLeft = 276;
	memcpy(&saved, &Config, sizeof(saved));
	// This save meets a file that already has its sections, so it goes through replacing lines,
	// where the first save wrote a new file.
	Configuration_SaveFile(Cfg().c_str());
	Configuration_SetDefaults();
	Configuration_LoadFile(Cfg().c_str());
	EXPECT_EQ(memcmp(&saved, &Config, sizeof(saved)), 0);
}

// Every enumerated field read from a file: a value outside its range gives
// way to the default with a warning naming the key, so that no set-up step
// later meets a machine, CPU or device number it cannot take.
TEST_F(ConfigurationTest, OutOfRangeValuesGiveWayToTheDefault)
{
	// A null key marks a value that must be taken without a warning. Several rows stand on both
	// sides of a limit: 50 frame skips stay, while 51 give 5, the default and not the nearest
	// limit; 1000 dump lines stay, while 1001 give 8. Some fields take single values and no range:
	// nNumberBase is 10 by default and takes 16, but not 8, and n_FPUType takes 68040, but not 1.
	const struct {
		const char *text;
		const char *key;
		int *field;
		int expected;
	} cases[] = {
		{"[System]\nnModelType = 9\n", "nModelType", &Config.System.nModelType, MACHINE_ST},
		{"[System]\nnModelType = -1\n", "nModelType", &Config.System.nModelType, MACHINE_ST},
		{"[System]\nnModelType = 5\n", nullptr, &Config.System.nModelType, MACHINE_FALCON},
		{"[System]\nnCpuLevel = 9\n", "nCpuLevel", &Config.System.nCpuLevel, 0},
		{"[System]\nnCpuLevel = 5\n", nullptr, &Config.System.nCpuLevel, 5},
		{"[System]\nnCpuFreq = 12\n", "nCpuFreq", &Config.System.nCpuFreq, 8},
		{"[System]\nnCpuFreq = 32\n", nullptr, &Config.System.nCpuFreq, 32},
		{"[System]\nnDSPType = 3\n", "nDSPType", &Config.System.nDSPType, DSP_TYPE_NONE},
		{"[System]\nn_FPUType = 68040\n", nullptr, &Config.System.n_FPUType, FPU_CPU},
		{"[System]\nn_FPUType = 1\n", "n_FPUType", &Config.System.n_FPUType, FPU_NONE},
		{"[System]\nVideoTiming = 5\n", "VideoTiming", &Config.System.VideoTiming, 3},
		{"[Screen]\nnMonitorType = 4\n", "nMonitorType", &Config.Screen.nMonitorType, MONITOR_TYPE_RGB},
		{"[Screen]\nnVdiColors = -1\n", "nVdiColors", &Config.Screen.nVdiColors, 2},
		{"[Joystick3]\nnJoystickMode = 3\n", "nJoystickMode", &Config.Joysticks[3].nJoystickMode, JOYSTICK_DISABLED},
		{"[Keyboard]\nnKeymapType = 7\n", "nKeymapType", &Config.Keyboard.nKeymapType, KEYMAP_SYMBOLIC},
		{"[Log]\nnTextLogLevel = 6\n", "nTextLogLevel", &Config.Log.nTextLogLevel, LOG_INFO},
		{"[Log]\nnAlertDlgLogLevel = -1\n", "nAlertDlgLogLevel", &Config.Log.nAlertDlgLogLevel, LOG_ERROR},
		{"[Memory]\nnMemorySize = 15\n", "nMemorySize", &Config.Memory.nMemorySize, 1},
		{"[Memory]\nnTTRamSize = 1024\n", "nTTRamSize", &Config.Memory.nTTRamSize, 0},
		{"[Floppy]\nDriveB_NumberOfHeads = 3\n", "DriveB_NumberOfHeads", &Config.DiskImage.DriveB_NumberOfHeads, 2},
		{"[Floppy]\nnWriteProtection = 3\n", "nWriteProtection", &Config.DiskImage.nWriteProtection, 0},
		{"[HardDisk]\nnGemdosDrive = 24\n", "nGemdosDrive", &Config.HardDisk.nGemdosDrive, 0},
		{"[HardDisk]\nnGemdosDrive = -1\n", nullptr, &Config.HardDisk.nGemdosDrive, -1},
		{"[HardDisk]\nnGemdosCase = 3\n", "nGemdosCase", &Config.HardDisk.nGemdosCase, 0},
		{"[Video]\nAviRecordVcodec = 0\n", "AviRecordVcodec", &Config.Video.AviRecordVcodec, 2},
		// The sound rates of --sound: others would reach the ring and the
		// WAV and AVI headers.
		{"[Sound]\nnPlaybackFreq = 0\n", "nPlaybackFreq", &Config.Sound.nPlaybackFreq, 44100},
		{"[Sound]\nnPlaybackFreq = -1\n", "nPlaybackFreq", &Config.Sound.nPlaybackFreq, 44100},
		{"[Sound]\nnPlaybackFreq = 1000000\n", "nPlaybackFreq", &Config.Sound.nPlaybackFreq, 44100},
		{"[Sound]\nnPlaybackFreq = 6000\n", nullptr, &Config.Sound.nPlaybackFreq, 6000},
		{"[Sound]\nnPlaybackFreq = 50066\n", nullptr, &Config.Sound.nPlaybackFreq, 50066},
		{"[Screen]\nnFrameSkips = 51\n", "nFrameSkips", &Config.Screen.nFrameSkips, 5},
		{"[Screen]\nnFrameSkips = 50\n", nullptr, &Config.Screen.nFrameSkips, 50},
		{"[Screen]\nnMaxWidth = -1\n", "nMaxWidth", &Config.Screen.nMaxWidth, 832},
		{"[Screen]\nnMaxHeight = 8193\n", "nMaxHeight", &Config.Screen.nMaxHeight, 588},
		{"[Screen]\nnMaxHeight = 0\n", nullptr, &Config.Screen.nMaxHeight, 0},
		{"[Screen]\nnSpec512Threshold = 513\n", "nSpec512Threshold", &Config.Screen.nSpec512Threshold, 1},
		{"[Screen]\nnSpec512Threshold = 0\n", nullptr, &Config.Screen.nSpec512Threshold, 0},
		{"[Screen]\nnForceBpp = 8\n", "nForceBpp", &Config.Screen.nForceBpp, 0},
		{"[Screen]\nnForceBpp = 15\n", nullptr, &Config.Screen.nForceBpp, 15},
		{"[Sound]\nnSdlAudioBufferSize = 101\n", "nSdlAudioBufferSize", &Config.Sound.nSdlAudioBufferSize, 0},
		{"[Sound]\nnSdlAudioBufferSize = -1\n", "nSdlAudioBufferSize", &Config.Sound.nSdlAudioBufferSize, 0},
		{"[Video]\nAviRecordFps = 101\n", "AviRecordFps", &Config.Video.AviRecordFps, 0},
		{"[Video]\nAviRecordFps = 100\n", nullptr, &Config.Video.AviRecordFps, 100},
		{"[Debugger]\nnNumberBase = 8\n", "nNumberBase", &Config.Debugger.nNumberBase, 10},
		{"[Debugger]\nnNumberBase = 16\n", nullptr, &Config.Debugger.nNumberBase, 16},
		{"[Debugger]\nnDisasmLines = 0\n", "nDisasmLines", &Config.Debugger.nDisasmLines, 8},
		{"[Debugger]\nnMemdumpLines = 1001\n", "nMemdumpLines", &Config.Debugger.nMemdumpLines, 8},
		{"[Debugger]\nnMemdumpLines = 1000\n", nullptr, &Config.Debugger.nMemdumpLines, 1000},
		{"[Joystick4]\nnJoyId = 6\n", "nJoyId", &Config.Joysticks[4].nJoyId, 0},
		{"[Joystick4]\nnJoyId = -1\n", "nJoyId", &Config.Joysticks[4].nJoyId, 0},
		{"[Joystick4]\nnJoyId = 5\n", nullptr, &Config.Joysticks[4].nJoyId, 5},
	};
	const WarningsToStderr warnings;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		// The defaults go back first, because a refused value must end at the default and not at
		// what an earlier row left.
		Configuration_SetDefaults();
		WriteText(Cfg(), c.text);
		testing::internal::CaptureStderr();
		Configuration_LoadFile(Cfg().c_str());
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(*c.field, c.expected);
		// The search text names the key, so a warning about some other setting does not satisfy
		// the row.
		if (c.key)
			EXPECT_NE(err.find(std::string(" of ") + c.key + " is out of range"), std::string::npos) << err;
		else
			EXPECT_EQ(err.find("out of range"), std::string::npos) << err;
	}
}

// The VDI screen size is held inside what the VDI screen can be, with a
// warning for each value changed.
TEST_F(ConfigurationTest, VdiSizesAreHeldInsideTheScreensLimits)
{
	// Unlike the settings in the test above, a size moves to the nearer limit: -5 gives 320,
	// 2147483647 gives 2048 and 99999 gives 1280. In the second row the height has no line and
	// keeps its default 480. In the third row both sizes change, and the height's warning is the
	// one looked for.
	const struct {
		const char *text;
		int width, height;
		const char *warning; // nullptr: none
	} cases[] = {
		{"nVdiWidth = 0\nnVdiHeight = 0\n", 320, 208, "VDI screen width 0 is out of range (320-2048), 320 is used."},
		{"nVdiWidth = -5\n", 320, 480, "VDI screen width -5 is out of range (320-2048), 320 is used."},
		{"nVdiWidth = 2147483647\nnVdiHeight = 99999\n", 2048, 1280,
		 "VDI screen height 99999 is out of range (208-1280), 1280 is used."},
		{"nVdiWidth = 2048\nnVdiHeight = 208\n", 2048, 208, nullptr},
	};
	const WarningsToStderr warnings;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		Configuration_SetDefaults();
		WriteText(Cfg(), std::string("[Screen]\n") + c.text);
		testing::internal::CaptureStderr();
		Configuration_LoadFile(Cfg().c_str());
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(Config.Screen.nVdiWidth, c.width);
		EXPECT_EQ(Config.Screen.nVdiHeight, c.height);
		if (c.warning)
			EXPECT_NE(err.find("Configuration file " + Cfg() + ": " + c.warning), std::string::npos) << err;
		else
			EXPECT_EQ(err.find("out of range"), std::string::npos) << err;
	}
}

// Lines are read whole up to a bound: a longer line (a "file" without line
// ends) is skipped with a warning, memory stays bounded and the lines after
// it still count.
TEST_F(ConfigurationTest, OverLongLinesAreSkipped)
{
	// A 1 and 8192 zeros take the line far past 4096 characters. nMaxWidth must stay at 832, and
	// the next line must still count as a line of [Screen], which shows that the reader went on
	// from the true end of the long line.
	WriteText(Cfg(), "[Screen]\nnMaxWidth = 1" + std::string(8192, '0') + "\nnFrameSkips = 2\n");
	const WarningsToStderr warnings;
	testing::internal::CaptureStderr();
	Configuration_LoadFile(Cfg().c_str());
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(Config.Screen.nFrameSkips, 2);
	EXPECT_EQ(Config.Screen.nMaxWidth, 832);
	EXPECT_NE(err.find("a line longer than 4096 characters, skipped"), std::string::npos) << err;
}

// A FIFO or device as the configuration file is refused with a message
// naming it: reading would wait for a writer (or never end).
TEST_F(ConfigurationTest, FilesThatAreNotRegularAreRefused)
{
	const std::string fifo = Cfg("fifo.cfg");
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	// Both could hang a plain reader: nobody writes to the FIFO, so opening it would block, and
	// /dev/zero never ends and holds no line end.
	for (const std::string &file : {fifo, std::string("/dev/zero")}) {
		SCOPED_TRACE(file);
		Configuration_SetDefaults();
		testing::internal::CaptureStderr();
		Configuration_LoadFile(file.c_str());
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(err.find("File '" + file + "' is not a regular file!"), std::string::npos) << err;
		EXPECT_EQ(Config.Screen.nFrameSkips, 5);
	}
	// Saving replaces only a regular file: the FIFO stays a FIFO.
	testing::internal::CaptureStderr();
	// Without this refusal, putting a new file in place of the old name would turn the FIFO into a
	// regular file.
	EXPECT_FALSE(Configuration_SaveFile(fifo.c_str()));
	testing::internal::GetCapturedStderr();
	EXPECT_TRUE(fs::is_fifo(fifo));
}

// The whole new text replaces the file once: a write that fails part-way
// (here at the file size limit, which the first sections fit) leaves the old
// file whole, with none of the new values.
TEST_F(ConfigurationTest, SaveReplacesTheFileOnceOrNotAtAll)
{
	std::string original = "[Log]\nsTraceFileName = /old/trace.txt\n";
	WriteText(Cfg(), original);
	strcpy(Config.Log.sTraceFileName, "/new/trace.txt");

	struct rlimit old_limit;
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
	struct rlimit small = old_limit;
	// The soft limit alone is lowered, so an unprivileged process may raise it again afterwards.
	small.rlim_cur = 2048;
	// Writing past the limit raises SIGXFSZ, which ends the process by default. Once it is
	// ignored, the write fails with EFBIG instead and the save can report it.
	auto old_handler = signal(SIGXFSZ, SIG_IGN);
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
	testing::internal::CaptureStderr();
	const bool saved = Configuration_SaveFile(Cfg().c_str());
	testing::internal::GetCapturedStderr();
	// Limit and signal handler go back before the checks, so the report of a failed check does not
	// run into the limit itself.
	setrlimit(RLIMIT_FSIZE, &old_limit);
	signal(SIGXFSZ, old_handler);
	EXPECT_FALSE(saved);
	EXPECT_EQ(ReadText(Cfg()), original);
	// The part-written new text must be gone as well, not just kept out of dovrin.cfg.
	EXPECT_EQ(FolderEntries(host_->work_), std::vector<std::string>{"dovrin.cfg"});

	// The same save works once the limit is lifted, so the failure above came from the limit and
	// not from the record.
	EXPECT_TRUE(Configuration_SaveFile(Cfg().c_str()));
	EXPECT_NE(ReadText(Cfg()).find("sTraceFileName = /new/trace.txt\n"), std::string::npos);
}

TEST_F(ConfigurationTest, NullNamesTheUserFile)
{
	Config.Screen.nFrameSkips = 3;
	// A null name stands for UserConfigFilePath in the save and in the load. The text expected
	// below also pins the order of the first two keys of a new [Screen] section.
	Configuration_SaveFile(nullptr);
	EXPECT_NE(ReadText(UserConfigFilePath).find("[Screen]\nnMonitorType = 1\nnFrameSkips = 3\n"), std::string::npos);
	Configuration_SetDefaults();
	Configuration_LoadFile(nullptr);
	EXPECT_EQ(Config.Screen.nFrameSkips, 3);
}

TEST_F(ConfigurationTest, LoadedMixingSevenIsSavedAsTwo)
{
	WriteText(Cfg(), "[Sound]\nYmVolumeMixing = 7\n");
	Configuration_LoadFile(Cfg().c_str());
	// The correction is made in Config itself, so the save after it writes 2. Load, apply and save
	// have to run in this order.
	Configuration_ApplySettings(true);
	Configuration_SaveFile(Cfg().c_str());
	const std::string text = ReadText(Cfg());
	// The newlines around the text make the match a whole line.
	EXPECT_NE(text.find("\nYmVolumeMixing = 2\n"), std::string::npos);
	EXPECT_EQ(text.find("YmVolumeMixing = 7"), std::string::npos);
}

// Rewriting one section with a small table of the test's own.
struct RewriteFields {
	// The values update_config has to write through the table: flag appears as TRUE, and key 97 by
	// its name, A.
	bool flag = true;
	int number = 7;
	char name[FILE_PATH_MAX] = "n1";
	int key = 97;
};

TEST_F(ConfigurationTest, RewriteKeepsTheRestOfTheFile)
{
	RewriteFields f;
	const ConfigKeyEntry table[] = {
		{"flag", ConfigValueType::Bool, &f.flag},
		{"number", ConfigValueType::Int, &f.number},
		{"name", ConfigValueType::String, f.name},
		{"key", ConfigValueType::Key, &f.key},
		{nullptr, ConfigValueType::Int, nullptr},
	};
	// The rows show how a section is rewritten. Known keys stay in the file's order and a comment
	// stays, but unknown keys and blank lines inside the section go. Keys the section lacks follow
	// at its end with a blank line and are named on stderr; a section that is new altogether is
	// written without such messages. Other lines stay but lose the blanks around them, and CR is
	// dropped. Two lines for number are both rewritten, so a table of 4 keys gives 5.
	const struct {
		const char *what;
		const char *before; // null: no file
		const char *after;
		int written;
		const char *new_tokens;
	} cases[] = {
		{"new file", nullptr,
		 "[T]\nflag = TRUE\nnumber = 7\nname = n1\nkey = A\n\n", 4, ""},
		{"section appended",
		 "# top\n[Other]\n  a = 1  \n",
		 "# top\n[Other]\na = 1\n[T]\nflag = TRUE\nnumber = 7\nname = n1\nkey = A\n\n", 4, ""},
		{"section in the middle",
		 "[Other]\na = 1\n[T]\n# note\nnumber = 5\nbogus = 1\n\nflag = FALSE\n[After]\nz = 2\n\n# end\n",
		 "[Other]\na = 1\n[T]\n# note\nnumber = 7\nflag = TRUE\nname = n1\nkey = A\n\n[After]\nz = 2\n\n# end\n", 4,
		 "Wrote new token [T] -> name \nWrote new token [T] -> key \n"},
		{"section at the end",
		 "[T] trailing\r\nkey = Z\r\nname = old\r\nflag = TRUE\r\nnumber = 1\r\n",
		 "[T] trailing\nkey = A\nname = n1\nflag = TRUE\nnumber = 7\n", 4, ""},
		{"duplicate key line",
		 "[T]\nnumber = 1\nnumber = 2\nflag = TRUE\nname = x\nkey = B\n",
		 "[T]\nnumber = 7\nnumber = 7\nflag = TRUE\nname = n1\nkey = A\n", 5, ""},
	};
	for (const auto &c : cases) {
		// The first row needs the file to be missing, and its null text keeps it so.
		std::remove(Cfg().c_str());
		if (c.before)
			WriteText(Cfg(), c.before);
		testing::internal::CaptureStderr();
		EXPECT_EQ(update_config(Cfg().c_str(), table, "[T]"), c.written) << c.what;
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.new_tokens) << c.what;
		EXPECT_EQ(ReadText(Cfg()), c.after) << c.what;
		EXPECT_EQ(FolderEntries(host_->work_), std::vector<std::string>{"dovrin.cfg"}) << c.what;
	}
}

TEST_F(ConfigurationTest, SaveRewritesKnownSectionsAndAppendsMissingOnes)
{
	WriteText(Cfg(),
	          "[Custom]\nmine = 1\n"
	          "[Screen]\n# my screen\nnFrameSkips = 1\nbogusKey = 3\nnMonitorType = 0\n"
	          "[Other]\nfoo = bar\n");
	// The file has 1 and 0 for the two known keys, while Config has 4 and the default 1; the
	// record must win over the file.
	Config.Screen.nFrameSkips = 4;
	testing::internal::CaptureStderr();
	Configuration_SaveFile(Cfg().c_str());
	const std::string messages = testing::internal::GetCapturedStderr();
	const std::string text = ReadText(Cfg());

	// rfind at position 0 tests for a prefix. nFrameSkips stays ahead of nMonitorType because the
	// file had that order, and bFullScreen is the first key that the section lacked, so it
	// follows.
	EXPECT_EQ(text.rfind("[Custom]\nmine = 1\n[Screen]\n# my screen\nnFrameSkips = 4\nnMonitorType = 1\n"
	                     "bFullScreen = FALSE\n", 0), 0u);
	// nMaxHeight closes the completed section, [Other] stays where it was, and [Log] is the first
	// of the sections that the file did not have.
	EXPECT_NE(text.find("nMaxHeight = 588\n\n[Other]\nfoo = bar\n[Log]\n"), std::string::npos);
	EXPECT_EQ(text.find("bogusKey"), std::string::npos);
	EXPECT_NE(messages.find("Wrote new token [Screen] -> bFullScreen \n"), std::string::npos);
	// A key that was in the file is rewritten silently; the message is for added keys.
	EXPECT_EQ(messages.find("Wrote new token [Screen] -> nFrameSkips"), std::string::npos);
	// The last section is the one appended last.
	const std::string video = "[Video]\nAviRecordVcodec = 2\nAviRecordFps = 0\nAviRecordFile = " +
	                          std::string(Config.Video.AviRecordFile) + "\n\n";
	// Guards the subtraction below, which would wrap around for a shorter text.
	ASSERT_GE(text.size(), video.size());
	EXPECT_EQ(text.substr(text.size() - video.size()), video);
	// Older key sets and the ACSI and SCSI devices are never written.
	for (const char *section : {"[ACSI]", "[SCSI]", "[ShortcutsWithModifiers]"})
		EXPECT_EQ(text.find(section), std::string::npos) << section;
}

TEST_F(ConfigurationTest, FailedRewriteKeepsTheOriginal)
{
	RewriteFields f;
	// The valid row comes first, so the failure strikes after a key of the section has already
	// been handled. The kind 3 in the second row is one that update_config refuses.
	const ConfigKeyEntry broken_table[] = {
		{"number", ConfigValueType::Int, &f.number},
		{"odd", static_cast<ConfigValueType>(3), &f.number},
		{nullptr, ConfigValueType::Int, nullptr},
	};
	const ConfigKeyEntry table[] = {
		{"name", ConfigValueType::String, f.name},
		{nullptr, ConfigValueType::Int, nullptr},
	};
	std::string original = "[T]\nnumber = 1\n[Other]\n";
	// Lines of 40 to 42 characters make about 16.7 KB, well past the limit of 4096 bytes set
	// further down.
	for (int i = 0; i < 400; i++)
		original += "line" + std::to_string(i) + " = some text to make the file long\n";
	WriteText(Cfg(), original);

	// A table row the writer does not know stops the rewrite half-way.
	testing::internal::CaptureStderr();
	// -1 is the failure result, in place of the count of lines written.
	EXPECT_EQ(update_config(Cfg().c_str(), broken_table, "[T]"), -1);
	EXPECT_NE(testing::internal::GetCapturedStderr().find("Error in Config structure (Contact author).\n"),
	          std::string::npos);
	EXPECT_EQ(ReadText(Cfg()), original);
	EXPECT_EQ(FolderEntries(host_->work_), std::vector<std::string>{"dovrin.cfg"});

	// A write that fails for lack of room (here: the file size limit).
	struct rlimit old_limit;
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
	struct rlimit small = old_limit;
	small.rlim_cur = 4096;
	// Ignored before the limit is set, so that no write can meet the limit while the signal would
	// still end the process.
	auto old_handler = signal(SIGXFSZ, SIG_IGN);
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
	testing::internal::CaptureStderr();
	// The table is valid this time, so a failure can be put down to the limit. The result is held
	// and checked after the limit is lifted.
	const int result = update_config(Cfg().c_str(), table, "[T]");
	testing::internal::GetCapturedStderr();
	setrlimit(RLIMIT_FSIZE, &old_limit);
	signal(SIGXFSZ, old_handler);
	EXPECT_EQ(result, -1);
	// The old file must not be touched until the new text is complete; a rewrite in place would
	// have cut it at the limit.
	EXPECT_EQ(ReadText(Cfg()), original);
	EXPECT_EQ(FolderEntries(host_->work_), std::vector<std::string>{"dovrin.cfg"});
}

TEST_F(ConfigurationTest, SaveStopsWhenTheFirstSectionFails)
{
	// None of these folders exists, so the file cannot be created and [Log], the first section to
	// be written, already fails.
	const std::string file = host_->work_ + "/no/such/folder/dovrin.cfg";
	testing::internal::CaptureStderr();
	Configuration_SaveFile(file.c_str());
	const std::string messages = testing::internal::GetCapturedStderr();
	const std::string line = "Error while updating section [Log] in " + file + "\n";
	EXPECT_NE(messages.find(line), std::string::npos);
	// No word about [Debugger]: the save ends at the first section that fails instead of repeating
	// the error for later ones.
	EXPECT_EQ(messages.find("[Debugger]"), std::string::npos);
	EXPECT_FALSE(fs::exists(file));
}

} // namespace
