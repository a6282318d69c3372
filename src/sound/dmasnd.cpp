// STE and TT DMA sound, the Microwire interface and the LMC1992 volume and
// tone controller.
#include "sound/dmasnd.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "configuration.h"
#include "cycint.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "io/mfp.h"
#include "sound/audio.h"
#include "sound/crossbar.h"
#include "sound/sound.h"
#include "video/video.h"
#include "cpu/m68k.h"
#include "cpu/m68kcore.h"

// Sample bytes travel from RAM through an eight-byte FIFO, are resampled to the output rate and
// written into SoundMixRing over the YM's frames, then pass the LMC1992 volume and tone filter in
// place. FifoRefill fetches words and detects the end of a frame, where the MFP is told and the
// frame is latched again or playback stops; DmaSnd_GenerateAndMix pulls the bytes back out.
// Microwire writes start a timed 16-bit shift, and DecodeTransfer turns the finished shift into a
// changed setting. The filter coefficients depend on those settings and on AudioOutputRate, so
// DmaSnd_DesignLmcFilters has to run before any output is filtered; reset and snapshot restore
// both end up calling it.
DmaSndState DmaSnd;
// Mixing, bass, treble and the three gains are the settings; a1 to b2 and the two factors are
// derived from them. Code that changes a setting must call CombineFilter or ComputeGainFactors
// afterwards, or the output keeps the old sound. The member w is the filter's memory and carries
// over between calls.
LmcState Lmc;

// Steps of 2 dB with 65535 as full volume: entry 0 is 655, a hundredth or -40 dB, and entry 20 is
// the first at 0 dB. The entries above repeat 65535, so every value of the five-bit volume has an
// entry.
const uint16_t LmcSideGain[32] = {
	655,   825,   1039,  1308,  1646,  2072,  2609,  3285,  4135,  5206,  6554,  8250,  10387, 13076, 16462, 20724,
	26090, 32846, 41350, 52057, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535,
};
// The same 2 dB steps over a longer range: entry 0 is about -80 dB, entry 20 is -40 dB and entry
// 40 reaches full volume. All 64 values of the six-bit field are covered, so the lookup needs no
// range check.
const uint16_t LmcMasterGain[64] = {
	7,     8,     10,    13,    16,    21,    26,    33,    41,    52,    66,    83,    104,   131,   165,   207,
	261,   328,   414,   521,   655,   825,   1039,  1308,  1646,  2072,  2609,  3285,  4135,  5206,  6554,  8250,
	10387, 13076, 16462, 20724, 26090, 32846, 41350, 52057, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535,
	65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535,
};

