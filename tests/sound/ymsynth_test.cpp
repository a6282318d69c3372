// YM2149 synthesis as a listener hears it: tone frequencies measured on the
// generated samples, held-high periods, silence, the envelope shapes and
// their restart, the noise shift register, the three volume tables and the
// synthesis snapshot block.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "log.h"
#include "memorysnapshot.h"
#include "support/gzfile.h"
#include "support/testdata.h"
#include "soundfixture.h"
#include "soundprobe.h"

namespace {

std::vector<int16_t> Generate(int count)
{
	std::vector<int16_t> samples(static_cast<size_t>(count));
	for (int16_t &s : samples)
		s = Sound_GenerateYmSample();
	return samples;
}

class YmSynthTest : public SoundFixture {};

TEST_F(YmSynthTest, ToneFrequencyIsClockOver16TimesThePeriod)
{
	struct Case {
		int model;
		int rate;
		int period;
	};
	const Case cases[] = {
		{MACHINE_ST, 44100, 284},   // 441 Hz
		{MACHINE_ST, 44100, 1000},
		{MACHINE_ST, 44100, 4095},  // the longest period, 30.6 Hz
		{MACHINE_ST, 44100, 28},    // 4.5 kHz, about ten samples a period
		{MACHINE_ST, 22050, 142},
		{MACHINE_STE, 44100, 284},  // the STE's YM runs 0.13% slower
		{MACHINE_FALCON, 48000, 500},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << "model " << c.model << " rate " << c.rate << " period " << c.period);
		Machine(c.model, c.rate);
		const double clock = c.model == MACHINE_STE ? 2002653.0 : 2005311.0;
		for (int channel = 0; channel < 3; channel++) {
			Sound_ResetYmSynth();
			Sound_WriteYmRegister(2 * channel, static_cast<uint8_t>(c.period & 0xFF));
			Sound_WriteYmRegister(2 * channel + 1, static_cast<uint8_t>(c.period >> 8));
			Sound_WriteYmRegister(7, static_cast<uint8_t>(0x3F & ~(1 << channel)));
			Sound_WriteYmRegister(8 + channel, 15);
			const double measured = SoundProbe_Frequency(Generate(2 * c.rate), c.rate);
			EXPECT_NEAR(measured / (clock / (16.0 * c.period)), 1.0, 2e-4) << "channel " << channel;
		}
	}
}

