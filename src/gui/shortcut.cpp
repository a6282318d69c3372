// The shortcut actions, run between frames (from the end-of-frame handler)
// or while the emulation is paused (from the host event loop).
#include "gui/shortcut.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "main.h"
#include "memorysnapshot.h"
#include "reset.h"
#include "debug/debugui.h"
#include "file.h"
#include "gui/dialogs.h"
#include "gui/control.h"
#include "gui/dlgfileselect.h"
#include "gui/sdlgui.h"
#include "host/hostdisplay.h"
#include "host/hostevents.h"
#include "io/joy.h"
#include "sound/audio.h"
#include "sound/sound.h"
#include "storage/floppy.h"
#include "video/avirecord.h"
#include "video/screen.h"
#include "video/screensnapshot.h"
#include "video/statusbar.h"

// Turns host keys and remote-control names into emulator actions, which all end in the one switch
// in Run. A key press only stores its action in Shortcut_PendingAction, so a second key before the
// next Shortcut_PerformPending replaces the first. Shortcut_InvokeByName skips that slot and runs
// its action at once, but refuses while a key's action is still waiting. The bool handed back
// through Run is false only when a remote line may not use the file concerned; it does not tell
// whether the action itself succeeded.
int Shortcut_PendingAction = SHORTCUT_NONE;

