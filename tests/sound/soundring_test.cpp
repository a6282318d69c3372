// The sound mix ring: its start after a reset, the frames each emulated
// frame owes and their fraction, generation up to the current cycle, the
// overrun repair and its warning, the DC blocker, and what each machine's
// producer puts into the ring.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "log.h"
#include "main.h"
#include "support/capture.h"
#include "soundfixture.h"

namespace {

class SoundRingTest : public SoundFixture {
protected:
	void SetUp() override
	{
		SoundFixture::SetUp();
		saved_level = TextLogLevel;
		TextLogLevel = LOG_WARN;
		Config.Sound.bEnableSound = true;
		Config.System.bFastForward = false;
		Audio_SetBufferSetting(0);
		Audio_Init(); // headless: a 1024-frame host buffer
		Sound_Reset();
		Cycles_SetCounterValue(CYCLES_COUNTER_VIDEO, 0);
	}
	void TearDown() override
	{
		TextLogLevel = saved_level;
		SoundRingTest::VideoCycle(0);
		SoundFixture::TearDown();
	}
	static void VideoCycle(int cycle) { Cycles_SetCounterValue(CYCLES_COUNTER_VIDEO, cycle); }
	static uint32_t Written(uint32_t before) { return (SoundMixRing.write_index - before) % SOUND_RING_FRAMES; }

