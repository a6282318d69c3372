// The Falcon's crossbar and codec: the clocks' pace, DMA playback and
// recording in each mode, the frame-end signals, the register sets, the
// DSP handshakes, the codec's mix into the ring, the snapshot block and the
// debugger's view. The clocks run through the scheduler as in the machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cycint.h"
#include "log.h"
#include "memorysnapshot.h"
#include "io/mfp.h"
#include "sound/codec.h"
#include "sound/crossbar.h"
#include "sound/soundfixture.h"
#include "support/capture.h"
#include "support/gzfile.h"
#include "support/testdata.h"

namespace {

constexpr uint32_t FRAME = 0x10000, RECORD = 0x20000;

class CrossbarTest : public SoundFixture {
protected:
	void SetUp() override
	{
		SoundFixture::SetUp();
		Machine(MACHINE_FALCON, 44100);
		saved_mfp = MfpRegisters;
		saved_ram = STRamSize;
		saved_level = TextLogLevel;
		TextLogLevel = LOG_WARN;
		STRamSize = 0x400000;
		MFP_Reset();
		CycInt_Clear();
		Crossbar_Reset(true);
	}
	void TearDown() override
	{
		CycInt_Clear();
		MfpRegisters = saved_mfp;
		STRamSize = saved_ram;
		TextLogLevel = saved_level;
		SoundFixture::TearDown();
	}

	// Time passing as the CPU's instructions charge it, the due events run.
	static void Run(int cycles)
	{
		for (int c = 0; c < cycles; c += 4) {
			CycInt_ChargeCpuCycles(4);
			CycInt_RunDueEvents();
		}
	}
	// The frame registers of the set that `control` ($FF8901) selects.
	static void Frame(uint32_t control, uint32_t start, uint32_t end)
	{
		IoMem_bput(0xFF8901, control);
		for (int shift : {16, 8, 0}) {
			IoMem_bput(0xFF8907 - shift / 4, (start >> shift) & 0xFF);
			IoMem_bput(0xFF8913 - shift / 4, (end >> shift) & 0xFF);
		}
	}
	static void Route(uint16_t source, uint16_t destination)
	{
		IoMem_wput(0xFF8930, source);
		IoMem_wput(0xFF8932, destination);
	}
	static void Bytes(uint32_t at, const std::vector<uint8_t> &bytes)
	{
		for (size_t i = 0; i < bytes.size(); i++)
			AtariMemory[at + i] = bytes[i];
	}

