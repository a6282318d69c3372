// The settings main menu and the run of the settings dialogs: a copy of the
// configuration in force is kept while the dialogs edit the live record,
// then the edits are applied (asking first when they need a reset) or the
// copy is put back.
#include "gui/dialogs.h"

#include "configuration.h"
#include "gui/change.h"
#include "gui/dlgalert.h"
#include "gui/dlgfileselect.h"
#include "gui/sdlgui.h"
#include "host/hostevents.h"
#include "main.h"
#include "video/screen.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Runs the main menu as a loop that opens a dialog for the button pressed, and decides afterwards
// what becomes of the edits. Dialog_RunSettings is the outer step: it calls DlgMain_Show and acts
// on its return value and two flags. The dialogs write to Config directly, so code that needs the
// values from before the edits asks Dialog_ConfigInForce. The radio, checkbox and loop helpers are
// shared with the other dialogs; they work on static tables, whose selections last from one
// opening to the next.
char TitleText[] = "Dovrin main menu", SystemText[] = "S_ystem", CpuText[] = "CP_U", RomText[] = "_ROM",
     MemoryText[] = "_Memory", FloppyText[] = "_Floppy disks", HardDiskText[] = "Hard _disks",
     MonitorText[] = "_Atari screen", WindowText[] = "Do_vrin screen", JoystickText[] = "_Joysticks",
     KeyboardText[] = "_Keyboard", DeviceText[] = "D_evices", SoundText[] = "S_ound", AboutText[] = "A_bout",
     LoadText[] = "_Load config", SaveText[] = "_Save config", NoResetText[] = "_No Reset",
     ResetText[] = "Reset ma_chine", OkText[] = "OK", QuitText[] = "_Quit", CancelText[] = "Cancel";

DialogObject MainDialog[] = {
	{SGBOX, 0, 0, 0, 0, 50, 19, nullptr, 0},
	{SGTEXT, 0, 0, 17, 1, 16, 1, TitleText, 0},
	{SGBUTTON, 0, 0, 2, 4, 13, 1, SystemText, 0},
	{SGBUTTON, 0, 0, 2, 6, 13, 1, CpuText, 0},
	{SGBUTTON, 0, 0, 2, 8, 13, 1, RomText, 0},
	{SGBUTTON, 0, 0, 2, 10, 13, 1, MemoryText, 0},
	{SGBUTTON, 0, 0, 17, 4, 16, 1, FloppyText, 0},
	{SGBUTTON, 0, 0, 17, 6, 16, 1, HardDiskText, 0},
	{SGBUTTON, 0, 0, 17, 8, 16, 1, MonitorText, 0},
	{SGBUTTON, 0, 0, 17, 10, 16, 1, WindowText, 0},
	{SGBUTTON, 0, 0, 35, 4, 13, 1, JoystickText, 0},
	{SGBUTTON, 0, 0, 35, 6, 13, 1, KeyboardText, 0},
	{SGBUTTON, 0, 0, 35, 8, 13, 1, DeviceText, 0},
	{SGBUTTON, 0, 0, 35, 10, 13, 1, SoundText, 0},
	{SGBUTTON, 0, 0, 2, 13, 13, 1, AboutText, 0},
	{SGBUTTON, 0, 0, 17, 13, 16, 1, LoadText, 0},
	{SGBUTTON, 0, 0, 35, 13, 13, 1, SaveText, 0},
	{SGRADIOBUT, 0, 0, 3, 15, 10, 1, NoResetText, 0},
	{SGRADIOBUT, 0, 0, 3, 17, 15, 1, ResetText, 0},
	{SGBUTTON, SG_DEFAULT, 0, 21, 15, 8, 3, OkText, 0},
	{SGBUTTON, 0, 0, 36, 15, 10, 1, QuitText, 0},
	{SGBUTTON, SG_CANCEL, 0, 36, 17, 10, 1, CancelText, 0},
	{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
};
// Positions in MainDialog, counting up from SYSTEM at 2 to CANCEL at 21. A button added to the
// table needs its name at the same place here, or the ones after it open the wrong dialogs.
enum {
	SYSTEM = 2, CPU, ROM, MEMORY, FLOPPY, HARDDISK, MONITOR, WINDOW, JOYSTICK, KEYBOARD, DEVICE, SOUND, ABOUT,
	LOAD, SAVE, NO_RESET, RESET, OK, QUIT, CANCEL
};

// Load and save of a configuration file chosen in the file selector
void ConfigFile(const char *title, bool save)
{
	// Null means that no file was chosen, and the path stays as it was. Otherwise the string
	// belongs to this function and is freed once copied.
	char *chosen = SDLGui_FileSelect(title, UserConfigFilePath, nullptr, save);
	if (!chosen)
		return;
	// The new path outlasts a cancelled menu, since it is not part of the Config record that is
	// put back.
	snprintf(UserConfigFilePath, sizeof(UserConfigFilePath), "%s", chosen);
	free(chosen);
	if (save)
		Configuration_SaveFile(UserConfigFilePath);
	else
		Configuration_LoadFile(UserConfigFilePath);
}

} // namespace

// Tells a dialog's loop to stop for a reason other than its own buttons. QuitRequested is checked
// besides the result because a quit may come inside a nested dialog or key window, where the outer
// result is still an ordinary button.
bool Dialog_LoopEnds(int result)
{
	return result == SDLGUI_ERROR || result == SDLGUI_QUIT || QuitRequested;
}

