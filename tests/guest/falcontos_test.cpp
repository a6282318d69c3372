// EmuTOS on the Falcon with its DSP emulated, an AUTO-folder program from a
// host drive. The program plays DMA sound through the XBIOS as programs do:
// TOS's own Devconnect leaves the DSP's receiver as the reset left it
// (tristated), so the playback runs at its rate without waiting for a DSP
// handshake, and every frame end reaches the program's timer A interrupt.
// Or it runs a DSP program while it waits in Vsync.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "configuration.h"
#include "dsp/dsp.h"
#include "support/autorun.h"
#include "support/testdata.h"

namespace {

constexpr int BOOT_FRAMES_MAX = 1500; // the program runs after some 430 frames
constexpr double FRAME_ENDS_PER_TICK = 49170.0 / 256 / 200; // 256 sample frames at 49170 Hz, 200 Hz ticks
constexpr double DSP_CLOCK = 32084988.0;

// Boots EmuTOS on a 16 MHz Falcon with its DSP, the guest program in the
// AUTO folder of host drive C: under the given file name, until the program
// has written its result file; the file's lines (empty when it never came)
std::map<std::string, std::string> RunAutoProgram(const char *program, const char *file_name,
                                                  const char *result_file)
{
	GuestAutoRun run;
	run.tos_path = TestData_Path("tos/etos512us.img");
	run.program = program;
	run.file_name = file_name;
	run.result_file = result_file;
	run.frames_max = BOOT_FRAMES_MAX;
	run.configure = [](ConfigParams &cfg) {
		cfg.System.nModelType = MACHINE_FALCON;
		cfg.System.nCpuLevel = 3;
		cfg.System.nCpuFreq = 16;
		cfg.System.nDSPType = DSP_TYPE_EMU;
	};
	run.booted = [] { EXPECT_TRUE(DSP_IsEnabled()); };
	return Guest_RunAutoProgram(run);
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
