// The settings dialogs, each opened on a configuration, operated from the
// scripted event queue (Alt shortcuts, arrows, clicks) and closed: the
// configuration shows what the dialog wrote back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "configuration.h"
#include "gui/dialogs.h"
#include "gui/dlgfileselect.h"
#include "storage/floppy.h"
#include "support/guiscript.h"
#include "support/tempfolder.h"

namespace {

namespace fs = std::filesystem;

// SDL key codes for printable characters are the characters themselves, so one helper serves both
// letters (Alt('b')) and named keys (Alt(SDLK_LEFT)). Letters are passed in lower case.
HostEvent Alt(int c) { return Key(c, 0, HOSTMOD_LALT); }
const HostEvent Left = Alt(SDLK_LEFT), Right = Alt(SDLK_RIGHT), Up = Alt(SDLK_UP), Down = Alt(SDLK_DOWN);
const HostEvent Back = Key(SDLK_RETURN); // the focused "Back to main menu"

// Takes the event that Key() builds and turns only its type into a release, so key code and empty
// modifiers match the press it pairs with.
HostEvent Release(int key)
{
	HostEvent e = Key(key);
	e.type = HostEventType::KeyUp;
	return e;
}

// A click on a cell of the centred file selector (64 x 25 cells at 0, 0)
void SelectorRow(int row)
{
	// Rows count from 0 and the list starts six cells down. Cells are 16 pixels high and the 8
	// aims at the middle: row 0 is clicked at y = 104, row 1 at y = 120. The press and release
	// share one position, so the click stays on its row.
	Push({Button(HostEventType::MouseButtonDown, 25, (6 + row) * 16 + 8),
	      Button(HostEventType::MouseButtonUp, 25, (6 + row) * 16 + 8)});
}
const HostEvent SelectorOk = Key(SDLK_RETURN); // OK has the focus

// The field must hold at least FILE_PATH_MAX bytes. snprintf cuts a longer path and still
// terminates it.
void SetPath(char *field, const std::string &path) { snprintf(field, FILE_PATH_MAX, "%s", path.c_str()); }

class SettingsTest : public GuiTest {
protected:
	// Config is shared by the tests, so each one starts from the defaults. Tests that do not go
	// through RunCases rely on this reset.
	void SetUp() override
	{
		GuiTest::SetUp();
		Configuration_SetDefaults();
	}
	// Must stay declared before dir, which is built from its path. GoogleTest makes a new fixture
	// object for each test, so files made here do not turn up as selector rows in another test.
	TempFolder folder{"settings"};
	// Ends with a slash so that a file name can be appended directly.
	const std::string dir = folder.Path() + "/";
};

// One dialog run: the record before, the events, the record expected after
struct DialogCase {
	// Label added to failure messages by SCOPED_TRACE.
	const char *what;
	// Runs after the defaults are restored, so it needs to set only the fields the case depends
	// on.
	std::function<void(ConfigParams &)> before;
	// Leaves out the closing Return, which RunCases appends. An empty list therefore tests opening
	// and closing alone.
	std::vector<HostEvent> events;
	std::function<void(const ConfigParams &)> check;
};

// Queues a case's whole script before show(), because the dialog runs its own event loop and
// returns only once it is closed. The script has to leave the focus on the back button, or the
// appended Return lands elsewhere.
void RunCases(void (*show)(), const std::vector<DialogCase> &cases)
{
	for (const DialogCase &c : cases) {
		Configuration_SetDefaults();
		c.before(Config);
		for (const HostEvent &e : c.events)
			HostEvents_Push(e);
		HostEvents_Push(Back);
		show();
		// Lasts until the end of the loop body, so it covers the checks of this case only.
		SCOPED_TRACE(c.what);
		c.check(Config);
	}
}

TEST_F(SettingsTest, SystemDialog)
{
	RunCases(DlgSystem_Show, {
		{"unchanged", [](ConfigParams &c) { c.System.nModelType = MACHINE_TT; c.System.VideoTiming = 3; c.System.bFastBoot = true; }, {},
		 [](const ConfigParams &c) {
			 EXPECT_EQ(c.System.nModelType, MACHINE_TT);
			 EXPECT_EQ(c.System.VideoTiming, 3);
			 EXPECT_TRUE(c.System.bFastBoot);
		 }},
		{"every group and box", [](ConfigParams &c) { c.System.bBlitter = false; c.System.bPatchTimerD = false; c.System.bFastBoot = false; },
		 {Alt('a'), Alt('2'), Alt('y'), Alt('b'), Alt('d'), Alt('p')},
		 [](const ConfigParams &c) {
			 // The first three shortcuts pick one button in each of three groups. The other three
			 // toggle boxes, which is why the case clears those first: a box that was already set
			 // would be switched off.
			 EXPECT_EQ(c.System.nModelType, MACHINE_MEGA_ST);
			 EXPECT_EQ(c.System.VideoTiming, 2);
			 EXPECT_EQ(c.System.nDSPType, DSP_TYPE_DUMMY);
			 EXPECT_TRUE(c.System.bBlitter);
			 EXPECT_TRUE(c.System.bPatchTimerD);
			 EXPECT_TRUE(c.System.bFastBoot);
		 }},
		{"falcon and no dsp", [](ConfigParams &) {}, {Alt('f'), Alt('n')},
		 [](const ConfigParams &c) {
			 EXPECT_EQ(c.System.nModelType, MACHINE_FALCON);
			 EXPECT_EQ(c.System.nDSPType, DSP_TYPE_NONE);
		 }},
		{"an unknown dsp type is the full one", [](ConfigParams &c) { c.System.nDSPType = 7; }, {},
		 [](const ConfigParams &c) { EXPECT_EQ(c.System.nDSPType, DSP_TYPE_EMU); }},
	});
}

TEST_F(SettingsTest, CpuDialog)
{
	RunCases(DlgCpu_Show, {
		{"every group and box", [](ConfigParams &c) { c.System.bCompatibleCpu = c.System.bCycleExactCpu = c.System.bMMU = c.System.bAddressSpace24 = false; },
		 {Alt('3'), Alt('6'), Alt('i'), Alt('h'), Alt('x'), Alt('u'), Alt('r')},
		 [](const ConfigParams &c) {
			 // '3', '6' and 'i' choose the level, the frequency and the FPU; the remaining four
			 // shortcuts each toggle one box that starts cleared.
			 EXPECT_EQ(c.System.nCpuLevel, 3);
			 EXPECT_EQ(c.System.nCpuFreq, 16);
			 EXPECT_EQ(c.System.n_FPUType, FPU_CPU);
			 EXPECT_TRUE(c.System.bCompatibleCpu && c.System.bCycleExactCpu && c.System.bMMU && c.System.bAddressSpace24);
		 }},
		{"32 MHz, no FPU", [](ConfigParams &c) { c.System.n_FPUType = FPU_68882; }, {Alt('m'), Alt('o')},
		 [](const ConfigParams &c) {
			 EXPECT_EQ(c.System.nCpuFreq, 32);
			 EXPECT_EQ(c.System.n_FPUType, FPU_NONE);
		 }},
		{"other values", [](ConfigParams &c) { c.System.nCpuFreq = 24; c.System.n_FPUType = 68060; c.System.nCpuLevel = 5; }, {},
		 [](const ConfigParams &c) {
			 // No event is sent, so these are the effects of loading and storing alone: 24 MHz has
			 // no button and comes back as 8, FPU type 68060 comes back as FPU_CPU, but CPU level
			 // 5 passes through unchanged.
			 EXPECT_EQ(c.System.nCpuFreq, 8);
			 EXPECT_EQ(c.System.n_FPUType, FPU_CPU);
			 EXPECT_EQ(c.System.nCpuLevel, 5);
		 }},
	});
}

TEST_F(SettingsTest, MemoryDialog)
{
	// A lambda without captures converts to the plain function pointer RunCases takes. In the
	// TT-RAM cases both results for 10 fit a slider that starts at 8 and moves by 4: 8 - 4 = 4 and
	// 8 + 4 = 12. From 252 the first step reaches 256 and the second changes nothing.
	RunCases([] { DlgMemory_Show(); }, {
		{"6 MiB shows as 14", [](ConfigParams &c) { c.Memory.nMemorySize = 6; }, {},
		 [](const ConfigParams &c) { EXPECT_EQ(c.Memory.nMemorySize, 14); }},
		{"512 KiB and auto-save", [](ConfigParams &c) { c.Memory.bAutoSave = false; }, {Alt('5'), Alt('l')},
		 [](const ConfigParams &c) {
			 // The size is kept in MiB, with 0 standing for 512 KiB.
			 EXPECT_EQ(c.Memory.nMemorySize, 0);
			 EXPECT_TRUE(c.Memory.bAutoSave);
		 }},
		{"TT-RAM 10 down", [](ConfigParams &c) { c.Memory.nTTRamSize = 10; }, {Left},
		 [](const ConfigParams &c) { EXPECT_EQ(c.Memory.nTTRamSize, 4); }},
		{"TT-RAM 10 up", [](ConfigParams &c) { c.Memory.nTTRamSize = 10; }, {Right},
		 [](const ConfigParams &c) { EXPECT_EQ(c.Memory.nTTRamSize, 12); }},
		{"TT-RAM stops at 0", [](ConfigParams &c) { c.Memory.nTTRamSize = 0; }, {Left, Left},
		 [](const ConfigParams &c) { EXPECT_EQ(c.Memory.nTTRamSize, 0); }},
		{"TT-RAM stops at 256", [](ConfigParams &c) { c.Memory.nTTRamSize = 252; }, {Right, Right},
		 [](const ConfigParams &c) { EXPECT_EQ(c.Memory.nTTRamSize, 256); }},
	});
}

TEST_F(SettingsTest, RomDialogBrowsesAndEjects)
{
	// These two files become rows 0 and 1 of the selector, so the click on row 1 picks b.img. The
	// cartridge image is just a name and is never created, as ejecting only has to empty the
	// field.
	std::ofstream(dir + "a.img") << "a";
	std::ofstream(dir + "b.img") << "b";
	SetPath(Config.Rom.szTosImageFileName, dir + "a.img");
	SetPath(Config.Rom.szCartridgeImageFileName, dir + "cart.img");
	// Push and SelectorRow append to the same queue, so the order of these calls is the order in
	// which the dialog and its selector see the events.
	Push({Alt('b')});
	SelectorRow(1);
	Push({SelectorOk, Alt('e'), Back});
	DlgRom_Show();
	EXPECT_EQ(std::string(Config.Rom.szTosImageFileName), dir + "b.img");
	EXPECT_EQ(std::string(Config.Rom.szCartridgeImageFileName), "");
}

TEST_F(SettingsTest, FloppyDialog)
{
	RunCases(DlgFloppy_Show, {
		{"options", [](ConfigParams &c) {
			 c.DiskImage.EnableDriveA = c.DiskImage.EnableDriveB = true;
			 c.DiskImage.DriveA_NumberOfHeads = c.DiskImage.DriveB_NumberOfHeads = 2;
			 c.DiskImage.bAutoInsertDiskB = c.DiskImage.FastFloppy = false;
			 c.DiskImage.nWriteProtection = 0;
		 },
		 {Alt('a'), Alt('l'), Alt('i'), Alt('f'), Alt('u')},
		 [](const ConfigParams &c) {
			 // Each drive's fields are checked, including the two that should not move, so a
			 // shortcut acting on the wrong drive shows up.
			 EXPECT_FALSE(c.DiskImage.EnableDriveA);
			 EXPECT_TRUE(c.DiskImage.EnableDriveB);
			 EXPECT_EQ(c.DiskImage.DriveA_NumberOfHeads, 2);
			 EXPECT_EQ(c.DiskImage.DriveB_NumberOfHeads, 1);
			 EXPECT_TRUE(c.DiskImage.bAutoInsertDiskB);
			 EXPECT_TRUE(c.DiskImage.FastFloppy);
			 EXPECT_EQ(c.DiskImage.nWriteProtection, 2);
		 }},
	});
}

TEST_F(SettingsTest, NewDiskIsCreatedAndInsertedIntoDriveB)
{
	// The selector proposes its default name in this folder, which is where the image is expected
	// below.
	SetPath(Config.DiskImage.szDiskImageDirectory, dir);
	// Tracks 80 + 2 = 82, 10 sectors, one side; the selector's OK takes
	// the default name; Back, then drive B.
	Push({Alt('c'), Right, Right, Alt('0'), Alt('1'), Alt('c'), SelectorOk, Alt('b'), Alt('b'), Back});
	// The same letters serve different dialogs in turn: the first Alt('c') opens the new disk
	// dialog, the second creates the image; the first Alt('b') leaves that dialog, the second
	// answers the drive question. The starting count of 80 holds only while no earlier test in the
	// process has moved it.
	DlgFloppy_Show();
	const std::string image = dir + "new_disk.st";
	// Has to be fatal, because file_size throws when the file does not exist.
	ASSERT_TRUE(fs::exists(image));
	// Tracks times sectors times sides times 512 bytes per sector: 419840 bytes.
	EXPECT_EQ(fs::file_size(image), 82u * 10 * 1 * 512);
	EXPECT_EQ(std::string(Config.DiskImage.szDiskBFileName), image);
	// Drive index 1 is B. It still names the image that is deleted next.
	Floppy_ClearDiskFileName(1);

	// The track count stays between openings and stops at 85; a folder
	// chosen as the new image is refused (after the error, if shown, the
	// dialog ends).
	fs::remove(image);
	// With the image gone, this folder is the only entry and so row 0 of the selector.
	fs::create_directory(dir + "folder");
	// Five steps up from 82 would give 87 without the limit.
	Push({Right, Right, Right, Right, Right, Alt('c')});
	SelectorRow(0);
	Push({SelectorOk, Alt('b')});
	EXPECT_EQ(DlgNewDisk_Show(), nullptr);
	EXPECT_TRUE(fs::is_empty(dir + "folder"));
	EXPECT_FALSE(fs::exists(image));
	// One step down from the limit gives 84, which the file size below confirms; a count that had
	// run on to 87 would give 86. Sectors and side are not chosen again, so they too carry over
	// from the first opening.
	Push({Left, Alt('c'), SelectorOk, Alt('b')});
	char *made = DlgNewDisk_Show();
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(fs::file_size(made), 84u * 10 * 1 * 512);
	// The returned name belongs to the caller and is released with free().
	free(made);
}

TEST_F(SettingsTest, HardDiskDialog)
{
	// Made up front for the selector run at the end of the test, where it is the only entry and so
	// row 0.
	fs::create_directory(dir + "gemdos");
	RunCases(DlgHardDisk_Show, {
		{"options", [](ConfigParams &c) {
			 c.HardDisk.bFilenameConversion = c.HardDisk.bBootFromHardDisk = false;
			 c.HardDisk.nGemdosDrive = 3;
			 c.HardDisk.nWriteProtection = 0;
		 },
		 {Alt('h'), Alt('p'), Alt('a'), Alt('b')},
		 [](const ConfigParams &c) {
			 EXPECT_TRUE(c.HardDisk.bFilenameConversion);
			 EXPECT_TRUE(c.HardDisk.bBootFromHardDisk);
			 // Ticking the partitions box stores -1 in place of the drive number. Unticking it
			 // stores 0, while a number such as 5 survives when the box is left alone.
			 EXPECT_EQ(c.HardDisk.nGemdosDrive, -1);
			 EXPECT_EQ(c.HardDisk.nWriteProtection, 2);
		 }},
		{"unticking the partitions box", [](ConfigParams &c) { c.HardDisk.nGemdosDrive = -1; }, {Alt('p')},
		 [](const ConfigParams &c) { EXPECT_EQ(c.HardDisk.nGemdosDrive, 0); }},
		{"another drive stays", [](ConfigParams &c) { c.HardDisk.nGemdosDrive = 5; }, {},
		 [](const ConfigParams &c) { EXPECT_EQ(c.HardDisk.nGemdosDrive, 5); }},
		{"ejecting keeps the name", [](ConfigParams &c) {
			 c.Acsi[0].bUseDevice = c.HardDisk.bUseIdeMasterHardDiskImage = c.HardDisk.bUseIdeSlaveHardDiskImage = true;
			 SetPath(c.Acsi[0].sDeviceFile, "acsi.img");
		 },
		 {Alt('t'), Alt('c'), Alt('j')},
		 [](const ConfigParams &c) {
			 // Ejecting clears only the flags that say the device is in use, so the file name
			 // remains.
			 EXPECT_FALSE(c.Acsi[0].bUseDevice || c.HardDisk.bUseIdeMasterHardDiskImage || c.HardDisk.bUseIdeSlaveHardDiskImage);
			 EXPECT_EQ(std::string(c.Acsi[0].sDeviceFile), "acsi.img");
		 }},
	});
	// The GEMDOS folder from the selector, without its trailing separator
	SetPath(Config.HardDisk.szHardDiskDirectory[0], dir);
	// Starts off, so the check after the run proves that choosing a folder switches it on.
	Config.HardDisk.bUseHardDiskDirectory = false;
	Push({Alt('r')});
	SelectorRow(0);
	Push({SelectorOk, Back});
	DlgHardDisk_Show();
	EXPECT_EQ(std::string(Config.HardDisk.szHardDiskDirectory[0]), dir + "gemdos");
	EXPECT_TRUE(Config.HardDisk.bUseHardDiskDirectory);
}

TEST_F(SettingsTest, AtariScreenDialog)
{
	RunCases(DlgMonitor_Show, {
		{"monitor, borders, extended screen", [](ConfigParams &c) { c.Screen.bAllowOverscan = c.Screen.bUseExtVdiResolutions = false; },
		 {Alt('v'), Alt('b'), Alt('e')},
		 [](const ConfigParams &c) {
			 EXPECT_EQ(c.Screen.nMonitorType, MONITOR_TYPE_VGA);
			 EXPECT_TRUE(c.Screen.bAllowOverscan && c.Screen.bUseExtVdiResolutions);
		 }},
		{"16 colours align the width to 32", [](ConfigParams &c) { c.Screen.nVdiColors = 0; c.Screen.nVdiWidth = 400; c.Screen.nVdiHeight = 400; },
		 {Alt('6')},
		 [](const ConfigParams &c) {
			 EXPECT_EQ(c.Screen.nVdiColors, 2);
			 // 400 is not a multiple of 32 and is rounded down: 12 * 32 = 384. The height of 400
			 // is already accepted and stays.
			 EXPECT_EQ(c.Screen.nVdiWidth, 384);
			 EXPECT_EQ(c.Screen.nVdiHeight, 400);
		 }},
		{"2 colours step 128 wide and 16 high", [](ConfigParams &c) { c.Screen.nVdiColors = 0; c.Screen.nVdiWidth = 640; c.Screen.nVdiHeight = 400; },
		 {Right, Up},
		 [](const ConfigParams &c) {
			 // Right adds 128 to 640. Up makes the screen lower, 400 - 16 = 384, and Down makes it
			 // higher, as the 4-colour case shows with 400 + 8 = 408.
			 EXPECT_EQ(c.Screen.nVdiWidth, 768);
			 EXPECT_EQ(c.Screen.nVdiHeight, 384);
		 }},
		{"the smallest 2-colour width is 384", [](ConfigParams &c) { c.Screen.nVdiColors = 0; c.Screen.nVdiWidth = 384; },
		 {Left, Left},
		 [](const ConfigParams &c) { EXPECT_EQ(c.Screen.nVdiWidth, 384); }},
		{"4 colours step 64 and 8", [](ConfigParams &c) { c.Screen.nVdiColors = 1; c.Screen.nVdiWidth = 640; c.Screen.nVdiHeight = 400; },
		 {Left, Down},
		 [](const ConfigParams &c) {
			 EXPECT_EQ(c.Screen.nVdiWidth, 576);
			 EXPECT_EQ(c.Screen.nVdiHeight, 408);
		 }},
	});
}

TEST_F(SettingsTest, EmulatorScreenDialog)
{
	// The first two cases send no events: a stored value without a button of its own is replaced
	// as soon as the dialog is opened and closed.
	RunCases(DlgWindow_Show, {
		{"frame skip 3 is 2", [](ConfigParams &c) { c.Screen.nFrameSkips = 3; }, {},
		 [](const ConfigParams &c) { EXPECT_EQ(c.Screen.nFrameSkips, 2); }},
		{"frame skip above 5 is automatic", [](ConfigParams &c) { c.Screen.nFrameSkips = 9; }, {},
		 [](const ConfigParams &c) { EXPECT_EQ(c.Screen.nFrameSkips, 5); }},
		{"every box and group", [](ConfigParams &c) {
			 c.Screen.bFullScreen = c.Screen.bKeepResolution = c.Screen.bKeepResolutionST = c.Screen.bCrop = false;
			 // Status bar, drive LED and no indicator form one group over two flags, so choosing
			 // the LED must also clear this one.
			 c.Screen.bShowStatusbar = true;
			 c.Screen.nMaxWidth = 640;
			 c.Screen.nMaxHeight = 480;
		 },
		 {Alt('f'), Alt('e'), Alt('t'), Alt('c'), Alt('l'), Alt('4'), Left, Down},
		 [](const ConfigParams &c) {
			 EXPECT_TRUE(c.Screen.bFullScreen && c.Screen.bKeepResolution && c.Screen.bKeepResolutionST && c.Screen.bCrop);
			 EXPECT_FALSE(c.Screen.bShowStatusbar);
			 EXPECT_TRUE(c.Screen.bShowDriveLed);
			 EXPECT_EQ(c.Screen.nFrameSkips, 4);
			 // Both limits move in steps of 8: 640 - 8 = 632 and 480 + 8 = 488.
			 EXPECT_EQ(c.Screen.nMaxWidth, 632);
			 EXPECT_EQ(c.Screen.nMaxHeight, 488);
		 }},
		{"no indicator", [](ConfigParams &c) { c.Screen.bShowStatusbar = true; }, {Alt('n')},
		 [](const ConfigParams &c) { EXPECT_FALSE(c.Screen.bShowStatusbar || c.Screen.bShowDriveLed); }},
	});
}

TEST_F(SettingsTest, SoundDialog)
{
	// A stored frequency selects a button when it is close enough: 44000 is 100 Hz from 44100 and
	// is replaced by it, while 43600 is 500 Hz away, selects nothing and is written back
	// untouched.
	RunCases(DlgSound_Show, {
		{"44000 Hz is the 44100 button", [](ConfigParams &c) { c.Sound.nPlaybackFreq = 44000; }, {},
		 [](const ConfigParams &c) { EXPECT_EQ(c.Sound.nPlaybackFreq, 44100); }},
		{"43600 Hz is no button and stays", [](ConfigParams &c) { c.Sound.nPlaybackFreq = 43600; }, {},
		 [](const ConfigParams &c) { EXPECT_EQ(c.Sound.nPlaybackFreq, 43600); }},
		{"every box and group", [](ConfigParams &c) { c.Sound.bEnableSound = c.Sound.bEnableSoundSync = false; c.Sound.YmVolumeMixing = 1; },
		 {Alt('e'), Alt('c'), Alt('h'), Alt('m')},
		 [](const ConfigParams &c) {
			 EXPECT_TRUE(c.Sound.bEnableSound && c.Sound.bEnableSoundSync);
			 EXPECT_EQ(c.Sound.nPlaybackFreq, 25033);
			 EXPECT_EQ(c.Sound.YmVolumeMixing, 3);
		 }},
		{"table and linear mixing", [](ConfigParams &c) { c.Sound.YmVolumeMixing = 3; }, {Alt('s')},
		 [](const ConfigParams &c) { EXPECT_EQ(c.Sound.YmVolumeMixing, 2); }},
	});
}

TEST_F(SettingsTest, DevicesDialog)
{
	// Opening the stream creates the file, the only one in the folder, so it is row 0. old.txt is
	// never created; its path just leads the selector to this folder.
	std::ofstream(dir + "printer.txt") << "";
	SetPath(Config.Printer.szPrintToFileName, dir + "old.txt");
	// The shortcuts toggle these boxes, so they must start cleared to end up set.
	Config.Printer.bEnablePrinting = Config.RS232.bEnableRS232 = Config.Midi.bEnableMidi = false;
	Push({Alt('p'), Alt('r'), Alt('m'), Alt('b')});
	SelectorRow(0);
	Push({SelectorOk, Back});
	DlgDevice_Show();
	EXPECT_TRUE(Config.Printer.bEnablePrinting && Config.RS232.bEnableRS232 && Config.Midi.bEnableMidi);
	EXPECT_EQ(std::string(Config.Printer.szPrintToFileName), dir + "printer.txt");
}

TEST_F(SettingsTest, JoystickDialogPortsKeysAndModes)
{
	for (JoystickPortConfig &p : Config.Joysticks) {
		p.nJoystickMode = JOYSTICK_DISABLED;
		p.bEnableAutoFire = false;
	}
	Config.Joysticks[2].nJoystickMode = JOYSTICK_REALSTICK; // no host joystick: stays as stored
	// From port 1 ("<" on port 0 does nothing): port 0 keyboard with
	// autofire and its keys; then two ports on. Each key window first
	// drops what is pending up to a key event (here a stray release).
	Push({Left, Left, Alt('k'), Alt('a'), Alt('e')});
	// Up, down and left, in the order in which the dialog opens its key windows. The leading
	// release is the pending event that each window discards.
	for (int key : {SDLK_w, SDLK_s, SDLK_a})
		Push({Release(SDLK_RETURN), Key(key), Release(key)});
	Push({Release(SDLK_RETURN), Key(SDLK_d), Key(SDLK_x), Release(SDLK_x)}); // two keys: the second counts
	Push({Release(SDLK_RETURN), Key(SDLK_SPACE), Release(SDLK_SPACE), Right, Right, Back});
	DlgJoystick_Show();
	const JoystickPortConfig &p0 = Config.Joysticks[0];
	EXPECT_EQ(p0.nJoystickMode, JOYSTICK_KEYBOARD);
	EXPECT_TRUE(p0.bEnableAutoFire);
	EXPECT_EQ(p0.nJoyId, 0);
	// Same order as the key windows. SDLK_x sits in the place for right because it replaced the
	// SDLK_d pressed just before it.
	const std::vector<int> keys = {p0.nKeyCodeUp, p0.nKeyCodeDown, p0.nKeyCodeLeft, p0.nKeyCodeRight, p0.nKeyCodeFire};
	EXPECT_EQ(keys, (std::vector<int>{SDLK_w, SDLK_s, SDLK_a, SDLK_x, SDLK_SPACE}));
	// The dialog passed over this port on the way to port 2, and moving between ports must not
	// change one.
	EXPECT_EQ(Config.Joysticks[1].nJoystickMode, JOYSTICK_DISABLED);
	EXPECT_EQ(Config.Joysticks[2].nJoystickMode, JOYSTICK_REALSTICK);

	// The dialog reopens on the port it was left on (2); ">" stops at 5.
	Push({Alt('d'), Right, Right, Right, Right, Alt('k'), Back});
	DlgJoystick_Show();
	EXPECT_EQ(Config.Joysticks[2].nJoystickMode, JOYSTICK_DISABLED);
	EXPECT_EQ(Config.Joysticks[5].nJoystickMode, JOYSTICK_KEYBOARD);
	// The port shown outlives the dialog. KeyWindowsOpenedWithAltWaitForTheirKey sends its keys
	// without choosing a port and expects them in port 1, hence four steps from 5 to 1.
	Push({Left, Left, Left, Left, Back}); // back to port 1 for the next run
	DlgJoystick_Show();
}

TEST_F(SettingsTest, KeyboardDialogMovesShortcutKeys)
{
	Config.Keyboard.nKeymapType = KEYMAP_SYMBOLIC;
	Config.Keyboard.bDisableKeyRepeat = false;
	// These point into Config itself, so after the dialog closes they read what it wrote back.
	int *with = Config.Shortcut.withModifier, *without = Config.Shortcut.withoutModifier;
	// Emptied so that the one clash over a key is the one set up below. An additional clash would
	// bring up another notice and swallow events meant for the dialog.
	for (int a = 0; a < SHORTCUT_KEYS; a++)
		with[a] = without[a] = 0;
	with[SHORTCUT_FULLSCREEN] = SDLK_f;
	with[SHORTCUT_MOUSEGRAB] = SDLK_m;
	with[SHORTCUT_COLDRESET] = SDLK_c;
	without[SHORTCUT_FULLSCREEN] = SDLK_F11;
	// Action 1 gets "m" with the modifier, which action 2 loses (one
	// notice, answered); action 1's key without the modifier is cleared
	// by a right click; action 3's is kept by a left click.
	Push({Alt('c'), Alt('r'), Right, Alt('d'), Release(SDLK_RETURN), Key(SDLK_m), Release(SDLK_m), Key(SDLK_RETURN)});
	Push({Alt('e'), Release(SDLK_RETURN), Button(HostEventType::MouseButtonDown, 1, 1, HOSTBUTTON_RIGHT)});
	Push({Right, Right, Alt('d'), Release(SDLK_RETURN), Button(HostEventType::MouseButtonDown, 1, 1), Back});
	DlgKeyboard_Show();
	EXPECT_EQ(Config.Keyboard.nKeymapType, KEYMAP_SCANCODE);
	EXPECT_TRUE(Config.Keyboard.bDisableKeyRepeat);
	EXPECT_EQ(with[SHORTCUT_FULLSCREEN], SDLK_m);
	EXPECT_EQ(with[SHORTCUT_MOUSEGRAB], 0);
	EXPECT_EQ(without[SHORTCUT_FULLSCREEN], 0);
	EXPECT_EQ(with[SHORTCUT_COLDRESET], SDLK_c);
	EXPECT_FALSE(QuitRequested);
}

// A key window opened with Alt and its letter: releasing the Alt (and the
// letter) pressed before it opened does not end the reading; the key
// pressed in the window does.
TEST_F(SettingsTest, KeyWindowsOpenedWithAltWaitForTheirKey)
{
	// The press of the Alt key itself, as a real keyboard sends it before the letter.
	const HostEvent alt = Key(SDLK_LALT, 0, HOSTMOD_LALT);
	for (int &key : Config.Shortcut.withModifier)
		key = 0;
	for (int &key : Config.Shortcut.withoutModifier)
		key = 0;
	// The letter is released before Alt here and after it in the next line, so both orders are
	// covered.
	Push({alt, Alt('d'), Release('d'), Release(SDLK_LALT), Key(SDLK_m), Release(SDLK_m)});
	Push({alt, Alt('e'), Release(SDLK_LALT), Release('e'), Key(SDLK_F5), Release(SDLK_F5), Back});
	DlgKeyboard_Show();
	EXPECT_EQ(Config.Shortcut.withModifier[SHORTCUT_OPTIONS], SDLK_m);
	EXPECT_EQ(Config.Shortcut.withoutModifier[SHORTCUT_OPTIONS], SDLK_F5);

	// The dialog must open on port 1 for this, where the joystick test above leaves it.
	Config.Joysticks[1].nJoystickMode = JOYSTICK_KEYBOARD;
	Push({alt, Alt('e'), Release('e'), Release(SDLK_LALT), Key(SDLK_i), Release(SDLK_i)});
	// The dialog goes on to the other four directions and fire windows by itself, so Alt and its
	// letter are needed only for the first.
	for (int key : {SDLK_k, SDLK_j, SDLK_l, SDLK_b})
		Push({Release(SDLK_RETURN), Key(key), Release(key)});
	Push({Back});
	DlgJoystick_Show();
	const JoystickPortConfig &p = Config.Joysticks[1];
	const std::vector<int> keys = {p.nKeyCodeUp, p.nKeyCodeDown, p.nKeyCodeLeft, p.nKeyCodeRight, p.nKeyCodeFire};
	EXPECT_EQ(keys, (std::vector<int>{SDLK_i, SDLK_k, SDLK_j, SDLK_l, SDLK_b}));
}

TEST_F(SettingsTest, AboutDialogEndsWithOk)
{
	// The second event is a marker: a dialog that kept reading after the Return would consume it.
	Push({Key(SDLK_RETURN), Alt('z')});
	DlgAbout_Show();
	// The Return ended it; the next event is still queued.
	HostEvent next;
	// Fatal on failure, since next is filled only when an event was waiting.
	ASSERT_TRUE(HostEvents_Poll(&next));
	EXPECT_EQ(next.key, 'z');
}

} // namespace
