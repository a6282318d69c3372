// The settings dialogs: the main menu and its sub-dialogs. They edit the
// live configuration; Dialog_RunSettings applies or discards the edits.
#pragma once

#include <cstddef>

// Pauses the emulation and runs the settings: true when the edits were
// applied or a memory snapshot was restored, false when they were discarded.
bool Dialog_RunSettings();
struct ConfigParams;
// The configuration in force: while the settings edit the live record, the
// copy of it they keep (what a quit taken meanwhile goes by); else the
// live record.
const ConfigParams &Dialog_ConfigInForce();

// The main menu: true when it ended with OK; reset_requested tells that
// "Reset machine" was chosen, snapshot_loaded that the memory dialog
// restored a snapshot (which ends the menu at once).
bool DlgMain_Show(bool *reset_requested, bool *snapshot_loaded);

void DlgSystem_Show();
void DlgCpu_Show();
bool DlgMemory_Show(); // true: a snapshot was restored
void DlgRom_Show();
void DlgFloppy_Show();
char *DlgNewDisk_Show(); // the last image created (malloc'd), or null
void DlgHardDisk_Show();
void DlgMonitor_Show();
void DlgWindow_Show();
void DlgSound_Show();
void DlgDevice_Show();
void DlgJoystick_Show();
void DlgKeyboard_Show();
void DlgAbout_Show();

// Helpers the dialogs share
struct DialogObject;
// Whether a dialog's loop ends after this result (-1, -2, a quit)
bool Dialog_LoopEnds(int result);
// Selects the one object of a radio group [first, first + count) at index
// first + n (none when n is outside); the index of the first Selected, or -1.
void Dialog_SetRadio(DialogObject *dialog, int first, int count, int n);
int Dialog_GetRadio(const DialogObject *dialog, int first, int count);
void Dialog_SetCheck(DialogObject *dialog, int i, bool on);
bool Dialog_GetCheck(const DialogObject *dialog, int i);

// The key windows: draws the window, drops what is pending up to the first
// key event, then reads keys until one is released and returns the last
// key pressed (the status line shows it through name). With mouse, a right
// click returns 0 (no key) and a left click DIALOG_KEY_KEPT. A quit of the
// host (the window's close, a signal) that ends the program returns key
// unchanged.
constexpr int DIALOG_KEY_KEPT = -1;
int Dialog_ReadKey(DialogObject *window, char *status, size_t status_size, int key, const char *(*name)(int),
		   bool mouse);
void DlgJoystick_ReadKey(const char *name, int *key);
void DlgJoystick_ShowPort(int port);
void DlgKeyboard_ReadShortcutKey(int action, bool with_modifier);
