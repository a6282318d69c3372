#include "io/keymap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KeymapNames, CodeToName)
{
	const struct {
		int32_t code;
		const char *name;
	} cases[] = {
		{0,   ""},
		{8,   "Backspace"},
		{19,  "Pause"},
		{34,  "\""},
		{37,  ""}, // '%' has no row
		{61,  "="},
		{92,  "\\"},
		{97,  "A"},
		{122, "Z"},
		{123, ""},
		{127, "Delete"},
		{161, "\xC2\xA1"},
		{173, ""}, // soft hyphen has no row
		{228, "\xC3\xA4"},
		{255, "\xC3\xBF"},
		{256, "Keypad 0"},
		{271, "Keypad Enter"},
		{272, "Keypad ="},
		{276, "Left"},
		{296, "F15"},
		{297, ""},
		{305, "Right Ctrl"},
		{313, "ModeSwitch"},
		{314, ""},
		{322, "Undo"},
		{323, ""},
		{-1,  ""},
	};
	for (const auto &c : cases)
		EXPECT_STREQ(Keymap_GetKeyName(c.code), c.name) << c.code;
}

TEST(KeymapNames, NameToCode)
{
	const struct {
		const char *name;
		int32_t code;
	} cases[] = {
		{"",             0},
		{"Return",       13},
		{"return",       13},
		{"a",            97},
		{"A",            97},
		{"keypad enter", 271},
		{"KEYPAD =",     272},
		{"right shift",  303},
		{"F1",           282},
		{"f12",          293},
		{"\xC3\xA4",     228},
		{"Hyper",        0},
		{"Keypad",       0},
		{" A",           0},
	};
	for (const auto &c : cases)
		EXPECT_EQ(Keymap_GetKeyFromName(c.name), c.code) << c.name;
}

// Every name leads back to its own code, so each key survives being written
// to the configuration file and read again; 225 codes have a name.
TEST(KeymapNames, EveryNameRoundTrips)
{
	int named = 0;
	for (int32_t code = -10; code < 400; code++) {
		const std::string name = Keymap_GetKeyName(code);
		if (name.empty())
			continue;
		named++;
		EXPECT_EQ(Keymap_GetKeyFromName(name.c_str()), code) << name;
	}
	EXPECT_EQ(named, 225);
}

} // namespace

// Host key events mapped to ST key codes: what reaches the keyboard
// processor's output ring.
#include <fstream>
#include <vector>

#include "configuration.h"
#include "cycint.h"
#include "log.h"
#include "host/hostevents.h"
#include "host/hostjoystick.h"
#include "io/acia.h"
#include "io/ikbd.h"
#include "io/joy.h"
#include "support/capture.h"
#include "support/testdata.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t KEY_RETURN = 13, KEY_BACKSPACE = 8, KEY_ESCAPE = 27, KEY_KP5 = 261, KEY_KP8 = 264,
		  KEY_UP = 273, KEY_NUMLOCK = 300, KEY_RALT = 307, KEY_LSHIFT = 304;

Bytes TakeOutput()
{
	IkbdKeyboardState &k = IkbdKeyboard;
	Bytes out;
	for (; k.OutCount > 0; k.OutCount--) {
		out.push_back(k.OutBuffer[k.OutHead]);
		k.OutHead = (k.OutHead + 1) % IKBD_OUTBUFFER_SIZE;
	}
	return out;
}

uint8_t Map(int32_t key, uint8_t scancode = 0)
{
	HostKeyEvent event = {scancode, key, 0};
	return Keymap_HostKeyToScancode(&event);
}
void Down(int32_t key, int modifiers = 0)
{
	const HostKeyEvent event = {0, key, modifiers};
	Keymap_KeyDown(&event);
}
void Up(int32_t key, int modifiers = 0)
{
	const HostKeyEvent event = {0, key, modifiers};
	Keymap_KeyUp(&event);
}

