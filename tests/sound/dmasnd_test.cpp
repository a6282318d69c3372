// STE DMA sound and the LMC1992: frames, the FIFO, the frame-end signals,
// the resampling filter, the Microwire transfer and the tone filter design.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "cycint.h"
#include "io/mfp.h"
#include "sound/dmasnd.h"
#include "sound/soundfixture.h"

namespace {

class DmaSndTest : public SoundFixture {
protected:
	void SetUp() override
	{
		SoundFixture::SetUp();
		Machine(MACHINE_STE, 44100);
		CycInt_Clear();
		STRamSize = 0x400000;
		// The frame-end signals count on timer A and raise GPIP 7: the MFP
		// as at power-on, whatever machine ran before.
		saved_mfp = MfpRegisters;
		MFP_Reset();
	}
	void TearDown() override
	{
		DmaSnd_Reset(true);
		CycInt_Clear();
		MfpRegisters = saved_mfp;
		SoundFixture::TearDown();
	}
	MfpState saved_mfp{};
	static void SetFrame(uint32_t start, uint32_t end)
	{
		for (int shift : {16, 8, 0}) {
			IoMem_bput(0xFF8907 - shift / 4, (start >> shift) & 0xFF);
			IoMem_bput(0xFF8913 - shift / 4, (end >> shift) & 0xFF);
		}
	}
	static void Control(uint16_t value) { IoMem_wput(0xFF8900, value); }
	// Output frames generated straight into the ring from index 0, without
	// the LMC1992 filter (its input select and gains at 0 dB, flat tone).
	static void Generate(uint32_t count)
	{
		DmaSnd_GenerateAndMix(0, count);
	}
	// Makes the LMC1992 pass the signal at 0 dB, flat, DMA sound only.
	static void Lmc0dB(int mixing)
	{
		for (uint16_t command : {static_cast<uint16_t>(0x0400 | mixing), uint16_t{0x04C0 | 40}, uint16_t{0x0540 | 20},
		                         uint16_t{0x0500 | 20}})
			Microwire(0x07FF, command);
	}
	// One whole Microwire transfer, its 16 bit events on time.
	static void Microwire(uint16_t mask, uint16_t data)
	{
		IoMem_wput(0xFF8924, mask);
		IoMem_wput(0xFF8922, data);
		for (int bit = 0; bit < 16 && Lmc.bits_left; bit++) {
			pending_count = 0;
			DmaSnd_MicrowireEvent();
		}
	}
};

TEST_F(DmaSndTest, StereoFrameGivesFourInputFramesAndOneFrameEnd)
{
	const int8_t samples[8] = {10, -10, 20, -20, 30, -30, 40, -40};
	for (int i = 0; i < 8; i++)
		AtariMemory[0x10000 + i] = static_cast<uint8_t>(samples[i]);
	IoMem_bput(0xFFFA07, 0x80);  // IERA: GPIP 7 enabled
	IoMem_bput(0xFFFA1F, 5);     // TADR
	IoMem_bput(0xFFFA19, 8);     // TACR: event count
	IoMem_bput(0xFF8921, 3);     // stereo, 50066 Hz
	SetFrame(0x10000, 0x10008);
	Control(1);
	EXPECT_TRUE(DmaSnd_IsPlaying());
	// Output at the DMA rate: one input frame per output frame.
	Audio_SetOutputRate(50066);
	Generate(4); // the first input frame, then one per output frame; the fifth finds the FIFO empty
	EXPECT_FALSE(DmaSnd_IsPlaying()) << "no repeat: the frame end stops the DMA";
	EXPECT_EQ(IoMem_bget(0xFFFA0B) & 0x80, 0x80) << "GPIP 7 pending once";
	EXPECT_EQ(IoMem_bget(0xFFFA1F), 4) << "one timer A event";
	EXPECT_EQ(DmaSnd.fifo_count, 0);
	// No low-pass at equal rates: held = 4 x the previous input frame, and
	// once the FIFO has drained the last one stays held.
	Generate(8);
	EXPECT_EQ(DmaSnd.held_left, 4 * 40);
	EXPECT_EQ(DmaSnd.held_right, 4 * -40);
}

TEST_F(DmaSndTest, ResamplingFilterDependsOnTheRates)
{
	struct {
		int mode, output;
		bool lowpass;
	} cases[] = {{3, 44100, true}, {2, 44100, false}, {3, 50066, false}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.mode);
		DmaSnd_Reset(true);
		for (int i = 0; i < 64; i++)
			AtariMemory[0x20000 + i] = static_cast<uint8_t>(i * 3);
		Audio_SetOutputRate(c.output);
		IoMem_bput(0xFF8921, static_cast<uint8_t>(0x80 | c.mode)); // mono
		SetFrame(0x20000, 0x20040);
		Control(3);
		Generate(4);
		EXPECT_EQ(DmaSnd.lowpass, c.lowpass);
	}
}

