// Host keyboard mapping: host key presses to ST scancodes for the keyboard
// processor (symbolic, by host scancode, or from a remap file), and the
// names of host keys used wherever the configuration file and the dialogs
// show keys.
#pragma once

#include <cstdint>

// A host key event as the event pump hands it over
struct HostKeyEvent {
	uint8_t scancode;  // host scancode; 0 when the host gives none
	int32_t key;       // SDL 1.2 key symbol
	int modifiers;     // host modifier bits (HOSTMOD_*)
};

constexpr uint8_t KEYMAP_NO_SCANCODE = 0xFF; // the key has no ST key
constexpr int KEYMAP_REMAP_ENTRIES = 114;

// Start-up and configuration changes
void Keymap_Init();
void Keymap_LoadRemapFile(const char *path);

// Host key events (emulation thread)
void Keymap_KeyDown(const HostKeyEvent *event);
void Keymap_KeyUp(const HostKeyEvent *event);
void Keymap_SimulateCharacter(char ch, bool press);
void Keymap_ReleaseHeldKeys();        // once per frame: fast-forward without key repeat
uint8_t Keymap_HostKeyToScancode(HostKeyEvent *event); // KEYMAP_NO_SCANCODE for none

// Key names (SDL 1.2 key codes)
const char *Keymap_GetKeyName(int32_t code);        // "" for 0 and for codes without a name
int32_t Keymap_GetKeyFromName(const char *name);    // case-insensitive; 0 for "" or an unknown name
