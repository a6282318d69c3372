// A guest program on the Falcon plays a repeated DMA frame holding two
// periods of a sine through the crossbar to the codec's DAC, at the codec's
// own rates and at an STE-compatible one, and records what it plays at the
// same time; the recorded WAV holds the sine at its frequency, the record
// buffer holds the played words, and the frame-end interrupts (GPIP 7 for
// playback, timer A counting record frame ends) come once per frame of 128
// sample frames. Then it plays a YM2149 tone, which reaches the output
// through the codec's ADC at the gain the program sets, or not at all with
// a divider the codec cannot convert.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "configuration.h"
#include "memorysnapshot.h"
#include "stmemory.h"
#include "sound/crossbar.h"
#include "sound/sound.h"
#include "support/guestmachine.h"
#include "support/testdata.h"
#include "../sound/soundprobe.h"

namespace {

constexpr uint32_t PLAY_ENDS = 0x600, RECORD_ENDS = 0x604, REQUEST = 0x608, PLAYING = 0x609,
                   MASK_INVERTED = 0x60A, READY = 0x60C, GPIP_STOPPED = 0x610, GPIP_PLAYING = 0x611,
                   MASK_RESTORED = 0x612, COUNTER = 0x614;
constexpr uint32_t STEREO = 0x10000, MONO = 0x10400, RECORD = 0x20000;
constexpr int FRAME_SAMPLES = 128, SINE_PERIOD = 64;

int Peak(const std::vector<int16_t> &samples, size_t from = 0)
{
	int peak = 0;
	for (size_t i = from; i < samples.size(); i++)
		peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
	return peak;
}

class GuestCrossbar : public ::testing::Test {
protected:
	void SetUp() override
	{
		dir = TestData_ScratchDir("guest_crossbar");
		machine.Cfg().System.nModelType = MACHINE_FALCON;
		machine.Cfg().System.nCpuLevel = 3;
		machine.Cfg().System.nCpuFreq = 16;
		machine.Cfg().System.nDSPType = DSP_TYPE_NONE;
		ASSERT_TRUE(machine.BootRom("crossbar_rom"));
		machine.RunVbls(5);
		ASSERT_EQ(machine.ReadLong(READY), 0x600DF00Du);
	}

	// Switches the program to a case, lets it settle, and records 50 frames
	// (60 Hz ones: the program leaves the video as it starts).
	SoundProbeWav Play(uint8_t request, const std::string &name)
	{
		STMemory_WriteByte(REQUEST, request);
		machine.RunVbls(5);
		EXPECT_EQ(machine.ReadByte(PLAYING), request);
		const std::string path = dir + "/" + name + ".wav";
		play_ends = machine.ReadLong(PLAY_ENDS);
		record_ends = machine.ReadLong(RECORD_ENDS);
		EXPECT_TRUE(Sound_StartRecording(path.c_str()));
		machine.RunVbls(50);
		Sound_StopRecording();
		play_ends = machine.ReadLong(PLAY_ENDS) - play_ends;
		record_ends = machine.ReadLong(RECORD_ENDS) - record_ends;
		return SoundProbe_ReadWav(path);
	}

	// Records while the program takes each request in turn for its frames.
	SoundProbeWav Record(const std::vector<std::pair<uint8_t, int>> &steps, const std::string &name)
	{
		const std::string path = dir + "/" + name + ".wav";
		EXPECT_TRUE(Sound_StartRecording(path.c_str()));
		for (const auto &[request, frames] : steps) {
			STMemory_WriteByte(REQUEST, request);
			machine.RunVbls(frames);
			EXPECT_EQ(machine.ReadByte(PLAYING), request);
		}
		Sound_StopRecording();
		return SoundProbe_ReadWav(path);
	}