// Periods the output rate cannot carry hold the channel high, one level
// below the level set; a tone and noise both off pass the level as it is
// (sample playback through the level registers).
TEST_F(YmSynthTest, LevelsOfHeldAndDisabledChannels)
{
	struct Case {
		const char *what;
		int period;
		int mixer;
		int level;
		int table_index; // the constant sample, as a volume-table index
	};
	const int limit = 2005311 / (7 * 44100); // 6
	const Case cases[] = {
		{"period 0 held high", 0, 0x3E, 15, 30},
		{"period at the limit held high", limit, 0x3E, 15, 30},
		{"held high at level 1 stays at 1", 0, 0x3E, 0, 0},
		{"tone and noise off: the level itself", 1000, 0x3F, 15, 31},
		{"tone and noise off at level 8", 1000, 0x3F, 8, 17},
		{"every channel at level 0", 1000, 0x38, 0, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Sound_ResetYmSynth();
		Sound_WriteYmRegister(0, static_cast<uint8_t>(c.period & 0xFF));
		Sound_WriteYmRegister(1, static_cast<uint8_t>(c.period >> 8));
		Sound_WriteYmRegister(7, static_cast<uint8_t>(c.mixer));
		Sound_WriteYmRegister(8, static_cast<uint8_t>(c.level));
		Generate(50);
		for (int16_t s : Generate(2000))
			ASSERT_NEAR(s, static_cast<int16_t>(YmVolumeTable[c.table_index]), 1);
	}
	// The first period above the limit is a real tone again.
	Sound_ResetYmSynth();
	Sound_WriteYmRegister(0, static_cast<uint8_t>(limit + 1));
	EXPECT_NE(YmSynth.tone_step[0], 0u);
}

TEST_F(YmSynthTest, ResetChipIsSilent)
{
	for (int reg = 0; reg < 14; reg++)
		Sound_WriteYmRegister(reg, 0x0F);
	Sound_ResetYmSynth();
	for (int16_t s : Generate(4410))
		ASSERT_EQ(s, 0);
	EXPECT_TRUE(YmSynth.env_written);
	EXPECT_EQ(YmSynth.regs[7], 0x3F);
}

// The ST's strong low-pass at 44.1 kHz settles one step below a level it
// rises to; levels are read to within that step.

// The envelope's level at the middle of each of its first 128 entries,
// read back through the volume table from channel A alone.
std::vector<int> EnvelopeLevels(int shape, int period)
{
	std::vector<int> levels;
	Sound_ResetYmSynth();
	Sound_WriteYmRegister(1, 0x04); // a real tone period, so the level is not held one below
	Sound_WriteYmRegister(7, 0x3F);
	Sound_WriteYmRegister(8, 0x10);
	Sound_WriteYmRegister(11, static_cast<uint8_t>(period & 0xFF));
	Sound_WriteYmRegister(12, static_cast<uint8_t>(period >> 8));
	Sound_WriteYmRegister(13, static_cast<uint8_t>(shape));
	const double per_entry = double(1u << 24) / YmSynth.env_step;
	long n = 0;
	for (int entry = 0; entry < 128; entry++) {
		const long middle = static_cast<long>((entry + 0.5) * per_entry);
		int16_t s = 0;
		for (; n <= middle; n++)
			s = Sound_GenerateYmSample();
		int level = -1;
		for (int v = 0; v < 32; v++)
			if (std::abs(static_cast<int16_t>(YmVolumeTable[v]) - s) <= 1)
				level = v;
		levels.push_back(level);
	}
	return levels;
}

std::vector<int> Phases(const char *phases)
{
	std::vector<int> levels;
	for (const char *p = phases; *p; p++)
		for (int k = 0; k < 32; k++)
			levels.push_back(*p == 'F' ? 31 - k : *p == 'R' ? k : *p == 'H' ? 31 : 0);
	return levels;
}

TEST_F(YmSynthTest, EnvelopeShapesPlayTheirFirstPhaseOnceAndRepeatTheRest)
{
	// F fall, R rise, L low, H high; the fourth block is the repeat of the second.
	const char *shapes[16] = {"FLLL", "FLLL", "FLLL", "FLLL", "RLLL", "RLLL", "RLLL", "RLLL",
	                          "FFFF", "FLLL", "FRFR", "FHHH", "RRRR", "RHHH", "RFRF", "RLLL"};
	for (int shape = 0; shape < 16; shape++) {
		SCOPED_TRACE(shape);
		EXPECT_EQ(EnvelopeLevels(shape, 1000), Phases(shapes[shape]));
	}
}

TEST_F(YmSynthTest, EnvelopeEntryLastsEightPeriodsOfTheClock)
{
	for (int period : {1, 100, 1000, 65535}) {
		Sound_WriteYmRegister(11, static_cast<uint8_t>(period & 0xFF));
		Sound_WriteYmRegister(12, static_cast<uint8_t>(period >> 8));
		const double samples_per_entry = double(1u << 24) / YmSynth.env_step;
		EXPECT_NEAR(samples_per_entry / (8.0 * period * 44100 / 2005311), 1.0, 1e-4) << period;
	}
	Sound_WriteYmRegister(11, 0);
	Sound_WriteYmRegister(12, 0);
	const uint32_t period0 = YmSynth.env_step;
	Sound_WriteYmRegister(11, 1);
	EXPECT_EQ(period0, YmSynth.env_step) << "envelope period 0 plays as period 1";

	Sound_WriteYmRegister(6, 0);
	const uint32_t noise0 = YmSynth.noise_step;
	Sound_WriteYmRegister(6, 1);
	EXPECT_EQ(noise0, YmSynth.noise_step) << "noise period 0 plays as period 1";
	Sound_WriteYmRegister(6, 0xFF);
	EXPECT_EQ(YmSynth.regs[6], 0x1F);
}

TEST_F(YmSynthTest, WritingTheShapeRestartsTheEnvelopeEvenWhenUnchanged)
{
	std::vector<int> levels = EnvelopeLevels(13, 1000); // rise, then high
	ASSERT_EQ(levels[40], 31);
	YmSynth.env_written = false;
	Sound_WriteYmRegister(13, 13);
	EXPECT_TRUE(YmSynth.env_written);
	const int half_entry = static_cast<int>(double(1u << 24) / YmSynth.env_step / 2);
	Generate(half_entry);
	EXPECT_LE(Sound_GenerateYmSample(), 1) << "back at the start of the rise";
	Generate(2 * half_entry);
	EXPECT_NEAR(Sound_GenerateYmSample(), static_cast<int16_t>(YmVolumeTable[1]), 1) << "and rising";
}

TEST_F(YmSynthTest, NoiseShiftRegisterFromOneGivesTheChipsSequence)
{
	Sound_ResetYmSynth();
	const int expected[18] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1};
	YmSynth.noise_step = 1u << 24; // one step of the register per sample
	YmSynth.noise_pos = 1u << 24;
	for (int i = 0; i < 18; i++) {
		Sound_GenerateYmSample();
		EXPECT_EQ(YmSynth.noise_out, expected[i] ? 0xFFFFu : 0u) << "step " << i;
	}
	// At the shortest period the register steps once every sample, no more.
	Sound_ResetYmSynth();
	Sound_WriteYmRegister(6, 1);
	ASSERT_GT(YmSynth.noise_step, 1u << 24);
	Sound_GenerateYmSample();
	const uint32_t lfsr = YmSynth.lfsr;
	Sound_GenerateYmSample();
	EXPECT_EQ(YmSynth.lfsr, (lfsr >> 1) ^ (lfsr & 1 ? 0x12000u : 0u));
}

