// Joystick ports: host joysticks and keyboard emulation turned into six
// emulated ports, and the STE/Falcon enhanced joypad registers.
//   0 "ST Joystick 0" (mouse port)   1 "ST Joystick 1"
//   2 "STE Joypad A"                 3 "STE Joypad B"
//   4 "Parallel port stick 1"        5 "Parallel port stick 2"
#pragma once

#include <cstdint>

// Port byte: JOY_* bits, 1 = active; a port that is off reads 0.
constexpr uint8_t JOY_UP = 0x01;
constexpr uint8_t JOY_DOWN = 0x02;
constexpr uint8_t JOY_LEFT = 0x04;
constexpr uint8_t JOY_RIGHT = 0x08;
constexpr uint8_t JOY_FIRE = 0x80;
constexpr int JOY_PORT_COUNT = 6;

// Start-up and shut-down
void Joy_Init();
void Joy_UnInit();

// Port state
uint8_t Joy_ReadPort(int port);

// Keyboard emulation: true when a port took the key
bool Joy_KeyDown(int key, int modifiers);
bool Joy_KeyUp(int key, int modifiers);

// Mode changes (command line, shortcuts, dialog)
bool Joy_SetKeyboardEmulation(unsigned port);
void Joy_SwitchKeyboardPort();
bool Joy_ToggleMode(unsigned port);
const char *Joy_GetName(int id);
int Joy_GetMaxId();
bool Joy_ValidateHostJoystick(int port);

// Joypad registers (STE, Falcon)
void Joy_ReadJoypadButtons();     // 0xFF9201
void Joy_ReadJoypadDirections();  // 0xFF9202-0xFF9203
void Joy_WriteJoypadSelect();     // 0xFF9202-0xFF9203
