// Joystick ports and joypads.
#include "io/joy.h"

#include <algorithm>

#include "configuration.h"
#include "log.h"
#include "memory.h"
#include "host/hostevents.h"
#include "host/hostjoystick.h"
#include "io/ikbd.h"
#include "video/video.h"

namespace {

bool HostJoystickPresent[JOY_PORT_COUNT];
uint8_t KeyJoyState[JOY_PORT_COUNT];
uint16_t JoypadSelect = 0xFFFF;   // a 0 bit selects a row: bits 0-3 pad A, 4-7 pad B
int SavedJoyMode[2];

constexpr int16_t AXIS_LOW = -16383;  // below: up or left
constexpr int16_t AXIS_HIGH = 16382;  // above: down or right
constexpr int PAD_BUTTONS = 17;       // fire A, B, C, option, pause, keypad 0-9, * and #

JoystickPortConfig &Port(int port) { return Config.Joysticks[port]; }

bool ShiftHeld(int modifiers) { return (modifiers & (HOSTMOD_LSHIFT | HOSTMOD_RSHIFT)) != 0; }

bool HostPresent(int id) { return id >= 0 && id < JOY_PORT_COUNT && HostJoystickPresent[id]; }

void DisableMissing(int port)
{
	Log_Print(LOG_WARN, "Selected real Joystick %d unavailable, disabling ST joystick %d\n", Port(port).nJoyId,
	          port);
	Port(port).nJoystickMode = JOYSTICK_DISABLED;
	Port(port).nJoyId = 0;
}

uint8_t ReadHostStick(int port)
{
	const int id = Port(port).nJoyId;
	if (!HostPresent(id))
		return 0;
	const int16_t x = HostJoystick_GetAxis(id, 0);
	const int16_t y = HostJoystick_GetAxis(id, 1);
	uint8_t value = 0;
	if (y < AXIS_LOW)
		value |= JOY_UP;
	if (y > AXIS_HIGH)
		value |= JOY_DOWN;
	if (x < AXIS_LOW)
		value |= JOY_LEFT;
	if (x > AXIS_HIGH)
		value |= JOY_RIGHT;
	if (HostJoystick_GetButton(id, 0))
		value |= JOY_FIRE;
	if (port == 1 && HostJoystick_GetButton(id, 1)) {
		// The second button jumps, or presses space once per press-release pair.
		if (Port(port).bEnableJumpOnFire2)
			value |= JOY_UP;
		else if (SpaceKeyState == 0)
			SpaceKeyState = 1;
	}
	return value;
}

// The first port in keyboard mode with the key takes it; the bit of each key.
struct KeyHit {
	int port;
	uint8_t bit;
};
KeyHit FindKey(int key)
{
	for (int port = 0; port < JOY_PORT_COUNT; port++) {
		const JoystickPortConfig &cfg = Port(port);
		if (cfg.nJoystickMode != JOYSTICK_KEYBOARD)
			continue;
		const int keys[5] = {cfg.nKeyCodeUp, cfg.nKeyCodeDown, cfg.nKeyCodeLeft, cfg.nKeyCodeRight, cfg.nKeyCodeFire};
		constexpr uint8_t bits[5] = {JOY_UP, JOY_DOWN, JOY_LEFT, JOY_RIGHT, JOY_FIRE};
		for (int i = 0; i < 5; i++) {
			if (keys[i] == key)
				return {port, bits[i]};
		}
	}
	return {-1, 0};
}

// The opposite direction of each direction bit.
uint8_t Opposite(uint8_t bit)
{
	switch (bit) {
	case JOY_UP: return JOY_DOWN;
	case JOY_DOWN: return JOY_UP;
	case JOY_LEFT: return JOY_RIGHT;
	case JOY_RIGHT: return JOY_LEFT;
	default: return 0;
	}
}

// A pad's 17 buttons; a pad in keyboard mode has its fire key as button 0.
uint32_t PadButtons(int port)
{
	const JoystickPortConfig &cfg = Port(port);
	if (cfg.nJoystickMode == JOYSTICK_KEYBOARD)
		return (KeyJoyState[port] & JOY_FIRE) ? 1 : 0;
	if (cfg.nJoystickMode != JOYSTICK_REALSTICK || !HostPresent(cfg.nJoyId))
		return 0;
	const int count = std::min(HostJoystick_NumButtons(cfg.nJoyId), PAD_BUTTONS);
	uint32_t buttons = 0;
	for (int n = 0; n < count; n++) {
		if (HostJoystick_GetButton(cfg.nJoyId, n))
			buttons |= 1u << n;
	}
	return buttons;
}

// First selected row of a pad (0-3), or -1 when the pad is off or no row is selected.
int SelectedRow(int port, int shift)
{
	if (Port(port).nJoystickMode == JOYSTICK_DISABLED)
		return -1;
	for (int row = 0; row < 4; row++) {
		if (!(JoypadSelect >> (shift + row) & 1))
			return row;
	}
	return -1;
}

// Bits 0 (pause) and 1 (fire) of one pad, active low.
uint8_t PadButtonBits(int port, int shift)
{
	const int row = SelectedRow(port, shift);
	if (row < 0)
		return 3;
	const uint32_t b = PadButtons(port);
	const bool fire = b >> row & 1;             // rows 0-3: fire A, B, C, option
	const bool pause = row == 0 && (b >> 4 & 1);
	return static_cast<uint8_t>((pause ? 0 : 1) | (fire ? 0 : 2));
}

// Four direction or keypad bits of one pad, active low.
uint8_t PadDirectionBits(int port, int shift)
{
	const int row = SelectedRow(port, shift);
	if (row < 0)
		return 0x0F;
	if (row == 0)
		return static_cast<uint8_t>(~Joy_ReadPort(port) & 0x0F);
	if (Port(port).nJoystickMode == JOYSTICK_KEYBOARD)
		return 0x0F;
	constexpr int first_button[4] = {0, 13, 9, 5};
	return static_cast<uint8_t>(~(PadButtons(port) >> first_button[row]) & 0x0F);
}

} // namespace