// Noise through channel A is heard as a random level: not a tone, not silence.
TEST_F(YmSynthTest, NoiseOnAChannelIsNeitherSilentNorPeriodic)
{
	Sound_ResetYmSynth();
	Sound_WriteYmRegister(6, 16);
	Sound_WriteYmRegister(7, 0x37); // noise on A
	Sound_WriteYmRegister(8, 15);
	const std::vector<int16_t> s = Generate(44100);
	long high = 0;
	for (int16_t v : s)
		high += v > YmVolumeTable[31] / 2;
	EXPECT_GT(high, 44100 / 4);
	EXPECT_LT(high, 44100 * 3 / 4);
}

struct FullScale {
	int model;
	int mixing;
	uint16_t full;       // levels (31, 31, 31)
	uint16_t a31;        // (31, 0, 0)
	uint16_t mixed;      // (20, 10, 5)
};

TEST_F(YmSynthTest, VolumeTablesScaleToTheMachinesOutputLevel)
{
	const FullScale cases[] = {
		// linear: each level a third of the sum, 65535 for three full levels
		{MACHINE_ST, 1, 0x7FFF, 65535 / 3 * 0x7FFF / 65535, (9806 + 1744 + 735) / 3 * 0x7FFF / 65535},
		{MACHINE_MEGA_ST, 1, 0x7FFF, 65535 / 3 * 0x7FFF / 65535, (9806 + 1744 + 735) / 3 * 0x7FFF / 65535},
		{MACHINE_STE, 1, 0x3FFF, 65535 / 3 * 0x3FFF / 65535, (9806 + 1744 + 735) / 3 * 0x3FFF / 65535},
		{MACHINE_MEGA_STE, 1, 0x3FFF, 65535 / 3 * 0x3FFF / 65535, (9806 + 1744 + 735) / 3 * 0x3FFF / 65535},
		{MACHINE_TT, 1, 0x3FFF, 65535 / 3 * 0x3FFF / 65535, (9806 + 1744 + 735) / 3 * 0x3FFF / 65535},
		{MACHINE_FALCON, 1, 0x7FFF, 65535 / 3 * 0x7FFF / 65535, (9806 + 1744 + 735) / 3 * 0x7FFF / 65535},
		// model: values of the conductance recurrence, worked out apart
		{MACHINE_ST, 3, 0x7FFF, 18203, 2556},
		{MACHINE_STE, 3, 0x3FFF, 9101, 1278},
		// measured: channel A alone at 4-bit volume 15 is 34469 of 65119
		{MACHINE_ST, 2, 0x7FFF, 34469 * 0x7FFF / 65119, 0},
		{MACHINE_TT, 2, 0x3FFF, 34469 * 0x3FFF / 65119, 0},
	};
	for (const FullScale &c : cases) {
		SCOPED_TRACE(::testing::Message() << "model " << c.model << " mixing " << c.mixing);
		Machine(c.model, 44100, c.mixing);
		EXPECT_EQ(YmVolumeTable[31 | 31 << 5 | 31 << 10], c.full);
		EXPECT_EQ(YmVolumeTable[31], c.a31);
		EXPECT_EQ(YmVolumeTable[31 << 5], c.a31) << "the channels are alike";
		EXPECT_EQ(YmVolumeTable[31 << 10], c.a31);
		if (c.mixed) {
			EXPECT_EQ(YmVolumeTable[20 | 10 << 5 | 5 << 10], c.mixed);
		}
		EXPECT_EQ(YmVolumeTable[0], 0);
	}
	// Changing the method rebuilds the table.
	Machine(MACHINE_ST, 44100, 3);
	Config.Sound.YmVolumeMixing = 1;
	Sound_SetYmVolumeMixing();
	EXPECT_EQ(YmVolumeTable[31], 65535 / 3 * 0x7FFF / 65535);
}

