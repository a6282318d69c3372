// YM2149 synthesis and the sound mix ring.
//
// The synthesis runs without oversampling: every output sample advances the
// three tone generators, the noise generator and the envelope generator by
// one sample's worth of chip time, each a 32-bit phase accumulator with 24
// fractional bits. The three channel levels index one volume table that
// holds the chip's mixed output for every level combination.
//
// Generation is lazy: a register write brings sound up to the current cycle
// first, and the end of each emulated frame completes the frame's share.
#include "sound/sound.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "clockstimings.h"
#include "configuration.h"
#include "cycles.h"
#include "log.h"
#include "m68000.h"
#include "main.h"
#include "memorysnapshot.h"
#include "file.h"
#include "sound/audio.h"
#include "sound/wavformat.h"
#include "sound/ymformat.h"
#include "video/avirecord.h"
#include "sound/codec.h"
#include "sound/dmasnd.h"

YmSynthState YmSynth;
uint16_t YmVolumeTable[YM_VOLUME_ENTRIES];
SoundMixRingRecord SoundMixRing;

namespace {

/*-----------------------------------------------------------------------*/
/* Envelope shapes */

// Each shape is three phases of 32 levels: phase 0 plays once after a write
// of register 13, phases 1 and 2 repeat. An entry holds its level in all
// three channel fields, so one AND with the envelope mask picks the
// channels in envelope mode.
enum class EnvPhase : uint8_t { Fall, Rise, Low, High };

constexpr EnvPhase EnvShapePhases[16][3] = {
	{EnvPhase::Fall, EnvPhase::Low,  EnvPhase::Low},  // 0
	{EnvPhase::Fall, EnvPhase::Low,  EnvPhase::Low},  // 1
	{EnvPhase::Fall, EnvPhase::Low,  EnvPhase::Low},  // 2
	{EnvPhase::Fall, EnvPhase::Low,  EnvPhase::Low},  // 3
	{EnvPhase::Rise, EnvPhase::Low,  EnvPhase::Low},  // 4
	{EnvPhase::Rise, EnvPhase::Low,  EnvPhase::Low},  // 5
	{EnvPhase::Rise, EnvPhase::Low,  EnvPhase::Low},  // 6
	{EnvPhase::Rise, EnvPhase::Low,  EnvPhase::Low},  // 7
	{EnvPhase::Fall, EnvPhase::Fall, EnvPhase::Fall}, // 8
	{EnvPhase::Fall, EnvPhase::Low,  EnvPhase::Low},  // 9
	{EnvPhase::Fall, EnvPhase::Rise, EnvPhase::Fall}, // 10
	{EnvPhase::Fall, EnvPhase::High, EnvPhase::High}, // 11
	{EnvPhase::Rise, EnvPhase::Rise, EnvPhase::Rise}, // 12
	{EnvPhase::Rise, EnvPhase::High, EnvPhase::High}, // 13
	{EnvPhase::Rise, EnvPhase::Fall, EnvPhase::Rise}, // 14
	{EnvPhase::Rise, EnvPhase::Low,  EnvPhase::Low},  // 15
};

constexpr uint16_t EnvLevel(EnvPhase phase, int k)
{
	switch (phase) {
	case EnvPhase::Fall: return static_cast<uint16_t>(31 - k);
	case EnvPhase::Rise: return static_cast<uint16_t>(k);
	case EnvPhase::Low:  return 0;
	case EnvPhase::High: return 31;
	}
	return 0;
}

constexpr auto BuildEnvelopes()
{
	std::array<std::array<uint16_t, YM_ENV_ROWS>, 16> table{};
	for (int shape = 0; shape < 16; shape++)
		for (int i = 0; i < YM_ENV_ROWS; i++) {
			const uint16_t v = EnvLevel(EnvShapePhases[shape][i / 32], i % 32);
			table[shape][i] = static_cast<uint16_t>(v | v << 5 | v << 10);
		}
	return table;
}

constexpr auto YmEnvelopes = BuildEnvelopes();

// The envelope position's top 8 bits index a shape's row; past entry 95 it
// goes back to 64, so phases 1 and 2 repeat.
constexpr uint32_t ENV_POS_LAST = 0x5FFFFFFF;
constexpr uint32_t ENV_POS_REPEAT = 0x40000000;
constexpr uint32_t ENV_STEP_MAX = ENV_POS_REPEAT - 1; // keeps the row index below 96

constexpr uint32_t TONE_HIGH = 0x1000000; // bit 24: the square wave's high half
constexpr uint32_t MASK_ON = 0xFFFF;

/*-----------------------------------------------------------------------*/
/* Register writes */

uint32_t YmClock() { return MachineClocks.YmClock; }
uint32_t OutputRate() { return std::max<uint32_t>(AudioOutputRate, 1); }

// Periods at or below clock / (7 x rate) are above what the output rate can
// carry; the channel is then held high, as the chip's output is for period 0.
void SetTone(int ch)
{
	YmSynthState &ym = YmSynth;
	const uint32_t period = (ym.regs[2 * ch + 1] & 0x0F) * 256u + ym.regs[2 * ch];
	const uint32_t clock = YmClock();
	const uint32_t rate = OutputRate();
	const uint32_t limit = clock / (7 * rate);
	uint64_t step = 0;
	if (period > limit)
		step = (uint64_t{clock} << 24) / (uint64_t{rate} * period * 8);
	if (step == 0) {
		ym.tone_step[ch] = 0;
		ym.tone_pos[ch] = TONE_HIGH;
	} else {
		ym.tone_step[ch] = static_cast<uint32_t>(step);
	}
}

void SetNoise()
{
	YmSynthState &ym = YmSynth;
	const uint32_t period = std::max<uint32_t>(ym.regs[6], 1);
	const uint64_t step = (uint64_t{YmClock()} << 24) / (uint64_t{16} * period * OutputRate());
	ym.noise_step = static_cast<uint32_t>(std::min<uint64_t>(step, UINT32_MAX));
	if (ym.noise_step == 0) {
		ym.noise_pos = 0;
		ym.noise_out = MASK_ON;
	}
}

void SetEnvelopePeriod()
{
	YmSynthState &ym = YmSynth;
	const uint32_t period = std::max<uint32_t>(ym.regs[12] * 256u + ym.regs[11], 1);
	const uint64_t step = (uint64_t{YmClock()} << 24) / (uint64_t{8} * period * OutputRate());
	ym.env_step = static_cast<uint32_t>(std::min<uint64_t>(step, ENV_STEP_MAX));
}

void SetMixer()
{
	YmSynthState &ym = YmSynth;
	for (int ch = 0; ch < 3; ch++) {
		ym.tone_off[ch] = (ym.regs[7] >> ch) & 1 ? MASK_ON : 0;
		ym.noise_off[ch] = (ym.regs[7] >> (ch + 3)) & 1 ? MASK_ON : 0;
	}
}

void SetLevel(int ch)
{
	YmSynthState &ym = YmSynth;
	const uint8_t value = ym.regs[8 + ch];
	const int shift = 5 * ch;
	const uint16_t field = static_cast<uint16_t>(0x1F << shift);
	if (value & 0x10) {
		ym.env_mask |= field;
		ym.fixed_levels &= static_cast<uint16_t>(~field);
	} else {
		ym.env_mask &= static_cast<uint16_t>(~field);
		ym.fixed_levels = static_cast<uint16_t>((ym.fixed_levels & ~field) | YmFixedLevel[value & 0x0F] << shift);
	}
}

// Bits the synthesis keeps of registers 0-13.
constexpr uint8_t YmRegisterMasks[14] = {
	0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0x3F, 0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F,
};

/*-----------------------------------------------------------------------*/
/* Volume tables */

constexpr uint32_t YmLinearLevels[32] = {
	0, 369, 438, 521, 619, 735, 874, 1039, 1234, 1467, 1744, 2072, 2463, 2927, 3479, 4135,
	4914, 5841, 6942, 8250, 9806, 11654, 13851, 16462, 19565, 23253, 27636, 32845, 39037, 46395, 55141, 65535,
};

constexpr int VolumeIndex(int a, int b, int c) { return a | b << 5 | c << 10; }

void BuildLinear(std::vector<uint32_t> &t)
{
	for (int c = 0; c < 32; c++)
		for (int b = 0; b < 32; b++)
			for (int a = 0; a < 32; a++)
				t[VolumeIndex(a, b, c)] = (YmLinearLevels[a] + YmLinearLevels[b] + YmLinearLevels[c]) / 3;
}

// The chip as an electrical model: each channel's DAC has a conductance
// that grows with its level, and the three outputs drive one load.
void BuildModel(std::vector<uint32_t> &t)
{
	double f[32];
	double c = 1.0 - std::ldexp(1.0, -53);
	for (int i = 31; i >= 1; i--) {
		f[i] = 0.5 * c;
		c = 1.0 / (1.0 - (100.0 / 119.0) / (1.0 / c + 1.0)) - 1.0;
	}
	f[0] = 1e-8;
	for (int cc = 0; cc < 32; cc++)
		for (int b = 0; b < 32; b++)
			for (int a = 0; a < 32; a++)
				t[VolumeIndex(a, b, cc)] =
					static_cast<uint32_t>(109225.0 / (1.0 / (f[a] + (f[b] + f[cc])) + 1.0) + 0.5);
}

// The measured table: the chip's combined output for every three 4-bit
// volumes. It is built from measurements of a YM2149 on the ST: the
// output of one channel alone at each of its 16 volumes (the chip's
// logarithmic DAC steps, about 3 dB apart), and the output of two and three
// channels together at full volume, which shows how the shared output
// stage compresses the sum. The channels' contributions add as conductances
// into that stage; its transfer is F(S) = K S^q / (S^q + 1), whose K and q
// the three full-volume points fix (docs/sound.md).
constexpr double YmSingleChannel[16] = {
	0, 120, 251, 385, 598, 840, 1258, 1725, 2536, 3483, 5151, 7054, 10367, 14634, 22931, 34469,
};
constexpr double YmTwoChannelsFull = 55377;   // volumes (15, 15, 0)
constexpr double YmThreeChannelsFull = 65119; // volumes (15, 15, 15)

struct OutputStage {
	double k; // full scale of the stage
	double q; // steepness of its compression
};

// K is where the exponent that the one- and two-channel points give equals
// the one the one- and three-channel points give.
OutputStage FitOutputStage()
{
	const double one = YmSingleChannel[15];
	auto exponents = [&](double k, double &q2, double &q3) {
		const double a = 1 / one - 1 / k, b = 1 / YmTwoChannelsFull - 1 / k, c = 1 / YmThreeChannelsFull - 1 / k;
		q2 = std::log(a / b) / std::log(2.0);
		q3 = std::log(a / c) / std::log(3.0);
	};
	double lo = YmThreeChannelsFull + 1, hi = 1e7;
	for (int i = 0; i < 200; i++) {
		const double mid = 0.5 * (lo + hi);
		double q2, q3;
		exponents(mid, q2, q3);
		(q2 < q3 ? lo : hi) = mid;
	}
	OutputStage stage{0.5 * (lo + hi), 0};
	double q3;
	exponents(stage.k, stage.q, q3);
	return stage;
}

struct MeasuredLevels {
	std::array<uint16_t, 4096> m{};
	MeasuredLevels()
	{
		const OutputStage stage = FitOutputStage();
		// Each volume's conductance, raised to q: F inverted at its one-channel output.
		double g[16];
		for (int v = 0; v < 16; v++)
			g[v] = std::pow(YmSingleChannel[v] / (stage.k - YmSingleChannel[v]), 1 / stage.q);
		for (int c = 0; c < 16; c++)
			for (int b = 0; b < 16; b++)
				for (int a = 0; a < 16; a++) {
					const double s = std::pow(g[a] + g[b] + g[c], stage.q);
					m[a + 16 * b + 256 * c] = static_cast<uint16_t>(std::floor(stage.k * s / (s + 1) + 0.5));
				}
	}
};

const MeasuredLevels &Measured()
{
	static const MeasuredLevels levels;
	return levels;
}

// Fills the levels the 4-bit volumes do not reach along one axis: level 3
// from levels 1 and 5, then every even level from its two odd neighbours,
// as geometric means (the DAC steps are logarithmic).
template <typename At>
void WidenAxis(At at)
{
	auto mean = [](uint32_t x, uint32_t y) {
		return static_cast<uint32_t>(std::floor(std::sqrt(double(x) * double(y)) + 0.5));
	};
	at(3) = mean(at(1), at(5));
	for (int j = 1; j <= 15; j++)
		at(2 * j) = mean(at(2 * j - 1), at(2 * j + 1));
}

void BuildMeasured(std::vector<uint32_t> &t)
{
	std::fill(t.begin(), t.end(), 0);
	const MeasuredLevels &m = Measured();
	for (int c = 0; c < 16; c++)
		for (int b = 0; b < 16; b++)
			for (int a = 0; a < 16; a++)
				t[VolumeIndex(YmFixedLevel[a], YmFixedLevel[b], YmFixedLevel[c])] = m.m[a + 16 * b + 256 * c];
	for (int c4 = 0; c4 < 16; c4++)
		for (int b4 = 0; b4 < 16; b4++)
			WidenAxis([&](int l) -> uint32_t & { return t[VolumeIndex(l, YmFixedLevel[b4], YmFixedLevel[c4])]; });
	for (int c4 = 0; c4 < 16; c4++)
		for (int a = 0; a < 32; a++)
			WidenAxis([&](int l) -> uint32_t & { return t[VolumeIndex(a, l, YmFixedLevel[c4])]; });
	for (int b = 0; b < 32; b++)
		for (int a = 0; a < 32; a++)
			WidenAxis([&](int l) -> uint32_t & { return t[VolumeIndex(a, b, l)]; });
}

/*-----------------------------------------------------------------------*/
/* Mix ring */

// DC blockers: y[n] = x[n] - x[n-1] + (1 - 1/512) y[n-1] in fixed point.
struct DcBlocker {
	int32_t acc, last_out, last_in;
	int32_t Filter(int32_t x)
	{
		acc = static_cast<int32_t>(int64_t{acc} + (int64_t{x - last_in} << 15) - (int64_t{last_out} << 6));
		last_in = x;
		last_out = acc >> 15;
		return last_out;
	}
};
DcBlocker DcLeft, DcRight;

bool HasDmaSound(int machine)
{
	return machine == MACHINE_STE || machine == MACHINE_MEGA_STE || machine == MACHINE_TT;
}

int RefreshRate() { return std::max(Main_GetVideoVblRate(), 1); }

// The frame's length in 8 MHz cycles, the unit the video counter is scaled
// back to below. Every machine's frame events come from the same beam
// (313 lines of 512 cycles at 50 Hz, 263 of 508 at 60 Hz, 501 of 224 at
// 71 Hz), only stretched by the CPU clock shift, so the ST's frame lengths
// serve the TT and the Falcon too. Their frame in their own CPU cycles is
// another count in other units: with it a Falcon frame's sound reached
// only half-way by the frame's end, and a YM write late in the frame was
// heard near its middle.
uint32_t BeamCyclesPerVbl() { return ClocksTimings_CyclesPerVbl(MACHINE_ST, RefreshRate()); }

// One emulated frame's worth of output at the nominal refresh rate, plus the
// host buffer: the distance the callback keeps behind the producer.
uint32_t RingLead()
{
	return AudioHostBufferFrames + OutputRate() / static_cast<uint32_t>(RefreshRate());
}

// One output sample of the YM2149, inlined into the frame loop.
[[gnu::always_inline]] inline int16_t GenerateYmSample()
{
	YmSynthState &ym = YmSynth;

	if (ym.noise_pos >= TONE_HIGH) {
		const uint32_t bit = ym.lfsr & 1;
		ym.lfsr = (ym.lfsr >> 1) ^ (bit ? 0x12000 : 0);
		ym.noise_out = bit ? MASK_ON : 0;
		ym.noise_pos &= TONE_HIGH - 1;
	}

	uint32_t gate = 0;
	for (int ch = 0; ch < 3; ch++) {
		const uint32_t tone = (ym.tone_pos[ch] & TONE_HIGH) ? MASK_ON : 0;
		gate |= ((tone | ym.tone_off[ch]) & (ym.noise_out | ym.noise_off[ch]) & 0x1F) << (5 * ch);
	}
	uint32_t levels = ((YmEnvelopes[ym.env_shape][ym.env_pos >> 24] & ym.env_mask) | ym.fixed_levels) & gate;

	// A channel held high sits one level below its set level.
	for (int ch = 0; ch < 3; ch++) {
		const int shift = 5 * ch;
		if (ym.tone_step[ch] == 0 && ((levels >> shift) & 0x1F) >= 2)
			levels -= 1u << shift;
	}

	for (int ch = 0; ch < 3; ch++)
		ym.tone_pos[ch] += ym.tone_step[ch];
	ym.noise_pos += ym.noise_step;
	ym.env_pos += ym.env_step;
	if (ym.env_pos > ENV_POS_LAST)
		ym.env_pos -= ENV_POS_REPEAT;

	const int32_t s = static_cast<int16_t>(YmVolumeTable[levels]);
	int32_t out;
	if (ym.strong_lowpass) {
		const int32_t p = ym.lps_in, o = ym.lps_out;
		out = s < o ? (s + p + 6 * o) >> 3 : (3 * (s + p) + 2 * o) >> 3;
		ym.lps_in = s;
		ym.lps_out = out;
	} else {
		const int32_t p = ym.lp_in, o = ym.lp_out;
		out = s >= o ? s : (3 * (s + p) + 2 * o) >> 3;
		ym.lp_in = s;
		ym.lp_out = out;
	}
	return static_cast<int16_t>(out);
}

void ProduceFrames(uint32_t first, uint32_t count)
{
	const int machine = Config.System.nModelType;
	uint32_t i = first;
	if (HasDmaSound(machine)) {
		for (uint32_t n = 0; n < count; n++, i = (i + 1) % SOUND_RING_FRAMES) {
			const int16_t y = GenerateYmSample();
			SoundMixRing.frames[i][0] = SoundMixRing.frames[i][1] = y;
		}
		DmaSnd_GenerateAndMix(first, count); // mixes the DMA sound in and DC-filters both channels
		return;
	}
	for (uint32_t n = 0; n < count; n++, i = (i + 1) % SOUND_RING_FRAMES) {
		const int16_t y = static_cast<int16_t>(DcLeft.Filter(GenerateYmSample()));
		SoundMixRing.frames[i][0] = SoundMixRing.frames[i][1] = y;
	}
	// The Falcon's YM2149 reaches the output through the codec's ADC.
	if (machine == MACHINE_FALCON)
		Crossbar_MixIntoRing(first, count);
}

constexpr int TOO_SLOW_MESSAGES = 50;

} // namespace