namespace {

constexpr uint32_t REG_BASE = 0xFF8900;
constexpr uint16_t CONTROL_PLAY = 0x1, CONTROL_REPEAT = 0x2;
constexpr uint16_t MODE_MONO = 0x80, MODE_RATE = 0x03;
constexpr uint32_t MFP_CHANNEL_DMASND = 15; // GPIP 7: the sound frame ended
constexpr uint8_t TIMER_EVENT_COUNT = 8;

// --- Registers in the I/O image (big-endian) ---

uint8_t &Reg(uint32_t offset) { return AtariMemory[REG_BASE + offset]; }
uint16_t RegWord(uint32_t offset) { return Memory_LoadBE16(&Reg(offset)); }
void SetRegWord(uint32_t offset, uint16_t value) { Memory_StoreBE16(&Reg(offset), value); }


// The register access traces carry the beam position and the instruction.
void TraceAccess(const char *format, unsigned value)
{
	// The format must take exactly six values in the order of the fprintf below: the value, frame
	// cycles, line cycle, line, program counter and instruction cycles.
	if (!LOG_TRACE_LEVEL(TRACE_DMASND))
		return;
	int frame_cycles = 0, line = 0, line_cycle = 0;
	Video_GetBeamPosition(&frame_cycles, &line, &line_cycle);
	fprintf(TraceFile, format, value, frame_cycles, line_cycle, line, m68k_getpc(), instr_base_cycles);
}

// The address writes also name the beam's line and cycle.
void TraceAddress(const char *format, unsigned value)
{
	if (!LOG_TRACE_LEVEL(TRACE_DMASND))
		return;
	int frame_cycles = 0, line = 0, line_cycle = 0;
	Video_GetBeamPosition(&frame_cycles, &line, &line_cycle);
	fprintf(TraceFile, format, value, line_cycle, line, frame_cycles, line_cycle, line, m68k_getpc(),
	        instr_base_cycles);
}

bool SteFamily()
{
	const int machine = Config.System.nModelType;
	return machine == MACHINE_STE || machine == MACHINE_MEGA_STE;
}

// The DMA address counter: bits 0 and above the machine's DMA width never count.
uint32_t AddressMask() { return (static_cast<uint32_t>(M68000_DmaAddressHighMask()) << 16) | 0xFFFE; }

uint32_t Combined(uint32_t high, uint32_t med, uint32_t low)
{
	// Bit 0 is dropped because the fetch address moves in steps of 2 and the frame end is found by
	// equality; an odd end would never be met.
	return ((static_cast<uint32_t>(Reg(high)) << 16) | (static_cast<uint32_t>(Reg(med)) << 8) | Reg(low)) & ~1u;
}
uint32_t StartRegisters() { return Combined(0x03, 0x05, 0x07); }
uint32_t EndRegisters() { return Combined(0x0F, 0x11, 0x13); }

// A sample byte of ST RAM; beyond the RAM the DMA reads nothing (0).
uint8_t RamByte(uint32_t address) { return address < STRamSize ? AtariMemory[address] : 0; }

void LatchFrame()
{
	// The registers are read only here, so addresses written while a frame plays wait for the next
	// latch.
	DmaSnd.frame_start = DmaSnd.address = StartRegisters();
	DmaSnd.frame_end = EndRegisters();
	LOG_TRACE(TRACE_DMASND, "DMA snd new frame start=%x end=%x\n", DmaSnd.frame_start, DmaSnd.frame_end);
	// An empty frame without repeat stops at once. With repeat on it keeps playing: the first
	// fetch moves the address past the end, and the two meet again only after the counter has
	// wrapped through the whole DMA address space.
	if (DmaSnd.frame_start == DmaSnd.frame_end && !(DmaSnd.control & CONTROL_REPEAT)) {
		DmaSnd.control &= ~CONTROL_PLAY;
		LOG_TRACE(TRACE_DMASND, "DMA snd stopped because new frame start=end=%x and repeat=off\n", DmaSnd.frame_start);
	}
}

// Called by FifoRefill when the last word has been fetched, not when it has been heard: up to
// eight bytes may still wait in the FIFO.
void EndOfFrame()
{
	LOG_TRACE(TRACE_DMASND, "DMA snd end of frame\n");
	MFP_RaiseChannel(MFP_CHANNEL_DMASND, 0);
	// The low four bits of TACR are timer A's mode; the frame end is counted only in event count
	// mode.
	if ((MfpRegisters.TACR & 0x0F) == TIMER_EVENT_COUNT)
		MFP_TimerA_CountEvent();
	if (DmaSnd.control & CONTROL_REPEAT)
		LatchFrame();
	else
		DmaSnd.control &= ~CONTROL_PLAY;
}

void FifoRefill()
{
	// Bytes arrive in pairs, so a refill needs two free places: at a count of 6 it fills the FIFO
	// to 8, at 7 it waits. The play bit is tested on each round because EndOfFrame can clear it;
	// with repeat on, the loop carries on from the new frame's start.
	while ((DmaSnd.control & CONTROL_PLAY) && DmaSnd.fifo_count <= 6) {
		// The write place follows from the read place and the count, modulo 8: position 6 with 4
		// bytes held writes at 2 and 3.
		const uint32_t at = (DmaSnd.fifo_pos + DmaSnd.fifo_count) & 7;
		DmaSnd.fifo[at] = RamByte(DmaSnd.address);
		DmaSnd.fifo[(at + 1) & 7] = RamByte(DmaSnd.address + 1);
		LOG_TRACE(TRACE_DMASND, "DMA snd fifo refill adr=%x pos %d nb %d %x %x\n", DmaSnd.address, DmaSnd.fifo_pos, DmaSnd.fifo_count,
		      DmaSnd.fifo[at], DmaSnd.fifo[(at + 1) & 7]);
		DmaSnd.fifo_count += 2;
		// The counter wraps inside the DMA's address space, so a frame whose
		// end lies below its start runs through memory and comes round to it.
		DmaSnd.address = (DmaSnd.address + 2) & AddressMask();
		if (DmaSnd.address == DmaSnd.frame_end)
			EndOfFrame();
	}
}

int8_t FifoPull()
{
	// An empty FIFO is refilled on demand, so a long stretch of output can be generated in one
	// call without running dry between scan lines. Once playback has stopped, what remains is
	// drained and then silence (0) is returned.
	if (DmaSnd.fifo_count == 0 && (DmaSnd.control & CONTROL_PLAY))
		FifoRefill();
	if (DmaSnd.fifo_count == 0) {
		LOG_TRACE(TRACE_DMASND, "DMA snd fifo empty for pull\n");
		return 0;
	}
	const uint8_t byte = DmaSnd.fifo[DmaSnd.fifo_pos];
	LOG_TRACE(TRACE_DMASND, "DMA snd fifo pull pos %d nb %d %02x\n", DmaSnd.fifo_pos, DmaSnd.fifo_count, byte);
	DmaSnd.fifo_pos = (DmaSnd.fifo_pos + 1) & 7;
	DmaSnd.fifo_count--;
	// Samples are signed bytes: 0x80 becomes -128 and 0x7F becomes 127.
	return static_cast<int8_t>(byte);
}

// One input sample through the channel's filter: 1-2-1 when the output
// rate is below the DMA rate, else the previous sample; gain 4 either way
// and one input frame of delay.
int16_t FilterInput(int channel, int32_t x)
{
	int32_t *h = DmaSnd.history[channel];
	// Both forms have a gain of 4, so switching between them does not change the loudness: a
	// steady input of 100 gives 100 + 200 + 100 = 400 or 4 * 100 = 400.
	const int32_t held = DmaSnd.lowpass ? x + 2 * h[0] + h[1] : 4 * h[0];
	// The older value must move down before the new sample overwrites h[0].
	h[1] = h[0];
	h[0] = x;
	return static_cast<int16_t>(held);
}

void ConsumeInputFrame()
{
	const int32_t left = FifoPull();
	// Stereo bytes lie left first, so the left pull has to come before the right. In mono a single
	// byte feeds both filters, which keeps the right history up to date for a later switch to
	// stereo.
	const int32_t right = (DmaSnd.mode & MODE_MONO) ? left : FifoPull();
	DmaSnd.held_left = FilterInput(0, left);
	DmaSnd.held_right = FilterInput(1, right);
}

void PutHeld(uint32_t i)
{
	int16_t *frame = SoundMixRing.frames[i];
	// The held values reach from -512 to 508, so the scaled and inverted sample lies between -6096
	// and 6144.
	const int32_t left = -12 * DmaSnd.held_left, right = -12 * DmaSnd.held_right;
	// Only mixing value 1 adds the DMA sound to the YM already in the frame; the other three
	// values replace the YM with it.
	if (Lmc.mixing == 1) {
		frame[0] = static_cast<int16_t>(frame[0] + left);
		frame[1] = static_cast<int16_t>(frame[1] + right);
	} else {
		frame[0] = static_cast<int16_t>(left);
		frame[1] = static_cast<int16_t>(right);
	}
	// The copy is made after mixing, so in mono the right side also takes the left side's YM part.
	if (DmaSnd.mode & MODE_MONO)
		frame[1] = frame[0];
}

// The LMC1992's tone filter and volume over the mixed output, YM included.
void FilterOutput(uint32_t first, uint32_t count)
{
	// The DC blockers and w remember earlier samples, so each frame must pass exactly once and in
	// playing order. The index wraps at the end of the ring.
	for (uint32_t n = 0, i = first; n < count; n++, i = (i + 1) % SOUND_RING_FRAMES) {
		for (int channel = 0; channel < 2; channel++) {
			int16_t &sample = SoundMixRing.frames[i][channel];
			const long double x = channel == 0 ? Sound_DcBlockLeft(sample) : Sound_DcBlockRight(sample);
			long double *w = Lmc.w[channel];
			const long double gain = channel == 0 ? Lmc.left_factor : Lmc.right_factor;
			// A second-order section in direct form II: t is the input after volume and feedback,
			// and w holds the last two values of t. The volume is applied before the filter, so
			// only the result y needs limiting.
			const long double t = x * gain - Lmc.a1 * w[0] - Lmc.a2 * w[1];
			const long double y = Lmc.b0 * t + Lmc.b1 * w[0] + Lmc.b2 * w[1];
			w[1] = w[0];
			w[0] = t;
			// The fraction is cut off and the range limited before the cast, as a boosted loud
			// sample can lie far outside 16 bits and the cast cannot hold it.
			long double clamped = std::trunc(y);
			if (clamped > 32767)
				clamped = 32767;
			if (clamped < -32767)
				clamped = -32767;
			sample = static_cast<int16_t>(clamped);
		}
	}
}

// --- LMC1992 ---

int SettingEntry(int setting) { return setting > 12 ? 12 : setting; }

// Multiplies the treble and bass first-order shelves into one second-order filter, so that
// FilterOutput runs a single section per channel. The denominator (1 + t.a z)(1 + b.a z) gives a1
// as the sum and a2 as the product; the numerator gives b0, b1 and b2 the same way.
void CombineFilter()
{
	const LmcShelf &t = Lmc.treble_table[SettingEntry(Lmc.treble)];
	const LmcShelf &b = Lmc.bass_table[SettingEntry(Lmc.bass)];
	Lmc.a1 = static_cast<float>(static_cast<long double>(t.a) + b.a);
	Lmc.a2 = static_cast<float>(static_cast<long double>(t.a) * b.a);
	Lmc.b0 = static_cast<float>(static_cast<long double>(t.b0) * b.b0);
	Lmc.b1 = static_cast<float>(static_cast<long double>(t.b0) * b.b1 + static_cast<long double>(b.b0) * t.b1);
	Lmc.b2 = static_cast<float>(static_cast<long double>(t.b1) * b.b1);
}

constexpr long double GAIN_SCALE = 1.0L / 2147483648.0L; // 2^-31

// Each gain counts 65535 as full, so master and side together give 65535 * 65535 / 2^31, a factor
// of almost 2. With the master at entry 20 (655) and the side full, the factor is about 0.02.
void ComputeGainFactors()
{
	Lmc.left_factor = static_cast<float>(static_cast<long double>(Lmc.master_gain) * Lmc.left_gain * GAIN_SCALE);
	Lmc.right_factor = static_cast<float>(static_cast<long double>(Lmc.master_gain) * Lmc.right_gain * GAIN_SCALE);
}

// The low bits of h carry the setting, masked to the width of its field, which also keeps the gain
// lookups inside their tables. Tone commands rebuild the coefficients and volume commands the
// factors; mixing is read directly by PutHeld and needs neither.
void ExecuteCommand(int command, uint16_t h, int len, uint16_t mask, uint16_t data)
{
	switch (command) {
	case 0:
		Lmc.mixing = h & 3;
		LOG_TRACE(TRACE_DMASND, "Microwire new mixing=0x%x\n", h & 3);
		break;
	case 1:
		Lmc.bass = h & 0x0F;
		LOG_TRACE(TRACE_DMASND, "Microwire new bass=0x%x\n", h & 0x0F);
		CombineFilter();
		break;
	case 2:
		Lmc.treble = h & 0x0F;
		LOG_TRACE(TRACE_DMASND, "Microwire new trebble=0x%x\n", h & 0x0F);
		CombineFilter();
		break;
	case 3:
		Lmc.master_gain = LmcMasterGain[h & 0x3F];
		LOG_TRACE(TRACE_DMASND, "Microwire new master volume=0x%x\n", h & 0x3F);
		ComputeGainFactors();
		break;
	case 4:
		Lmc.right_gain = LmcSideGain[h & 0x1F];
		LOG_TRACE(TRACE_DMASND, "Microwire new right volume=0x%x\n", h & 0x1F);
		ComputeGainFactors();
		break;
	case 5:
		Lmc.left_gain = LmcSideGain[h & 0x1F];
		LOG_TRACE(TRACE_DMASND, "Microwire new left volume=0x%x\n", h & 0x1F);
		ComputeGainFactors();
		break;
	default:
		LOG_TRACE(TRACE_DMASND, "Microwire unknown command=0x%x len=%d ignored mask=0x%x data=0x%x\n", command, len, mask, data);
		break;
	}
}

// Finds the LMC1992 command among the runs of set mask bits, high to low.
void DecodeTransfer()
{
	// The values latched by the register writes are used, since the visible registers have been
	// shifted along by this time.
	const uint16_t mask = Lmc.mask, data = Lmc.data;
	int bit = 15;
	while (bit >= 0) {
		while (bit >= 0 && !(mask & (1u << bit)))
			bit--;
		if (bit < 0)
			break;
		uint16_t h = 0;
		int len = 0;
		for (; bit >= 0 && (mask & (1u << bit)); bit--, len++)
			h = static_cast<uint16_t>((h << 1) | ((data >> bit) & 1));
		// A command needs a run of at least 11 bits whose top two are binary 10, the chip's
		// address. Mask 0x07FF with data 0x04D4 gives h = 0x4D4: address 2, command 3 and value
		// 0x14, so the master volume becomes entry 20. A shorter run or another address is skipped
		// and the search goes on below it; the first match ends it.
		if (len > 10 && ((h >> (len - 2)) & 3) == 2) {
			ExecuteCommand((h >> 6) & 7, h, len, mask, data);
			return;
		}
		LOG_TRACE(TRACE_DMASND, "Microwire bad command=0x%x len=%d ignored mask=0x%x data=0x%x\n", h, len, mask, data);
	}
	LOG_TRACE(TRACE_DMASND, "Microwire bad command=0x%x len=%d ignored mask=0x%x data=0x%x\n", 0, 0, mask, data);
}

uint16_t RotateRight(uint16_t value, int n)
{
	// For n = 0 the left shift moves the whole value out of the lower 16 bits, so the result is
	// the value unchanged.
	n &= 15;
	return static_cast<uint16_t>((value >> n) | (value << (16 - n)));
}

void StoreRegisters(uint16_t data, uint16_t mask)
{
	SetRegWord(0x22, data);
	SetRegWord(0x24, mask);
}

} // namespace

