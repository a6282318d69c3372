// Joystick ports: host sticks (faked) and keyboard emulation read through
// Joy_ReadPort, the mode changes of the shortcuts, and the STE joypad
// registers.
#include "io/joy.h"

#include <gtest/gtest.h>

#include "configuration.h"
#include "log.h"
#include "memory.h"
#include "host/hostevents.h"
#include "host/hostjoystick.h"
#include "io/ikbd.h"
#include "support/capture.h"
#include "video/video.h"

namespace {

constexpr int KEY_UP = 273, KEY_DOWN = 274, KEY_RIGHT = 275, KEY_LEFT = 276, KEY_RCTRL = 305;

// Every test starts from default settings with two fake sticks, whose ids are 0 and 1. The
// joystick code works on globals, so the fixture saves those it changes and puts them back
// afterwards.
class Joystick : public ::testing::Test {
protected:
	void SetUp() override
	{
		saved_config = Config;
		saved_vbl = VblCounter;
		saved_level = TextLogLevel;
		Configuration_SetDefaults();
		HostEvents_UseScript(true);
		HostJoystick_UseFake(2);
		// Runs after the defaults and the fake sticks are in place, because initialisation checks
		// each port's configured stick against the sticks present.
		Joy_Init();
		VblCounter = 4; // autofire lets fire through
	}
	void TearDown() override
	{
		// Keyboard emulation state lives for the run: leave every key up.
		for (int port = 0; port < JOY_PORT_COUNT; port++) {
			// One port at a time is in keyboard mode, since a key goes to a single port: with
			// several enabled, the first would take the release and the others would keep their
			// keys down.
			for (int other = 0; other < JOY_PORT_COUNT; other++)
				Config.Joysticks[other].nJoystickMode = other == port ? JOYSTICK_KEYBOARD : JOYSTICK_DISABLED;
			for (int key : {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_RCTRL})
				Joy_KeyUp(key, 0);
		}
		TextLogLevel = saved_level;
		Joy_UnInit();
		HostEvents_UseScript(false);
		HostJoystick_UseFake(0, true);
		VblCounter = saved_vbl;
		// Comes last because the key release loop above overwrites the joystick modes in Config.
		Config = saved_config;
	}
	static void Real(int port, int id)
	{
		Config.Joysticks[port].nJoystickMode = JOYSTICK_REALSTICK;
		Config.Joysticks[port].nJoyId = id;
	}
	// Writes the select word high byte first, then runs the read handler for the wanted register.
	// The handlers put their result in the same memory, so the selection has to be written again
	// before each read.
	static uint8_t Pad(uint16_t select, uint32_t address)
	{
		AtariMemory[0xFF9202] = static_cast<uint8_t>(select >> 8);
		AtariMemory[0xFF9203] = static_cast<uint8_t>(select);
		Joy_WriteJoypadSelect();
		if (address == 0xFF9201)
			Joy_ReadJoypadButtons();
		else
			Joy_ReadJoypadDirections();
		return AtariMemory[address];
	}
	ConfigParams saved_config;
	int32_t saved_vbl = 0;
	int saved_level = 0;
};

TEST_F(Joystick, AxisThresholdsAndFire)
{
	Real(0, 1);
	// The limits differ by one between the two sides: -16384 counts as up or left, while 16383 is
	// already enough for down or right.
	const struct {
		int16_t x, y;
		uint32_t buttons;
		uint8_t port;
	} cases[] = {
		{0, -16383, 0, 0},
		{0, -16384, 0, JOY_UP},
		{0, 16382, 0, 0},
		{0, 16383, 0, JOY_DOWN},
		{-16384, 0, 0, JOY_LEFT},
		{16383, 16383, 0, JOY_RIGHT | JOY_DOWN},
		{0, 0, 1, JOY_FIRE},
		{0, 0, 2, 0}, // the second button of port 0 does nothing
	};
	for (const auto &c : cases) {
		HostJoystick_FakeSetAxis(1, 0, c.x);
		HostJoystick_FakeSetAxis(1, 1, c.y);
		HostJoystick_FakeSetButtons(1, c.buttons, 2);
		EXPECT_EQ(Joy_ReadPort(0), c.port) << c.x << "," << c.y << " buttons " << c.buttons;
	}
	EXPECT_EQ(Joy_ReadPort(1), 0); // mode 0
	// Ports run from 0 to 5; a number on either side of that reads as an idle port.
	EXPECT_EQ(Joy_ReadPort(6), 0);
	EXPECT_EQ(Joy_ReadPort(-1), 0);
}

TEST_F(Joystick, AutofireSuppressesFireInHalfOfEightFrames)
{
	Real(1, 0);
	Config.Joysticks[1].bEnableAutoFire = true;
	HostJoystick_FakeSetButtons(0, 1, 2);
	// The button stays held for two full periods: frames 0-3 and 8-11 read 0, frames 4-7 and 12-15
	// read fire.
	for (int vbl = 0; vbl < 16; vbl++) {
		VblCounter = vbl;
		EXPECT_EQ(Joy_ReadPort(1), vbl % 8 < 4 ? 0 : JOY_FIRE) << vbl;
	}
}

TEST_F(Joystick, SecondButtonOfPort1JumpsOrPressesSpace)
{
	Real(1, 0);
	HostJoystick_FakeSetButtons(0, 2, 2);
	SpaceKeyState = 0;
	EXPECT_EQ(Joy_ReadPort(1), 0);
	EXPECT_EQ(SpaceKeyState, 1);
	SpaceKeyState = 2; // a press-release pair under way is not restarted
	Joy_ReadPort(1);
	EXPECT_EQ(SpaceKeyState, 2);
	Config.Joysticks[1].bEnableJumpOnFire2 = true;
	// Back to idle, so that a space press started by mistake in jump mode would show up as 1.
	SpaceKeyState = 0;
	EXPECT_EQ(Joy_ReadPort(1), JOY_UP);
	EXPECT_EQ(SpaceKeyState, 0);
}

TEST_F(Joystick, MissingHostStickSwitchesThePortOff)
{
	TextLogLevel = LOG_WARN;
	FileCapture log(LogFile);
	// Only ids 0 and 1 exist, so id 4 fails: the port is disabled, its id returns to 0 and one
	// warning is logged.
	Real(3, 4);
	EXPECT_FALSE(Joy_ValidateHostJoystick(3));
	EXPECT_EQ(Config.Joysticks[3].nJoystickMode, JOYSTICK_DISABLED);
	EXPECT_EQ(Config.Joysticks[3].nJoyId, 0);
	EXPECT_EQ(log.Take(), "Selected real Joystick 4 unavailable, disabling ST joystick 3\n");
	Real(3, 1);
	EXPECT_TRUE(Joy_ValidateHostJoystick(3));

	// At start-up the same check runs for every port.
	Real(5, 2);
	Joy_Init();
	EXPECT_EQ(Config.Joysticks[5].nJoystickMode, JOYSTICK_DISABLED);
	EXPECT_EQ(Config.Joysticks[3].nJoystickMode, JOYSTICK_REALSTICK);
	EXPECT_EQ(log.Take(), "Selected real Joystick 2 unavailable, disabling ST joystick 5\n");
	// This is the highest valid id, not the number of sticks: two sticks give 1.
	EXPECT_EQ(Joy_GetMaxId(), 1);
}

TEST_F(Joystick, KeyboardEmulation)
{
	Config.Joysticks[1].nJoystickMode = JOYSTICK_KEYBOARD;
	Config.Joysticks[2].nJoystickMode = JOYSTICK_KEYBOARD; // same keys: port 1 takes them
	// True means the emulation has taken the key; false leaves it to the ST keyboard.
	EXPECT_TRUE(Joy_KeyDown(KEY_RIGHT, 0));
	EXPECT_TRUE(Joy_KeyDown(KEY_LEFT, 0));
	EXPECT_EQ(Joy_ReadPort(1), JOY_LEFT); // the opposite direction is cleared
	EXPECT_TRUE(Joy_KeyUp(KEY_LEFT, 0));
	// Right was never released, yet pressing left cleared it for good, so letting go of left
	// centres the stick.
	EXPECT_EQ(Joy_ReadPort(1), 0);
	EXPECT_TRUE(Joy_KeyDown(KEY_UP, 0));
	EXPECT_TRUE(Joy_KeyDown(KEY_RCTRL, 0));
	EXPECT_EQ(Joy_ReadPort(1), JOY_UP | JOY_FIRE);
	EXPECT_EQ(Joy_ReadPort(2), 0);

	// Shift held: the keys are the ST's own and the port reads 0.
	EXPECT_FALSE(Joy_KeyDown(KEY_DOWN, HOSTMOD_LSHIFT));
	// Reading a port asks the host for the modifier state, whereas key events get it as an
	// argument.
	HostEvents_SetModState(HOSTMOD_RSHIFT);
	EXPECT_EQ(Joy_ReadPort(1), 0);
	HostEvents_SetModState(0);
	// The held keys outlast the shift, and the refused down key left no trace, or it would have
	// cleared up.
	EXPECT_EQ(Joy_ReadPort(1), JOY_UP | JOY_FIRE);
	EXPECT_FALSE(Joy_KeyDown('a', 0));

	EXPECT_TRUE(Joy_SetKeyboardEmulation(5));
	EXPECT_FALSE(Joy_SetKeyboardEmulation(6));
}

TEST_F(Joystick, ModeShortcuts)
{
	// Cursor emulation: off, port 1, port 0, off, each time giving back the
	// mode it displaced.
	Config.Joysticks[0].nJoystickMode = JOYSTICK_REALSTICK;
	// Each row holds the modes of ports 0 and 1 after one more switch. In the third, port 0 gets
	// its real stick back.
	const int expected[][2] = {
		{JOYSTICK_REALSTICK, JOYSTICK_KEYBOARD},
		{JOYSTICK_KEYBOARD, JOYSTICK_DISABLED},
		{JOYSTICK_REALSTICK, JOYSTICK_DISABLED},
	};
	for (const auto &e : expected) {
		Joy_SwitchKeyboardPort();
		EXPECT_EQ(Config.Joysticks[0].nJoystickMode, e[0]);
		EXPECT_EQ(Config.Joysticks[1].nJoystickMode, e[1]);
	}
	// Toggling: none, real, keyboard, none.
	const int modes[] = {JOYSTICK_REALSTICK, JOYSTICK_KEYBOARD, JOYSTICK_DISABLED};
	for (int mode : modes) {
		EXPECT_TRUE(Joy_ToggleMode(2));
		EXPECT_EQ(Config.Joysticks[2].nJoystickMode, mode);
	}
	EXPECT_FALSE(Joy_ToggleMode(6));
}

TEST_F(Joystick, JoypadRegistersDecodeTheSelectedRow)
{
	Real(2, 0); // pad A
	HostJoystick_FakeSetAxis(0, 1, -30000);              // up
	HostJoystick_FakeSetButtons(0, 1u << 0 | 1u << 4 | 1u << 5 | 1u << 16, 17); // fire A, pause, keypad keys
	// Both select and result are active low. Select bits 0-3 pick a row of pad A and bits 4-7 a
	// row of pad B, so 0xFE is row 0 of pad A. Button 16 is the fourth of 13-16 and clears bit 3,
	// giving 0xF7. With 0xFC rows 0 and 1 are both selected, and the result is 0xFE from row 0,
	// not the merged 0xF6.
	const struct {
		const char *name;
		uint16_t select;
		uint32_t address;
		uint8_t value;
	} cases[] = {
		{"row 0 directions: up", 0x00FE, 0xFF9202, 0xFE},
		{"row 0 buttons: fire A and pause", 0x00FE, 0xFF9201, 0xFC},
		{"row 1 directions: buttons 13-16", 0x00FD, 0xFF9202, 0xF7},
		{"row 1 buttons: fire B up", 0x00FD, 0xFF9201, 0xFF},
		{"row 3 directions: buttons 5-8", 0x00F7, 0xFF9202, 0xFE},
		{"the first selected row decides", 0x00FC, 0xFF9202, 0xFE},
		{"no row selected", 0x00FF, 0xFF9202, 0xFF},
		{"pad B is off", 0x00EF, 0xFF9202, 0xFF},
	};
	for (const auto &c : cases)
		EXPECT_EQ(Pad(c.select, c.address), c.value) << c.name;
	// The last selection left 0xEF here; the directions read replaced it with 0xFF.
	EXPECT_EQ(AtariMemory[0xFF9203], 0xFF);

	// A pad in keyboard mode has its directions and fire only.
	Config.Joysticks[3].nJoystickMode = JOYSTICK_KEYBOARD;
	Config.Joysticks[2].nJoystickMode = JOYSTICK_DISABLED;
	Joy_KeyDown(KEY_DOWN, 0);
	Joy_KeyDown(KEY_RCTRL, 0);
	// Pad B answers in the upper four direction bits, so down clears bit 5; its fire button clears
	// bit 3 of the button register.
	EXPECT_EQ(Pad(0x00EF, 0xFF9202), 0xDF);
	EXPECT_EQ(Pad(0x00EF, 0xFF9201), 0xF7);
	// Row 1 of pad B holds neither directions nor the first fire button, so the held keys do not
	// appear.
	EXPECT_EQ(Pad(0x00DF, 0xFF9202), 0xFF);
	EXPECT_EQ(Pad(0x00DF, 0xFF9201), 0xFF);
}

} // namespace