/*-----------------------------------------------------------------------*/
/* Start-up and shut-down */

void Joy_Init()
{
	if (!HostJoystick_Init()) {
		Log_Print(LOG_ERROR, "Could not init joysticks: %s\n", HostJoystick_Error());
		return;
	}
	const int count = std::min(HostJoystick_Count(), JOY_PORT_COUNT);
	for (int i = 0; i < count; i++) {
		HostJoystickPresent[i] = HostJoystick_Open(i);
		if (HostJoystickPresent[i]) {
			Log_Print(LOG_DEBUG, "Joystick %i: %s\n", i, HostJoystick_Name(i));
			Log_Print(LOG_DEBUG, "Joystick %i maps axis %d and %d (%s)\n", i, 0, 1, "*DEFAULT*");
		}
	}
	for (int port = 0; port < JOY_PORT_COUNT; port++)
		Joy_ValidateHostJoystick(port);
	SpaceKeyState = 0;
}

void Joy_UnInit()
{
	const int count = std::min(HostJoystick_Count(), JOY_PORT_COUNT);
	for (int i = 0; i < count; i++) {
		if (HostJoystickPresent[i]) {
			HostJoystick_Close(i);
			HostJoystickPresent[i] = false;
		}
	}
}

/*-----------------------------------------------------------------------*/
/* Port state */

uint8_t Joy_ReadPort(int port)
{
	if (port < 0 || port >= JOY_PORT_COUNT)
		return 0;
	uint8_t value;
	switch (Port(port).nJoystickMode) {
	case JOYSTICK_KEYBOARD:
		// With Shift held the cursor keys are the ST's own.
		value = ShiftHeld(HostEvents_GetModState()) ? 0 : KeyJoyState[port];
		break;
	case JOYSTICK_REALSTICK:
		value = ReadHostStick(port);
		break;
	default:
		return 0;
	}
	if (Port(port).bEnableAutoFire && (VblCounter & 7) < 4)
		value &= static_cast<uint8_t>(~JOY_FIRE);
	return value;
}

