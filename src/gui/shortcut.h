// Keyboard shortcuts: host keys bound to emulator actions, in a table for
// keys pressed with the left Alt key and one for keys pressed alone. A key
// press makes its action pending; the action runs between emulated frames.
#pragma once

#include <cstdint>

#include "configuration.h"

constexpr int SHORTCUT_NONE = SHORTCUT_KEYS + 1; // no action pending
extern int Shortcut_PendingAction;

// Whether the key is bound in the table the modifiers choose; with do_it its
// action becomes pending. A shortcut key does not reach the emulated keyboard.
bool Shortcut_CheckKey(int modifiers, int32_t key, bool do_it);
// The action bound to the key in the table the modifiers choose, or
// SHORTCUT_NONE.
int Shortcut_KeyAction(int modifiers, int32_t key);
// Carries out the pending action, if any.
void Shortcut_PerformPending();
// Runs an action by its remote-control name at once.
bool Shortcut_InvokeByName(const char *name);
void Shortcut_InsertDiskA();