/*-----------------------------------------------------------------------*/
/* DMA sound registers */

void DmaSnd_SoundControl_ReadWord() { SetRegWord(0x00, DmaSnd.control); }

void DmaSnd_SoundControl_WriteWord()
{
	// Output up to this cycle is generated under the old control value first. That can itself
	// reach the end of a frame and clear the play bit, so was_playing is read only afterwards.
	Sound_GenerateToCycle(false);
	const uint16_t value = RegWord(0x00);
	TraceAccess("DMA snd control write: 0x%04x video_cyc=%d %d@%d pc=%x instr_cycle %d\n", value);
	const bool was_playing = DmaSnd.control & CONTROL_PLAY;
	DmaSnd.control = value & (CONTROL_PLAY | CONTROL_REPEAT);
	// Only a change from stopped to playing latches the frame. Writing the play bit again during
	// playback changes no more than the repeat flag. Bytes still in the FIFO from before are kept
	// and play ahead of the new frame.
	if (!was_playing && (DmaSnd.control & CONTROL_PLAY)) {
		LOG_TRACE(TRACE_DMASND, "DMA snd control write: starting dma sound output\n");
		DmaSnd.first_sample_needed = true;
		DmaSnd.position = 0;
		LatchFrame();
	} else if (was_playing && !(DmaSnd.control & CONTROL_PLAY)) {
		// The FIFO keeps what it holds and plays it out.
		LOG_TRACE(TRACE_DMASND, "DMA snd control write: stopping dma sound output\n");
	}
	// Written back last because LatchFrame may have cleared the play bit for an empty frame; the
	// program then reads the channel as stopped.
	SetRegWord(0x00, DmaSnd.control);
}