	GuestMachine machine;
	std::string dir;
	uint32_t play_ends = 0, record_ends = 0;
};

TEST_F(GuestCrossbar, DmaFramePlaysAtEachRateAndIsRecordedWithItsFrameEnds)
{
	// The Microwire mask reads inverted straight after its write, then as written.
	EXPECT_EQ(machine.ReadWord(MASK_INVERTED), 0xF800);
	EXPECT_EQ(machine.ReadWord(MASK_RESTORED), 0x07FF);

	const struct {
		uint8_t request;
		int rate;
		bool stereo;
		int peak; // the sine's amplitude at the DAC
	} cases[] = {{0x80, 49170, true, 16000}, {0x81, 24585, true, 16000}, {0x82, 25033, false, 62 * 64}};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.rate) + (c.stereo ? " Hz 16-bit stereo" : " Hz 8-bit mono"));
		const SoundProbeWav wav = Play(c.request, "rate" + std::to_string(c.rate));
		ASSERT_TRUE(wav.ok);
		ASSERT_EQ(wav.rate, 44100u);
		// A colour monitor holds GPIP 7 high; playing inverts it.
		EXPECT_EQ(machine.ReadByte(GPIP_STOPPED) & 0x80, 0x80);
		EXPECT_EQ(machine.ReadByte(GPIP_PLAYING) & 0x80, 0);
		const uint32_t start = c.stereo ? STEREO : MONO;
		const uint32_t bytes = c.stereo ? 4 * FRAME_SAMPLES : FRAME_SAMPLES;
		EXPECT_GE(machine.ReadLong(COUNTER), start);
		EXPECT_LE(machine.ReadLong(COUNTER), start + bytes);

		const double seconds = static_cast<double>(wav.left.size()) / 44100;
		EXPECT_NEAR(SoundProbe_Frequency(wav.left, 44100), static_cast<double>(c.rate) / SINE_PERIOD, 0.5);
		// The DAC's word at the reset attenuation (0 dB), the YM silent.
		EXPECT_NEAR(Peak(wav.left), c.peak, c.peak / 50);
		if (c.stereo)
			EXPECT_EQ(Peak(wav.right), 0) << "the right words are silent";
		else
			EXPECT_EQ(wav.left, wav.right);
		const double expected_ends = c.rate * seconds / FRAME_SAMPLES;
		EXPECT_NEAR(static_cast<double>(play_ends), expected_ends, 1.5);
		EXPECT_NEAR(static_cast<double>(record_ends), expected_ends, 1.5);

		// Recording took every word (or, in 8-bit mono, every channel slot's
		// byte) that the playback sent.
		for (int i = 0; i < FRAME_SAMPLES; i++) {
			SCOPED_TRACE(i);
			if (c.stereo) {
				ASSERT_EQ(machine.ReadLong(RECORD + 4 * i), machine.ReadLong(STEREO + 4 * i));
			} else {
				ASSERT_EQ(machine.ReadByte(RECORD + 2 * i), machine.ReadByte(MONO + i));
				ASSERT_EQ(machine.ReadByte(RECORD + 2 * i + 1), machine.ReadByte(MONO + i));
			}
		}
	}
}

// A playback is heard when it plays, all of it, and a later one starts with
// its own samples, not with what an earlier one left in the DAC's buffer.
TEST_F(GuestCrossbar, PlaybackIsHeardWhenItPlaysAndStartsWithItsOwnSamples)
{
	const auto loud = [](const std::vector<int16_t> &samples, size_t from, size_t to) {
		return std::count_if(samples.begin() + static_cast<long>(from), samples.begin() + static_cast<long>(to),
		                     [](int16_t v) { return std::abs(v) > 2000; });
	};
	// One pass of 128 sample frames at 49170 Hz: about 115 output frames of
	// the sine, within the frame the program starts it in.
	const SoundProbeWav once = Record({{0xC0, 1}}, "once");
	ASSERT_TRUE(once.ok);
	EXPECT_NEAR(Peak(once.left), 16000, 320);
	EXPECT_NEAR(static_cast<double>(loud(once.left, 0, once.left.size())), 115 * 0.92, 8);

	// The 49170 Hz sine (amplitude 16000) repeated, stopped, and after a
	// pause the 8-bit mono one (amplitude 3968): once the tail of the first
	// has played, nothing louder than the second is heard, and the second
	// is heard from the frame the program starts it in.
	Play(0x80, "before");
	const SoundProbeWav after = Record({{0xC1, 10}, {0x82, 10}}, "after");
	ASSERT_TRUE(after.ok);
	const size_t frame = after.left.size() / 20;
	ASSERT_GT(frame, 0u);
	EXPECT_EQ(Peak(std::vector<int16_t>(after.left.begin() + 2 * static_cast<long>(frame),
	                                    after.left.begin() + 10 * static_cast<long>(frame))), 0);
	EXPECT_NEAR(Peak(after.left, 2 * frame), 62 * 64, 62 * 64 / 50);
	EXPECT_GT(loud(after.left, 10 * frame, 11 * frame), static_cast<long>(frame / 2));
}