class KeymapKeys : public ::testing::Test {
protected:
	void SetUp() override
	{
		saved_config = Config;
		saved_level = TextLogLevel;
		Configuration_SetDefaults();
		HostEvents_UseScript(true);
		HostJoystick_UseFake(0);
		Joy_Init();
		CycInt_Clear();
		ACIA_Init(AciaArray, 501327, 501327);
		IKBD_Init();
		pAciaIkbd->divider = 64; // bytes may be queued; the bit clock is not run
		IKBD_Reset(true);
		IkbdResetting = false;   // past the reset window
		Keymap_LoadRemapFile("");
	}
	void TearDown() override
	{
		CycInt_Clear();
		ACIA_Init(AciaArray, 501327, 501327);
		IKBD_Init();
		Keymap_LoadRemapFile("");
		HostEvents_UseScript(false);
		HostJoystick_UseFake(0, true);
		TextLogLevel = saved_level;
		Config = saved_config;
	}
	std::string RemapFile(const std::string &text)
	{
		const std::string path = TestData_ScratchDir("keymap") + "/keys.map";
		std::ofstream(path) << text;
		return path;
	}
	ConfigParams saved_config;
	int saved_level = 0;
};

TEST_F(KeymapKeys, SymbolicMappingAndTheKeypadByNumLock)
{
	const struct {
		const char *name;
		int32_t key;
		int mod_state; // the host's modifier state (Num Lock)
		uint8_t scancode;
	} cases[] = {
		{"a",                   'a', 0, 0x1E},
		{"Return",              KEY_RETURN, 0, 0x1C},
		{"Keypad 8, Num Lock off", KEY_KP8, 0, 0x48},
		{"Keypad 8, Num Lock on",  KEY_KP8, HOSTMOD_NUM, 0x68},
		{"Keypad 5, Num Lock off", KEY_KP5, 0, 0x50},
		{"'%' has no ST key",   '%', 0, KEYMAP_NO_SCANCODE},
		{"below the table",     7, 0, KEYMAP_NO_SCANCODE},
		{"past the table",      323, 0, KEYMAP_NO_SCANCODE},
		{"negative code",       -28, 0, KEYMAP_NO_SCANCODE},
	};
	for (const auto &c : cases) {
		HostEvents_SetModState(c.mod_state);
		EXPECT_EQ(Map(c.key), c.scancode) << c.name;
	}
	// Shift+a arrives as the same key code: the ST sees its own Shift key.
	Down(KEY_LSHIFT);
	Down('a', HOSTMOD_LSHIFT);
	Up('a', HOSTMOD_LSHIFT);
	Up(KEY_LSHIFT);
	EXPECT_EQ(TakeOutput(), (Bytes{0x2A, 0x1E, 0x9E, 0xAA}));
}

TEST_F(KeymapKeys, EachPressReachesTheStOnceAndOnlyWithItsRelease)
{
	Down('a');
	Down('a'); // host auto-repeat
	Down('a');
	Up('a');
	Up('a');   // a release whose press was already released
	Up('b');   // a release whose press never reached the ST
	Down(KEY_NUMLOCK);
	Down(KEY_RALT);
	Down('%');
	EXPECT_EQ(TakeOutput(), (Bytes{0x1E, 0x9E}));

	// A key of the keyboard joystick goes no further, unless Shift is held.
	Config.Joysticks[1].nJoystickMode = JOYSTICK_KEYBOARD;
	Down(KEY_UP);
	EXPECT_EQ(Joy_ReadPort(1), JOY_UP);
	Up(KEY_UP);
	Down(KEY_UP, HOSTMOD_RSHIFT);
	Up(KEY_UP, HOSTMOD_RSHIFT);
	EXPECT_EQ(TakeOutput(), (Bytes{0x48, 0xC8}));
}