/*-----------------------------------------------------------------------*/
/* Synthesis */

void Sound_WriteYmRegister(int reg, uint8_t value)
{
	if (reg < 0 || reg > 13)
		return;
	YmSynthState &ym = YmSynth;
	ym.regs[reg] = value & YmRegisterMasks[reg];
	switch (reg) {
	case 0: case 1: SetTone(0); break;
	case 2: case 3: SetTone(1); break;
	case 4: case 5: SetTone(2); break;
	case 6: SetNoise(); break;
	case 7: SetMixer(); break;
	case 8: case 9: case 10: SetLevel(reg - 8); break;
	case 11: case 12: SetEnvelopePeriod(); break;
	case 13:
		// Every write restarts the envelope, also with an unchanged shape.
		ym.env_shape = ym.regs[13];
		ym.env_pos = 0;
		ym.env_written = true;
		break;
	}
}

int16_t Sound_GenerateYmSample() { return GenerateYmSample(); }

void Sound_ResetYmSynth()
{
	YmSynthState &ym = YmSynth;
	for (int reg = 0; reg <= 12; reg++)
		if (reg != 7)
			Sound_WriteYmRegister(reg, 0);
	ym.regs[13] = 0;
	ym.env_written = true;
	ym.regs[7] = 0x3F;
	for (int ch = 0; ch < 3; ch++) {
		ym.tone_off[ch] = ym.noise_off[ch] = MASK_ON;
		ym.tone_pos[ch] = 0;
	}
	ym.noise_out = MASK_ON;
	ym.lfsr = 1;
	ym.env_shape = 0;
	ym.env_pos = 0;
}