TEST_F(DmaSndTest, StartEqualToEndWithoutRepeatStopsAtOnce)
{
	SetFrame(0x30000, 0x30000);
	Control(1);
	EXPECT_FALSE(DmaSnd_IsPlaying());
	Control(3); // with repeat it plays
	EXPECT_TRUE(DmaSnd_IsPlaying());
}

TEST_F(DmaSndTest, MonoToStereoAtAnOddFifoPositionDropsOneByte)
{
	IoMem_bput(0xFF8921, 0x80);
	DmaSnd.fifo_pos = 3;
	DmaSnd.fifo_count = 5;
	IoMem_bput(0xFF8921, 0x00);
	EXPECT_EQ(DmaSnd.fifo_pos, 4);
	EXPECT_EQ(DmaSnd.fifo_count, 4);
	IoMem_bput(0xFF8921, 0x80); // stereo to mono keeps the bytes
	EXPECT_EQ(DmaSnd.fifo_pos, 4);
}

TEST_F(DmaSndTest, FrameCounterShowsStartWhileStoppedAndTheFetchWhilePlaying)
{
	SetFrame(0x123456, 0x123500); // bit 0 of the low byte is dropped
	EXPECT_EQ(IoMem_bget(0xFF8909), 0x12);
	EXPECT_EQ(IoMem_bget(0xFF890B), 0x34);
	EXPECT_EQ(IoMem_bget(0xFF890D), 0x56);
	Control(1);
	DmaSnd_HblUpdate(); // fills the FIFO: 8 bytes fetched
	EXPECT_EQ(IoMem_bget(0xFF890D), 0x5E);
}

// A frame whose end lies below its start runs the counter round the DMA's
// address space; the DMA never reads outside the emulated RAM.
TEST_F(DmaSndTest, FrameEndBelowStartWrapsInsideTheAddressSpace)
{
	SetFrame(0x3FFFF8, 0x000004);
	Control(1);
	for (int line = 0; line < 8 && DmaSnd_IsPlaying(); line++) {
		DmaSnd.fifo_count = 0; // as if played out
		DmaSnd_HblUpdate();
		EXPECT_LT(DmaSnd.address, 0x400000u);
	}
	EXPECT_FALSE(DmaSnd_IsPlaying()) << "the counter reached the end after wrapping";
}

TEST_F(DmaSndTest, InputSelectMixesOrReplacesTheYm)
{
	for (int mixing : {1, 2}) {
		SCOPED_TRACE(mixing);
		DmaSnd_Reset(true);
		Lmc0dB(mixing);
		DmaSnd.held_left = DmaSnd.held_right = 100;
		// Before the DC blocker and the flat 0 dB filter (a gain of 2) the
		// frame is 5000 - 1200 mixed, -1200 replaced.
		Sound_Reset();
		const int expected = 2 * Sound_DcBlockLeft(mixing == 1 ? 5000 - 1200 : -1200);
		Sound_Reset();
		for (uint32_t i = 0; i < 8; i++)
			SoundMixRing.frames[i][0] = SoundMixRing.frames[i][1] = 5000;
		Generate(8);
		EXPECT_NEAR(SoundMixRing.frames[0][0], expected, 2);
	}
}

