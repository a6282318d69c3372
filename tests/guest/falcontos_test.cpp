// EmuTOS on the Falcon with its DSP emulated, an AUTO-folder program from a
// host drive. The program plays DMA sound through the XBIOS as programs do:
// TOS's own Devconnect leaves the DSP's receiver as the reset left it
// (tristated), so the playback runs at its rate without waiting for a DSP
// handshake, and every frame end reaches the program's timer A interrupt.
// Or it runs a DSP program while it waits in Vsync.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "configuration.h"
#include "dsp/dsp.h"
#include "host/hostdisplay.h"
#include "storage/gemdos.h"
#include "support/guestmachine.h"
#include "support/testdata.h"
#include "video/resolution.h"
#include "video/screen.h"

namespace {

namespace fs = std::filesystem;

constexpr int BOOT_FRAMES_MAX = 1500; // the program runs after some 430 frames
constexpr double FRAME_ENDS_PER_TICK = 49170.0 / 256 / 200; // 256 sample frames at 49170 Hz, 200 Hz ticks
constexpr double DSP_CLOCK = 32084988.0;

// Boots EmuTOS on a 16 MHz Falcon with its DSP, the guest program in the
// AUTO folder of host drive C: under the given file name, until the program
// has written its result file; the file's lines (empty when it never came)
std::map<std::string, std::string> RunAutoProgram(const char *program, const char *file_name,
                                                  const char *result_file)
{
	const std::string scratch = TestData_ScratchDir("falcontos");
	const std::string root = scratch + "/c";
	struct RemoveAtEnd {
		std::string dir;
		~RemoveAtEnd()
		{
			std::error_code ec;
			fs::remove_all(dir, ec);
		}
	} remove_at_end{scratch};
	fs::create_directories(root + "/AUTO");
	EXPECT_TRUE(Guest_WriteFile(root + "/AUTO/" + file_name, Guest_Program(program)));
	const std::string result = root + "/" + result_file;
	GuestMachine machine;
	machine.Cfg().System.nModelType = MACHINE_FALCON;
	machine.Cfg().System.nCpuLevel = 3;
	machine.Cfg().System.nCpuFreq = 16;
	machine.Cfg().System.nDSPType = DSP_TYPE_EMU;
	machine.Cfg().HardDisk.bUseHardDiskDirectory = true;
	machine.Cfg().HardDisk.nGemdosDrive = 0;
	snprintf(machine.Cfg().HardDisk.szHardDiskDirectory[0], FILE_PATH_MAX, "%s", root.c_str());
	GemDOS_Init();
	GemDOS_InitDrives();
	HostDisplay_UseHeadless();
	Resolution_Init();
	Screen_Init();
	if (machine.BootTos(TestData_Path("tos/etos512us.img"))) {
		EXPECT_TRUE(DSP_IsEnabled());
		for (int vbls = 0; vbls < BOOT_FRAMES_MAX && !fs::exists(result); vbls += 10)
			machine.RunVbls(10);
	} else {
		ADD_FAILURE() << "EmuTOS did not boot";
	}
	const std::string text = TestData_ReadText(result);
	Screen_UnInit();
	HostDisplay_Install(nullptr);
	GemDOS_UnInitDrives();
	return Guest_ResultLines(std::vector<uint8_t>(text.begin(), text.end()));
}

unsigned long HexValue(const std::map<std::string, std::string> &result, const char *name)
{
	return std::stoul(result.at(name), nullptr, 16);
}

TEST(EmuTosFalcon, DmaPlaybackThroughTheXbiosEndsEveryFrame)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	const auto result = RunAutoProgram("falconplay_prg", "PLAY.PRG", "PLAY.TXT");
	ASSERT_EQ(result.count("ENDS"), 1u) << "the program did not get to its end";
	const unsigned long ticks = HexValue(result, "TICKS");
	ASSERT_GT(ticks, 100u) << "50 frames take most of a second";
	EXPECT_NEAR(static_cast<double>(HexValue(result, "ENDS")), FRAME_ENDS_PER_TICK * static_cast<double>(ticks), 2.0);
}

// The DSP keeps its clock's pace while TOS's Vsync stops the 68030 between
// interrupts: its loop of 8 clock cycles turns an eighth of the clock's rate
// through the 50 frames. Reset, the core waited 50 frames for its program:
// loaded, it counts only the few turns up to its first answer.
TEST(EmuTosFalcon, DspRunsAtItsClockThroughVsyncAndOnlyOnceLoaded)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	const auto result = RunAutoProgram("dspvsync_prg", "DSPVSYNC.PRG", "DSPVSYNC.TXT");
	ASSERT_EQ(result.count("TURNS"), 1u) << "the program did not get to its end";
	const unsigned long ticks = HexValue(result, "TICKS");
	ASSERT_GT(ticks, 100u) << "50 frames take most of a second";
	EXPECT_LT(HexValue(result, "LOADED"), 1000u);
	const double expected = DSP_CLOCK / 8 * static_cast<double>(ticks) / 200;
	EXPECT_NEAR(static_cast<double>(HexValue(result, "TURNS")), expected, expected / 100);
}

} // namespace