void Sound_BuildYmVolumeTable()
{
	const int machine = Config.System.nModelType;
	std::vector<uint32_t> t(YM_VOLUME_ENTRIES);
	switch (Config.Sound.YmVolumeMixing) {
	case 1: BuildLinear(t); break;
	case 3: BuildModel(t); break;
	default: BuildMeasured(t); break;
	}
	// Scaled to the machine's output level; half of it where DMA sound is mixed in.
	const uint32_t full = HasDmaSound(machine) ? 0x3FFF : 0x7FFF;
	const uint32_t top = std::max<uint32_t>(t[VolumeIndex(31, 31, 31)], 1);
	for (int i = 0; i < YM_VOLUME_ENTRIES; i++)
		YmVolumeTable[i] = static_cast<uint16_t>(uint64_t{t[i]} * full / top);
}

void Sound_SetYmVolumeMixing() { Sound_BuildYmVolumeTable(); }

uint16_t Sound_YmMeasuredLevel(int a, int b, int c) { return Measured().m[(a & 15) + 16 * (b & 15) + 256 * (c & 15)]; }

/*-----------------------------------------------------------------------*/
/* Mix ring and frame accounting */

int32_t Sound_DcBlockLeft(int32_t x) { return DcLeft.Filter(x); }
int32_t Sound_DcBlockRight(int32_t x) { return DcRight.Filter(x); }

