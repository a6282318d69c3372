// The joystick dialog: per emulated port its mode, host joystick, keys and
// autofire; and the key window both key-defining dialogs read keys with.
#include "gui/dialogs.h"

#include "configuration.h"
#include "gui/sdlgui.h"
#include "host/hostevents.h"
#include "host/hostjoystick.h"
#include "io/joy.h"
#include "main.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Shows one emulated port at a time in a fixed table of dialog objects and writes it to
// Config.Joysticks. ShowPort fills the table from the record and StorePort reads it back, so a
// port has to be stored before another is shown. Mode and autofire wait for that step, while the
// host joystick arrows and the key definitions change the record at once. Keys are read by
// Dialog_ReadKey, which runs its own event loop over a small window and serves the shortcut keys
// of the keyboard dialog too.
char JoyTitle[] = "Joysticks setup", PortName[23], LeftArrow[] = "\004", RightArrow[] = "\003",
     DefineText[] = "D_efine keys", Disabled[] = "_disabled", UseKeyboard[] = "use _keyboard",
     UseJoystick[] = "use real _joystick:", HostName[20], AutoFire[] = "Enable _autofire",
     BackText[] = "Back to main menu";

DialogObject JoystickDialog[] = {
	{SGBOX, 0, 0, 0, 0, 32, 18, nullptr, 0},
	{SGTEXT, 0, 0, 8, 1, 15, 1, JoyTitle, 0},
	{SGBOX, 0, 0, 4, 3, 24, 1, nullptr, 0},
	{SGTEXT, 0, 0, 5, 3, 22, 1, PortName, 0},
	{SGBUTTON, 0, 0, 1, 3, 3, 1, LeftArrow, '<'},
	{SGBUTTON, 0, 0, 28, 3, 3, 1, RightArrow, '>'},
	{SGBOX, 0, 0, 1, 4, 30, 11, nullptr, 0},
	{SGBUTTON, 0, 0, 19, 7, 11, 1, DefineText, 0},
	{SGRADIOBUT, 0, 0, 2, 5, 10, 1, Disabled, 0},
	{SGRADIOBUT, 0, 0, 2, 7, 14, 1, UseKeyboard, 0},
	{SGRADIOBUT, 0, 0, 2, 9, 20, 1, UseJoystick, 0},
	{SGBOX, 0, 0, 5, 11, 22, 1, nullptr, 0},
	{SGTEXT, 0, 0, 6, 11, 20, 1, HostName, 0},
	{SGBUTTON, 0, 0, 4, 11, 1, 1, LeftArrow, '^'},
	{SGBUTTON, 0, 0, 27, 11, 1, 1, RightArrow, '|'},
	{SGCHECKBOX, 0, 0, 2, 13, 17, 1, AutoFire, 0},
	{SGBUTTON, SG_DEFAULT, 0, 6, 16, 20, 1, BackText, 0},
	{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
};
// These are positions in JoystickDialog, counted from 0, so inserting or moving an object there
// means renumbering here. MODE is the first of three adjacent radio buttons, 8 to 10.
enum {
	PORT_NAME = 3, PREVIOUS = 4, NEXT = 5, DEFINE = 7, MODE = 8, HOST = 12, HOST_DOWN = 13, HOST_UP = 14,
	AUTOFIRE = 15, JOY_BACK = 16
};
const char *const PortNames[JOYSTICK_COUNT] = {"ST Joystick 0", "ST Joystick 1", "STE Joypad A",
					       "STE Joypad B", "Parallel port stick 1", "Parallel port stick 2"};

char PressText[24], WasText[24];
DialogObject KeyWindow[] = {
	{SGBOX, 0, 0, 0, 0, 28, 5, nullptr, 0},
	{SGTEXT, 0, 0, 2, 1, 24, 1, PressText, 0},
	{SGTEXT, 0, 0, 2, 3, 24, 1, WasText, 0},
	{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
};

int Port = 1; // kept as long as the program runs

// Gives SDL's function the int parameter that Dialog_ReadKey's name callback has.
const char *SdlKeyName(int key) { return SDL_GetKeyName(static_cast<SDLKey>(key)); }

void ShowHost(int id)
{
	// The number has to come first, as StorePort takes the joystick's id back from this line. A
	// long device name is cut to fit.
	snprintf(HostName, sizeof(HostName), "%i: %s", id, Joy_GetName(id));
}

void ShowPort(int port)
{
	JoystickPortConfig &p = Config.Joysticks[port];
	if (HostJoystick_Count() <= 0)
		snprintf(HostName, sizeof(HostName), "0: (none available)");
	else if (Joy_ValidateHostJoystick(port))
		ShowHost(p.nJoyId);
	else
		ShowHost(0);
	// A mode outside these three gives -1, which leaves all three radio buttons unselected.
	Dialog_SetRadio(JoystickDialog, MODE, 3,
			p.nJoystickMode == JOYSTICK_DISABLED   ? 0
			: p.nJoystickMode == JOYSTICK_KEYBOARD ? 1
			: p.nJoystickMode == JOYSTICK_REALSTICK ? 2
								: -1);
	Dialog_SetCheck(JoystickDialog, AUTOFIRE, p.bEnableAutoFire);
	snprintf(PortName, sizeof(PortName), "%s", PortNames[port]);
}

void StorePort(int port)
{
	JoystickPortConfig &p = Config.Joysticks[port];
	const int mode = Dialog_GetRadio(JoystickDialog, MODE, 3);
	p.nJoystickMode = mode == 0 ? JOYSTICK_DISABLED : mode == 1 ? JOYSTICK_KEYBOARD : JOYSTICK_REALSTICK;
	p.bEnableAutoFire = Dialog_GetCheck(JoystickDialog, AUTOFIRE);
	p.nJoyId = HostName[0] - '0';
}

} // namespace

// Returns the key chosen in the window. The status buffer should be one of the window's own text
// lines, because a new key's name appears by rewriting it and drawing the window again. On a quit
// or a failed wait the result is key as it stands: the value handed in, until another key is
// pressed.
int Dialog_ReadKey(DialogObject *window, char *status, size_t status_size, int key, const char *(*name)(int),
		   bool mouse)
{
	const SDLGUI_Modal modal;
	SDLGUI_DrawDialog(window);
	SDL_Delay(200);
	// A quit (the window closed, a signal) ends the reading.
	const auto quits = [](const HostEvent &ev) { return SDLGUI_EndsForQuit(ev) || QuitRequested; };
	// What is still pending (the release of the key that opened the window)
	// is dropped, up to the first key event.
	HostEvent ev;
	while (HostEvents_Poll(&ev)) {
		if (quits(ev))
			return key;
		if (ev.type == HostEventType::KeyDown || ev.type == HostEventType::KeyUp)
			break;
	}
	// Only the release of a key pressed in the window ends the reading: keys
	// held when it opened (the Alt of Alt+D) are let go of without effect.
	std::vector<int> pressed_here;
	for (;;) {
		if (!HostEvents_Wait(&ev) || quits(ev))
			return key;
		switch (ev.type) {
		case HostEventType::KeyDown:
			key = ev.key;
			pressed_here.push_back(ev.key);
			snprintf(status, status_size, "(now: '%s')", name(key));
			SDLGUI_DrawDialog(window);
			break;
		case HostEventType::KeyUp:
			// The result is the last key pressed, whichever is released first: press A, then B,
			// let go of A, and B is returned.
			if (std::find(pressed_here.begin(), pressed_here.end(), ev.key) != pressed_here.end())
				return key;
			break;
		case HostEventType::MouseButtonDown:
			// With mouse set, a right click returns 0 for no key and a left click leaves the old
			// key alone; otherwise clicks are ignored.
			if (mouse && ev.button == HOSTBUTTON_RIGHT)
				return 0;
			if (mouse && ev.button == HOSTBUTTON_LEFT)
				return DIALOG_KEY_KEPT;
			break;
		default: break;
		}
	}
}

// The caller centres KeyWindow beforehand. Once a quit has come, the remaining reads of a series
// return here without opening the window, and their keys stay as they were.
void DlgJoystick_ReadKey(const char *name, int *key)
{
	if (QuitRequested)
		return;
	snprintf(PressText, sizeof(PressText), "Press key for '%s'...", name);
	snprintf(WasText, sizeof(WasText), "(was: '%s')", SdlKeyName(*key));
	*key = Dialog_ReadKey(KeyWindow, WasText, sizeof(WasText), *key, SdlKeyName, false);
}

void DlgJoystick_ShowPort(int port) { ShowPort(port); }

void DlgJoystick_Show()
{
	DialogObject *d = JoystickDialog;
	SDLGUI_CenterDialog(d);
	const int max_id = Joy_GetMaxId();
	ShowPort(Port);
	int result;
	do {
		result = SDLGUI_DoDialog(d, nullptr, false);
		JoystickPortConfig &p = Config.Joysticks[Port];
		switch (result) {
		case PREVIOUS:
		case NEXT:
			// Port stays within 0 to 5: from 4 NEXT still goes to 5, where it stops. The port
			// being left is stored first, since ShowPort overwrites the controls.
			if ((result == PREVIOUS && Port > 0) || (result == NEXT && Port <= 4)) {
				StorePort(Port);
				Port += result == NEXT ? 1 : -1;
				ShowPort(Port);
			}
			break;
		case DEFINE:
			SDLGUI_CenterDialog(KeyWindow);
			DlgJoystick_ReadKey("up", &p.nKeyCodeUp);
			DlgJoystick_ReadKey("down", &p.nKeyCodeDown);
			DlgJoystick_ReadKey("left", &p.nKeyCodeLeft);
			DlgJoystick_ReadKey("right", &p.nKeyCodeRight);
			DlgJoystick_ReadKey("fire", &p.nKeyCodeFire);
			break;
		case HOST_DOWN:
			if (p.nJoyId > 0)
				ShowHost(--p.nJoyId);
			break;
		case HOST_UP:
			if (p.nJoyId < max_id)
				ShowHost(++p.nJoyId);
			break;
		default: break;
		}
	} while (result != JOY_BACK && !Dialog_LoopEnds(result));
	// The port on display has not been stored yet, however the loop ended.
	StorePort(Port);
}
