// A guest program on an STE sets the LMC1992 through the Microwire and
// plays a repeated DMA sound frame holding two periods of a sine at each of
// the four rates, mono and stereo; the recorded WAV holds the sine at its
// frequency and loud, on the left only in stereo, and the frame-end
// interrupts (GPIP 7, and timer A counting the frame ends as events) come
// once per frame of 128 sample frames.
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
                   READY = 0x608, GPIP_STOPPED = 0x60C, GPIP_PLAYING = 0x60D, COUNTER = 0x610,
                   TIMER_A_ENDS = 0x614;
constexpr uint32_t MONO = 0x10000, STEREO = 0x10100;
constexpr int FRAME_SAMPLES = 128, SINE_PERIOD = 64, FRAMES_PER_TIMER_A = 4;

int Peak(const std::vector<int16_t> &samples)
{
	int peak = 0;
	for (int16_t s : samples)
		peak = std::max(peak, std::abs(static_cast<int>(s)));
	return peak;
}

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

	const struct {
		int rate;
		bool stereo;
	} cases[] = {{0, false}, {1, false}, {2, false}, {3, false}, {0, true}, {3, true}};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string(DMASND_RATES[c.rate]) + (c.stereo ? " Hz stereo" : " Hz mono"));
		const uint8_t request = static_cast<uint8_t>(0x40 | c.rate | (c.stereo ? 0x80 : 0));
		STMemory_WriteByte(RATE_REQUEST, request);
		machine.RunVbls(5); // the program restarts the sound, the filters settle
		ASSERT_EQ(machine.ReadByte(RATE_PLAYING), request);
		ASSERT_TRUE(DmaSnd_IsPlaying());
		// A colour monitor holds GPIP 7 high; playing inverts it.
		EXPECT_EQ(machine.ReadByte(GPIP_STOPPED) & 0x80, 0x80);
		EXPECT_EQ(machine.ReadByte(GPIP_PLAYING) & 0x80, 0);
		const uint32_t start = c.stereo ? STEREO : MONO;
		const uint32_t bytes = c.stereo ? 2 * FRAME_SAMPLES : FRAME_SAMPLES;
		EXPECT_GE(machine.ReadLong(COUNTER), start);
		EXPECT_LE(machine.ReadLong(COUNTER), start + bytes);

		const std::string path = dir + "/rate" + std::to_string(request) + ".wav";
		const uint32_t ends_before = machine.ReadLong(FRAME_ENDS);
		const uint32_t timer_a_before = machine.ReadLong(TIMER_A_ENDS);
		ASSERT_TRUE(Sound_StartRecording(path.c_str()));
		machine.RunVbls(50);
		Sound_StopRecording();
		const uint32_t ends = machine.ReadLong(FRAME_ENDS) - ends_before;
		const uint32_t timer_a = machine.ReadLong(TIMER_A_ENDS) - timer_a_before;

		const SoundProbeWav wav = SoundProbe_ReadWav(path);
		ASSERT_TRUE(wav.ok);
		ASSERT_EQ(wav.rate, 44100u);
		const double seconds = static_cast<double>(wav.left.size()) / 44100;
		EXPECT_NEAR(seconds, 1.0, 0.01) << "50 frames at 50 Hz";
		EXPECT_NEAR(SoundProbe_Frequency(wav.left, 44100), static_cast<double>(DMASND_RATES[c.rate]) / SINE_PERIOD,
		            0.5);
		// Samples of 100 pass the DMA path's gain of 48 and the LMC1992's
		// 2.0 at 0 dB; the power-on volume would leave them below 1.
		EXPECT_GT(Peak(wav.left), 8000);
		if (c.stereo)
			EXPECT_LT(Peak(wav.right), 50) << "the right bytes are silent";
		else
			EXPECT_EQ(wav.left, wav.right);
		const double expected_ends = DMASND_RATES[c.rate] * seconds / FRAME_SAMPLES;
		EXPECT_NEAR(static_cast<double>(ends), expected_ends, 1.5);
		EXPECT_NEAR(static_cast<double>(timer_a), expected_ends / FRAMES_PER_TIMER_A, 1.5);
	}
}