void Sound_Init()
{
	Sound_BuildYmVolumeTable();
	Sound_ResetYmSynth();
	Sound_Reset();
}

void Sound_Reset()
{
	SoundMixRingRecord &ring = SoundMixRing;
	Audio_Lock();
	memset(ring.frames, 0, sizeof(ring.frames));
	ring.read_index = 0;
	ring.generated = 0;
	ring.frames_this_vbl = OutputRate() / static_cast<uint32_t>(RefreshRate());
	ring.pending = RingLead();
	ring.write_index = ring.frame_start = ring.pending % SOUND_RING_FRAMES;
	ring.too_slow = false;
	YmSynth.env_written = false;
	DcLeft = DcRight = DcBlocker{};
	YmSynth.lp_in = YmSynth.lp_out = YmSynth.lps_in = YmSynth.lps_out = 0;
	Sound_ResetYmSynth();
	Audio_Unlock();
	Cycles_SetCounterValue(CYCLES_COUNTER_SOUND, 0);
}

uint32_t Sound_FramesDue()
{
	const SoundMixRingRecord &ring = SoundMixRing;
	const uint32_t target = ring.frames_this_vbl;
	const uint32_t c = static_cast<uint32_t>(Cycles_GetCounterValue(CYCLES_COUNTER_VIDEO)) >> CpuClockShift;
	const uint32_t v = std::max<uint32_t>(BeamCyclesPerVbl(), 1);
	const uint32_t due = std::min(target, static_cast<uint32_t>(uint64_t{target} * c / v));
	return due > ring.generated ? due - ring.generated : 0;
}