// The handlers tidy the byte in the I/O image and do nothing else: high bytes are cut to the
// machine's DMA width, and the low bytes of start and end are made even. A running frame is
// untouched, and a write to a count register never reaches DmaSnd.address.
#define DMASND_ADDRESS_WRITE(name, offset, text, high)                                                 \
	void DmaSnd_##name##_WriteByte()                                                                   \
	{                                                                                                  \
		uint8_t value = Reg(offset);                                                                   \
		if (high)                                                                                      \
			value &= M68000_DmaAddressHighMask();                                                      \
		else if ((offset) == 0x07 || (offset) == 0x13)                                                 \
			value &= 0xFE;                                                                             \
		Reg(offset) = value;                                                                           \
		TraceAddress("DMA snd " text ": 0x%02x at pos %d/%d video_cyc=%d %d@%d pc=%x instr_cycle %d\n", \
		             value);                                                                           \
	}
DMASND_ADDRESS_WRITE(FrameStartHigh, 0x03, "frame start high", true)
DMASND_ADDRESS_WRITE(FrameStartMed, 0x05, "frame start med", false)
DMASND_ADDRESS_WRITE(FrameStartLow, 0x07, "frame start low", false)
DMASND_ADDRESS_WRITE(FrameCountHigh, 0x09, "frame count high", true)
DMASND_ADDRESS_WRITE(FrameCountMed, 0x0B, "frame count med", false)
DMASND_ADDRESS_WRITE(FrameCountLow, 0x0D, "frame count low", false)
DMASND_ADDRESS_WRITE(FrameEndHigh, 0x0F, "frame end high", true)
DMASND_ADDRESS_WRITE(FrameEndMed, 0x11, "frame end med", false)
DMASND_ADDRESS_WRITE(FrameEndLow, 0x13, "frame end low", false)
#undef DMASND_ADDRESS_WRITE

