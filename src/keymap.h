// Host keyboard mapping: host key presses to ST scancodes, and the names of
// host keys used wherever the configuration file and the dialogs show keys.
#pragma once

#include <cstdint>

// Key names (SDL 1.2 key codes)
const char *Keymap_GetKeyName(int32_t code);        // "" for 0 and for codes without a name
int32_t Keymap_GetKeyFromName(const char *name);    // case-insensitive; 0 for "" or an unknown name