// The measured table holds the levels the chip's output was measured at;
// the 32-level table fills the levels between them by geometric means.
TEST_F(YmSynthTest, MeasuredTableHoldsTheMeasuredLevels)
{
	const uint16_t first_row[16] = {0, 120, 251, 385, 598, 840, 1258, 1725,
	                                2536, 3483, 5151, 7054, 10367, 14634, 22931, 34469};
	for (int v = 0; v < 16; v++) {
		EXPECT_EQ(Sound_YmMeasuredLevel(v, 0, 0), first_row[v]) << v;
		EXPECT_EQ(Sound_YmMeasuredLevel(0, v, 0), first_row[v]) << v;
		EXPECT_EQ(Sound_YmMeasuredLevel(0, 0, v), first_row[v]) << v;
	}
	EXPECT_EQ(Sound_YmMeasuredLevel(0, 15, 0), 34469);
	EXPECT_EQ(Sound_YmMeasuredLevel(15, 15, 0), 55377);
	EXPECT_EQ(Sound_YmMeasuredLevel(15, 15, 15), 65119);
	for (int c = 0; c < 16; c++)
		for (int b = 0; b < 16; b++)
			for (int a = 0; a < 16; a++) {
				const uint16_t m = Sound_YmMeasuredLevel(a, b, c);
				ASSERT_EQ(m, Sound_YmMeasuredLevel(b, c, a)) << a << " " << b << " " << c;
				ASSERT_EQ(m, Sound_YmMeasuredLevel(b, a, c)) << a << " " << b << " " << c;
				if (a < 15) {
					ASSERT_LT(m, Sound_YmMeasuredLevel(a + 1, b, c)) << a << " " << b << " " << c;
				}
				ASSERT_LE(m, 65119);
			}

	// Channel A alone on the 32 levels (before scaling): the measured levels
	// at 0, 1, 5, 7, ... 31, the others their neighbours' geometric means.
	Machine(MACHINE_ST, 44100, 2);
	const int widened[32] = {0, 120, 144, 174, 209, 251, 311, 385, 480, 598, 709, 840, 1028, 1258, 1473, 1725,
	                         2092, 2536, 2972, 3483, 4236, 5151, 6028, 7054, 8552, 10367, 12317, 14634, 18319, 22931,
	                         28114, 34469};
	for (int level = 0; level < 32; level++)
		EXPECT_EQ(YmVolumeTable[level], widened[level] * 0x7FFF / 65119) << level;
}

TEST_F(YmSynthTest, SnapshotBlockResumesTheGeneratorsWhereTheyWere)
{
	const std::string path = TestData_ScratchDir("ymsynth_snapshot") + "/state.sav";
	FILE *saved_log = LogFile;
	LogFile = nullptr;
	Sound_WriteYmRegister(0, 0x40);
	Sound_WriteYmRegister(3, 0x02);
	Sound_WriteYmRegister(6, 7);
	Sound_WriteYmRegister(7, 0x34);
	Sound_WriteYmRegister(8, 0x10);
	Sound_WriteYmRegister(9, 12);
	Sound_WriteYmRegister(11, 0x80);
	Sound_WriteYmRegister(13, 10);
	Generate(3333);

	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
	Sound_MemorySnapShot_Capture(true);
	ASSERT_TRUE(MemorySnapShot_CloseFile());
	const YmSynthState saved = YmSynth;
	const std::vector<int16_t> expected = Generate(5000);

	Sound_ResetYmSynth();
	YmSynth.lp_in = saved.lp_in; // the filters are not part of the block
	YmSynth.lp_out = saved.lp_out;
	YmSynth.lps_in = saved.lps_in;
	YmSynth.lps_out = saved.lps_out;
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
	Sound_MemorySnapShot_Capture(false);
	EXPECT_TRUE(MemorySnapShot_CloseFile());
	EXPECT_EQ(Generate(5000), expected);
	EXPECT_EQ(YmSynth.regs[13], 10);

	// The block: 19 words, the two level words, the 14 registers.
	std::vector<uint8_t> stream = TestGz_Read(path);
	constexpr size_t BLOCK = 19 * 4 + 4 + 14;
	ASSERT_GE(stream.size(), BLOCK);
	const size_t at = stream.size() - BLOCK;
	EXPECT_EQ(MemorySnapShot_LoadLE(&stream[at + 18 * 4], 4), 10u) << "envelope shape";
	EXPECT_EQ(stream[at + 80 + 7], 0x34) << "register 7 of the copy";
	stream[at + 18 * 4] = 16; // no such shape
	ASSERT_TRUE(TestGz_Write(path, stream));
	const uint32_t shape = YmSynth.env_shape;
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
	Sound_MemorySnapShot_Capture(false);
	EXPECT_FALSE(MemorySnapShot_CloseFile());
	EXPECT_EQ(YmSynth.env_shape, shape);
	LogFile = saved_log;
}

} // namespace