	FileCapture log{LogFile};
	MfpState saved_mfp{};
	uint32_t saved_ram = 0;
	int saved_level = 0;
};

// DMA playback without handshake to the DAC and to DMA recording.
constexpr uint16_t PLAY_SOURCE = 0x0001, TO_DAC_AND_RECORD = 0x1011;

TEST_F(CrossbarTest, ClockPaceFollowsTheDividerTheCpuClockAndTheTracks)
{
	struct Case {
		int shift, divider, ste_rate, tracks;
		uint32_t cycles25, fraction25, cycles32, fraction32;
		bool muted;
	};
	const Case cases[] = {
		{1, 1, 3, 1, 162, 62990, 128, 13421, false}, // 49170 Hz at 16 MHz: 162.961 cycles a word
		{0, 1, 3, 1, 81, 31495, 64, 6710, false},
		{2, 7, 3, 2, 651, 57090, 512, 55838, false},
		{1, 0, 2, 1, 320, 5864, 320, 5864, false},   // STE-compatible 25033 Hz on both clocks
		{1, 0, 0, 4, 320, 6702, 320, 6702, true},    // 6258 Hz: no codec rate
		{0, 15, 1, 3, 217, 19030, 170, 62303, true},
		{1, 6, 3, 1, 570, 22717, 448, 47211, true},
		{1, 11, 3, 1, 977, 50261, 769, 18221, false},
		{1, 12, 3, 1, 1059, 12691, 833, 23890, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << "shift " << c.shift << " divider " << c.divider << " rate "
		                                  << c.ste_rate << " tracks " << c.tracks);
		CpuClockShift = c.shift;
		IoMem_bput(0xFF8920, static_cast<uint32_t>(c.tracks - 1));
		IoMem_bput(0xFF8921, static_cast<uint32_t>(c.ste_rate));
		IoMem_bput(0xFF8935, static_cast<uint32_t>(c.divider));
		EXPECT_EQ(Crossbar.clock25.cycles, c.cycles25);
		EXPECT_EQ(Crossbar.clock25.fraction, c.fraction25);
		EXPECT_EQ(Crossbar.clock32.cycles, c.cycles32);
		EXPECT_EQ(Crossbar.clock32.fraction, c.fraction32);
		EXPECT_EQ(Crossbar.dac_muted, c.muted);
	}

	// The tracks count at the next mode or divider write, not at their own.
	CpuClockShift = 1;
	IoMem_bput(0xFF8921, 0x40);
	IoMem_bput(0xFF8935, 1);
	IoMem_bput(0xFF8920, 1);
	EXPECT_EQ(Crossbar.clock25.cycles, 162u);
	IoMem_bput(0xFF8921, 0x40);
	EXPECT_EQ(Crossbar.clock25.cycles, 81u);

	// Over a run the codec clock ticks at its rate, fractions and lateness
	// included: 16-bit words advance the frame by 2 bytes a tick.
	IoMem_bput(0xFF8920, 0);
	IoMem_bput(0xFF8921, 0x40);
	Route(PLAY_SOURCE, TO_DAC_AND_RECORD);
	Frame(0, FRAME, FRAME + 0x100000);
	IoMem_bput(0xFF8901, 0x01);
	Run(1602560); // 0.1 s at 16 MHz
	EXPECT_NEAR(Crossbar.play.position, 2 * 4917.0 * 2, 4);
}

TEST_F(CrossbarTest, PlaybackFeedsTheDacAndRecordingAsTheModeSays)
{
	struct Case {
		const char *name;
		uint8_t mode, tracks;
		std::vector<uint8_t> frame;
		std::vector<int16_t> left, right; // the DAC's words from its write index on
		std::vector<uint8_t> recorded;
	};
	const std::vector<uint8_t> words = {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00,
	                                    0x05, 0x00, 0x06, 0x00, 0x07, 0x00, 0x08, 0x00};
	const Case cases[] = {
		{"16-bit stereo", 0x40, 0x00, words, {0x100, 0x300, 0x500, 0x700}, {0x200, 0x400, 0x600, 0x800}, words},
		{"8-bit stereo", 0x00, 0x00, {1, 2, 0xFD, 4}, {64, -192}, {128, 256}, {0, 1, 0, 2, 0xFF, 0xFD, 0, 4}},
		// One byte serves both slots of a mono frame and is recorded for each.
		{"8-bit mono", 0x80, 0x00, {1, 2, 0xFD, 4}, {64, 128, -192, 256}, {64, 128, -192, 256},
		 {1, 1, 2, 2, 0xFD, 0xFD, 4, 4}},
		// Two tracks, the DAC on track 1 (bits 4-5): the frame's third and fourth words.
		{"16-bit stereo, 2 tracks", 0x40, 0x11, words, {0x300, 0x700}, {0x400, 0x800}, words},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Crossbar_Reset(true);
		Route(PLAY_SOURCE, TO_DAC_AND_RECORD);
		IoMem_bput(0xFF8920, c.tracks);
		IoMem_bput(0xFF8921, c.mode | 3);
		Bytes(FRAME, c.frame);
		Bytes(RECORD, std::vector<uint8_t>(32, 0xAA));
		Frame(0x80, RECORD, RECORD + static_cast<uint32_t>(c.recorded.size()));
		Frame(0x00, FRAME, FRAME + static_cast<uint32_t>(c.frame.size()));
		IoMem_bput(0xFF8901, 0x11);
		EXPECT_EQ(IoMem_bget(0xFF8901), 0x11);
		Run(200 * 80);
		EXPECT_FALSE(Crossbar.play.enabled);
		EXPECT_FALSE(Crossbar.record.enabled);
		EXPECT_EQ(IoMem_bget(0xFF8901), 0x00) << "both channels ended their frames";
		// The words wait in the DAC's queue, the last before its write index
		const uint32_t first = (Crossbar.dac.write_index - static_cast<uint32_t>(c.left.size())) & CROSSBAR_CODEC_MASK;
		for (size_t i = 0; i < c.left.size(); i++) {
			EXPECT_EQ(Crossbar.dac.left[(first + i) & CROSSBAR_CODEC_MASK], c.left[i]) << i;
			EXPECT_EQ(Crossbar.dac.right[(first + i) & CROSSBAR_CODEC_MASK], c.right[i]) << i;
		}
		for (size_t i = 0; i < c.recorded.size(); i++)
			EXPECT_EQ(AtariMemory[RECORD + i], c.recorded[i]) << i;
		EXPECT_EQ(AtariMemory[RECORD + c.recorded.size()], 0xAA) << "nothing past the record frame";
	}
}

TEST_F(CrossbarTest, FrameEndsRaiseGpip7AndCountTimerAAsControlled)
{
	struct Case {
		uint8_t control; // $FF8900
		bool record;     // the frame ending is a record frame
		bool gpip7, timer_a;
	};
	const Case cases[] = {
		{0x00, false, false, false}, {0x01, false, true, false}, {0x04, false, false, true},
		{0x05, false, true, true},   {0x02, false, false, false}, {0x02, true, true, false},
		{0x08, true, false, true},   {0x05, true, false, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << "control " << int{c.control} << (c.record ? " record" : " play"));
		MFP_Reset();
		IoMem_bput(0xFFFA07, 0xA0); // IERA: GPIP 7 and timer A
		IoMem_bput(0xFFFA1F, 1);    // TADR
		IoMem_bput(0xFFFA19, 8);    // TACR: event count
		Crossbar_Reset(true);
		Route(PLAY_SOURCE, TO_DAC_AND_RECORD);
		IoMem_bput(0xFF8900, c.control);
		Frame(0x80, RECORD, RECORD + 0x100);
		Frame(0x00, FRAME, FRAME + (c.record ? 0x1000 : 0x10));
		IoMem_bput(0xFF8901, c.record ? 0x13 : 0x01); // a repeated play frame feeds the record frame
		const uint8_t playing_gpip = IoMem_bget(0xFFFA01) & 0x80;
		Run(200 * 80);
		EXPECT_EQ((MfpRegisters.IPRA & 0x80) != 0, c.gpip7);
		EXPECT_EQ((MfpRegisters.IPRA & 0x20) != 0, c.timer_a);
		if (!c.record) {
			EXPECT_FALSE(Crossbar.play.enabled);
			EXPECT_EQ(IoMem_bget(0xFFFA01) & 0x80, playing_gpip ^ 0x80) << "GPIP 7 inverted only while playing";
		} else {
			EXPECT_TRUE(Crossbar.play.enabled);
			EXPECT_FALSE(Crossbar.record.enabled);
		}
	}
}

TEST_F(CrossbarTest, RepeatedFrameRelatchesTheRegistersAtItsEnd)
{
	Route(PLAY_SOURCE, TO_DAC_AND_RECORD);
	IoMem_bput(0xFF8900, 0x01);
	IoMem_bput(0xFFFA07, 0x80);
	Frame(0, FRAME, FRAME + 8);
	IoMem_bput(0xFF8901, 0x03);
	Frame(0x03, FRAME + 0x100, FRAME + 0x104); // takes effect at the frame's end
	Run(6 * 80);
	EXPECT_EQ(Crossbar.play.start, FRAME);
	Run(3 * 80);
	EXPECT_EQ(Crossbar.play.start, FRAME + 0x100);
	EXPECT_EQ(Crossbar.play.size, 4u);
	EXPECT_TRUE(Crossbar.play.enabled);
	EXPECT_NE(MfpRegisters.IPRA & 0x80, 0);
}

TEST_F(CrossbarTest, AFrameWithoutBytesIsReportedAndEndsAfterOneWord)
{
	struct Case {
		uint8_t control;
		const char *message;
	};
	for (const Case &c : {Case{0x01, "crossbar DMA Play: Illegal buffer size (from 0x010000 to 0x010000)\n"},
	                      Case{0x11, "crossbar DMA Record: Illegal buffer size (from 0x020000 to 0x020000)\n"}}) {
		SCOPED_TRACE(c.message);
		Crossbar_Reset(true);
		Route(PLAY_SOURCE, TO_DAC_AND_RECORD);
		IoMem_bput(0xFF8921, 0x43);
		Frame(0x80, RECORD, c.control & 0x10 ? RECORD : RECORD + 0x100);
		Frame(0x00, FRAME, c.control & 0x10 ? FRAME + 0x100 : FRAME);
		log.Take();
		IoMem_bput(0xFF8901, c.control);
		EXPECT_NE(log.Take().find(c.message), std::string::npos);
		Run(100); // one tick
		const CrossbarDmaChannel &ch = c.control & 0x10 ? Crossbar.record : Crossbar.play;
		EXPECT_FALSE(ch.enabled);
		EXPECT_EQ(ch.position, 2u);
	}
}

TEST_F(CrossbarTest, RegisterSetSelectReachesTheRecordRegisters)
{
	Frame(0x00, 0x123456, 0x13579A);
	Frame(0x80, 0x2468AC, 0x3579BD);
	const auto Read = [](uint32_t high) {
		return IoMem_bget(high) << 16 | IoMem_bget(high + 2) << 8 | IoMem_bget(high + 4);
	};
	EXPECT_EQ(Read(0xFF8903), 0x2468ACu);
	EXPECT_EQ(Read(0xFF890F), 0x3579BCu) << "bit 0 cleared";
	IoMem_bput(0xFF8901, 0x00);
	EXPECT_EQ(Read(0xFF8903), 0x123456u);
	EXPECT_EQ(Read(0xFF890F), 0x13579Au);
	// A single byte written changes that byte of the selected set only.
	IoMem_bput(0xFF8905, 0x77);
	EXPECT_EQ(Crossbar.play_regs.start, 0x127756u);
	EXPECT_EQ(Crossbar.record_regs.start, 0x2468ACu);

	// The count registers read the selected channel's address.
	Route(PLAY_SOURCE, TO_DAC_AND_RECORD);
	Frame(0x80, RECORD, RECORD + 0x1000);
	Frame(0x00, FRAME, FRAME + 0x1000);
	IoMem_bput(0xFF8921, 0x43);
	IoMem_bput(0xFF8901, 0x11);
	Run(10 * 80);
	EXPECT_EQ(Read(0xFF8909), FRAME + Crossbar.play.position);
	IoMem_bput(0xFF8901, 0x91);
	EXPECT_EQ(Read(0xFF8909), RECORD + Crossbar.record.position);
	EXPECT_GT(Crossbar.record.position, 0u);
}

TEST_F(CrossbarTest, DspHandshakesPaceTheTransfers)
{
	IoMem_bput(0xFF8921, 0x43);
	// DMA playback waits for the DSP only while the DSP's receiver is
	// connected to it with handshake and the playback source asks for the
	// handshake (source bit 0 clear): nothing moves until the DSP asks, then
	// one word does. Otherwise the frame plays at the clock's pace.
	const struct {
		uint16_t source, destination;
		bool waits;
	} routes[] = {
		{0x0000, 0x1080, true},
		{PLAY_SOURCE, 0x1080, false}, // the source without handshake
		{0x0000, 0x1000, false},      // the receiver tristated, as at reset
		{0x0000, 0x1090, false},      // the receiver without handshake
	};
	for (const auto &r : routes) {
		SCOPED_TRACE(::testing::Message() << std::hex << "source " << r.source << " destination " << r.destination);
		IoMem_bput(0xFF8901, 0x00);
		Route(r.source, r.destination);
		Frame(0, FRAME, FRAME + 0x100);
		IoMem_bput(0xFF8901, 0x01);
		Run(10 * 80);
		EXPECT_EQ(Crossbar.play.position == 0, r.waits) << Crossbar.play.position;
		if (!r.waits)
			continue;
		Crossbar_DspRecordHandshake();
		Run(10 * 80);
		EXPECT_EQ(Crossbar.play.position, 2u);
		EXPECT_FALSE(Crossbar.record_handshake);
	}

	// DMA recording takes the DSP transmitter with handshake: one word (the
	// absent DSP's 0) per play handshake.
	IoMem_bput(0xFF8901, 0x00);
	Route(0x0081, 0x1012);
	Bytes(RECORD, {0xAA, 0xAA, 0xAA, 0xAA});
	Frame(0x80, RECORD, RECORD + 0x100);
	IoMem_bput(0xFF8901, 0x10);
	Run(10 * 80);
	EXPECT_EQ(Crossbar.record.position, 0u);
	Crossbar_DspPlayHandshake(1);
	Run(10 * 80);
	EXPECT_EQ(Crossbar.record.position, 2u);
	EXPECT_EQ(AtariMemory[RECORD], 0);
	EXPECT_EQ(AtariMemory[RECORD + 2], 0xAA);
}

TEST_F(CrossbarTest, MicrowireMaskReadsInvertedForEightCycles)
{
	IoMem_wput(0xFF8924, 0x07FF);
	EXPECT_EQ(IoMem_wget(0xFF8924), 0xF800);
	Run(4);
	EXPECT_EQ(IoMem_wget(0xFF8924), 0xF800);
	Run(4);
	EXPECT_EQ(IoMem_wget(0xFF8924), 0x07FF);
}

// The codec's output for one ring frame: the YM sample through the ADC,
// the DAC's words, the gain and the attenuation.
TEST_F(CrossbarTest, CodecMixesTheAdcAndTheDacAsItsRegistersSay)
{
	struct Case {
		uint8_t input, adc, gain;
		uint16_t attenuation;
		int16_t ym, dac_left, dac_right;
		int16_t left, right;
	};
	const Case cases[] = {
		{1, 3, 0x00, 0x0000, 10000, 0, 0, 1998, 1998},     // ((10000 x 3276) >> 14) x 65535 >> 16
		{0, 3, 0x00, 0x0000, 10000, 5000, 5000, 0, 0},     // silence, the YM included
		{2, 3, 0x00, 0x0000, 10000, 8000, -8000, 7999, -8000},
		{3, 3, 0x00, 0x0000, 10000, 8000, -8000, 9998, -6001},
		{1, 1, 0x00, 0x0000, 10000, 0, 0, 0, 1998},        // left from the silent microphone
		{1, 2, 0x00, 0x0000, 10000, 0, 0, 1998, 0},
		{1, 3, 0xF0, 0x0000, 10000, 0, 0, 26665, 1998},    // left gain 43691
		{1, 3, 0x00, 0x0F00, 10000, 0, 0, 149, 1998},      // left attenuation 4915
		{1, 3, 0x00, 0x00F0, 10000, 0, 0, 1998, 149},      // right attenuation: high nibble of $FF893B
		{1, 3, 0xFF, 0x0000, 30000, 0, 0, 14463, 14463},   // the amplified sample kept as 16 bits
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << "input " << int{c.input} << " adc " << int{c.adc} << " gain "
		                                  << int{c.gain} << " attenuation " << c.attenuation);
		Crossbar_Reset(true);
		IoMem_bput(0xFF8937, c.input);
		IoMem_bput(0xFF8938, c.adc);
		IoMem_bput(0xFF8939, c.gain);
		IoMem_wput(0xFF893A, c.attenuation);
		for (uint32_t i = 0; i < CROSSBAR_CODEC_BUFFER; i++) {
			Codec_WriteDac(0, c.dac_left);
			Codec_WriteDac(1, c.dac_right);
		}
		SoundMixRing.frames[5][0] = SoundMixRing.frames[5][1] = c.ym;
		Crossbar_MixIntoRing(5, 1);
		EXPECT_EQ(SoundMixRing.frames[5][0], c.left);
		EXPECT_EQ(SoundMixRing.frames[5][1], c.right);
	}
}