namespace {

// Pairs the exact text a remote line sends with its action. An action without an entry, such as
// SHORTCUT_LOADMEM, cannot be run by name.
struct RemoteName {
	const char *name;
	ShortcutAction action;
};

// The actions remote control may run, in the order they are looked up.
constexpr RemoteName RemoteNames[] = {
    {"mousegrab", SHORTCUT_MOUSEGRAB}, {"coldreset", SHORTCUT_COLDRESET}, {"warmreset", SHORTCUT_WARMRESET},
    {"screenshot", SHORTCUT_SCREENSHOT}, {"bosskey", SHORTCUT_BOSSKEY},   {"recanim", SHORTCUT_RECANIM},
    {"recsound", SHORTCUT_RECSOUND},   {"savemem", SHORTCUT_SAVEMEM},     {"quit", SHORTCUT_QUIT},
};

void ToggleFullScreen()
{
	if (HostScreen.FullScreen)
		Screen_LeaveFullScreen();
	else
		Screen_EnterFullScreen();
}

void ToggleMouseGrab()
{
	HostScreen.GrabMouse = !HostScreen.GrabMouse;
	// In full screen only the setting changes here; the host grab is left as it is.
	if (!HostScreen.FullScreen)
		HostDisplay_GrabInput(HostScreen.GrabMouse);
}

void BossKey()
{
	Screen_LeaveFullScreen();
	// The setting is cleared along with the grab, so the mouse stays free until the grab is
	// toggled on again.
	if (HostScreen.GrabMouse) {
		HostDisplay_GrabInput(false);
		HostScreen.GrabMouse = false;
	}
	// Nothing here resumes: the emulation stays paused behind the iconified window.
	Main_Pause(true);
	Main_IconifyWindow();
}

// On a remote line the files an action makes or reads (the configured
// names, the working folder of the screenshots) lie in the shared host
// folder, or the action is refused: a guest never writes the user's own
// snapshot, recordings or folders. False after the refusal.
bool RemoteFileShared(const char *what, char *field, RemoteUse use)
{
	// The temporary string lives until the call returns, so its c_str() stays valid for the whole
	// check.
	return Control_RemoteFieldShared((std::string("dovrin-shortcut ") + what).c_str(), field, use);
}

bool SaveScreen()
{
	if (Control_RemoteActive() && !Control_GuestScreenshotShared("dovrin-shortcut screenshot", true))
		return false;
	ScreenSnapShot_SaveScreen();
	return true;
}

bool RecordAnimation()
{
	// Stopping comes first and needs no file check, so a remote line can end a running recording
	// even where it could not start one.
	if (Avi_IsRecording())
		AviStopRecording();
	else if (RemoteFileShared("recanim", Config.Video.AviRecordFile, RemoteUse::Write))
		Avi_StartConfiguredRecording(false);
	else
		return false;
	return true;
}

bool RecordSound()
{
	// Without an open device there is nothing to record; true keeps this from counting as a
	// refusal.
	if (!AudioDeviceOpen)
		return true;
	if (Sound_IsRecording())
		Sound_StopRecording();
	else if (RemoteFileShared("recsound", Config.Sound.szYMCaptureFileName, RemoteUse::Write))
		Sound_StartRecording(Config.Sound.szYMCaptureFileName);
	else
		return false;
	return true;
}

bool MemorySnapshot(bool save)
{
	// Saving asks for write access and loading for read access, before the snapshot file is
	// touched.
	if (!RemoteFileShared(save ? "savemem" : "loadmem", Config.Memory.szMemoryCaptureFileName,
	                      save ? RemoteUse::Write : RemoteUse::Read))
		return false;
	if (save) {
		MemorySnapShot_SaveFile(Config.Memory.szMemoryCaptureFileName, true);
		MemorySnapShot_NoteIfNotSaved(Config.Memory.szMemoryCaptureFileName);
	} else
		MemorySnapShot_RestoreFile(Config.Memory.szMemoryCaptureFileName, true);
	return true;
}

void ToggleSound()
{
	Config.Sound.bEnableSound = !Config.Sound.bEnableSound;
	if (Config.Sound.bEnableSound) {
		Audio_Init();
	} else {
		// The recording ends before the device goes, because RecordSound returns early without an
		// open device and could not stop it then.
		if (Sound_IsRecording())
			Sound_StopRecording();
		Audio_UnInit();
	}
}

void EnterDebugger()
{
	// The result tells whether this call did the pausing, so a machine that was already paused
	// stays paused after the debugger.
	const bool was_running = Main_Pause(true);
	DebugUI(REASON_USER);
	if (was_running)
		Main_Resume();
}

// False when a remote line's action is refused.
bool Run(int action)
{
	switch (action) {
	case SHORTCUT_OPTIONS: Dialog_RunSettings(); break;
	case SHORTCUT_FULLSCREEN: ToggleFullScreen(); break;
	case SHORTCUT_MOUSEGRAB: ToggleMouseGrab(); break;
	case SHORTCUT_COLDRESET:
		// Resuming first means a reset chosen while paused also sets the machine running again.
		Main_Resume();
		Reset_ColdBoot();
		Statusbar_UpdateInfo();
		break;
	case SHORTCUT_WARMRESET:
		Main_Resume();
		Reset_WarmBoot();
		Statusbar_UpdateInfo();
		break;
	case SHORTCUT_SCREENSHOT: return SaveScreen();
	case SHORTCUT_BOSSKEY: BossKey(); break;
	case SHORTCUT_CURSOREMU: Joy_SwitchKeyboardPort(); break;
	case SHORTCUT_FASTFORWARD: Config.System.bFastForward = !Config.System.bFastForward; break;
	case SHORTCUT_RECANIM: return RecordAnimation();
	case SHORTCUT_RECSOUND: return RecordSound();
	case SHORTCUT_SOUND: ToggleSound(); break;
	case SHORTCUT_DEBUG: EnterDebugger(); break;
	case SHORTCUT_PAUSE:
		// A failed resume means the emulation was not paused, so the same key pauses it instead.
		if (!Main_Resume())
			Main_Pause(true);
		break;
	case SHORTCUT_QUIT: Main_AskQuit(0); break;
	case SHORTCUT_LOADMEM: return MemorySnapshot(false);
	case SHORTCUT_SAVEMEM: return MemorySnapshot(true);
	case SHORTCUT_INSERTDISKA: Shortcut_InsertDiskA(); break;
	case SHORTCUT_JOY_0: Joy_ToggleMode(0); break;
	case SHORTCUT_JOY_1: Joy_ToggleMode(1); break;
	case SHORTCUT_PAD_A: Joy_ToggleMode(2); break;
	case SHORTCUT_PAD_B: Joy_ToggleMode(3); break;
	// SHORTCUT_NONE lands here, which lets Shortcut_PerformPending call Run without testing for
	// it.
	default: break;
	}
	return true;
}

} // namespace

