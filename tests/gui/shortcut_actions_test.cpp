// Each keyboard shortcut's action on a running machine, from its key in the
// table the left Alt key chooses, checked by what it does. (The settings and
// the disk A selector have their own tests in mainmenu_test.cpp, quitting in
// the keyboard processor's and the main loop's tests.)
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "configuration.h"
#include "main.h"
#include "memorysnapshot.h"
#include "paths.h"
#include "stmemory.h"
#include "cpu/m68k.h"
#include "gui/shortcut.h"
#include "host/hostaudio.h"
#include "sound/audio.h"
#include "support/guestmachine.h"
#include "support/guiscript.h"
#include "support/testdata.h"
#include "video/avirecord.h"
#include "video/screen.h"

namespace {

namespace fs = std::filesystem;

int Screenshots()
{
	int n = 0;
	for (const auto &entry : fs::directory_iterator(Paths_GetWorkingDir()))
		n += entry.path().filename().string().rfind("grab", 0) == 0;
	return n;
}

struct ActionCase {
	const char *name;
	int modifiers, key;
	std::function<void()> before;
	std::function<void()> check; // EXPECTs on the effect
};

TEST_F(GuiTest, EachShortcutKeyRunsItsAction)
{
	// Screenshots go to the working folder: the test's own.
	const std::string dir = TestData_ScratchDir("shortcut_actions");
	const fs::path saved_dir = fs::current_path();
	fs::current_path(dir);
	Paths_Init("dovrin");
	const int alt = HOSTMOD_LALT;
	bool grab = false;
	int shots = 0, joy1 = 0, pad_b = 0;
	const ActionCase cases[] = {
	    {"mouse grab", alt, 'g', [&] { grab = HostScreen.GrabMouse; },
	     [&] { EXPECT_NE(HostScreen.GrabMouse, grab); }},
	    {"cold reset", alt, 'c', [] { STMemory_WriteLong(0x600, 0x12345678); m68k_setpc(0x600); },
	     [] {
		     EXPECT_EQ(m68k_getpc(), STMemory_ReadLong(4)) << "the CPU starts at the reset vector";
		     EXPECT_EQ(STMemory_ReadLong(0x600), 0u) << "a cold reset clears the RAM";
	     }},
	    {"warm reset", alt, 'r', [] { STMemory_WriteLong(0x600, 0x12345678); m68k_setpc(0x600); },
	     [] {
		     EXPECT_EQ(m68k_getpc(), STMemory_ReadLong(4));
		     EXPECT_EQ(STMemory_ReadLong(0x600), 0x12345678u) << "a warm reset keeps the RAM";
	     }},
	    {"screenshot", alt, 's', [&] { shots = Screenshots(); }, [&] { EXPECT_EQ(Screenshots(), shots + 1); }},
	    {"joystick cursor emulation", alt, 'j',
	     [] { Config.Joysticks[0].nJoystickMode = Config.Joysticks[1].nJoystickMode = JOYSTICK_DISABLED; },
	     [] { EXPECT_EQ(Config.Joysticks[1].nJoystickMode, JOYSTICK_KEYBOARD); }},
	    {"record animation", alt, 'a',
	     [&] { snprintf(Config.Video.AviRecordFile, FILE_PATH_MAX, "%s/movie.avi", dir.c_str()); },
	     [&] {
		     EXPECT_TRUE(Avi_IsRecording());
		     ASSERT_TRUE(Shortcut_CheckKey(alt, 'a', true));
		     Shortcut_PerformPending();
		     EXPECT_FALSE(Avi_IsRecording()) << "the key again stops it";
		     EXPECT_TRUE(fs::exists(dir + "/movie.avi"));
	     }},
	    {"sound", alt, 'm',
	     [] {
		     Config.Sound.bEnableSound = false;
		     Audio_UnInit();
	     },
	     [] {
		     EXPECT_TRUE(Config.Sound.bEnableSound);
		     EXPECT_TRUE(AudioDeviceOpen) << "the sound output opens";
		     EXPECT_FALSE(HostAudio_HeadlessPaused()) << "and plays";
	     }},
	    {"save memory snapshot", alt, 'k',
	     [&] {
		     snprintf(Config.Memory.szMemoryCaptureFileName, FILE_PATH_MAX, "%s/state.sav", dir.c_str());
		     STMemory_WriteLong(0x700, 0xCAFEF00D);
	     },
	     [&] {
		     EXPECT_TRUE(fs::exists(dir + "/state.sav"));
		     STMemory_WriteLong(0x700, 0);
		     ASSERT_TRUE(Shortcut_CheckKey(alt, 'l', true)); // and load it again
		     Shortcut_PerformPending();
		     EXPECT_EQ(STMemory_ReadLong(0x700), 0xCAFEF00Du);
	     }},
	    {"toggle joystick 1", alt, 283, [&] { joy1 = Config.Joysticks[1].nJoystickMode; },
	     [&] { EXPECT_EQ(Config.Joysticks[1].nJoystickMode, (joy1 + 1) % 3); }},
	    {"toggle joypad B", alt, 285, [&] { pad_b = Config.Joysticks[3].nJoystickMode; },
	     [&] { EXPECT_EQ(Config.Joysticks[3].nJoystickMode, (pad_b + 1) % 3); }},
	    {"boss key", alt, 'i', [] { EmulationActive = true; }, [] { EXPECT_FALSE(EmulationActive) << "paused"; }},
	    {"full screen", 0, 292, [] { HostScreen.FullScreen = false; }, [] { EXPECT_TRUE(HostScreen.FullScreen); }},
	};
	for (const ActionCase &c : cases) {
		SCOPED_TRACE(c.name);
		GuestMachine machine;
		ASSERT_TRUE(machine.BootRom("harness_rom"));
		machine.RunVbls(2);
		c.before();
		ASSERT_TRUE(Shortcut_CheckKey(c.modifiers, c.key, true));
		Shortcut_PerformPending();
		c.check();
		EXPECT_EQ(Shortcut_PendingAction, SHORTCUT_NONE);
		if (HostScreen.FullScreen)
			Screen_LeaveFullScreen();
	}
	fs::current_path(saved_dir);
	Paths_Init("dovrin");
	// The last machine's host surface is the screen's own, not the fixture's
	if (HostScreen.Surface != surface)
		Screen_UnInit();
}

// The keys pressed while the machine runs: the actions run at the end of a
// frame, and a snapshot saved there restores (its scheduler holds the next
// frame's events).
TEST_F(GuiTest, SnapshotSavedByItsKeyWhileRunningRestores)
{
	const TestData_Scratch scratch("shortcut_snapshot");
	const std::string &dir = scratch.dir;
	GuestMachine machine;
	snprintf(machine.Cfg().Memory.szMemoryCaptureFileName, FILE_PATH_MAX, "%s/state.sav", dir.c_str());
	ASSERT_TRUE(machine.BootRom("harness_rom"));
	machine.RunVbls(2);
	STMemory_WriteLong(0x700, 0xCAFEF00D);
	HostEvents_Push(Key('k', 0, HOSTMOD_LALT));
	machine.RunVbls(3);
	EXPECT_TRUE(fs::exists(dir + "/state.sav"));
	STMemory_WriteLong(0x700, 0);
	HostEvents_Push(Key('l', 0, HOSTMOD_LALT));
	machine.RunVbls(3);
	EXPECT_FALSE(MemorySnapShot_HasFailed());
	EXPECT_EQ(STMemory_ReadLong(0x700), 0xCAFEF00Du) << "the restored RAM, not a cold boot's";
	if (HostScreen.Surface != surface)
		Screen_UnInit();
}

} // namespace
