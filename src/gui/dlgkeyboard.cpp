// The keyboard dialog (mapping, mapping file, the keys of the shortcuts,
// key repeat in fast forward) and the about dialog.
#include "gui/dialogs.h"

#include "configuration.h"
#include "file.h"
#include "gui/dlgalert.h"
#include "gui/dlgfileselect.h"
#include "gui/sdlgui.h"
#include "io/keymap.h"
#include "main.h"

#include <cstdio>
#include <cstring>

namespace {

// Edits Config.Keyboard and Config.Shortcut through one dialog and shows version and licence texts
// in another. The shortcuts are paged one action at a time: ShowAction copies the names of the
// action's two keys into the dialog's lines, and DlgKeyboard_ReadShortcutKey reads a new key in a
// window of its own through Dialog_ReadKey. A key read this way is in the live record at once,
// whereas the mapping type and the key repeat setting are written when the dialog is left.
constexpr int MAPPING_WIDTH = 42;

// These arrays are the text lines the tables below point to; those without an initial text are
// filled before or while their dialog is shown. MappingName has one byte more than its 42 columns
// for the terminating null.
char KeyboardTitle[] = "Keyboard setup", MappingText[] = "Keyboard mapping:", Symbolic[] = "_Symbolic",
     Scancode[] = "S_cancode", FromFile[] = "_From file", FileText[] = "Mapping file:",
     MappingName[MAPPING_WIDTH + 1], BrowseText[] = "_Browse", ShortcutsText[] = "Shortcuts:",
     LeftArrow[] = "\004", RightArrow[] = "\003", ActionName[21], WithText[] = "With modifier:", WithKey[16],
     DefineWith[] = "_Define", WithoutText[] = "Without modifier:", WithoutKey[16], DefineWithout[] = "D_efine",
     RepeatText[] = "Disable key _repeat in fast forward mode", BackText[] = "Back to main menu";

DialogObject KeyboardDialog[] = {
	{SGBOX, 0, 0, 0, 0, 46, 24, nullptr, 0},
	{SGTEXT, 0, 0, 16, 1, 14, 1, KeyboardTitle, 0},
	{SGBOX, 0, 0, 1, 3, 44, 7, nullptr, 0},
	{SGTEXT, 0, 0, 2, 3, 17, 1, MappingText, 0},
	{SGRADIOBUT, 0, 0, 4, 5, 10, 1, Symbolic, 0},
	{SGRADIOBUT, 0, 0, 17, 5, 10, 1, Scancode, 0},
	{SGRADIOBUT, 0, 0, 30, 5, 11, 1, FromFile, 0},
	{SGTEXT, 0, 0, 2, 7, 13, 1, FileText, 0},
	{SGTEXT, 0, 0, 2, 8, 42, 1, MappingName, 0},
	{SGBUTTON, 0, 0, 36, 7, 8, 1, BrowseText, 0},
	{SGBOX, 0, 0, 1, 11, 44, 8, nullptr, 0},
	{SGTEXT, 0, 0, 2, 11, 12, 1, ShortcutsText, 0},
	{SGBOX, 0, 0, 2, 13, 42, 1, nullptr, 0},
	{SGBUTTON, 0, 0, 2, 13, 1, 1, LeftArrow, '<'},
	{SGTEXT, 0, 0, 4, 13, 20, 1, ActionName, 0},
	{SGBUTTON, 0, 0, 43, 13, 1, 1, RightArrow, '>'},
	{SGTEXT, 0, 0, 2, 15, 17, 1, WithText, 0},
	{SGTEXT, 0, 0, 20, 15, 12, 1, WithKey, 0},
	{SGBUTTON, 0, 0, 36, 15, 8, 1, DefineWith, 0},
	{SGTEXT, 0, 0, 2, 17, 17, 1, WithoutText, 0},
	{SGTEXT, 0, 0, 20, 17, 12, 1, WithoutKey, 0},
	{SGBUTTON, 0, 0, 36, 17, 8, 1, DefineWithout, 0},
	{SGCHECKBOX, 0, 0, 2, 20, 41, 1, RepeatText, 0},
	{SGBUTTON, SG_DEFAULT, 0, 13, 22, 20, 1, BackText, 0},
	{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
};
// Positions in KeyboardDialog, counted from 0. MAPPING is the first of three adjacent radio
// buttons, 4 to 6, which the radio helpers address by offset.
enum { MAPPING = 4, BROWSE = 9, PREVIOUS = 13, NEXT = 15, DEFINE_WITH = 18, DEFINE_WITHOUT = 21, REPEAT = 22, KEYBOARD_BACK = 23 };

// Indexed by the same action number as the two key tables in Config.Shortcut, so the order here
// decides which shortcut a name belongs to.
const char *const ActionNames[SHORTCUT_KEYS] = {
	"Edit settings", "Toggle fullscreen", "Grab mouse", "Cold reset", "Warm reset", "Take screenshot",
	"Boss key", "Joystick cursor emulation", "Fast forward", "Record animation", "Record sound",
	"Toggle sound", "Enter debugger", "Pause emulation", "Quit emulator", "Load memory snapshot",
	"Save memory snapshot", "Insert disk A:", "Toggle joystick 0", "Toggle joystick 1", "Toggle joypad A",
	"Toggle joypad B"};

// ForText has room for the longest action name in quotes: 'Joystick cursor emulation' takes 27
// characters and the terminating null.
char PressText[] = "Press key for:", ForText[28], WasText[28];
DialogObject ShortcutWindow[] = {
	{SGBOX, 0, 0, 0, 0, 30, 6, nullptr, 0},
	{SGTEXT, 0, 0, 2, 1, 28, 1, PressText, 0},
	{SGTEXT, 0, 0, 2, 2, 28, 1, ForText, 0},
	{SGTEXT, 0, 0, 2, 4, 28, 1, WasText, 0},
	{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
};

const char *KeyName(int key) { return Keymap_GetKeyName(key); }

// The line must have at least 16 bytes, the size of WithKey and WithoutKey. Key 0 means that the
// shortcut has none.
void ShowKeyName(char *line, int key)
{
	snprintf(line, 16, "%.15s", key ? KeyName(key) : "<not set>");
}

void ShowAction(int action)
{
	// Names over 20 characters are cut, so "Joystick cursor emulation" shows as "Joystick cursor
	// emul".
	snprintf(ActionName, sizeof(ActionName), "%s", ActionNames[action]);
	ShowKeyName(WithKey, Config.Shortcut.withModifier[action]);
	ShowKeyName(WithoutKey, Config.Shortcut.withoutModifier[action]);
}

char AboutTitle[41], Underline[] = "=============", Credit1[] = "Written by the Dovrin developers,",
     Credit2[] = "with thanks to everyone who helped.", DocsText[] = "Please see the docs for more info!",
     Licence1[] = "This program is free software. You may",
     Licence2[] = "use it, study it, share it and change",
     Licence3[] = "it under the terms of the licence that",
     Licence4[] = "comes with it; see the documentation", Licence5[] = "for the full text.", Licence6[] = "",
     Licence7[] = "", Warranty1[] = "This program comes WITHOUT ANY",
     Warranty2[] = "WARRANTY; without even the implied", Warranty3[] = "warranty of MERCHANTABILITY or",
     Warranty4[] = "FITNESS FOR A PARTICULAR PURPOSE.", OkText[] = "OK";

DialogObject AboutDialog[] = {
	{SGBOX, 0, 0, 0, 0, 40, 25, nullptr, 0},
	{SGTEXT, 0, 0, 13, 1, 12, 1, AboutTitle, 0},
	{SGTEXT, 0, 0, 13, 2, 12, 1, Underline, 0},
	{SGTEXT, 0, 0, 1, 4, 38, 1, Credit1, 0},
	{SGTEXT, 0, 0, 1, 5, 38, 1, Credit2, 0},
	{SGTEXT, 0, 0, 2, 7, 34, 1, DocsText, 0},
	{SGTEXT, 0, 0, 1, 9, 38, 1, Licence1, 0},
	{SGTEXT, 0, 0, 1, 10, 38, 1, Licence2, 0},
	{SGTEXT, 0, 0, 1, 11, 38, 1, Licence3, 0},
	{SGTEXT, 0, 0, 1, 12, 38, 1, Licence4, 0},
	{SGTEXT, 0, 0, 1, 13, 38, 1, Licence5, 0},
	{SGTEXT, 0, 0, 1, 14, 38, 1, Licence6, 0},
	{SGTEXT, 0, 0, 1, 15, 38, 1, Licence7, 0},
	{SGTEXT, 0, 0, 1, 17, 38, 1, Warranty1, 0},
	{SGTEXT, 0, 0, 1, 18, 38, 1, Warranty2, 0},
	{SGTEXT, 0, 0, 1, 19, 38, 1, Warranty3, 0},
	{SGTEXT, 0, 0, 1, 20, 38, 1, Warranty4, 0},
	{SGBUTTON, SG_DEFAULT, 0, 16, 23, 8, 1, OkText, 0},
	{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
};

} // namespace

// Reads a key for one action into the table with or without modifier. The two tables are
// independent: the same key may stand in both, as duplicates are looked for in the chosen one.
void DlgKeyboard_ReadShortcutKey(int action, bool with_modifier)
{
	if (QuitRequested)
		return;
	int *table = with_modifier ? Config.Shortcut.withModifier : Config.Shortcut.withoutModifier;
	SDLGUI_CenterDialog(ShortcutWindow);
	snprintf(ForText, sizeof(ForText), "'%s'", ActionNames[action]);
	snprintf(WasText, sizeof(WasText), "(was: '%s')", KeyName(table[action]));
	const int key = Dialog_ReadKey(ShortcutWindow, WasText, sizeof(WasText), table[action], KeyName, true);
	// A left click in the window ends here, before anything is written.
	if (key == DIALOG_KEY_KEPT)
		return;
	table[action] = key;
	// A right click has unset the shortcut. Going on would match the other unset entries, which
	// are 0 too, and raise a notice for each.
	if (key == 0)
		return;
	// A key serves one shortcut of a table: the others lose it.
	for (int other = 0; other < SHORTCUT_KEYS; other++) {
		if (other != action && table[other] == key) {
			table[other] = 0;
			DlgAlert_Notice("Removing key from other shortcut!");
		}
	}
}

void DlgKeyboard_Show()
{
	DialogObject *d = KeyboardDialog;
	ConfigKeyboard &k = Config.Keyboard;
	SDLGUI_CenterDialog(d);
	// The stored type is used directly as the radio button's offset: 0 is Symbolic, 1 Scancode, 2
	// From file.
	Dialog_SetRadio(d, MAPPING, 3, k.nKeymapType);
	File_ShrinkName(MappingName, k.szMappingFileName, MAPPING_WIDTH);
	// Paging starts again at the first action at each opening, unlike the port in the joystick
	// dialog.
	int action = 0;
	ShowAction(action);
	Dialog_SetCheck(d, REPEAT, k.bDisableKeyRepeat);
	int result;
	do {
		result = SDLGUI_DoDialog(d, nullptr, false);
		switch (result) {
		case BROWSE:
			DlgFileSelect_Browse("Keyboard mapping file:", MappingName, k.szMappingFileName, MAPPING_WIDTH,
					     false);
			break;
		case PREVIOUS:
			if (action > 0)
				action--;
			break;
		case NEXT:
			// The last step goes from SHORTCUT_KEYS - 2 to SHORTCUT_KEYS - 1, the last valid
			// index.
			if (action <= SHORTCUT_KEYS - 2)
				action++;
			break;
		case DEFINE_WITH: DlgKeyboard_ReadShortcutKey(action, true); break;
		case DEFINE_WITHOUT: DlgKeyboard_ReadShortcutKey(action, false); break;
		default: break;
		}
		// Refreshes the name and both keys after paging or a new definition, before the dialog is
		// drawn again.
		ShowAction(action);
	} while (result != KEYBOARD_BACK && !Dialog_LoopEnds(result));
	const int mapping = Dialog_GetRadio(d, MAPPING, 3);
	// With none of the three selected the offset is -1, which is stored as KEYMAP_LOADED like
	// offset 2.
	k.nKeymapType = mapping == 0 ? KEYMAP_SYMBOLIC : mapping == 1 ? KEYMAP_SCANCODE : KEYMAP_LOADED;
	k.bDisableKeyRepeat = Dialog_GetCheck(d, REPEAT);
}

void DlgAbout_Show()
{
	DialogObject *d = AboutDialog;
	snprintf(AboutTitle, sizeof(AboutTitle), "%s", "Dovrin v" DOVRIN_VERSION);
	if (strlen(AboutTitle) > static_cast<size_t>(d[0].w)) {
		// Cut before the last "(" (the character in front of it ends the text)
		if (char *paren = strrchr(AboutTitle, '('); paren && paren > AboutTitle)
			paren[-1] = '\0';
	}
	const int len = static_cast<int>(strlen(AboutTitle));
	// The title's place depends on the length of the version: 13 characters in the 40 columns of
	// the box give (40 - 13) / 2 = 13, the column where the underline starts.
	d[1].x = (d[0].w - len) / 2;
	d[1].w = len;
	SDLGUI_CenterDialog(d);
	// The result is not needed, as the dialog has nothing to store. If a quit was requested
	// meanwhile, the main menu notices it through Dialog_LoopEnds.
	SDLGUI_DoDialog(d, nullptr, false);
}