	FileCapture log{LogFile};
	int saved_level = 0;
};

TEST_F(SoundRingTest, ResetLeavesOneFrameAndOneHostBufferOfSilenceAhead)
{
	ASSERT_EQ(AudioHostBufferFrames, 1024u);
	SoundMixRing.frames[5][0] = 123;
	Sound_Reset();
	EXPECT_EQ(SoundMixRing.pending, 1906u);
	EXPECT_EQ(SoundMixRing.write_index, 1906u);
	EXPECT_EQ(SoundMixRing.frame_start, 1906u);
	EXPECT_EQ(SoundMixRing.read_index, 0u);
	EXPECT_EQ(SoundMixRing.frames_this_vbl, 882u);
	for (const auto &frame : SoundMixRing.frames)
		ASSERT_TRUE(frame[0] == 0 && frame[1] == 0);
}

// The per-frame counts carry their fraction, so any run of frames produces
// exactly the output emulated time calls for.
TEST_F(SoundRingTest, FramesPerVblCarryTheirFractionAcrossFrames)
{
	struct Case {
		int model;
		int refresh;
		int rate;
	};
	for (const Case &c : {Case{MACHINE_ST, 50, 44100}, Case{MACHINE_ST, 60, 48000}, Case{MACHINE_STE, 50, 22050},
	                      Case{MACHINE_FALCON, 50, 44100}}) {
		SCOPED_TRACE(::testing::Message() << c.model << " " << c.refresh << " Hz " << c.rate);
		Main_SetVideoVblRate(c.refresh);
		Machine(c.model, c.rate);
		const int64_t per_vbl = ClocksTimings_SamplesPerVblFixed(c.model, c.refresh, c.rate);
		const uint32_t start = SoundMixRing.write_index;
		const uint64_t carried = SoundMixRing.fraction; // from earlier frames; a reset keeps it
		uint64_t total = 0;
		for (int frame = 0; frame < 1000; frame++) {
			const uint32_t due = SoundMixRing.frames_this_vbl;
			const uint32_t before = SoundMixRing.write_index;
			Sound_EndOfFrame();
			ASSERT_EQ(Written(before), due) << frame;
			std::vector<uint8_t> played(due * 4);
			Audio_Callback(nullptr, played.data(), static_cast<int>(played.size()));
			total += due;
			EXPECT_EQ(SoundMixRing.generated, 0u);
			EXPECT_EQ(SoundMixRing.frame_start, SoundMixRing.write_index);
			if (frame > 0) {
				ASSERT_TRUE(due == per_vbl >> 28 || due == (per_vbl >> 28) + 1) << due;
			}
		}
		EXPECT_EQ(total, c.rate / c.refresh + ((999 * static_cast<uint64_t>(per_vbl) + carried) >> 28));
		EXPECT_EQ(SoundMixRing.write_index, (start + total) % SOUND_RING_FRAMES);
	}
	Main_SetVideoVblRate(50);
}

TEST_F(SoundRingTest, GenerationFollowsTheFramesCycleAndNeverOvershootsIt)
{
	const uint32_t cycles = ClocksTimings_CyclesPerVbl(MACHINE_ST, 50);
	const uint32_t start = SoundMixRing.write_index;
	VideoCycle(static_cast<int>(cycles / 4));
	Sound_GenerateToCycle(false);
	EXPECT_EQ(Written(start), 882u / 4);
	Sound_GenerateToCycle(false);
	EXPECT_EQ(Written(start), 882u / 4) << "a second write in the same instruction produces nothing";
	VideoCycle(static_cast<int>(cycles / 2));
	Sound_GenerateToCycle(false);
	EXPECT_EQ(Written(start), 441u);
	EXPECT_EQ(SoundMixRing.generated, 441u);
	VideoCycle(static_cast<int>(cycles * 2)); // a frame running long
	Sound_GenerateToCycle(false);
	EXPECT_EQ(Written(start), 882u);
	Sound_EndOfFrame();
	EXPECT_EQ(Written(start), 882u) << "the end of the frame only completes it";
	EXPECT_EQ(SoundMixRing.pending, 1906u + 882u);
}

TEST_F(SoundRingTest, GenerationAtAFasterCpuScalesTheCycleCount)
{
	const uint32_t cycles = ClocksTimings_CyclesPerVbl(MACHINE_ST, 50);
	const int saved_shift = CpuClockShift;
	CpuClockShift = 1; // 16 MHz: twice the cycles for the same time
	const uint32_t start = SoundMixRing.write_index;
	VideoCycle(static_cast<int>(cycles));
	Sound_GenerateToCycle(false);
	CpuClockShift = saved_shift;
	EXPECT_EQ(Written(start), 441u);
}

TEST_F(SoundRingTest, AnOverrunWarnsAndTheNextFrameRepairsTheRing)
{
	const std::string warning = "Your system is too slow, some sound samples were not correctly emulated\n";
	SoundMixRing.pending = SOUND_RING_FRAMES - 100;
	SoundMixRing.read_index = 5000;
	Sound_EndOfFrame();
	EXPECT_EQ(log.Take(), warning);
	EXPECT_FALSE(SoundMixRing.too_slow) << "repaired at the end of the frame";
	EXPECT_EQ(SoundMixRing.pending, 1024u + 882u);
	EXPECT_EQ(SoundMixRing.write_index, 5000u + 1906u);
	EXPECT_EQ(SoundMixRing.frame_start, SoundMixRing.write_index);
	EXPECT_EQ(SoundMixRing.frames_this_vbl, 882u);

	// Only the first 50 overruns of the run are told.
	SoundMixRing.too_slow_count = 49;
	for (int i = 0; i < 3; i++) {
		SoundMixRing.pending = SOUND_RING_FRAMES;
		Sound_GenerateToCycle(true);
		SoundMixRing.generated = 0;
	}
	EXPECT_EQ(log.Take(), warning);
	EXPECT_EQ(SoundMixRing.too_slow_count, 52u);

	// Fast forward and disabled sound let the ring simply wrap.
	for (int setting = 0; setting < 2; setting++) {
		SoundMixRing.too_slow_count = 0;
		SoundMixRing.too_slow = false;
		Config.System.bFastForward = setting == 0;
		Config.Sound.bEnableSound = setting == 1 ? false : true;
		SoundMixRing.pending = SOUND_RING_FRAMES;
		Sound_GenerateToCycle(true);
		SoundMixRing.generated = 0;
		EXPECT_FALSE(SoundMixRing.too_slow);
		EXPECT_EQ(log.Take(), "");
	}
}

TEST_F(SoundRingTest, DcBlockerRemovesAConstantAndPassesASteps)
{
	EXPECT_EQ(Sound_DcBlockLeft(8000), 8000) << "a step passes at once";
	int32_t y = 0;
	for (int n = 0; n < 512 * 12; n++)
		y = Sound_DcBlockLeft(8000);
	EXPECT_LT(std::abs(y), 2) << "and then decays away";
	// y[n] = x[n] - x[n-1] + (511/512) y[n-1]: one time constant is 512 samples.
	Sound_Reset();
	Sound_DcBlockRight(10000);
	for (int n = 1; n < 512; n++)
		y = Sound_DcBlockRight(10000);
	EXPECT_NEAR(y, 10000 * std::exp(-1.0), 40);
	EXPECT_EQ(Sound_DcBlockLeft(0), 0) << "the channels filter apart";
}

// A constant level (sample playback through the level register): the ST
// family and the Falcon remove its DC, the machines with DMA sound leave
// that to their own mixer. Both channels carry the YM alike.
TEST_F(SoundRingTest, EachMachineFillsBothChannelsOfTheRing)
{
	for (int model : {MACHINE_ST, MACHINE_MEGA_ST, MACHINE_STE, MACHINE_TT, MACHINE_FALCON}) {
		SCOPED_TRACE(model);
		Machine(model, 44100);
		WriteYm(1, 4); // a real tone period: the level is not held one below
		WriteYm(7, 0x3F);
		WriteYm(8, 15);
		const uint32_t first = SoundMixRing.write_index;
		for (int frame = 0; frame < 6; frame++)
			Sound_EndOfFrame();
		const uint32_t last = (SoundMixRing.write_index + SOUND_RING_FRAMES - 1) % SOUND_RING_FRAMES;
		for (uint32_t i = first; i != SoundMixRing.write_index; i = (i + 1) % SOUND_RING_FRAMES)
			ASSERT_EQ(SoundMixRing.frames[i][0], SoundMixRing.frames[i][1]);
		const int16_t level = static_cast<int16_t>(YmVolumeTable[31]);
		const int16_t settled = SoundMixRing.frames[last][0];
		const bool dma = model == MACHINE_STE || model == MACHINE_TT;
		if (dma) {
			// The LMC1992's power-on input select replaces the YM by the
			// (silent) DMA sound.
			EXPECT_EQ(settled, 0);
			EXPECT_EQ(SoundMixRing.frames[(first + 10) % SOUND_RING_FRAMES][0], 0);
		} else {
			// The Falcon's YM reaches the output through the codec's ADC, at
			// its reset gain of 3276/16384.
			const int reach = model == MACHINE_FALCON ? level * 3276 / 16384 : level;
			EXPECT_LT(std::abs(settled), reach / 100 + 1);
			EXPECT_GT(SoundMixRing.frames[(first + 10) % SOUND_RING_FRAMES][0], reach / 2);
		}
	}
}

} // namespace