// While playing the counter shows the next byte fetched; stopped, the frame
// start as the start registers hold it.
#define DMASND_COUNT_READ(name, offset, shift)                                                     \
	void DmaSnd_##name##_ReadByte()                                                                \
	{                                                                                              \
		Sound_GenerateToCycle(false);                                                              \
		const uint32_t counter = (DmaSnd.control & CONTROL_PLAY) ? DmaSnd.address : StartRegisters(); \
		Reg(offset) = static_cast<uint8_t>(counter >> (shift));                                    \
	}
DMASND_COUNT_READ(FrameCountHigh, 0x09, 16)
DMASND_COUNT_READ(FrameCountMed, 0x0B, 8)
DMASND_COUNT_READ(FrameCountLow, 0x0D, 0)
#undef DMASND_COUNT_READ

void DmaSnd_SoundMode_ReadByte() { Reg(0x21) = static_cast<uint8_t>(DmaSnd.mode); }

void DmaSnd_SoundMode_WriteByte()
{
	const uint8_t value = Reg(0x21);
	// Stereo pairs start on an even byte: a switch from mono at an odd
	// position drops one byte.
	if ((DmaSnd.mode & MODE_MONO) && !(value & MODE_MONO) && (DmaSnd.fifo_pos & 1)) {
		const uint16_t old = DmaSnd.fifo_pos;
		// Position and count move together, so the place of the next refill stays put: position 3
		// with 5 bytes becomes 4 with 4, and both refill at 0. The count is unsigned and must not
		// drop below zero, hence the test.
		DmaSnd.fifo_pos = (DmaSnd.fifo_pos + 1) & 7;
		if (DmaSnd.fifo_count > 0)
			DmaSnd.fifo_count--;
		LOG_TRACE(TRACE_DMASND, "DMA snd switching to stereo mode FIFO_pos %d->%d\n", old, DmaSnd.fifo_pos);
	}
	// Bit 7 and the low four bits are stored and read back, but only bits 0 and 1 choose the rate.
	DmaSnd.mode = value & 0x8F;
	Reg(0x21) = static_cast<uint8_t>(DmaSnd.mode);
	if (LOG_TRACE_LEVEL(TRACE_DMASND)) {
		int frame_cycles = 0, line = 0, line_cycle = 0;
		Video_GetBeamPosition(&frame_cycles, &line, &line_cycle);
		fprintf(TraceFile, "DMA snd mode write: 0x%02x mode=%s freq=%d video_cyc=%d %d@%d pc=%x instr_cycle %d\n",
		        value, (DmaSnd.mode & MODE_MONO) ? "mono" : "stereo", DMASND_RATES[DmaSnd.mode & MODE_RATE],
		        frame_cycles, line_cycle, line, m68k_getpc(), instr_base_cycles);
	}
}

/*-----------------------------------------------------------------------*/
/* Microwire */

void DmaSnd_MicrowireData_ReadWord()
{
	TraceAccess("Microwire data read: 0x%x video_cyc=%d %d@%d pc=%x instr_cycle %d\n", RegWord(0x22));
}

void DmaSnd_MicrowireData_WriteWord()
{
	const uint16_t value = RegWord(0x22);
	TraceAccess("Microwire data write: 0x%x video_cyc=%d %d@%d pc=%x instr_cycle %d\n", value);
	if (Lmc.bits_left != 0)
		return; // only the visible register changes until the next bit
	// The data write is what starts a transfer, so it works on a copy that later register writes
	// cannot disturb.
	Lmc.data = value;
	Lmc.bits_left = 16;
	Lmc.credit = 8;
	CycInt_AddRelative(8, CYCINT_CYCLES_CPU8, CYCINT_ID_DMASND_MICROWIRE);
}

void DmaSnd_MicrowireMask_ReadWord()
{
	TraceAccess("Microwire mask read: 0x%x video_cyc=%d %d@%d pc=%x instr_cycle %d\n", RegWord(0x24));
}

void DmaSnd_MicrowireMask_WriteWord()
{
	const uint16_t value = RegWord(0x24);
	TraceAccess("Microwire mask write: 0x%x video_cyc=%d %d@%d pc=%x instr_cycle %d\n", value);
	// The mask is latched only while no transfer runs, so a program must write it before the data.
	// A mask written during a transfer changes the visible register until the next shifted bit
	// overwrites it.
	if (Lmc.bits_left == 0)
		Lmc.mask = value;
}