void Sound_GenerateToCycle(bool fill_frame)
{
	SoundMixRingRecord &ring = SoundMixRing;
	const uint32_t first = ring.write_index;
	Audio_Lock();
	const uint32_t target = ring.frames_this_vbl;
	const uint32_t done = ring.generated;
	const uint32_t count = fill_frame ? (target > done ? target - done : 0) : Sound_FramesDue();

	if (SOUND_RING_FRAMES - std::min(ring.pending, SOUND_RING_FRAMES) < count && !Config.System.bFastForward &&
	    Config.Sound.bEnableSound) {
		if (ring.too_slow_count++ < TOO_SLOW_MESSAGES)
			Log_Print(LOG_WARN, "Your system is too slow, some sound samples were not correctly emulated\n");
		ring.too_slow = true;
	}

	if (count > 0) {
		ProduceFrames(ring.write_index, count);
		ring.pending += count;
		ring.generated += count;
		ring.write_index = (ring.write_index + count) % SOUND_RING_FRAMES;
	}
	Audio_Unlock();

	if (WAVFormat_IsRecording())
		WAVFormat_Update(ring.frames, first, count);
}

void Sound_ResyncRing()
{
	SoundMixRingRecord &ring = SoundMixRing;
	Audio_Lock();
	ring.generated = 0;
	ring.frames_this_vbl = OutputRate() / static_cast<uint32_t>(RefreshRate());
	ring.pending = RingLead();
	ring.write_index = ring.frame_start = (ring.read_index + ring.pending) % SOUND_RING_FRAMES;
	ring.too_slow = false;
	Audio_Unlock();
}

