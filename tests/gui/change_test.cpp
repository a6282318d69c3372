// Which configuration changes need the machine reset, and how a remote
// option text is cut into words.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "configuration.h"
#include "log.h"
#include "gui/change.h"
#include "support/guestmachine.h"

namespace {

struct ResetCase {
	const char *name;
	std::function<void(ConfigParams &)> before, after; // the old record, then the change
	bool reset;
};

void SetPath(char *field, const char *path) { snprintf(field, FILE_PATH_MAX, "%s", path); }

TEST(Change, NeedsResetOnlyForWhatChangesTheMachine)
{
	const auto none = [](ConfigParams &) {};
	const ResetCase cases[] = {
	    {"cpu clock", none, [](ConfigParams &c) { c.System.nCpuFreq = 16; }, false},
	    {"dsp dummy to emulated", [](ConfigParams &c) { c.System.nDSPType = DSP_TYPE_DUMMY; },
	     [](ConfigParams &c) { c.System.nDSPType = DSP_TYPE_EMU; }, true},
	    {"dsp emulated to none", [](ConfigParams &c) { c.System.nDSPType = DSP_TYPE_EMU; },
	     [](ConfigParams &c) { c.System.nDSPType = DSP_TYPE_NONE; }, false},
	    {"falcon monitor", [](ConfigParams &c) { c.System.nModelType = MACHINE_FALCON; },
	     [](ConfigParams &c) { c.Screen.nMonitorType = MONITOR_TYPE_VGA; }, true},
	    {"ste rgb to vga", [](ConfigParams &c) { c.System.nModelType = MACHINE_STE; c.Screen.nMonitorType = MONITOR_TYPE_RGB; },
	     [](ConfigParams &c) { c.Screen.nMonitorType = MONITOR_TYPE_VGA; }, false},
	    {"ste rgb to mono", [](ConfigParams &c) { c.System.nModelType = MACHINE_STE; c.Screen.nMonitorType = MONITOR_TYPE_RGB; },
	     [](ConfigParams &c) { c.Screen.nMonitorType = MONITOR_TYPE_MONO; }, true},
	    {"unused ide master name", none, [](ConfigParams &c) { SetPath(c.HardDisk.szIdeMasterHardDiskImage, "b.img"); }, true},
	    {"midi on", none, [](ConfigParams &c) { c.Midi.bEnableMidi = !c.Midi.bEnableMidi; }, true},
	    {"midi output file", [](ConfigParams &c) { c.Midi.bEnableMidi = true; },
	     [](ConfigParams &c) { SetPath(c.Midi.sMidiOutFileName, "out.mid"); }, false},
	    {"unused acsi file", none, [](ConfigParams &c) { SetPath(c.Acsi[2].sDeviceFile, "d.img"); }, false},
	    {"used acsi file", [](ConfigParams &c) { c.Acsi[2].bUseDevice = true; },
	     [](ConfigParams &c) { SetPath(c.Acsi[2].sDeviceFile, "d.img"); }, true},
	    {"blitter on an ste", [](ConfigParams &c) { c.System.nModelType = MACHINE_STE; },
	     [](ConfigParams &c) { c.System.bBlitter = !c.System.bBlitter; }, false},
	    {"blitter on an st", [](ConfigParams &c) { c.System.nModelType = MACHINE_ST; },
	     [](ConfigParams &c) { c.System.bBlitter = !c.System.bBlitter; }, true},
	    {"vdi size while off", none, [](ConfigParams &c) { c.Screen.nVdiWidth += 16; }, false},
	    {"vdi size while on", [](ConfigParams &c) { c.Screen.bUseExtVdiResolutions = true; },
	     [](ConfigParams &c) { c.Screen.nVdiWidth += 16; }, true},
	    {"floppy a", none, [](ConfigParams &c) { SetPath(c.DiskImage.szDiskAFileName, "a.st"); }, false},
	};
	const ConfigParams saved = Config;
	for (const ResetCase &c : cases) {
		Configuration_SetDefaults();
		ConfigParams old_config = Config;
		c.before(old_config);
		ConfigParams new_config = old_config;
		c.after(new_config);
		EXPECT_EQ(Change_NeedsReset(old_config, new_config), c.reset) << c.name;
		EXPECT_FALSE(Change_NeedsReset(old_config, old_config)) << c.name;
	}
	Config = saved;
}

// An option text that does not parse changes nothing; its words are listed
// first, a blank after a backslash kept inside its word.
TEST(Change, CommandTextIsCutIntoWords)
{
	const ConfigParams saved = Config;
	Config.System.nCpuFreq = 16;
	char text[] = "  --cpuclock 32 --no-such-option  with\\ blank\ttab ";
	testing::internal::CaptureStderr();
	EXPECT_FALSE(Change_ApplyCommandText(text));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("Command line with '5' arguments:\n- '--cpuclock'\n- '32'\n- '--no-such-option'\n"
	                   "- 'with blank'\n- 'tab'\n"),
	          std::string::npos)
	    << err;
	char blank[] = " \t ";
	EXPECT_FALSE(Change_ApplyCommandText(blank));
	EXPECT_EQ(Config.System.nCpuFreq, 16) << "the configuration stays as it was";
	Config = saved;
}

// A command text of the running machine (a remote line, setopt) that
// gives the log levels puts them in force at once; one that leaves them
// keeps the alert level a caller holds (the debugger console holds it at
// fatal while it runs). They used to stay at their start-up values.
TEST(Change, LogLevelsOfACommandTextAreInForceAtOnce)
{
	GuestMachine machine;
	ASSERT_TRUE(machine.BootRom("display_rom"));
	machine.RunVbls(2);
	const int text_level = TextLogLevel, alert_level = Log_SetAlertLevel(LOG_ERROR);
	testing::internal::CaptureStderr();
	char levels[] = "--log-level debug --alert-level info";
	EXPECT_TRUE(Change_ApplyCommandText(levels));
	EXPECT_EQ(TextLogLevel, LOG_DEBUG);
	EXPECT_EQ(AlertDlgLogLevel, LOG_INFO);
	Log_SetAlertLevel(LOG_FATAL);
	char other[] = "--fast-forward on";
	EXPECT_TRUE(Change_ApplyCommandText(other));
	EXPECT_EQ(AlertDlgLogLevel, LOG_FATAL) << "the held level";
	EXPECT_EQ(TextLogLevel, LOG_DEBUG);
	testing::internal::GetCapturedStderr();
	TextLogLevel = text_level;
	Log_SetAlertLevel(alert_level);
}

} // namespace