// One bit per microsecond: 8 cycles of the 8 MHz clock. A late event shifts
// the bits it owes at once.
void DmaSnd_MicrowireEvent()
{
	// The Falcon's slot 11 ends the inverted mask of its Microwire stand-in.
	if (Config.System.nModelType == MACHINE_FALCON) {
		Crossbar_RestoreMicrowireMask();
		return;
	}
	// Credit the lateness (the pending count is zero or negative here).
	const int64_t late = (pending_count / CYCINT_UNITS_PER_CPU_CYCLE) >> CpuClockShift;
	Lmc.credit = static_cast<uint16_t>(Lmc.credit - late);
	CycInt_Acknowledge();
	int n = Lmc.bits_left;
	for (;;) {
		n--;
		// With n bits still to go, the data has moved left by 16 - n with zeros coming in, while
		// the mask rotates by the same amount. After the first bit a mask of 0x07FF reads 0x0FFE;
		// after the last the data reads 0 and the mask is back at its written value, which lets
		// programs poll for the end.
		const uint16_t data = static_cast<uint16_t>(Lmc.data << (16 - n));
		const uint16_t mask = RotateRight(Lmc.mask, n);
		Lmc.credit = static_cast<uint16_t>(Lmc.credit - 8);
		if (n == 0) {
			StoreRegisters(data, mask);
			Lmc.bits_left = 0;
			DecodeTransfer();
			return;
		}
		if (Lmc.credit <= 7) {
			Lmc.bits_left = static_cast<uint16_t>(n);
			Lmc.credit = static_cast<uint16_t>(8 - Lmc.credit);
			StoreRegisters(data, mask);
			CycInt_AddRelative(Lmc.credit, CYCINT_CYCLES_CPU8, CYCINT_ID_DMASND_MICROWIRE);
			return;
		}
	}
}

void DmaSnd_DesignLmcFilters()
{
	const uint32_t rate = AudioOutputRate;
	// An output rate outside 8000 to 96000 Hz is designed for as if it were 44100 Hz.
	const long double fs = (rate >= 8000 && rate <= 96000) ? rate : 44100;
	long double fc = 8438.755859375L, step = 2, top = 12;
	// The treble corner is held to 0.4 of a low output rate, for example 6400 Hz at 16000 Hz. That
	// keeps it below half the rate, where the tangent used for the design would run to infinity.
	if (rate >= 8000 && rate <= 96000 && 0.4L * rate < 8438.755859375L) {
		fc = static_cast<float>(0.4L * rate);
		step = static_cast<float>(0.8L * rate / fc);
		top = step * 12 * 0.5L;
	}
	constexpr long double PI = 3.141592653589793238462643383279502884L;
	const long double tt = static_cast<float>(std::tan(PI * fc / fs));
	// Entry 12 boosts by about 12 dB, entry 6 is flat and entry 0 cuts by about 12 dB. At entry 6
	// the gain g is 1, so b0 is 1 and b1 equals a: numerator and denominator cancel and the sound
	// passes unchanged. Each treble shelf leaves the lowest frequencies at gain 1 and reaches g at
	// half the output rate.
	for (int k = 12; k >= 0; k--) {
		const long double db = top - step * (12 - k);
		const long double g = static_cast<float>(std::pow(10.0L, db / 20));
		// Boost and cut place the pole differently; the two formulas agree at g = 1.
		const long double a = g >= 1 ? (tt - 1) / (tt + 1) : (g * tt - 1) / (g * tt + 1);
		Lmc.treble_table[k] = {static_cast<float>(a), static_cast<float>(1 + (1 - a) * (g - 1) / 2),
		                       static_cast<float>(a + (a - 1) * (g - 1) / 2)};
	}
	const long double tb = static_cast<float>(std::tan(371.5759505334906L / fs));
	// The bass shelves work the other way round: gain g at the lowest frequencies and 1 at half
	// the output rate. Setting 9 gives 2 * 9 - 12 = 6 dB, a g of about 2.
	for (int k = 12; k >= 0; k--) {
		const long double db = 2.0L * k - 12;
		const long double g = static_cast<float>(std::pow(10.0L, db / 20));
		const long double a = g >= 1 ? (tb - 1) / (tb + 1) : (tb - g) / (tb + g);
		Lmc.bass_table[k] = {static_cast<float>(a), static_cast<float>(1 + (1 + a) * (g - 1) / 2),
		                     static_cast<float>(a + (1 + a) * (g - 1) / 2)};
	}
	// The coefficients in use are copies worked out from the tables, so new tables have no effect
	// until they are combined again.
	CombineFilter();
	ComputeGainFactors();
}

/*-----------------------------------------------------------------------*/
/* Generation */

void DmaSnd_GenerateAndMix(uint32_t first, uint32_t count)
{
	// With nothing left to play, the last held level is repeated instead of dropping to zero, so
	// the end of a sound makes no step. The frames still go through FilterOutput, since volume and
	// tone apply to the YM as well.
	if (!(DmaSnd.control & CONTROL_PLAY) && DmaSnd.fifo_count == 0) {
		for (uint32_t n = 0, i = first; n < count; n++, i = (i + 1) % SOUND_RING_FRAMES)
			PutHeld(i);
	} else {
		const uint64_t dma_rate = static_cast<uint64_t>(DMASND_RATES[DmaSnd.mode & MODE_RATE]);
		const uint64_t out_rate = AudioOutputRate ? AudioOutputRate : 44100;
		// Set before the first ConsumeInputFrame, because FilterInput chooses its form by it.
		DmaSnd.lowpass = out_rate < dma_rate;
		// Input frames per output frame in 32.32 fixed point. At a DMA rate of 50066 Hz and an
		// output rate of 44100 Hz this is about 1.135: mostly one input frame per output frame,
		// and two about every seventh time.
		const uint64_t step = (dma_rate << 32) / out_rate;
		// After a start, one input frame is taken before any output so that the filter history
		// already holds it.
		if (DmaSnd.first_sample_needed) {
			ConsumeInputFrame();
			DmaSnd.first_sample_needed = false;
		}
		for (uint32_t n = 0, i = first; n < count; n++, i = (i + 1) % SOUND_RING_FRAMES) {
			PutHeld(i);
			DmaSnd.position += step;
			for (uint64_t k = DmaSnd.position >> 32; k > 0; k--)
				ConsumeInputFrame();
			// The whole part has been spent on input frames; the fraction stays for the next
			// output frame and the next call, so the pitch does not depend on how the output is
			// cut into pieces.
			DmaSnd.position &= 0xFFFFFFFFu;
		}
	}
	FilterOutput(first, count);
}