TEST_F(GuestCrossbar, YmToneReachesTheOutputThroughTheCodecAtItsGain)
{
	const SoundProbeWav reset_gain = Play(0x40, "ym_gain0");
	const SoundProbeWav raised = Play(0x41, "ym_gain8");
	const SoundProbeWav muted = Play(0x42, "ym_muted");
	for (const SoundProbeWav *wav : {&reset_gain, &raised, &muted}) {
		ASSERT_TRUE(wav->ok);
		EXPECT_EQ(wav->left, wav->right);
	}
	EXPECT_NEAR(SoundProbe_Frequency(reset_gain.left, 44100), 2005311.0 / (16 * 284), 0.5);
	EXPECT_NEAR(SoundProbe_Frequency(raised.left, 44100), 2005311.0 / (16 * 284), 0.5);
	// Channel A alone at level 15 is about half the YM's full scale; its
	// square, DC-blocked, swings about a quarter of it either way, and the
	// codec passes 3276/16384 of that at the reset gain.
	const int quiet = Peak(reset_gain.left, 4410), loud = Peak(raised.left, 4410);
	EXPECT_GT(quiet, 1000);
	EXPECT_LT(quiet, 2500);
	EXPECT_NEAR(static_cast<double>(loud) / quiet, 13043.0 / 3276.0, 0.1);
	EXPECT_EQ(Peak(muted.left), 0) << "divider 6: the whole output is silent";
}

} // namespace

namespace {

// What a frame of the playing program leaves behind in the crossbar and
// in the program's counters.
struct CrossbarMoment {
	uint32_t play_ends, record_ends, play_position, record_position, dac_write_index;
	int16_t dac_word;
	bool operator==(const CrossbarMoment &) const = default;
};

std::vector<CrossbarMoment> RunFrames(GuestMachine &m, int frames)
{
	std::vector<CrossbarMoment> moments;
	for (int i = 0; i < frames; i++) {
		m.RunVbls(1);
		const uint32_t last = (Crossbar.dac.write_index - 1) & CROSSBAR_CODEC_MASK;
		moments.push_back({m.ReadLong(PLAY_ENDS), m.ReadLong(RECORD_ENDS), Crossbar.play.position,
		                   Crossbar.record.position, Crossbar.dac.write_index, Crossbar.dac.left[last]});
	}
	return moments;
}

} // namespace

// A snapshot of the playing Falcon, restored into another machine, goes on
// playing and recording as the saved one did.
TEST_F(GuestCrossbar, RestoredFalconPlaysOnAsTheSavedOne)
{
	STMemory_WriteByte(REQUEST, 0x80);
	machine.RunVbls(3);
	const std::string path = dir + "/playing.sav";
	MemorySnapShot_SaveFile(path.c_str(), false);
	ASSERT_FALSE(MemorySnapShot_HasFailed());
	const std::vector<CrossbarMoment> after_save = RunFrames(machine, 10);
	ASSERT_NE(after_save.front().play_ends, after_save.back().play_ends);

	GuestMachine other;
	ASSERT_TRUE(other.BootRom("harness_rom"));
	MemorySnapShot_RestoreFile(path.c_str(), false);
	ASSERT_FALSE(MemorySnapShot_HasFailed());
	EXPECT_EQ(Config.System.nModelType, MACHINE_FALCON);
	const std::vector<CrossbarMoment> after_restore = RunFrames(other, 10);
	for (size_t i = 0; i < after_save.size(); i++)
		EXPECT_TRUE(after_restore[i] == after_save[i]) << "frame " << i + 1 << " differs";
}
