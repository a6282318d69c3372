// EmuTOS on the Falcon with its DSP emulated: an AUTO-folder program from a
// host drive plays DMA sound through the XBIOS as programs do. TOS's own
// Devconnect leaves the DSP's receiver as the reset left it (tristated), so
// the playback runs at its rate without waiting for a DSP handshake, and
// every frame end reaches the program's timer A interrupt.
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

TEST(EmuTosFalcon, DmaPlaybackThroughTheXbiosEndsEveryFrame)
{
	TESTDATA_REQUIRE("tos/etos512us.img");
	const std::string root = TestData_ScratchDir("falcontos") + "/c";
	struct RemoveAtEnd {
		std::string dir;
		~RemoveAtEnd()
		{
			std::error_code ec;
			fs::remove_all(dir, ec);
		}
	} remove_at_end{root};
	fs::create_directories(root + "/AUTO");
	ASSERT_TRUE(Guest_WriteFile(root + "/AUTO/PLAY.PRG", Guest_Program("falconplay_prg")));
	std::map<std::string, std::string> result;
	{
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
			for (int vbls = 0; vbls < BOOT_FRAMES_MAX && !fs::exists(root + "/PLAY.TXT"); vbls += 10)
				machine.RunVbls(10);
		} else {
			ADD_FAILURE() << "EmuTOS did not boot";
		}
		const std::string text = TestData_ReadText(root + "/PLAY.TXT");
		result = Guest_ResultLines(std::vector<uint8_t>(text.begin(), text.end()));
		Screen_UnInit();
		HostDisplay_Install(nullptr);
		GemDOS_UnInitDrives();
	}
	ASSERT_EQ(result.count("ENDS"), 1u) << "the program did not get to its end";
	const unsigned long ticks = std::stoul(result.at("TICKS"), nullptr, 16);
	const unsigned long ends = std::stoul(result.at("ENDS"), nullptr, 16);
	ASSERT_GT(ticks, 100u) << "50 frames take most of a second";
	EXPECT_NEAR(static_cast<double>(ends), FRAME_ENDS_PER_TICK * static_cast<double>(ticks), 2.0);
}

} // namespace