void DmaSnd_HblUpdate()
{
	if (!SteFamily())
		return;
	if (DmaSnd.control & CONTROL_PLAY)
		FifoRefill();
	// The FIFO is topped up, sound is generated up to this cycle, and the bytes this used are
	// replaced. The play bit is tested again because generating may have ended the last frame. A
	// stopped channel with bytes left is still run until it is empty.
	if ((DmaSnd.control & CONTROL_PLAY) || DmaSnd.fifo_count > 0) {
		Sound_GenerateToCycle(false);
		if (DmaSnd.control & CONTROL_PLAY)
			FifoRefill();
	}
}

bool DmaSnd_IsPlaying() { return DmaSnd.control & CONTROL_PLAY; }

/*-----------------------------------------------------------------------*/
/* Reset and snapshot */

void DmaSnd_Reset(bool cold)
{
	DmaSnd.control = 0;
	DmaSnd.mode = 0;
	DmaSnd.fifo_pos = DmaSnd.fifo_count = 0;
	DmaSnd.held_left = DmaSnd.held_right = 0;
	// The filters start from silence: whatever they last held (a click, or
	// worse) does not play on after the reset.
	memset(DmaSnd.history, 0, sizeof DmaSnd.history);
	for (auto &channel : Lmc.w)
		channel[0] = channel[1] = 0;
	// The count registers need no clearing, as a read while stopped rebuilds them from the start
	// registers.
	for (uint32_t offset : {0x03u, 0x05u, 0x07u, 0x0Fu, 0x11u, 0x13u})
		Reg(offset) = 0;
	// Only a cold reset touches the LMC1992 settings; a warm one keeps volume and tone. The cold
	// values are flat tone and the lowest gains, a factor of 7 * 655 / 2^31, so nothing is heard
	// until a program raises the volumes.
	if (cold) {
		Lmc.mixing = 0;
		Lmc.bass = Lmc.treble = 6;
		Lmc.master_gain = LmcMasterGain[0];
		Lmc.left_gain = Lmc.right_gain = LmcSideGain[0];
	}
	// Must follow the settings above, because it also derives the combined filter and the gain
	// factors from them.
	DmaSnd_DesignLmcFilters();
	Lmc.bits_left = 0;
	Lmc.credit = 8;
}

namespace {

// The sizes are part of the snapshot layout: 20 bytes for ten 16-bit settings, and 85 floats,
// which are two tables of 13 shelves with 3 values each, 5 coefficients and 2 factors. Changing
// one makes older snapshots unreadable.
constexpr int REG_BLOCK = 32, LMC_BLOCK = 20, FILTER_FLOATS = 13 * 3 * 2 + 5 + 2, FILTER_BLOCK = FILTER_FLOATS * 4;
static_assert(FILTER_BLOCK == 340, "the filter block holds 85 floats");

// The float travels as its bit pattern in little-endian order, so a value comes back exactly and
// the snapshot does not depend on the host's byte order.
void StoreFloat(uint8_t *p, float f)
{
	uint32_t bits;
	memcpy(&bits, &f, 4);
	MemorySnapShot_StoreLE(p, bits, 4);
}

float LoadFloat(const uint8_t *p)
{
	const uint32_t bits = static_cast<uint32_t>(MemorySnapShot_LoadLE(p, 4));
	float f;
	memcpy(&f, &bits, 4);
	return f;
}

// The filter's floats in their snapshot order.
std::array<float *, FILTER_FLOATS> FilterFields()
{
	// Save and restore both walk this list, so they cannot disagree on the order; the bass table
	// comes before the treble table.
	std::array<float *, FILTER_FLOATS> f{};
	int k = 0;
	for (LmcShelf *table : {Lmc.bass_table, Lmc.treble_table})
		for (int i = 0; i < 13; i++) {
			f[k++] = &table[i].a;
			f[k++] = &table[i].b0;
			f[k++] = &table[i].b1;
		}
	for (float *field : {&Lmc.a1, &Lmc.a2, &Lmc.b0, &Lmc.b1, &Lmc.b2, &Lmc.left_factor, &Lmc.right_factor})
		f[k++] = field;
	return f;
}

// The position in this list fixes the byte offset in the block, two bytes each. The restore checks
// read bits_left at 4, mixing at 8, bass at 10 and treble at 12, so reordering the list means
// changing those offsets too.
std::array<uint16_t *, 10> LmcFields()
{
	return {&Lmc.data,  &Lmc.mask,   &Lmc.bits_left,   &Lmc.credit,    &Lmc.mixing,
	        &Lmc.bass, &Lmc.treble, &Lmc.master_gain, &Lmc.left_gain, &Lmc.right_gain};
}

} // namespace