// The DAC's queue: a start waits only the time since the last mix (none
// here) and a margin, every queued word is played, the tail of a playback
// too, the reads wait when the queue runs dry, and what an earlier playback
// left in the buffer is never heard.
TEST_F(CrossbarTest, DacPlaysEveryQueuedWordAndWaitsWhenTheQueueRunsDry)
{
	IoMem_bput(0xFF8935, 1);
	Audio_SetOutputRate(49170); // one codec sample per output frame
	const auto queued = [] { return (Crossbar.dac.write_index - Crossbar.dac.read_index) & CROSSBAR_CODEC_MASK; };
	const auto mix = [](uint32_t frames) {
		std::vector<int16_t> left;
		for (uint32_t i = 0; i < frames; i++) {
			SoundMixRing.frames[i][0] = SoundMixRing.frames[i][1] = 0;
			Crossbar_MixIntoRing(i, 1);
			left.push_back(SoundMixRing.frames[i][0]);
		}
		return left;
	};
	for (int16_t word : {1000, 3000}) {
		Codec_WriteDac(0, word);
		Codec_WriteDac(1, static_cast<int16_t>(-word));
	}
	const uint32_t lead = queued() - 2;
	ASSERT_GT(lead, 0u);
	ASSERT_LT(lead, 64u);
	std::vector<int16_t> expected(lead, 0);
	expected.insert(expected.end(), {999, 2999, 0, 0});
	EXPECT_EQ(mix(lead + 4), expected) << "the words, then the waiting DAC";
	EXPECT_EQ(queued(), 0u);

	// An old playback's words all over the buffer: the idle DAC gives 0 and
	// a new start clears its stretch ahead of the reads.
	for (uint32_t i = 0; i < CROSSBAR_CODEC_BUFFER; i++)
		Crossbar.dac.left[i] = 5000;
	EXPECT_EQ(mix(3), std::vector<int16_t>(3, 0));
	Codec_WriteDac(0, 100);
	Codec_WriteDac(1, 100);
	expected.assign(queued() - 1, 0);
	expected.insert(expected.end(), {99, 0});
	EXPECT_EQ(mix(static_cast<uint32_t>(expected.size())), expected);

	// A divider the codec cannot convert silences the ring, the YM included,
	// and drops what was queued.
	Codec_WriteDac(0, 100);
	Codec_WriteDac(1, 100);
	IoMem_bput(0xFF8935, 6);
	SoundMixRing.frames[2][0] = SoundMixRing.frames[2][1] = 10000;
	Crossbar_MixIntoRing(2, 1);
	EXPECT_EQ(SoundMixRing.frames[2][0], 0);
	EXPECT_EQ(SoundMixRing.frames[2][1], 0);
	EXPECT_EQ(queued(), 0u);

	// A new output rate steps the codec again.
	IoMem_bput(0xFF8935, 1);
	Audio_SetOutputRate(22050);
	EXPECT_EQ(Crossbar.step, (uint64_t{49170} << 32) / 22050);
	EXPECT_EQ(Crossbar.inverse_step, (uint64_t{22050} << 32) / 49170);
}

