// A guest program on an STE sets the LMC1992 through the Microwire and
// plays a repeated DMA sound frame holding two periods of a sine at each of
// the four rates; the recorded WAV holds the sine at its frequency and loud,
// and the frame-end interrupts come once per frame of 128 samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "configuration.h"
#include "stmemory.h"
#include "sound/dmasnd.h"
#include "sound/sound.h"
#include "support/guestmachine.h"
#include "support/testdata.h"
#include "../sound/soundprobe.h"

namespace {

constexpr uint32_t FRAME_ENDS = 0x600, RATE_REQUEST = 0x604, RATE_PLAYING = 0x605, LMC_DONE = 0x606,
                   READY = 0x608, GPIP_STOPPED = 0x60C, GPIP_PLAYING = 0x60D, COUNTER = 0x610;
constexpr uint32_t BUFFER = 0x10000;
constexpr int FRAME_SAMPLES = 128, SINE_PERIOD = 64;

} // namespace

TEST(GuestDmaSound, SineAtEachRateIsRecordedWithItsFrequencyAndFrameEnds)
{
	const std::string dir = TestData_ScratchDir("guest_dmasound");
	GuestMachine machine;
	machine.Cfg().System.nModelType = MACHINE_STE;
	ASSERT_TRUE(machine.BootRom("dmasound_rom"));
	machine.RunVbls(5);
	ASSERT_EQ(machine.ReadLong(READY), 0x600DF00Du);
	EXPECT_EQ(machine.ReadByte(LMC_DONE), 1);
	EXPECT_EQ(Lmc.mixing, 1);
	EXPECT_EQ(Lmc.master_gain, 65535);
	EXPECT_EQ(Lmc.left_gain, 65535);
	EXPECT_EQ(Lmc.right_gain, 65535);

	for (int rate = 0; rate < 4; rate++) {
		SCOPED_TRACE(DMASND_RATES[rate]);
		STMemory_WriteByte(RATE_REQUEST, static_cast<uint8_t>(rate + 1));
		machine.RunVbls(5); // the program restarts the sound, the filters settle
		ASSERT_EQ(machine.ReadByte(RATE_PLAYING), rate + 1);
		ASSERT_TRUE(DmaSnd_IsPlaying());
		// A colour monitor holds GPIP 7 high; playing inverts it.
		EXPECT_EQ(machine.ReadByte(GPIP_STOPPED) & 0x80, 0x80);
		EXPECT_EQ(machine.ReadByte(GPIP_PLAYING) & 0x80, 0);
		EXPECT_GE(machine.ReadLong(COUNTER), BUFFER);
		EXPECT_LE(machine.ReadLong(COUNTER), BUFFER + FRAME_SAMPLES);

		const std::string path = dir + "/rate" + std::to_string(rate) + ".wav";
		const uint32_t ends_before = machine.ReadLong(FRAME_ENDS);
		ASSERT_TRUE(Sound_StartRecording(path.c_str()));
		machine.RunVbls(50);
		Sound_StopRecording();
		const uint32_t ends = machine.ReadLong(FRAME_ENDS) - ends_before;

		const SoundProbeWav wav = SoundProbe_ReadWav(path);
		ASSERT_TRUE(wav.ok);
		ASSERT_EQ(wav.rate, 44100u);
		const double seconds = static_cast<double>(wav.left.size()) / 44100;
		EXPECT_NEAR(seconds, 1.0, 0.01) << "50 frames at 50 Hz";
		EXPECT_EQ(wav.left, wav.right) << "mono";
		EXPECT_NEAR(SoundProbe_Frequency(wav.left, 44100), static_cast<double>(DMASND_RATES[rate]) / SINE_PERIOD,
		            0.5);
		// Samples of 100 pass the DMA path's gain of 48 and the LMC1992's
		// 2.0 at 0 dB; the power-on volume would leave them below 1.
		const auto [lo, hi] = std::minmax_element(wav.left.begin(), wav.left.end());
		EXPECT_GT(*hi, 8000);
		EXPECT_LT(*lo, -8000);
		EXPECT_NEAR(static_cast<double>(ends), DMASND_RATES[rate] * seconds / FRAME_SAMPLES, 1.5);
	}
}