int Shortcut_KeyAction(int modifiers, int32_t key)
{
	// Key 0 must not reach the search, where it would match the first table entry holding 0.
	if (key == 0)
		return SHORTCUT_NONE;
	// Only the left Alt bit counts; a key pressed with Shift alone is looked up in the table
	// without modifier.
	const int *table = (modifiers & HOSTMOD_LALT) ? Config.Shortcut.withModifier : Config.Shortcut.withoutModifier;
	// The table index is the action's number, and a key bound twice gives the lower one.
	for (int action = 0; action < SHORTCUT_KEYS; action++)
		if (table[action] == key)
			return action;
	return SHORTCUT_NONE;
}

bool Shortcut_CheckKey(int modifiers, int32_t key, bool do_it)
{
	const int action = Shortcut_KeyAction(modifiers, key);
	if (action == SHORTCUT_NONE)
		return false;
	if (do_it)
		Shortcut_PendingAction = action;
	return true;
}

void Shortcut_PerformPending()
{
	const int action = Shortcut_PendingAction;
	// Cleared before the action runs, so a request made during it is neither refused as already
	// active nor wiped afterwards.
	Shortcut_PendingAction = SHORTCUT_NONE;
	Run(action);
}

bool Shortcut_InvokeByName(const char *name)
{
	// Tested before the name, so an unknown name gets this message too while an action is pending.
	if (Shortcut_PendingAction != SHORTCUT_NONE) {
		Control_RemoteError("Shortcut invocation failed, shortcut already active\n");
		return false;
	}
	for (const RemoteName &r : RemoteNames) {
		if (strcmp(name, r.name) == 0)
			return Run(r.action);
	}
	std::string accepted;
	for (const RemoteName &r : RemoteNames)
		accepted += std::string("- ") + r.name + "\n";
	Control_RemoteError("WARNING: unknown shortcut '%s'\n\nDovrin shortcuts are:\n%s", name, accepted.c_str());
	return false;
}

void Shortcut_InsertDiskA()
{
	// Done before pausing, so a failure returns with the emulation's state unchanged.
	if (SDLGUI_SetScreen(HostScreen.Surface) != 0)
		return;
	// Inserting into A may insert into B too (the automatic insertion).
	char old_b[FILE_PATH_MAX], old_b_zip[FILE_PATH_MAX];
	// Copies are needed, since the configuration's own buffers may be rewritten by the insertion
	// and would then compare equal to themselves.
	snprintf(old_b, sizeof(old_b), "%s", Config.DiskImage.szDiskBFileName);
	snprintf(old_b_zip, sizeof(old_b_zip), "%s", Config.DiskImage.szDiskBZipPath);
	Main_Pause(true);
	const char *start = Config.DiskImage.szDiskAFileName[0] ? Config.DiskImage.szDiskAFileName
								: Config.DiskImage.szDiskImageDirectory;
	char *zip = nullptr;
	if (char *chosen = SDLGui_FileSelect("Floppy image:", start, &zip, false)) {
		// A chosen path that does not exist empties drive A's name instead of setting it; a null
		// result from the selector leaves both drives alone.
		if (File_Exists(chosen))
			Floppy_SetDiskFileName(0, chosen, zip);
		else
			Floppy_ClearDiskFileName(0);
		// Both strings belong to this function; zip may still be null, which free accepts.
		free(chosen);
		free(zip);
		Floppy_InsertDiskIntoDrive(0);
		// Either difference counts: another image from the same archive changes only the name.
		if (strcmp(old_b, Config.DiskImage.szDiskBFileName) != 0 ||
		    strcmp(old_b_zip, Config.DiskImage.szDiskBZipPath) != 0)
			Floppy_InsertDiskIntoDrive(1);
	}
	Main_Resume();
}