void Sound_EndOfFrame()
{
	SoundMixRingRecord &ring = SoundMixRing;
	Sound_GenerateToCycle(true);
	ring.generated = 0;

	// The per-frame count carries its fraction, so that over many frames
	// exactly the emulated time's worth of output is produced.
	const uint64_t sum = static_cast<uint64_t>(ClocksTimings_SamplesPerVblFixed(
		Config.System.nModelType, RefreshRate(), static_cast<int>(OutputRate()))) + ring.fraction;
	ring.fraction = static_cast<uint32_t>(sum & 0x0FFFFFFF);
	ring.frames_this_vbl = static_cast<uint32_t>(sum >> 28);

	if (ring.too_slow)
		Sound_ResyncRing();

	if (Avi_IsRecording())
		Avi_RecordAudioStream_PCM(ring.frames, static_cast<int>(ring.frame_start),
		                          static_cast<int>((ring.write_index + SOUND_RING_FRAMES - ring.frame_start) % SOUND_RING_FRAMES));
	YmSynth.env_written = false;
	ring.frame_start = ring.write_index;
}

/*-----------------------------------------------------------------------*/
/* Snapshot: the synthesis; the ring keeps playing what it holds */

namespace {

constexpr int SYNTH_BLOCK_SIZE = 19 * 4 + 2 + 2 + 14;

void StoreSynth(uint8_t *p)
{
	const YmSynthState &ym = YmSynth;
	const uint32_t words[19] = {
		ym.tone_step[0], ym.tone_step[1], ym.tone_step[2], ym.tone_pos[0], ym.tone_pos[1], ym.tone_pos[2],
		ym.tone_off[0], ym.tone_off[1], ym.tone_off[2], ym.noise_off[0], ym.noise_off[1], ym.noise_off[2],
		ym.noise_step, ym.noise_pos, ym.noise_out, ym.lfsr, ym.env_step, ym.env_pos, ym.env_shape,
	};
	for (uint32_t w : words) {
		MemorySnapShot_StoreLE(p, w, 4);
		p += 4;
	}
	MemorySnapShot_StoreLE(p, ym.env_mask, 2);
	MemorySnapShot_StoreLE(p + 2, ym.fixed_levels, 2);
	memcpy(p + 4, ym.regs, sizeof(ym.regs));
}

bool IsMask(uint32_t v) { return v == 0 || v == MASK_ON; }

void RestoreSynth(const uint8_t *p)
{
	uint32_t w[19];
	for (uint32_t &v : w) {
		v = static_cast<uint32_t>(MemorySnapShot_LoadLE(p, 4));
		p += 4;
	}
	const uint16_t env_mask = static_cast<uint16_t>(MemorySnapShot_LoadLE(p, 2));
	const uint16_t fixed = static_cast<uint16_t>(MemorySnapShot_LoadLE(p + 2, 2));
	bool valid = IsMask(w[14]) && w[15] < (1u << 17) && w[16] <= ENV_STEP_MAX && w[17] <= ENV_POS_LAST &&
		w[18] < 16 && env_mask < 0x8000 && fixed < 0x8000;
	for (int i = 6; i < 12; i++)
		valid = valid && IsMask(w[i]);
	if (!valid) {
		MemorySnapShot_MarkFailed();
		return;
	}
	YmSynthState &ym = YmSynth;
	for (int ch = 0; ch < 3; ch++) {
		ym.tone_step[ch] = w[ch];
		ym.tone_pos[ch] = w[3 + ch];
		ym.tone_off[ch] = w[6 + ch];
		ym.noise_off[ch] = w[9 + ch];
	}
	ym.noise_step = w[12];
	ym.noise_pos = w[13];
	ym.noise_out = w[14];
	ym.lfsr = w[15];
	ym.env_step = w[16];
	ym.env_pos = w[17];
	ym.env_shape = w[18];
	ym.env_mask = env_mask;
	ym.fixed_levels = fixed;
	for (int r = 0; r < 14; r++)
		ym.regs[r] = p[4 + r] & YmRegisterMasks[r];
	// The saved steps count the output rate of the saving run: the tone,
	// noise and envelope periods are stepped again at this run's rate, so
	// the chip keeps its pitch (the positions are phases of the period and
	// stay as saved).
	for (int ch = 0; ch < 3; ch++)
		SetTone(ch);
	SetNoise();
	SetEnvelopePeriod();
}

} // namespace

