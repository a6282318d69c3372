// The memory dialog (ST-RAM, TT-RAM, memory snapshots) and the ROM dialog
// (TOS and cartridge images).
#include "gui/dialogs.h"

#include "configuration.h"
#include "file.h"
#include "gui/dlgfileselect.h"
#include "gui/sdlgui.h"
#include "memorysnapshot.h"
#include "options.h"

#include <cstdio>

namespace {

// Runs two dialogs over Config.Memory and Config.Rom. The memory dialog keeps its RAM sizes and
// the start-up option in its controls until it is left, while file names go to the record as they
// are chosen; its return value tells the main menu that a snapshot restore was started, which ends
// the settings. The ROM dialog has nothing to store at the end, since browsing and ejecting act on
// the record directly.
constexpr int SNAPSHOT_WIDTH = 36, ROM_WIDTH = 46;

char MemoryTitle[] = "Memory setup", StRamText[] = "ST-RAM size:", Kb512[] = "_512 KiB", Mb1[] = "_1 MiB",
     Mb2[] = "_2 MiB", Mb4[] = "_4 MiB", Mb8[] = "_8 MiB", Mb14[] = "14 _MiB", TtRamText[] = "TT-RAM size:",
     LeftArrow[] = "\004", RightArrow[] = "\003", TtRamSize[4], StateTitle[] = "Memory state save",
     SnapshotText[] = "Snap-shot file name:", SnapshotName[SNAPSHOT_WIDTH + 1], SaveText[] = "_Save",
     RestoreText[] = "_Restore", AutoSaveText[] = "_Load/save state at start-up/exit",
     BackText[] = "Back to main menu";

DialogObject MemoryDialog[] = {
	{SGBOX, 0, 0, 0, 0, 40, 24, nullptr, 0},
	{SGBOX, 0, 0, 1, 1, 38, 9, nullptr, 0},
	{SGTEXT, 0, 0, 15, 2, 12, 1, MemoryTitle, 0},
	{SGTEXT, 0, 0, 4, 4, 12, 1, StRamText, 0},
	{SGRADIOBUT, 0, 0, 18, 4, 9, 1, Kb512, 0},
	{SGRADIOBUT, 0, 0, 18, 5, 7, 1, Mb1, 0},
	{SGRADIOBUT, 0, 0, 18, 6, 7, 1, Mb2, 0},
	{SGRADIOBUT, 0, 0, 29, 4, 7, 1, Mb4, 0},
	{SGRADIOBUT, 0, 0, 29, 5, 7, 1, Mb8, 0},
	{SGRADIOBUT, 0, 0, 29, 6, 8, 1, Mb14, 0},
	{SGTEXT, 0, 0, 4, 8, 12, 1, TtRamText, 0},
	{SGBUTTON, 0, 0, 18, 8, 1, 1, LeftArrow, '<'},
	{SGTEXT, 0, 0, 20, 8, 3, 1, TtRamSize, 0},
	{SGBUTTON, 0, 0, 24, 8, 1, 1, RightArrow, '>'},
	{SGBOX, 0, 0, 1, 11, 38, 10, nullptr, 0},
	{SGTEXT, 0, 0, 12, 12, 17, 1, StateTitle, 0},
	{SGTEXT, 0, 0, 2, 14, 20, 1, SnapshotText, 0},
	{SGTEXT, 0, 0, 2, 15, 36, 1, SnapshotName, 0},
	{SGBUTTON, 0, 0, 8, 17, 10, 1, SaveText, 0},
	{SGBUTTON, 0, 0, 22, 17, 10, 1, RestoreText, 0},
	{SGCHECKBOX, 0, 0, 2, 19, 34, 1, AutoSaveText, 0},
	{SGBUTTON, SG_DEFAULT, 0, 10, 22, 20, 1, BackText, 0},
	{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
};
// Positions in MemoryDialog, counted from 0. STRAM is the first of six adjacent radio buttons, 4
// to 9, in the order of StRamSizes.
enum { STRAM = 4, TT_DOWN = 11, TT_UP = 13, SAVE = 18, RESTORE = 19, AUTOSAVE = 20, MEMORY_BACK = 21 };
// Sizes in MiB, except that 0 stands for 512 KiB.
constexpr int StRamSizes[] = {0, 1, 2, 4, 8, 14};

char RomTitle[] = "TOS setup", TosText[] = "TOS image:", BrowseTos[] = "_Browse", TosName[ROM_WIDTH + 1],
     CartTitle[] = "Cartridge setup", CartText[] = "Cartridge image:", EjectText[] = "_Eject",
     BrowseCart[] = "B_rowse", CartName[ROM_WIDTH + 1],
     ResetNote[] = "A reset is needed after changing these options.";

DialogObject RomDialog[] = {
	{SGBOX, 0, 0, 0, 0, 52, 23, nullptr, 0},
	{SGBOX, 0, 0, 1, 1, 50, 8, nullptr, 0},
	{SGTEXT, 0, 0, 22, 2, 9, 1, RomTitle, 0},
	{SGTEXT, 0, 0, 2, 5, 25, 1, TosText, 0},
	{SGBUTTON, 0, 0, 42, 5, 8, 1, BrowseTos, 0},
	{SGTEXT, 0, 0, 2, 7, 46, 1, TosName, 0},
	{SGBOX, 0, 0, 1, 10, 50, 8, nullptr, 0},
	{SGTEXT, 0, 0, 18, 11, 15, 1, CartTitle, 0},
	{SGTEXT, 0, 0, 2, 14, 25, 1, CartText, 0},
	{SGBUTTON, 0, 0, 32, 14, 8, 1, EjectText, 0},
	{SGBUTTON, 0, 0, 42, 14, 8, 1, BrowseCart, 0},
	{SGTEXT, 0, 0, 2, 16, 46, 1, CartName, 0},
	{SGTEXT, 0, 0, 2, 19, 25, 1, ResetNote, 0},
	{SGBUTTON, SG_DEFAULT, 0, 16, 21, 20, 1, BackText, 0},
	{SGSTOP, 0, 0, 0, 0, 0, 0, nullptr, 0},
};
enum { TOS_BROWSE = 4, CART_EJECT = 9, CART_BROWSE = 10, ROM_BACK = 13 };

// Right-aligned in three columns; the largest size offered, 256, fills the buffer together with
// the terminating null.
void ShowTtRam(int size) { snprintf(TtRamSize, sizeof(TtRamSize), "%3i", size); }

} // namespace

bool DlgMemory_Show()
{
	DialogObject *d = MemoryDialog;
	ConfigMemory &m = Config.Memory;
	SDLGUI_CenterDialog(d);
	int stram = 5; // 3, 5 to 7 and above 8 show as 14 MiB
	// Looks through the first five sizes, as 14 is already the preset. A size of 4 is found at
	// offset 3, which selects object 7.
	for (int i = 0; i < 5; i++)
		if (m.nMemorySize == StRamSizes[i])
			stram = i;
	Dialog_SetRadio(d, STRAM, 6, stram);
	int ttram = m.nTTRamSize;
	ShowTtRam(ttram);
	File_ShrinkName(SnapshotName, m.szMemoryCaptureFileName, SNAPSHOT_WIDTH);
	Dialog_SetCheck(d, AUTOSAVE, m.bAutoSave);

	int result;
	do {
		result = SDLGUI_DoDialog(d, nullptr, false);
		switch (result) {
		case TT_DOWN:
		case TT_UP:
			// The plain sum may leave the range, such as -4 after a step down from 0 or 260 after
			// a step up from 256, so it is passed on with the step of 4 and the limits 0 and 256.
			ttram = Options_ClampToStep(ttram + (result == TT_UP ? 4 : -4), 4, 0, 256);
			ShowTtRam(ttram);
			break;
		case SAVE:
			if (DlgFileSelect_Browse("Save memory snapshot:", SnapshotName, m.szMemoryCaptureFileName,
						 SNAPSHOT_WIDTH, true)) {
				// The snapshot is written while the sizes and the checkbox of this dialog are
				// still unsaved in the controls; Config holds the earlier values.
				MemorySnapShot_SaveFile(m.szMemoryCaptureFileName, true);
				MemorySnapShot_NoteIfNotSaved(m.szMemoryCaptureFileName);
			}
			break;
		case RESTORE:
			if (DlgFileSelect_Browse("Load memory snapshot:", SnapshotName, m.szMemoryCaptureFileName,
						 SNAPSHOT_WIDTH, false)) {
				MemorySnapShot_RestoreFile(m.szMemoryCaptureFileName, true);
				// Leaves without the storing below, so the controls, which were filled before the
				// restore, are not written over Config afterwards.
				return true;
			}
			break;
		default: break;
		}
	} while (result != MEMORY_BACK && !Dialog_LoopEnds(result));

	// Five of the six buttons are asked: the sixth, 14 MiB, gives -1 and is covered by the
	// fallback in the next line. A size shown as 14 MiB for want of its own button, such as 3, is
	// therefore stored as 14.
	const int chosen = Dialog_GetRadio(d, STRAM, 5);
	m.nMemorySize = chosen >= 0 ? StRamSizes[chosen] : 14;
	m.nTTRamSize = ttram;
	m.bAutoSave = Dialog_GetCheck(d, AUTOSAVE);
	return false;
}

// The texts on screen are shortened copies of the configured paths, so both have to change
// together. Leaving by a quit takes nothing back here; that is up to Dialog_RunSettings.
void DlgRom_Show()
{
	DialogObject *d = RomDialog;
	ConfigRom &r = Config.Rom;
	SDLGUI_CenterDialog(d);
	File_ShrinkName(TosName, r.szTosImageFileName, ROM_WIDTH);
	File_ShrinkName(CartName, r.szCartridgeImageFileName, ROM_WIDTH);
	int result;
	do {
		result = SDLGUI_DoDialog(d, nullptr, false);
		switch (result) {
		case TOS_BROWSE:
			DlgFileSelect_Browse("TOS ROM image:", TosName, r.szTosImageFileName, ROM_WIDTH, false);
			break;
		case CART_EJECT:
			// An empty path stands for no cartridge. The displayed name is a separate buffer and
			// would go on showing the old image if it were not emptied too.
			r.szCartridgeImageFileName[0] = '\0';
			CartName[0] = '\0';
			break;
		case CART_BROWSE:
			DlgFileSelect_Browse("Cartridge image:", CartName, r.szCartridgeImageFileName, ROM_WIDTH, false);
			break;
		default: break;
		}
	} while (result != ROM_BACK && !Dialog_LoopEnds(result));
}
