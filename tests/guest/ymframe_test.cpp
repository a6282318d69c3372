// The sound of a frame keeps in step with its beam: a guest program on the
// Falcon switches a YM2149 level on at each frame's start and off when the
// Videl's line counter reaches half the frame; in the recorded WAV, each
// frame's output samples (44100 Hz over the 19979 us frame: 881 or 882)
// step down half-way through, at the 16 and at the 32 MHz CPU clock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "configuration.h"
#include "sound/sound.h"
#include "support/guestmachine.h"
#include "support/testdata.h"
#include "../sound/soundprobe.h"

TEST(GuestSoundFrame, YmWriteOnTheFalconLandsWhereTheBeamIs)
{
	// The frame of 160256 cycles at 8021247 Hz at 44100 samples a second
	constexpr double SAMPLES_PER_FRAME = 44100.0 * 160256 / 8021247;
	// Line 156 of 313, counted from the frame's start: 156 x 512 of the
	// frame's 160256 8 MHz cycles.
	constexpr int HALF_WAY = static_cast<int>(SAMPLES_PER_FRAME * 156 * 512 / 160256);
	for (const int mhz : {16, 32}) {
		SCOPED_TRACE(std::to_string(mhz) + " MHz");
		GuestMachine machine;
		machine.Cfg().System.nModelType = MACHINE_FALCON;
		machine.Cfg().System.nCpuLevel = 3;
		machine.Cfg().System.nCpuFreq = mhz;
		machine.Cfg().System.nDSPType = DSP_TYPE_NONE;
		ASSERT_TRUE(machine.BootRom("ymframe_rom"));
		machine.RunVbls(5);
		ASSERT_EQ(machine.ReadLong(0x600), 0x600DF00Du);

		const std::string path = TestData_ScratchDir("guest_ymframe") + "/" + std::to_string(mhz) + "mhz.wav";
		ASSERT_TRUE(Sound_StartRecording(path.c_str()));
		machine.RunVbls(10);
		Sound_StopRecording();
		const SoundProbeWav wav = SoundProbe_ReadWav(path);
		ASSERT_TRUE(wav.ok);
		ASSERT_NEAR(static_cast<double>(wav.left.size()), 10 * SAMPLES_PER_FRAME, 1.0);
		for (int frame = 1; frame < 10; frame++) {
			// The sample of the frame that falls furthest below its predecessor.
			const long start = std::lround(frame * SAMPLES_PER_FRAME);
			int fall = 0, deepest = 0;
			for (int i = 1; i < static_cast<int>(SAMPLES_PER_FRAME); i++) {
				const size_t n = static_cast<size_t>(start + i);
				const int step = wav.left[n] - wav.left[n - 1];
				if (step < deepest) {
					deepest = step;
					fall = i;
				}
			}
			EXPECT_LT(deepest, -1000) << "frame " << frame;
			EXPECT_NEAR(fall, HALF_WAY, 2) << "frame " << frame;
		}
	}
}