void Sound_MemorySnapShot_Capture(bool save)
{
	uint8_t block[SYNTH_BLOCK_SIZE] = {};
	if (save) {
		StoreSynth(block);
		MemorySnapShot_Transfer(block, sizeof(block));
		return;
	}
	if (MemorySnapShot_Transfer(block, sizeof(block)))
		RestoreSynth(block);
}

/*-----------------------------------------------------------------------*/
/* Recording */

bool Sound_StartRecording(const char *file_name)
{
	if (!file_name || strlen(file_name) <= 3) {
		Log_Print(LOG_ERROR, "Illegal sound recording file name!\n");
		return false;
	}
	if (File_ExtensionMatches(file_name, ".ym"))
		return YMFormat_StartRecording(file_name);
	if (File_ExtensionMatches(file_name, ".wav"))
		return WAVFormat_OpenFile(file_name);
	Log_AlertDlg(LOG_ERROR, "Unknown Sound Recording format.\nPlease specify a .YM or .WAV output file.");
	return false;
}

void Sound_StopRecording()
{
	if (YMFormat_IsRecording())
		YMFormat_StopRecording();
	if (WAVFormat_IsRecording())
		WAVFormat_CloseFile();
}

bool Sound_IsRecording() { return YMFormat_IsRecording() || WAVFormat_IsRecording(); }