TEST_F(CrossbarTest, MicrophoneSamplesAreConvertedToTheCodecRate)
{
	IoMem_bput(0xFF8935, 1); // 49170 Hz from 44100 Hz
	std::vector<int16_t> left(441), right(441);
	for (int i = 0; i < 441; i++) {
		left[i] = static_cast<int16_t>(i);
		right[i] = static_cast<int16_t>(-i);
	}
	Crossbar_WriteMicrophoneSamples(left.data(), right.data(), 441);
	EXPECT_EQ(Crossbar.adc.write_index, 492u);
	EXPECT_EQ(Crossbar.adc.left[491], 440);
	EXPECT_EQ(Crossbar.adc.right[100], -89);
}

TEST_F(CrossbarTest, SnapshotKeepsTheStateAndRefusesWhatNoSaveWrites)
{
	const std::string path = TestData_ScratchDir("crossbar_snapshot") + "/block.sav";
	Route(PLAY_SOURCE, TO_DAC_AND_RECORD);
	IoMem_bput(0xFF8920, 0x11);
	IoMem_bput(0xFF8921, 0x40);
	IoMem_bput(0xFF8935, 3);
	IoMem_bput(0xFF8939, 0x35);
	Frame(0x80, RECORD, RECORD + 0x400);
	Frame(0x00, FRAME, FRAME + 0x400);
	IoMem_bput(0xFF8901, 0x33);
	Run(3000);
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), true, false));
	Crossbar_MemorySnapShot_Capture(true);
	ASSERT_TRUE(MemorySnapShot_CloseFile());
	const CrossbarState saved = Crossbar;

	Crossbar_Reset(true);
	ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
	Crossbar_MemorySnapShot_Capture(false);
	EXPECT_TRUE(MemorySnapShot_CloseFile());
	EXPECT_EQ(Crossbar.play.position, saved.play.position);
	EXPECT_EQ(Crossbar.record.position, saved.record.position);
	EXPECT_EQ(Crossbar.play.frame_counter, saved.play.frame_counter);
	EXPECT_EQ(Crossbar.tracks, 2u);
	EXPECT_EQ(Crossbar.monitored_track, 1);
	EXPECT_EQ(Crossbar.divider, 3u);
	EXPECT_EQ(Crossbar.adc_gain_left, CodecGain[3]);
	EXPECT_EQ(Crossbar.dac.write_index, saved.dac.write_index);
	EXPECT_EQ(0, memcmp(Crossbar.dac.left, saved.dac.left, sizeof saved.dac.left));
	EXPECT_TRUE(Crossbar.dac_from_dma_play && Crossbar.record_from_dma_play);
	EXPECT_EQ(Crossbar.clock25.cycles, saved.clock25.cycles) << "the pace recomputed as saved";

	// The block: control copy, playback (14 longs), recording (14 longs),
	// settings, DAC, ADC, source and destination flags.
	const std::vector<uint8_t> stream = TestGz_Read(path);
	constexpr size_t BLOCK = 2 + 56 + 56 + 168 + 8224 + 8224 + 20 + 36;
	ASSERT_GE(stream.size(), BLOCK);
	const size_t at = stream.size() - BLOCK;
	EXPECT_EQ(MemorySnapShot_LoadLE(&stream[at], 2), 0x33u) << "control copy";
	EXPECT_EQ(MemorySnapShot_LoadLE(&stream[at + 2], 4), FRAME) << "running play start";
	EXPECT_EQ(MemorySnapShot_LoadLE(&stream[at + 58], 4), RECORD) << "running record start";
	EXPECT_EQ(MemorySnapShot_LoadLE(&stream[at + 114 + 4], 4), 2u) << "play tracks";

	struct Damage {
		const char *what;
		std::vector<size_t> offsets;
		uint32_t value;
		int bytes;
	};
	const size_t settings = at + 114, dac = settings + 168, adc = dac + 8224;
	const Damage damages[] = {
		{"five tracks", {settings + 4}, 5, 4},
		{"a flag of 2", {at + 2 + 16}, 2, 4},
		{"an attenuation not in the table", {settings + 56}, 1234, 2},
		{"the codec clock's slot beyond the frame", {settings + 80}, 4, 4},
		{"a DAC index outside the buffer", {dac + 8192 + 8}, 2048, 4},
		{"an ADC index outside the buffer", {adc + 8192 + 12}, 4096, 4},
		{"copies of a routing flag that disagree", {adc + 8192 + 16}, 1, 4},
		{"two sources for the DAC", {dac + 8192 + 16, adc + 8192 + 16}, 1, 4},
	};
	for (const Damage &d : damages) {
		SCOPED_TRACE(d.what);
		std::vector<uint8_t> bad = stream;
		for (size_t offset : d.offsets)
			MemorySnapShot_StoreLE(&bad[offset], d.value, d.bytes);
		ASSERT_TRUE(TestGz_Write(path, bad));
		Crossbar_Reset(true);
		ASSERT_TRUE(MemorySnapShot_OpenFile(path.c_str(), false, false));
		Crossbar_MemorySnapShot_Capture(false);
		EXPECT_FALSE(MemorySnapShot_CloseFile());
		EXPECT_EQ(Crossbar.tracks, 1u) << "nothing of the block taken over";
		EXPECT_FALSE(Crossbar.play.enabled);
	}
}