bool Joy_KeyDown(int key, int modifiers)
{
	if (ShiftHeld(modifiers))
		return false;
	const KeyHit hit = FindKey(key);
	if (hit.port < 0)
		return false;
	uint8_t &state = KeyJoyState[hit.port];
	state = static_cast<uint8_t>((state & ~Opposite(hit.bit)) | hit.bit);
	return true;
}

bool Joy_KeyUp(int key, int modifiers)
{
	if (ShiftHeld(modifiers))
		return false;
	const KeyHit hit = FindKey(key);
	if (hit.port < 0)
		return false;
	KeyJoyState[hit.port] &= static_cast<uint8_t>(~hit.bit);
	return true;
}

/*-----------------------------------------------------------------------*/
/* Mode changes */

bool Joy_SetKeyboardEmulation(unsigned port)
{
	if (port >= JOY_PORT_COUNT)
		return false;
	Port(static_cast<int>(port)).nJoystickMode = JOYSTICK_KEYBOARD;
	return true;
}

// Off, then port 1, then port 0, then off again; the modes the cursor keys
// displaced come back.
void Joy_SwitchKeyboardPort()
{
	int &mode0 = Port(0).nJoystickMode;
	int &mode1 = Port(1).nJoystickMode;
	const bool key0 = mode0 == JOYSTICK_KEYBOARD;
	const bool key1 = mode1 == JOYSTICK_KEYBOARD;
	if (!key0 && !key1) {
		SavedJoyMode[0] = mode0;
		SavedJoyMode[1] = mode1;
		mode1 = JOYSTICK_KEYBOARD;
	} else if (key1 && !key0) {
		SavedJoyMode[0] = mode0;
		mode0 = JOYSTICK_KEYBOARD;
		mode1 = SavedJoyMode[1];
	} else if (key0 && !key1) {
		SavedJoyMode[1] = mode1;
		mode0 = SavedJoyMode[0];
	} else {
		mode1 = SavedJoyMode[1];
	}
	// Statusbar_UpdateInfo joins here with the status bar
}

bool Joy_ToggleMode(unsigned port)
{
	if (port >= JOY_PORT_COUNT)
		return false;
	int &mode = Port(static_cast<int>(port)).nJoystickMode;
	mode = (mode + 1) % 3;
	// Statusbar_UpdateInfo joins here with the status bar
	return true;
}

const char *Joy_GetName(int id) { return HostJoystick_Name(id); }

int Joy_GetMaxId() { return std::min(HostJoystick_Count(), JOY_PORT_COUNT) - 1; }

bool Joy_ValidateHostJoystick(int port)
{
	if (port < 0 || port >= JOY_PORT_COUNT)
		return false;
	if (Port(port).nJoystickMode != JOYSTICK_REALSTICK || HostPresent(Port(port).nJoyId))
		return true;
	DisableMissing(port);
	return false;
}

/*-----------------------------------------------------------------------*/
/* Joypad registers */

void Joy_ReadJoypadButtons()
{
	AtariMemory[0xFF9201] = static_cast<uint8_t>(0xF0 | PadButtonBits(3, 4) << 2 | PadButtonBits(2, 0));
}

void Joy_ReadJoypadDirections()
{
	AtariMemory[0xFF9202] = static_cast<uint8_t>(PadDirectionBits(3, 4) << 4 | PadDirectionBits(2, 0));
	AtariMemory[0xFF9203] = 0xFF;
}

void Joy_WriteJoypadSelect()
{
	JoypadSelect = static_cast<uint16_t>(Memory_LoadBE16(&AtariMemory[0xFF9202]));
}