TEST_F(KeymapKeys, FastForwardWithoutRepeatReleasesHeldKeysButTheModifiers)
{
	Down('a');
	Down(KEY_LSHIFT);
	Down(KEY_ESCAPE);
	Keymap_ReleaseHeldKeys(); // not in fast-forward: nothing
	Config.System.bFastForward = true;
	Keymap_ReleaseHeldKeys(); // key repeat not disabled: nothing
	EXPECT_EQ(TakeOutput(), (Bytes{0x1E, 0x2A, 0x01}));
	Config.Keyboard.bDisableKeyRepeat = true;
	Keymap_ReleaseHeldKeys();
	EXPECT_EQ(TakeOutput(), Bytes{0x9E});
	Up('a'); // already released towards the ST
	Up(KEY_LSHIFT);
	EXPECT_EQ(TakeOutput(), Bytes{0xAA});
}

TEST_F(KeymapKeys, SimulatedCharacters)
{
	Keymap_SimulateCharacter('A', true);
	Keymap_SimulateCharacter('A', false);
	Keymap_SimulateCharacter('1', true);
	Keymap_SimulateCharacter('1', false);
	Keymap_SimulateCharacter('\xE4', true); // above 0x7F: a negative key code, no ST key
	Keymap_SimulateCharacter('\xE4', false);
	EXPECT_EQ(TakeOutput(), (Bytes{0x2A, 0x1E, 0x9E, 0xAA, 0x02, 0x82}));

	// Scancode mapping: a character has no host scancode, and a negative
	// key code has no remembered one.
	Config.Keyboard.nKeymapType = KEYMAP_SCANCODE;
	TextLogLevel = LOG_DEBUG;
	FileCapture err(stderr);
	Keymap_SimulateCharacter('\xFF', true);
	Keymap_SimulateCharacter('\xFF', false);
	EXPECT_EQ(TakeOutput(), Bytes{});
}

TEST_F(KeymapKeys, RemapFileLoadsItsGoodLinesAndNamesEachBadOne)
{
	Config.Keyboard.nKeymapType = KEYMAP_LOADED;
	TextLogLevel = LOG_WARN;
	FileCapture log(LogFile);
	Keymap_LoadRemapFile(RemapFile("# comment\n"
	                               "; comment\n"
	                               "\n"
	                               "  Return , 28  \n"
	                               "92,43\n"
	                               "8,30\n"        // below 10: the key named "8"
	                               "Backspace,14\n"
	                               "\\#,41\n"
	                               "a,0\n"
	                               "b,115\n"
	                               "Hyper,5\n"
	                               "no comma\n"
	                               "Tab,16")       // no newline at the end
	                     .c_str());
	const struct {
		int32_t key;
		uint8_t scancode;
	} cases[] = {
		{KEY_RETURN, 28}, {'\\', 43}, {'8', 30}, {KEY_BACKSPACE, 14}, {'#', 41}, {9, 16},
		{'a', 0x1E}, // refused lines leave the symbolic table
		{'b', 0x30},
		{KEY_KP8, 0x68}, // no Num Lock rows with a remap file
	};
	for (const auto &c : cases)
		EXPECT_EQ(Map(c.key), c.scancode) << c.key;
	EXPECT_EQ(log.Text(),
	          "Could not parse keymap file: 'a' (97 >= 8), '0' (0 > 0 <= 114)\n"
	          "Could not parse keymap file: 'b' (98 >= 8), '115' (0 > 115 <= 114)\n"
	          "Could not parse keymap file: 'Hyper' (0 >= 8), '5' (0 > 5 <= 114)\n"
	          "Could not parse keymap file: 'no comma' (0 >= 8), '' (0 > 0 <= 114)\n");

	// The other mapping types do not look at the file.
	Config.Keyboard.nKeymapType = KEYMAP_SYMBOLIC;
	EXPECT_EQ(Map(KEY_RETURN), 0x1C);
}