void DmaSnd_MemorySnapShot_Capture(bool save)
{
	// The register block starts zeroed because its bytes 2 and 3 belong to no field and would
	// otherwise save whatever was on the stack.
	uint8_t control[2], regs_block[REG_BLOCK] = {}, lmc[LMC_BLOCK], filter[FILTER_BLOCK];
	const auto lmc_fields = LmcFields();
	const auto filter_fields = FilterFields();
	if (save) {
		MemorySnapShot_StoreLE(control, DmaSnd.control, 2);
		uint8_t *p = regs_block;
		MemorySnapShot_StoreLE(p, DmaSnd.mode, 2);
		MemorySnapShot_StoreLE(p + 4, DmaSnd.frame_start, 4);
		MemorySnapShot_StoreLE(p + 8, DmaSnd.frame_end, 4);
		MemorySnapShot_StoreLE(p + 12, DmaSnd.address, 4);
		memcpy(p + 16, DmaSnd.fifo, 8);
		MemorySnapShot_StoreLE(p + 24, DmaSnd.fifo_pos, 2);
		MemorySnapShot_StoreLE(p + 26, DmaSnd.fifo_count, 2);
		MemorySnapShot_StoreLE(p + 28, static_cast<uint16_t>(DmaSnd.held_left), 2);
		MemorySnapShot_StoreLE(p + 30, static_cast<uint16_t>(DmaSnd.held_right), 2);
		for (size_t i = 0; i < lmc_fields.size(); i++)
			MemorySnapShot_StoreLE(lmc + 2 * i, *lmc_fields[i], 2);
		for (size_t i = 0; i < filter_fields.size(); i++)
			StoreFloat(filter + 4 * i, *filter_fields[i]);
	}
	// The four transfers run in both directions and their order is the file's layout. On a save
	// they write the blocks filled above; on a restore they fill them.
	MemorySnapShot_Transfer(control, sizeof control);
	MemorySnapShot_Transfer(regs_block, sizeof regs_block);
	MemorySnapShot_Transfer(lmc, sizeof lmc);
	MemorySnapShot_Transfer(filter, sizeof filter);
	if (save || MemorySnapShot_HasFailed())
		return;

	// FIFO position and count index the FIFO; the mixing selects a path and
	// the settings index the shelf tables: values no chip holds are refused.
	const uint16_t fifo_pos = static_cast<uint16_t>(MemorySnapShot_LoadLE(regs_block + 24, 2));
	const uint16_t fifo_count = static_cast<uint16_t>(MemorySnapShot_LoadLE(regs_block + 26, 2));
	const uint16_t bits_left = static_cast<uint16_t>(MemorySnapShot_LoadLE(lmc + 4, 2));
	const uint16_t mixing = static_cast<uint16_t>(MemorySnapShot_LoadLE(lmc + 8, 2));
	const uint16_t bass = static_cast<uint16_t>(MemorySnapShot_LoadLE(lmc + 10, 2));
	const uint16_t treble = static_cast<uint16_t>(MemorySnapShot_LoadLE(lmc + 12, 2));
	// A coefficient that is not a finite number (no design gives one) would
	// turn the filter's output into a full-scale constant.
	bool finite = true;
	for (size_t i = 0; i < filter_fields.size(); i++)
		finite = finite && std::isfinite(LoadFloat(filter + 4 * i));
	// Every check comes before the first assignment, so a refused snapshot leaves the running
	// sound state as it was. A count of 8 is a full FIFO and 16 bits left is a transfer just
	// started, so both are accepted.
	if (fifo_pos > 7 || fifo_count > 8 || bits_left > 16 || mixing > 3 || bass > 15 || treble > 15 || !finite) {
		MemorySnapShot_MarkFailed();
		return;
	}
	// The same masks as in the register writes, so a restored control or mode holds no bits that a
	// program could not have set.
	DmaSnd.control = static_cast<uint16_t>(MemorySnapShot_LoadLE(control, 2)) & (CONTROL_PLAY | CONTROL_REPEAT);
	DmaSnd.mode = static_cast<uint16_t>(MemorySnapShot_LoadLE(regs_block, 2)) & 0x8F;
	DmaSnd.frame_start = static_cast<uint32_t>(MemorySnapShot_LoadLE(regs_block + 4, 4));
	DmaSnd.frame_end = static_cast<uint32_t>(MemorySnapShot_LoadLE(regs_block + 8, 4));
	DmaSnd.address = static_cast<uint32_t>(MemorySnapShot_LoadLE(regs_block + 12, 4));
	memcpy(DmaSnd.fifo, regs_block + 16, 8);
	DmaSnd.fifo_pos = fifo_pos;
	DmaSnd.fifo_count = fifo_count;
	DmaSnd.held_left = static_cast<int16_t>(MemorySnapShot_LoadLE(regs_block + 28, 2));
	DmaSnd.held_right = static_cast<int16_t>(MemorySnapShot_LoadLE(regs_block + 30, 2));
	for (size_t i = 0; i < lmc_fields.size(); i++)
		*lmc_fields[i] = static_cast<uint16_t>(MemorySnapShot_LoadLE(lmc + 2 * i, 2));
	for (size_t i = 0; i < filter_fields.size(); i++)
		*filter_fields[i] = LoadFloat(filter + 4 * i);
	// The saved coefficients were designed for the saving run's output
	// rate: designed again for this run's, from the restored settings.
	DmaSnd_DesignLmcFilters();
}