TEST_F(DmaSndTest, OutputIsClampedToPlusMinus32767)
{
	Lmc0dB(2);
	DmaSnd.held_left = 2000; // -24000 x 2 after the gain
	DmaSnd.held_right = -2000;
	Generate(1);
	EXPECT_EQ(SoundMixRing.frames[0][0], -32767);
	EXPECT_EQ(SoundMixRing.frames[0][1], 32767);
}

TEST_F(DmaSndTest, MicrowireShiftsOneBitPerMicrosecond)
{
	IoMem_wput(0xFF8924, 0x07FF);
	IoMem_wput(0xFF8922, 0x04C0 | 40);
	EXPECT_EQ(CycInt_CyclesPassed(CYCINT_ID_DMASND_MICROWIRE, CYCINT_CYCLES_CPU8), 8);
	IoMem_wput(0xFF8922, 0x0400); // a write during the transfer does not restart it
	for (int bit = 1; bit <= 15; bit++) {
		pending_count = 0;
		DmaSnd_MicrowireEvent();
		const uint16_t rotated = static_cast<uint16_t>((0x07FF << bit) | (0x07FF >> (16 - bit)));
		EXPECT_EQ(IoMem_wget(0xFF8924), rotated) << bit;
	}
	pending_count = 0;
	DmaSnd_MicrowireEvent();
	EXPECT_EQ(IoMem_wget(0xFF8924), 0x07FF);
	EXPECT_EQ(IoMem_wget(0xFF8922), 0);
	EXPECT_EQ(Lmc.bits_left, 0);
	EXPECT_EQ(Lmc.master_gain, LmcMasterGain[40]);
}

TEST_F(DmaSndTest, MicrowireCommandsAndTheirTables)
{
	struct {
		uint16_t mask, data;
		uint16_t LmcState::*field;
		uint16_t expected;
	} cases[] = {
		{0x07FF, 0x04C0 | 12, &LmcState::master_gain, LmcMasterGain[12]},
		{0xFFFF, 0x8000 | (3 << 6) | 40, &LmcState::master_gain, 65535},
		{0x07FF, 0x0500 | 7, &LmcState::right_gain, LmcSideGain[7]},
		{0x07FF, 0x0540 | 19, &LmcState::left_gain, LmcSideGain[19]},
		{0x07FF, 0x0440 | 9, &LmcState::bass, 9},
		{0x07FF, 0x0480 | 15, &LmcState::treble, 15},
		{0x07FF, 0x0401, &LmcState::mixing, 1},
		{0x03FF, 0x0401, &LmcState::mixing, 0}, // a run of 10 bits is no command
		{0x07FF, 0x0601, &LmcState::mixing, 0}, // another device address
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.data);
		DmaSnd_Reset(true);
		Microwire(c.mask, c.data);
		EXPECT_EQ(Lmc.*c.field, c.expected);
	}
	EXPECT_EQ(LmcMasterGain[40], 65535);
	EXPECT_EQ(LmcMasterGain[20], LmcSideGain[0]);
}

TEST_F(DmaSndTest, FlatToneFilterPassesTheSignal)
{
	// Bass 6 and treble 6 are 0 dB shelves: the filter's numerator equals
	// its denominator.
	EXPECT_FLOAT_EQ(Lmc.b0, 1.0f);
	EXPECT_NEAR(Lmc.b1, Lmc.a1, 1e-6);
	EXPECT_NEAR(Lmc.b2, Lmc.a2, 1e-6);
	// Settings above 12 act as 12.
	Microwire(0x07FF, 0x0480 | 12);
	const float a1_at_12 = Lmc.a1;
	Microwire(0x07FF, 0x0480 | 15);
	EXPECT_EQ(Lmc.a1, a1_at_12);
}

TEST_F(DmaSndTest, TrebleCornerFollowsLowOutputRates)
{
	Audio_SetOutputRate(11025);
	const double t = std::tan(M_PI * 4410.0 / 11025.0);
	EXPECT_NEAR(Lmc.treble_table[6].a, (t - 1) / (t + 1), 1e-5);
	Audio_SetOutputRate(44100);
	const double t44 = std::tan(M_PI * 8438.755859375 / 44100.0);
	EXPECT_NEAR(Lmc.treble_table[6].a, (t44 - 1) / (t44 + 1), 1e-5);
}

} // namespace