bool DlgMain_Show(bool *reset_requested, bool *snapshot_loaded)
{
	*reset_requested = false;
	*snapshot_loaded = false;
	// Headless nobody could answer: the edits are discarded at once.
	if (!SDLGUI_CanAsk() || SDLGUI_SetScreen(HostScreen.Surface) != 0)
		return false;
	int x, y;
	HostEvents_GetMouseState(&x, &y);
	const bool pointer = SDLGUI_ShowPointer(true);
	SDLGUI_CenterDialog(MainDialog);
	// The table still holds the choice from the last opening, so both buttons are set to start
	// from "No Reset".
	MainDialog[NO_RESET].state |= SG_SELECTED;
	MainDialog[RESET].state &= ~SG_SELECTED;

	int result;
	do {
		result = SDLGUI_DoDialog(MainDialog, nullptr, false);
		switch (result) {
		case SYSTEM: DlgSystem_Show(); break;
		case CPU: DlgCpu_Show(); break;
		case ROM: DlgRom_Show(); break;
		case MEMORY:
			if (DlgMemory_Show()) {
				*snapshot_loaded = true;
				// This return bypasses the end of the function, so pointer and mouse position are
				// put back here as well. The reset flag stays false.
				SDLGUI_ShowPointer(pointer);
				Main_WarpMouse(x, y, true);
				return true;
			}
			break;
		case FLOPPY: DlgFloppy_Show(); break;
		case HARDDISK: DlgHardDisk_Show(); break;
		case MONITOR: DlgMonitor_Show(); break;
		case WINDOW: DlgWindow_Show(); break;
		case JOYSTICK: DlgJoystick_Show(); break;
		case KEYBOARD: DlgKeyboard_Show(); break;
		case DEVICE: DlgDevice_Show(); break;
		case SOUND: DlgSound_Show(); break;
		case ABOUT: DlgAbout_Show(); break;
		case LOAD: ConfigFile("Load configuration:", false); break;
		case SAVE: ConfigFile("Save configuration:", true); break;
		// If the question is declined, QuitRequested stays false and the menu is shown again.
		case QUIT: Main_AskQuit(0); break;
		default: break;
		}
	} while (result != OK && result != CANCEL && !Dialog_LoopEnds(result));

	*reset_requested = MainDialog[RESET].state & SG_SELECTED;
	SDLGUI_ShowPointer(pointer);
	Main_WarpMouse(x, y, true);
	// Cancel, a quit and a dialog error all return false, which makes the caller discard the
	// edits.
	return result == OK;
}

namespace {
// The configuration in force while the settings edit the live record
const ConfigParams *KeptConfig = nullptr;
} // namespace

// During the settings this refers to the copy owned by Dialog_RunSettings, so the reference must
// not be kept beyond that call.
const ConfigParams &Dialog_ConfigInForce() { return KeptConfig ? *KeptConfig : Config; }

bool Dialog_RunSettings()
{
	Main_Pause(true);
	bool reset = false, snapshot = false;
	const auto saved = std::make_unique<const ConfigParams>(Config); // the configuration in force
	KeptConfig = saved.get();
	// Set after the copy is made: the copy keeps the former value, and discarding the edits undoes
	// this line too.
	Config.Screen.bFullScreen = HostScreen.FullScreen;
	const bool ok = DlgMain_Show(&reset, &snapshot);
	bool applied = true;
	// Tested before the others because DlgMain_Show also returns true after a restore, which would
	// otherwise look like OK.
	if (snapshot) {
		// The restored machine runs on; the edits are neither applied nor undone.
	} else if (!ok) {
		Config = *saved;
		applied = false;
	} else if (reset) {
		// The user chose the reset in the menu, so there is no further question.
		Change_ApplyConfiguration(*saved, Config, true);
	} else if (!Change_NeedsReset(*saved, Config) || Config.Log.nAlertDlgLogLevel <= 0 ||
		   DlgAlert_Query("The emulated system must be reset to apply these changes. "
				  "Apply changes now and reset the emulator?")) {
		// Reached without a question if no reset is needed or the alert level is 0 or less, and
		// otherwise after a yes.
		Change_ApplyConfiguration(*saved, Config, false);
	} else {
		Config = *saved;
		applied = false;
	}
	// Cleared before the copy is destroyed on return, so that Dialog_ConfigInForce falls back to
	// Config.
	KeptConfig = nullptr;
	Main_Resume();
	return applied;
}

// Selects button n of a group of adjacent ones and clears the rest; the other state bits are kept.
// With first 8, count 3 and n 1, object 9 is selected. An n outside the group, such as -1, clears
// all of them.
void Dialog_SetRadio(DialogObject *dialog, int first, int count, int n)
{
	for (int i = 0; i < count; i++) {
		if (i == n)
			dialog[first + i].state |= SG_SELECTED;
		else
			dialog[first + i].state &= ~SG_SELECTED;
	}
}

// Returns the offset from first, not the object's position, and -1 if none of the count buttons is
// selected.
int Dialog_GetRadio(const DialogObject *dialog, int first, int count)
{
	for (int i = 0; i < count; i++)
		if (dialog[first + i].state & SG_SELECTED)
			return i;
	return -1;
}

void Dialog_SetCheck(DialogObject *dialog, int i, bool on)
{
	if (on)
		dialog[i].state |= SG_SELECTED;
	else
		dialog[i].state &= ~SG_SELECTED;
}

bool Dialog_GetCheck(const DialogObject *dialog, int i) { return dialog[i].state & SG_SELECTED; }
