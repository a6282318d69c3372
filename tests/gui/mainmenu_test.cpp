// The settings run from its shortcut on a running machine: the main menu
// and its sub-dialogs edit the configuration, which OK applies (asking
// when a reset is needed) and Cancel puts back; and the shortcut that
// inserts a disk into drive A through the file selector.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "configuration.h"
#include "gui/dialogs.h"
#include "gui/shortcut.h"
#include "storage/createblankimage.h"
#include "storage/floppy.h"
#include "support/guestmachine.h"
#include "support/guiscript.h"
#include "support/tempfolder.h"

namespace {

namespace fs = std::filesystem;

HostEvent Alt(int c) { return Key(c, 0, HOSTMOD_LALT); }
HostEvent WindowClose()
{
	HostEvent e;
	e.type = HostEventType::Quit;
	return e;
}
const HostEvent Return = Key(SDLK_RETURN), Escape = Key(SDLK_ESCAPE);

struct RunCase {
	const char *what;
	std::vector<HostEvent> events; // after the Options key
	int model, cpu_clock;          // the configuration after the run
};

TEST_F(GuiTest, SettingsFromTheOptionsKeyApplyOrDiscard)
{
	const std::vector<RunCase> cases = {
		{"Cancel discards every edit",
		 {Alt('y'), Alt('e'), Return, Alt('u'), Alt('m'), Return, Escape}, MACHINE_ST, 8},
		{"a clock change applies without a question", {Alt('u'), Alt('m'), Return, Return}, MACHINE_ST, 32},
		{"declining the reset discards also the clock change",
		 {Alt('u'), Alt('m'), Return, Alt('y'), Alt('e'), Return, Return, Escape}, MACHINE_ST, 8},
		{"accepting the reset applies", {Alt('y'), Alt('e'), Return, Return, Return}, MACHINE_STE, 8},
		{"the window's close discards", {Alt('u'), Alt('m'), Return, WindowClose()}, MACHINE_ST, 8},
	};
	for (const RunCase &c : cases) {
		GuestMachine machine;
		ASSERT_TRUE(machine.BootRom("harness_rom"));
		Config.Log.bConfirmQuit = false;
		// The key's action runs between frames (a running machine would
		// take the scripted events as its own key presses before that).
		for (const HostEvent &e : c.events)
			HostEvents_Push(e);
		ASSERT_TRUE(Shortcut_CheckKey(0, SDLK_F12, true));
		Shortcut_PerformPending();
		EXPECT_EQ(Config.System.nModelType, c.model) << c.what;
		EXPECT_EQ(Config.System.nCpuFreq, c.cpu_clock) << c.what;
		HostEvent left;
		EXPECT_FALSE(HostEvents_Poll(&left)) << c.what << ": events left over";
		HostEvents_UseScript(true);
	}
}

// Save config writes the live (edited) record even when the menu is then
// cancelled; Load config reads a file into the live record, which OK applies.
TEST_F(GuiTest, SettingsSaveAndLoadConfigurationFiles)
{
	const TempFolder folder("mainmenu");
	const std::string dir = folder.Path() + "/";
	char saved_path[FILE_PATH_MAX];
	snprintf(saved_path, sizeof(saved_path), "%s", UserConfigFilePath);
	{
		GuestMachine machine;
		ASSERT_TRUE(machine.BootRom("harness_rom"));
		snprintf(UserConfigFilePath, sizeof(UserConfigFilePath), "%sother.cfg", dir.c_str());
		// The CPU clock edited, saved (the selector's OK on the named
		// file), then everything cancelled.
		Push({Alt('u'), Alt('m'), Return, Alt('s'), Return, Escape});
		ASSERT_TRUE(Shortcut_CheckKey(0, SDLK_F12, true));
		Shortcut_PerformPending();
		EXPECT_EQ(Config.System.nCpuFreq, 8);
		ASSERT_TRUE(fs::exists(dir + "other.cfg"));
		// Loaded again and accepted
		Push({Alt('l'), Return, Return});
		ASSERT_TRUE(Shortcut_CheckKey(0, SDLK_F12, true));
		Shortcut_PerformPending();
		EXPECT_EQ(Config.System.nCpuFreq, 32);
	}
	snprintf(UserConfigFilePath, sizeof(UserConfigFilePath), "%s", saved_path);
}

// A snapshot saved and restored from the memory dialog: the restore ends
// the settings at once, without the memory dialog's own edits.
TEST_F(GuiTest, SnapshotRestoredFromTheMemoryDialogEndsTheSettings)
{
	const TempFolder folder("snapshot");
	const std::string dir = folder.Path() + "/";
	{
		GuestMachine machine;
		ASSERT_TRUE(machine.BootRom("harness_rom"));
		snprintf(Config.Memory.szMemoryCaptureFileName, FILE_PATH_MAX, "%ssnap.sav", dir.c_str());
		const int memory = Config.Memory.nMemorySize;
		// The selectors' OK takes the named file each time.
		Push({Alt('m'), Alt('8'), Alt('s'), Return, Alt('r'), Return});
		EXPECT_TRUE(Dialog_RunSettings());
		EXPECT_TRUE(fs::exists(dir + "snap.sav"));
		EXPECT_EQ(Config.Memory.nMemorySize, memory);
		HostEvent left;
		EXPECT_FALSE(HostEvents_Poll(&left));
	}
}

TEST_F(GuiTest, InsertDiskShortcutTakesTheImageFromTheSelector)
{
	const TempFolder folder("insertdisk");
	const std::string dir = folder.Path() + "/";
	const std::string image = dir + "game.st";
	ASSERT_TRUE(CreateBlankImage_CreateFile(image.c_str(), 80, 9, 2, ""));
	{
		GuestMachine machine;
		ASSERT_TRUE(machine.BootRom("harness_rom"));
		snprintf(Config.DiskImage.szDiskImageDirectory, FILE_PATH_MAX, "%s", dir.c_str());
		// The selector (64 x 25 cells, centred on the machine's screen)
		// lists game.st in its first row (cell 2, 6).
		ASSERT_EQ(SDLGUI_SetScreen(HostScreen.Surface), 0);
		int cw, ch;
		SDLGUI_GetCellSize(&cw, &ch);
		const int cx = (HostScreen.Surface->w / cw - 64) / 2 + 2, cy = (HostScreen.Surface->h / ch - 25) / 2 + 6;
		const PresentGeometryRecord &g = HostScreen.PresentGeometry;
		const int x = static_cast<int>(g.QuadLeft + (cx * cw + cw / 2) * (g.ScaleX > 0 ? g.ScaleX : 1));
		const int y = static_cast<int>(g.QuadTop + (cy * ch + ch / 2) * (g.ScaleY > 0 ? g.ScaleY : 1));
		Push({Alt('d'), Button(HostEventType::MouseButtonDown, x, y), Button(HostEventType::MouseButtonUp, x, y),
		      Return});
		machine.RunVbls(3);
		EXPECT_EQ(std::string(Config.DiskImage.szDiskAFileName), image);
		EXPECT_TRUE(EmulationDrives[0].bDiskInserted);
		Floppy_EjectDiskFromDrive(0);
		Floppy_ClearDiskFileName(0);
	}
}

} // namespace