TEST_F(CrossbarTest, InfoShowsTheRegistersRatesAndMatrix)
{
	Route(PLAY_SOURCE, TO_DAC_AND_RECORD);
	IoMem_bput(0xFF8935, 1);
	char *text = nullptr;
	size_t length = 0;
	FILE *out = open_memstream(&text, &length);
	Crossbar_Info(out);
	fclose(out);
	const std::string info(text, length);
	free(text);
	EXPECT_NE(info.find("$FF8900.b : Sound DMA control                     : 05\n"), std::string::npos);
	EXPECT_NE(info.find("$FF8932.w : DMA Crossbar Output Select Controller : 1011\n"), std::string::npos);
	EXPECT_NE(info.find("Ste Freq    : - Khz\n"), std::string::npos);
	EXPECT_NE(info.find("25 Mhz Freq : 49 Khz\n"), std::string::npos);
	EXPECT_NE(info.find("32 Mzh Freq : 62 Khz\n"), std::string::npos);
	// DMA playback reaches every destination: the DAC, DMA recording, the
	// (tristated) DSP and the external output, whose field is 0.
	EXPECT_NE(info.find("DMA PlayBack  X             X             X             X           25 Mhz\n"),
	          std::string::npos)
		<< info;

	Config.System.nModelType = MACHINE_STE;
	out = open_memstream(&text, &length);
	Crossbar_Info(out);
	fclose(out);
	EXPECT_STREQ(text, "Not Falcon - no Crossbar!\n");
	free(text);
}

} // namespace