TEST_F(KeymapKeys, RemapTableHoldsAtMost114Entries)
{
	Config.Keyboard.nKeymapType = KEYMAP_LOADED;
	std::string text;
	for (int i = 0; i < 115; i++)
		text += std::to_string(1000 + i) + "," + std::to_string(i % 114 + 1) + "\n";
	Keymap_LoadRemapFile(RemapFile(text).c_str());
	EXPECT_EQ(Map(1000), 1);
	EXPECT_EQ(Map(1113), 114);
	EXPECT_EQ(Map(1114), KEYMAP_NO_SCANCODE); // the 115th line is not read
}

TEST_F(KeymapKeys, MissingOrOverlongRemapLines)
{
	Config.Keyboard.nKeymapType = KEYMAP_LOADED;
	Keymap_LoadRemapFile(RemapFile("Return,28\n").c_str());
	TextLogLevel = LOG_WARN;
	FileCapture log(LogFile);
	const std::string missing = TestData_ScratchDir("keymap_missing") + "/none.map";
	Keymap_LoadRemapFile(missing.c_str());
	EXPECT_EQ(log.Take(), "Keymap_LoadRemapFile: '" + missing + "' not a file\n");
	EXPECT_EQ(Map(KEY_RETURN), 0x1C); // the earlier mapping is gone

	// A line longer than 1023 characters is refused whole: its tail is not
	// read as a line of its own.
	Keymap_LoadRemapFile(RemapFile("Return," + std::string(1100, ' ') + "1020,5\nTab,16\n").c_str());
	EXPECT_EQ(Map(1020), KEYMAP_NO_SCANCODE);
	EXPECT_EQ(Map(KEY_RETURN), 0x1C);
	EXPECT_EQ(Map(9), 16);
	EXPECT_NE(log.Take().find("Could not parse keymap file: 'Return'"), std::string::npos);

	// A NUL byte makes its line unusable, and only that line.
	Keymap_LoadRemapFile(RemapFile(std::string("Return,28\0junk\nTab,16\n", 21)).c_str());
	EXPECT_EQ(Map(KEY_RETURN), 0x1C);
	EXPECT_EQ(Map(9), 16);
	EXPECT_NE(log.Take().find("Could not parse keymap file: 'Return' (13 >= 8), '28'"), std::string::npos);
}

// The offset between host and ST scancodes is detected once per run, so
// the whole sequence is one test.
TEST_F(KeymapKeys, ScancodeMappingDetectsTheOffsetAtItsFirstDetectionKey)
{
	Config.Keyboard.nKeymapType = KEYMAP_SCANCODE;
	FileCapture err(stderr);
	EXPECT_EQ(Map('a', 38), 0x1E); // 'a' moves between layouts: host scancode - 8
	EXPECT_NE(err.Take().find("Offset detection failed with key 'A', scancode = 0x26"), std::string::npos);
	EXPECT_EQ(Map(KEY_ESCAPE, 9), 0x01);
	EXPECT_EQ(err.Take(), "Detected scancode offset = 8 (key: 'Escape' with scancode $09)\n");
	const struct {
		int32_t key;
		uint8_t host_scancode;
		uint8_t scancode;
	} cases[] = {
		{'q', 24, 0x10},
		{'q', 0, 0x10},           // no host scancode: the remembered one
		{KEY_UP, 111, 0x48},      // cursor keys by meaning
		{'<', 94, 0x60},
		{'x', 200, KEYMAP_NO_SCANCODE}, // past the ST's keys
		{'y', 5, KEYMAP_NO_SCANCODE},   // below them
		{-40, 30, 22},            // a code no table covers still maps by position
	};
	for (const auto &c : cases)
		EXPECT_EQ(Map(c.key, c.host_scancode), c.scancode) << c.key << " " << int{c.host_scancode};
	err.Take();
	Map('z', 0); // never seen with a scancode
	EXPECT_EQ(err.Take(), "Warning: Key scancode is 0!\n");
}

} // namespace
