// The Falcon's sound crossbar: registers, routing, the two clocks, DMA
// playback and recording, and the per-word transfers between the sources
// and the destinations.
//
// Each tick of a clock serves one channel slot: with t tracks a frame of 2t
// ticks carries the left and right words of every track, so a clock's
// cycles per sample count per channel word.
#include "sound/crossbar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "configuration.h"
#include "cpu/cpuconfig.h"
#include "cycint.h"
#include "cycles.h"
#include "log.h"
#include "m68000.h"
#include "memory.h"
#include "memorysnapshot.h"
#include "dsp/dsp.h"
#include "io/mfp.h"
#include "sound/audio.h"
#include "sound/codec.h"
#include "sound/sound.h"

// A guest may start the sound DMA with a bad buffer again and again: the line is throttled.
static Log_Throttle crossbar_lines = {"Crossbar DMA lines: further reports suppressed until the next reset."};

CrossbarState Crossbar;

const uint32_t CrossbarCodecRates[16] = {
	0,     49170, 32780, 24585, 19668, 16390, 14049, 12292,
	10927, 9834,  8940,  8195,  7565,  7024,  6556,  6146,
};
const uint32_t Crossbar32MhzRates[16] = {
	0,     62500, 41666, 31250, 25000, 20833, 17857, 15624,
	13889, 12500, 11363, 10416, 9615,  8928,  8333,  7812,
};
const uint32_t CrossbarSteRates[4] = {6258, 12517, 25033, 50066};

namespace {

constexpr uint32_t REG_BASE = 0xFF8900;
constexpr uint8_t CONTROL_PLAY = 0x01, CONTROL_PLAY_REPEAT = 0x02, CONTROL_RECORD = 0x10,
                  CONTROL_RECORD_REPEAT = 0x20, CONTROL_RECORD_SET = 0x80;
constexpr int MFP_CHANNEL_GPIP7 = 15;
constexpr uint8_t TIMER_EVENT_COUNT = 8;
constexpr uint32_t CLOCK_SELECT_25MHZ = 0, CLOCK_SELECT_32MHZ = 2;
constexpr uint32_t DMA_ADDRESS_MASK = 0xFFFFFF;

// Sources as a destination's field names them
enum Source : uint32_t { SOURCE_DMA_PLAY = 0, SOURCE_DSP_TX = 1, SOURCE_EXTERNAL = 2, SOURCE_ADC = 3 };

uint8_t &Reg(uint32_t offset) { return AtariMemory[REG_BASE + offset]; }
uint16_t RegWord(uint32_t offset) { return static_cast<uint16_t>(Memory_LoadBE16(&Reg(offset))); }

/*-----------------------------------------------------------------------*/
/* DMA memory: ST RAM only, inside the 24-bit address space */

uint8_t DmaByte(uint32_t address)
{
	address &= DMA_ADDRESS_MASK;
	return address < STRamSize ? AtariMemory[address] : 0;
}

void DmaStoreByte(uint32_t address, uint8_t value)
{
	address &= DMA_ADDRESS_MASK;
	if (address < STRamSize)
		AtariMemory[address] = value;
}

/*-----------------------------------------------------------------------*/
/* DMA channels */

void LatchFrame(CrossbarDmaChannel &ch, const CrossbarFrameRegisters &regs, const char *name, bool warn)
{
	ch.position = 0;
	ch.start = regs.start;
	ch.end = regs.end;
	ch.size = ch.end - ch.start;
	if (warn && ch.start >= ch.end)
		Log_Throttled(crossbar_lines, LOG_WARN, "crossbar DMA %s: Illegal buffer size (from 0x%06x to 0x%06x)\n", name,
		              ch.start, ch.end);
}

// A repeated frame is latched again at its end; the warning of an illegal
// frame is given once, not at every reload of the same frame.
void RelatchFrame(CrossbarDmaChannel &ch, const CrossbarFrameRegisters &regs, const char *name)
{
	const bool same = ch.start == regs.start && ch.end == regs.end;
	LatchFrame(ch, regs, name, !same);
}

// The end of a frame reaches the MFP as GPIP 7 and as timer A's event input.
void SignalFrameEnd(const CrossbarDmaChannel &ch, const char *what)
{
	if (ch.gpip7_at_end) {
		LOG_TRACE(TRACE_CROSSBAR, "Crossbar : MFP15 (IT7) interrupt from DMA %s\n", what);
		MFP_RaiseChannel(MFP_CHANNEL_GPIP7, 0);
	}
	if (ch.timer_a_at_end && (MfpRegisters.TACR & 0x0F) == TIMER_EVENT_COUNT) {
		LOG_TRACE(TRACE_CROSSBAR, "Crossbar : MFP Timer A interrupt from DMA %s\n", what);
		MFP_TimerA_CountEvent();
	}
}

void StopChannel(CrossbarDmaChannel &ch, uint8_t control_bit)
{
	ch.enabled = false;
	ch.repeat = false;
	Reg(0x01) &= static_cast<uint8_t>(~control_bit);
	Crossbar.control_copy &= static_cast<uint16_t>(~control_bit);
}

void RecordSample(int16_t value)
{
	CrossbarDmaChannel &ch = Crossbar.record;
	if (!ch.enabled)
		return;
	const uint32_t address = ch.start + ch.position;
	if (Crossbar.sixteen_bit || Crossbar.stereo) {
		DmaStoreByte(address, static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
		DmaStoreByte(address + 1, static_cast<uint8_t>(value));
		ch.position += 2;
	} else {
		DmaStoreByte(address, static_cast<uint8_t>(value));
		ch.position += 1;
	}
	if (ch.position < ch.size)
		return;
	SignalFrameEnd(ch, "record");
	if (ch.repeat)
		RelatchFrame(ch, Crossbar.record_regs, "Record");
	else
		StopChannel(ch, CONTROL_RECORD);
}

void ReceiveAtDsp(uint32_t value, int frame_sync)
{
	DSP_SsiWriteRxValue(value);
	if (frame_sync >= 0)
		DSP_SsiReceiveFrameSync(frame_sync);
	DSP_SsiReceive();
}

// The clock whose tick is being served: a word sent to the DSP's receiver
// arrives at that clock's next tick.
bool ticking_clock32;

// A word into the DSP's receiver. A word the DSP asked for by its record
// handshake goes at once, without the frame sync; any other is shifted in
// during its slot and received at the slot's end, the next tick of its
// clock (ReceiveFromWire). A DSP that answers each word at once thus
// transmits it two slots later, in the channel it came from.
void SendToDsp(int16_t value, bool frame_start)
{
	if (Crossbar.dsp_rx_tristated)
		return;
	const uint32_t word = static_cast<uint32_t>(static_cast<int32_t>(value)) & 0xFFFFFF;
	if (Crossbar.record_handshake) {
		Crossbar.record_handshake = false;
		ReceiveAtDsp(word, -1);
		return;
	}
	Crossbar.dsp_rx_wire = CrossbarWire{word, frame_start, true, ticking_clock32};
}

// A tick of a clock ends the slot of the word its last tick sent.
void ReceiveFromWire(bool clock32)
{
	ticking_clock32 = clock32;
	CrossbarWire &wire = Crossbar.dsp_rx_wire;
	if (!wire.pending || wire.on_clock32 != clock32)
		return;
	wire.pending = false;
	if (!Crossbar.dsp_rx_tristated)
		ReceiveAtDsp(wire.value, wire.frame_start ? 1 : 0);
}

uint32_t NextSlot(uint32_t slot) { return slot + 1 >= 2 * Crossbar.tracks ? 0 : slot + 1; }

// One playback word in `slot` of its clock's frame.
void PlaySample(uint32_t slot)
{
	CrossbarDmaChannel &ch = Crossbar.play;
	// Outside the handshake the channel keeps to its clock's frame: started
	// within a frame, it waits for the next one, so that its first word
	// lands in the left slot of track 0 (the DSP's transmitter and receiver
	// count their slots in the same frame).
	if (!Crossbar.dsp_rx_from_dma_play_handshake && ch.frame_counter != slot) {
		if (slot != 0)
			return;
		ch.frame_counter = 0;
	}
	const uint32_t address = ch.start + ch.position;
	int16_t value;
	uint32_t advance;
	int factor;
	if (Crossbar.sixteen_bit) {
		value = static_cast<int16_t>(DmaByte(address) << 8 | DmaByte(address + 1));
		advance = 2;
		factor = 1;
	} else {
		value = static_cast<int8_t>(DmaByte(address));
		factor = 64;
		// A mono frame's byte serves both channel slots of its track.
		advance = Crossbar.stereo || (ch.frame_counter & 1) ? 1 : 0;
	}

	if (Crossbar.dsp_rx_from_dma_play_handshake) {
		// The DSP paces the transfer: nothing moves until it asks.
		if (!Crossbar.record_handshake)
			return;
		ch.position += advance;
		if (Crossbar.dma_play_clock == CLOCK_SELECT_32MHZ) {
			const int16_t raw = value;
			value = static_cast<int16_t>(Crossbar.handshake_previous * 4 + ((static_cast<uint16_t>(raw) & 0xC000) >> 14));
			Crossbar.handshake_previous = static_cast<uint16_t>(raw);
		}
	} else {
		ch.position += advance;
	}

	if (Crossbar.record_from_dma_play) {
		LOG_TRACE(TRACE_CROSSBAR, "Crossbar : DMA Play --> DMA record\n");
		RecordSample(value);
	}
	if (Crossbar.dac_from_dma_play) {
		LOG_TRACE(TRACE_CROSSBAR, "Crossbar : DMA Play --> DAC\n");
		Codec_WriteDac(ch.frame_counter, static_cast<int16_t>(value * factor));
	}
	if (Crossbar.dsp_rx_from_dma_play && !Crossbar.dsp_rx_tristated) {
		LOG_TRACE(TRACE_CROSSBAR, "Crossbar : DMA Play --> DSP record\n");
		SendToDsp(value, ch.frame_counter == 0);
	}
	ch.frame_counter = NextSlot(ch.frame_counter);

	if (ch.position < ch.size)
		return;
	SignalFrameEnd(ch, "play");
	if (ch.repeat) {
		RelatchFrame(ch, Crossbar.play_regs, "Play");
	} else {
		Sound_GenerateToCycle(false);
		StopChannel(ch, CONTROL_PLAY);
	}
}

// The DSP transmitter's word of `slot` of its clock's frame.
void DspTransmitSample(uint32_t slot)
{
	if (Crossbar.dsp_tx_tristated)
		return;
	if (Crossbar.record_from_dsp_tx_handshake) {
		if (!Crossbar.record.enabled || !Crossbar.play_handshake)
			return;
		DSP_SsiTransmit();
		const int16_t value = static_cast<int16_t>(DSP_SsiReadTxValue());
		Crossbar.play_handshake = false;
		RecordSample(value);
		return;
	}
	if (!Crossbar.dac_from_dsp_tx && !Crossbar.record_from_dsp_tx && !Crossbar.dsp_rx_from_dsp_tx)
		return;
	DSP_SsiTransmitFrameSync(slot == 0 ? 1 : 0);
	DSP_SsiTransmit();
	const uint32_t word = DSP_SsiReadTxValue();
	const int16_t value = static_cast<int16_t>(word);
	LOG_TRACE(TRACE_CROSSBAR, "Crossbar : DSP --> Crossbar transfer\t0x%06x\n", word);
	if (Crossbar.dac_from_dsp_tx)
		Codec_WriteDac(slot, value);
	if (Crossbar.record_from_dsp_tx)
		RecordSample(value);
	if (Crossbar.dsp_rx_from_dsp_tx)
		SendToDsp(value, slot == 0);
}

void AdcSample()
{
	const uint32_t slot = Crossbar.adc_channel_right ? 1 : 0;
	const int16_t value = Codec_ReadAdc();
	if (Crossbar.dsp_rx_from_adc)
		SendToDsp(value, slot == 0);
	if (Crossbar.record_from_adc)
		RecordSample(value);
	if (Crossbar.dac_from_adc)
		Codec_WriteDac(slot, value);
}

/*-----------------------------------------------------------------------*/
/* Clocks */

// An event takes its lateness (the pending count is zero or negative when
// it fires) into account for its next delays.
void TakeLateness(CrossbarClock &clock)
{
	clock.lateness += static_cast<uint32_t>(-pending_count / CYCINT_UNITS_PER_CPU_CYCLE);
	CycInt_Acknowledge();
}

void Reschedule(CrossbarClock &clock, int id)
{
	uint32_t n = clock.cycles;
	clock.fraction_acc += clock.fraction;
	if (clock.fraction_acc > 0xFFFF) {
		clock.fraction_acc -= 0x10000;
		n++;
	}
	uint32_t delay = 0;
	if (clock.lateness < n) {
		delay = n - clock.lateness;
		clock.lateness = 0;
	} else {
		clock.lateness -= n;
	}
	CycInt_AddRelative(static_cast<int>(delay), CYCINT_CYCLES_CPU, id);
}

void ComputeClock(CrossbarClock &clock, double cpu_hz, uint32_t rate)
{
	const double x = cpu_hz / rate / Crossbar.tracks * 0.5;
	const double whole = std::trunc(x);
	clock.cycles = static_cast<uint32_t>(whole);
	clock.fraction = static_cast<uint32_t>(std::trunc((x - whole) * 65536));
}

/*-----------------------------------------------------------------------*/
/* Routing */

void SetRouting(uint16_t source, uint16_t destination)
{
	CrossbarState &x = Crossbar;
	x.dsp_tx_tristated = !(source & 0x80);
	x.dsp_tx_handshake_bit = source & 0x10;
	x.dsp_tx_clock = (source >> 5) & 3;
	x.dma_play_clock = (source >> 1) & 3;

	const uint32_t dsp_rx_source = (destination >> 5) & 3;
	const uint32_t record_source = (destination >> 1) & 3;
	const uint32_t dac_source = (destination >> 13) & 3;
	x.dsp_rx_tristated = !(destination & 0x80);
	x.dsp_rx_handshake_bit = destination & 0x10;
	x.dsp_rx_from_dma_play = dsp_rx_source == SOURCE_DMA_PLAY;
	x.dsp_rx_from_dsp_tx = dsp_rx_source == SOURCE_DSP_TX;
	x.dsp_rx_from_adc = dsp_rx_source == SOURCE_ADC;
	// DMA playback waits for the DSP's record handshake only when the DSP's
	// receiver is connected (bit 7) to DMA playback (bits 5-6 clear) with its
	// handshake on (bit 4 clear), and the playback source asks for the
	// handshake (bit 0 clear). The receiver's reset field, 0, is tristated.
	x.dsp_rx_from_dma_play_handshake = (destination & 0xF0) == 0x80 && !(source & 0x01);
	x.record_from_dma_play = record_source == SOURCE_DMA_PLAY;
	x.record_from_dsp_tx = record_source == SOURCE_DSP_TX;
	x.record_from_adc = record_source == SOURCE_ADC;
	x.record_from_dsp_tx_handshake = (destination & 0x0F) == 0x2;
	x.dac_from_dma_play = dac_source == SOURCE_DMA_PLAY;
	x.dac_from_dsp_tx = dac_source == SOURCE_DSP_TX;
	x.dac_from_adc = dac_source == SOURCE_ADC;
}

/*-----------------------------------------------------------------------*/
/* Frame registers */

CrossbarFrameRegisters &SelectedSet() { return Crossbar.record_set_selected ? Crossbar.record_regs : Crossbar.play_regs; }

// The byte of a frame register at `shift`; the others keep their value.
void WriteFrameByte(uint32_t &reg, uint32_t offset, int shift, bool even)
{
	uint8_t byte = Reg(offset);
	if (even)
		byte &= 0xFE;
	reg = (reg & ~(0xFFu << shift)) | static_cast<uint32_t>(byte) << shift;
}

void ReadFrameByte(uint32_t value, uint32_t offset, int shift) { Reg(offset) = static_cast<uint8_t>(value >> shift); }

uint32_t CurrentAddress()
{
	const CrossbarDmaChannel &ch = Crossbar.record_set_selected ? Crossbar.record : Crossbar.play;
	return ch.start + ch.position;
}

void TraceWrite(const char *format, unsigned value) { LOG_TRACE(TRACE_CROSSBAR, format, value); }

} // namespace

/*-----------------------------------------------------------------------*/
/* Registers */

void Crossbar_SoundDmaControl_WriteByte()
{
	const uint8_t value = Reg(0x00);
	TraceWrite("Crossbar : $ff8900 (Sound DMA control) write: 0x%02x\n", value);
	Crossbar.play.gpip7_at_end = value & 0x01;
	Crossbar.record.gpip7_at_end = value & 0x02;
	Crossbar.play.timer_a_at_end = value & 0x04;
	Crossbar.record.timer_a_at_end = value & 0x08;
}

void Crossbar_AdditionalDmaControl_WriteByte()
{
	const uint8_t value = Reg(0x01);
	TraceWrite("Crossbar : $ff8901 (additional Sound DMA control) write: 0x%02x\n", value);
	CrossbarState &x = Crossbar;
	x.record_set_selected = value & CONTROL_RECORD_SET;

	if (x.play.enabled && !(value & CONTROL_PLAY)) {
		Sound_GenerateToCycle(false);
		x.play.enabled = x.play.repeat = false;
		x.control_copy = value;
	} else if (!x.play.enabled && (value & CONTROL_PLAY)) {
		x.control_copy = value;
		x.play.enabled = true;
		x.play.repeat = value & CONTROL_PLAY_REPEAT;
		// A frame starts with the left word of its first track, whichever
		// slot the last playback stopped at (else the channels swap).
		x.play.frame_counter = 0;
		LatchFrame(x.play, x.play_regs, "Play", true);
	}

	if (x.record.enabled && !(value & CONTROL_RECORD)) {
		x.record.enabled = x.record.repeat = false;
		x.control_copy = value;
	} else if (!x.record.enabled && (value & CONTROL_RECORD)) {
		x.control_copy = value;
		x.record.enabled = true;
		x.record.repeat = value & CONTROL_RECORD_REPEAT;
		LatchFrame(x.record, x.record_regs, "Record", true);
	}
}

#define CROSSBAR_FRAME_REGISTER(name, field, offset, shift, even, text)                     \
	void Crossbar_##name##_ReadByte() { ReadFrameByte(SelectedSet().field, offset, shift); } \
	void Crossbar_##name##_WriteByte()                                                      \
	{                                                                                       \
		TraceWrite("Crossbar : " text " write: 0x%02x\n", Reg(offset));                       \
		WriteFrameByte(SelectedSet().field, offset, shift, even);                           \
	}
CROSSBAR_FRAME_REGISTER(FrameStartHigh, start, 0x03, 16, false, "$ff8903 (sound frame start high)")
CROSSBAR_FRAME_REGISTER(FrameStartMed, start, 0x05, 8, false, "$ff8905 (sound frame start med)")
CROSSBAR_FRAME_REGISTER(FrameStartLow, start, 0x07, 0, true, "$ff8907 (sound frame start low)")
CROSSBAR_FRAME_REGISTER(FrameEndHigh, end, 0x0F, 16, false, "$ff890f (sound frame end high)")
CROSSBAR_FRAME_REGISTER(FrameEndMed, end, 0x11, 8, false, "$ff8911 (sound frame end med)")
CROSSBAR_FRAME_REGISTER(FrameEndLow, end, 0x13, 0, true, "$ff8913 (sound frame end low)")
#undef CROSSBAR_FRAME_REGISTER

// The count registers read the channel's address; a write is only stored.
#define CROSSBAR_COUNT_REGISTER(name, offset, shift, text)                                 \
	void Crossbar_##name##_ReadByte() { ReadFrameByte(CurrentAddress(), offset, shift); }  \
	void Crossbar_##name##_WriteByte()                                                     \
	{                                                                                      \
		TraceWrite("Crossbar : " text " write: 0x%02x\n", Reg(offset));                      \
		WriteFrameByte(SelectedSet().count, offset, shift, false);                         \
	}
CROSSBAR_COUNT_REGISTER(FrameCountHigh, 0x09, 16, "$ff8909 (sound frame count high)")
CROSSBAR_COUNT_REGISTER(FrameCountMed, 0x0B, 8, "$ff890b (sound frame count med)")
CROSSBAR_COUNT_REGISTER(FrameCountLow, 0x0D, 0, "$ff890d (sound frame count low)")
#undef CROSSBAR_COUNT_REGISTER

void Crossbar_SoundModeControl_WriteByte()
{
	const uint8_t value = Reg(0x20);
	TraceWrite("Crossbar : $ff8920 (sound mode control) write: 0x%02x\n", value);
	Crossbar.tracks = (value & 3) + 1u;
	// Bits 4 and 5 name the track the DAC plays.
	Crossbar.monitored_track = static_cast<uint16_t>((value >> 4) & 3);
	// The cycles per sample follow at the next mode or divider write. A
	// slot beyond the new frame starts the frame again.
	if (Crossbar.play.frame_counter >= 2 * Crossbar.tracks)
		Crossbar.play.frame_counter = 0;
	for (CrossbarClock *clock : {&Crossbar.clock25, &Crossbar.clock32})
		if (clock->slot >= 2 * Crossbar.tracks)
			clock->slot = 0;
}

void Crossbar_AdditionalModeControl_WriteByte()
{
	const uint8_t value = Reg(0x21);
	TraceWrite("crossbar : $ff8921 (additional sound mode control) write: 0x%02x\n", value);
	Crossbar.ste_rate_index = value & 3;
	Crossbar.sixteen_bit = value & 0x40;
	Crossbar.stereo = !(value & 0x80);
	Recalculate_clock_Cycles();
}

// The guest sees the mask inverted for 8 cycles from the write, as while
// an STE Microwire transfer shifts it. The cycle-exact mode counts them
// from the write's place in its instruction: the instruction's earlier
// cycles are charged only at its end.
void Crossbar_MicrowireMask_WriteWord()
{
	const uint16_t value = RegWord(0x24);
	TraceWrite("Crossbar : $ff8924 (MicroWire Mask) write: 0x%04x\n", value);
	const uint16_t inverted = static_cast<uint16_t>(~value);
	Memory_StoreBE16(&Reg(0x24), inverted);
	TraceWrite("Crossbar : $ff8924 (MicroWire Mask) NOT value: 0x%04x\n", inverted);
	CycInt_AddRelativeWithOffset(8, CYCINT_CYCLES_CPU, CYCINT_ID_DMASND_MICROWIRE,
	                             cpu_cycle_exact_timing() ? Cycles_InstrOffsetOnWrite() * CYCINT_UNITS_PER_CPU_CYCLE : 0);
}

void Crossbar_RestoreMicrowireMask()
{
	CycInt_Acknowledge();
	const uint16_t original = static_cast<uint16_t>(~RegWord(0x24));
	Memory_StoreBE16(&Reg(0x24), original);
	TraceWrite("Crossbar : $ff8924 (MicroWire Mask) NOT value to original: 0x%04x\n", original);
}

void Crossbar_SourceDevice_WriteWord()
{
	TraceWrite("Crossbar : $ff8930 (source device) write: 0x%04x\n", RegWord(0x30));
	SetRouting(RegWord(0x30), RegWord(0x32));
}

void Crossbar_DestinationDevice_WriteWord()
{
	TraceWrite("Crossbar : $ff8932 (destination device) write: 0x%04x\n", RegWord(0x32));
	SetRouting(RegWord(0x30), RegWord(0x32));
}

void Crossbar_ExtClockDivider_WriteByte()
{
	TraceWrite("Crossbar : $ff8934 (ext. clock divider) write: 0x%02x\n", Reg(0x34));
}

void Crossbar_IntClockDivider_WriteByte()
{
	TraceWrite("Crossbar : $ff8935 (int. clock divider) write: 0x%02x\n", Reg(0x35));
	Crossbar.divider = Reg(0x35) & 0x0F;
	Recalculate_clock_Cycles();
}

void Crossbar_RecordTrackSelect_WriteByte()
{
	TraceWrite("Crossbar : $ff8936 (record track select) write: 0x%02x\n", Reg(0x36));
	Crossbar.record_track_select = Reg(0x36) & 3;
}

void Crossbar_CodecStatus_WriteWord()
{
	TraceWrite("Crossbar : $ff893c (CODEC status) write: 0x%04x\n", RegWord(0x3C));
}

/*-----------------------------------------------------------------------*/
/* Clocks */

void Crossbar_Clock25Event()
{
	CrossbarState &x = Crossbar;
	TakeLateness(x.clock25);
	ReceiveFromWire(false);
	const uint32_t slot = x.clock25.slot;
	if (x.ste_clock) {
		DspTransmitSample(slot);
		if (x.play.enabled)
			PlaySample(slot);
		AdcSample();
	} else {
		AdcSample();
		if (x.dsp_tx_clock == CLOCK_SELECT_25MHZ)
			DspTransmitSample(slot);
		if (x.dma_play_clock == CLOCK_SELECT_25MHZ && x.play.enabled)
			PlaySample(slot);
	}
	x.clock25.slot = NextSlot(slot);
	Reschedule(x.clock25, CYCINT_ID_CROSSBAR_25MHZ);
}

void Crossbar_Clock32Event()
{
	CrossbarState &x = Crossbar;
	TakeLateness(x.clock32);
	ReceiveFromWire(true);
	const uint32_t slot = x.clock32.slot;
	if (!x.ste_clock) {
		if (x.dsp_tx_clock == CLOCK_SELECT_32MHZ)
			DspTransmitSample(slot);
		if (x.dma_play_clock == CLOCK_SELECT_32MHZ && x.play.enabled)
			PlaySample(slot);
	}
	x.clock32.slot = NextSlot(slot);
	Reschedule(x.clock32, CYCINT_ID_CROSSBAR_32MHZ);
}

void Recalculate_clock_Cycles()
{
	CrossbarState &x = Crossbar;
	x.clock25.fraction_acc = x.clock32.fraction_acc = 0;
	const double cpu_hz = static_cast<double>(uint64_t{8012800} << CpuClockShift);
	const uint32_t ste_rate = CrossbarSteRates[x.ste_rate_index & 3];
	const uint32_t divider = x.divider & 0x0F;
	x.ste_clock = divider == 0;
	ComputeClock(x.clock25, cpu_hz, divider ? CrossbarCodecRates[divider] : ste_rate);
	ComputeClock(x.clock32, cpu_hz, divider ? Crossbar32MhzRates[divider] : ste_rate);
	// Dividers whose rate the codec cannot convert leave the whole output
	// silent, the YM2149 included.
	x.dac_muted = divider == 6 || divider == 8 || divider == 10 || divider > 11 || (divider == 0 && x.ste_rate_index == 0);
	Crossbar_SetOutputRate();
	x.dac_sample_count = 0;
	LOG_TRACE(TRACE_CROSSBAR, "Crossbar : Recalculate_clock_Cycles\n");
	LOG_TRACE(TRACE_CROSSBAR, "           clock25 : %d\n", static_cast<int>(x.clock25.cycles));
	LOG_TRACE(TRACE_CROSSBAR, "           clock32 : %d\n", static_cast<int>(x.clock32.cycles));
	if (x.dac_muted)
		LOG_TRACE(TRACE_CROSSBAR, "           DAC is muted\n");
}

bool Crossbar_IsPlayingOrRecording() { return Crossbar.control_copy & (CONTROL_PLAY | CONTROL_RECORD); }

/*-----------------------------------------------------------------------*/
/* Reset */

void Crossbar_Reset(bool cold)
{
	(void)cold;
	CrossbarState &x = Crossbar;
	Codec_Reset();
	x.control_copy = 0;
	Reg(0x01) = 0;
	for (CrossbarDmaChannel *ch : {&x.play, &x.record}) {
		ch->enabled = ch->repeat = false;
		ch->frame_counter = 0;
	}
	x.record_handshake = x.play_handshake = false;
	x.dsp_rx_wire = CrossbarWire{};
	x.handshake_previous = 0;
	for (CrossbarClock *clock : {&x.clock25, &x.clock32})
		*clock = CrossbarClock{160, 0, 0, 0, 0};
	x.record_set_selected = false;
	x.monitored_track = 0;
	x.ste_clock = true;
	x.divider = 0;
	x.ste_rate_index = 3;
	x.tracks = 1;
	x.sixteen_bit = false;
	x.stereo = true;

	// The register image as the chip comes out of reset; the DMA control
	// register acts as it reads.
	Reg(0x00) = 0x05;
	Crossbar_SoundDmaControl_WriteByte();
	for (uint32_t offset : {0x03u, 0x09u, 0x0Fu}) {
		Reg(offset) = 0xFF;
		Reg(offset + 2) = 0xFF;
		Reg(offset + 4) = 0xFE;
	}
	Memory_StoreBE16(&Reg(0x3C), 0x2401);

	Recalculate_clock_Cycles();
	Reschedule(x.clock25, CYCINT_ID_CROSSBAR_25MHZ);
	Reschedule(x.clock32, CYCINT_ID_CROSSBAR_32MHZ);
}

/*-----------------------------------------------------------------------*/
/* Snapshot */

namespace {

// The groups of the block in their order: control copy, playback,
// recording, settings, DAC, ADC, source flags, destination flags. A flag
// the groups share is written in each of them; the copies of a restored
// block must agree.
constexpr int BLOCK_SIZE = 2 + 56 + 56 + 168 + 8224 + 8224 + 20 + 36;
constexpr uint32_t LATENESS_LIMIT = 1u << 20; // far above any instruction's lateness

class BlockStream {
public:
	BlockStream(uint8_t *p, bool save) : p(p), save(save) {}

	void U16(uint16_t &v) { Field(v, 2); }
	void U32(uint32_t &v) { Field(v, 4); }
	void U64(uint64_t &v) { Field(v, 8); }
	void Zero(int bytes)
	{
		uint64_t v = 0;
		Field(v, bytes);
		valid = valid && v == 0;
	}
	void Flag(bool &b)
	{
		uint32_t v = b;
		U32(v);
		valid = valid && v <= 1;
		b = v != 0;
	}
	// A flag written again by a later group
	void Again(bool &b)
	{
		const bool first = b;
		Flag(b);
		valid = valid && b == first;
	}
	void Samples(int16_t *w, int n)
	{
		for (int i = 0; i < n; i++) {
			uint16_t v = static_cast<uint16_t>(w[i]);
			U16(v);
			w[i] = static_cast<int16_t>(v);
		}
	}
	void Clock(CrossbarClock &c)
	{
		U32(c.cycles);
		U32(c.fraction);
		U32(c.fraction_acc);
		U32(c.lateness);
		U32(c.slot);
	}
	void Frame(CrossbarFrameRegisters &r)
	{
		U32(r.start);
		U32(r.count);
		U32(r.end);
	}
	void Channel(CrossbarDmaChannel &c)
	{
		U32(c.start);
		U32(c.end);
		U32(c.position);
		U32(c.size);
		Flag(c.enabled);
		Flag(c.repeat);
		U32(c.frame_counter);
		Flag(c.timer_a_at_end);
		Flag(c.gpip7_at_end);
	}

	bool valid = true;
	size_t used() const { return static_cast<size_t>(at); }

private:
	template <typename T>
	void Field(T &v, int bytes)
	{
		if (save) {
			MemorySnapShot_StoreLE(p + at, v, bytes);
		} else {
			v = static_cast<T>(MemorySnapShot_LoadLE(p + at, bytes));
		}
		at += bytes;
	}

	uint8_t *p;
	bool save;
	int at = 0;
};

void Transfer(BlockStream &s, CrossbarState &x)
{
	s.U16(x.control_copy);

	s.Channel(x.play);
	s.Flag(x.dac_from_dma_play);
	s.Flag(x.dsp_rx_from_dma_play);
	s.Flag(x.dsp_rx_from_dma_play_handshake);
	s.Flag(x.record_from_dma_play);
	s.Flag(x.record_handshake);

	s.Channel(x.record);
	s.Flag(x.record_from_adc);
	s.Flag(x.record_from_dsp_tx);
	s.Flag(x.record_from_dsp_tx_handshake);
	s.Again(x.record_from_dma_play);
	s.Flag(x.play_handshake);

	s.Flag(x.record_set_selected);
	s.U32(x.tracks);
	s.U32(x.record_track_select);
	s.U16(x.monitored_track);
	s.Zero(2);
	s.Flag(x.sixteen_bit);
	s.Flag(x.stereo);
	s.U32(x.ste_rate_index);
	s.Flag(x.ste_clock);
	s.U32(x.divider);
	s.Flag(x.dac_muted);
	s.U32(x.dsp_tx_clock);
	s.U32(x.dma_play_clock);
	s.U16(x.codec_input);
	s.U16(x.adc_input);
	s.U16(x.adc_gain_left);
	s.U16(x.adc_gain_right);
	s.U16(x.dac_attenuation_left);
	s.U16(x.dac_attenuation_right);
	s.Zero(2); // a field the chip never changes
	s.Zero(2);
	s.Clock(x.clock25);
	s.Clock(x.clock32);
	s.U64(x.step);
	s.U64(x.inverse_step);
	s.Frame(x.play_regs);
	s.Frame(x.record_regs);
	s.U32(x.adc_mix_index);
	s.Zero(4);
	s.U64(x.adc_mix_position);
	s.U32(x.handshake_previous);
	s.U32(x.dac_words_last_mix); // zero in snapshots of versions before it

	s.Samples(x.dac.left, CROSSBAR_CODEC_BUFFER);
	s.Samples(x.dac.right, CROSSBAR_CODEC_BUFFER);
	s.U64(x.dac_position); // fraction, then the whole part
	s.U32(x.dac.read_index);
	s.U32(x.dac.write_index);
	s.Flag(x.dac_from_adc);
	s.Flag(x.dac_from_dsp_tx);
	s.Again(x.dac_from_dma_play);
	s.U32(x.dac_sample_count);

	s.Samples(x.adc.left, CROSSBAR_CODEC_BUFFER);
	s.Samples(x.adc.right, CROSSBAR_CODEC_BUFFER);
	s.Zero(4);
	s.Zero(4);
	s.U32(x.adc.read_index);
	s.U32(x.adc.write_index);
	s.Again(x.dac_from_adc);
	s.Flag(x.dsp_rx_from_adc);
	s.Again(x.record_from_adc);
	s.Flag(x.adc_channel_right);

	s.Flag(x.dsp_tx_tristated);
	s.Flag(x.dsp_tx_handshake_bit);
	s.Again(x.dac_from_dsp_tx);
	s.Flag(x.dsp_rx_from_dsp_tx);
	s.Again(x.record_from_dsp_tx);

	s.Flag(x.dsp_rx_tristated);
	s.Flag(x.dsp_rx_handshake_bit);
	s.Again(x.dsp_rx_from_adc);
	s.Again(x.dsp_rx_from_dsp_tx);
	s.Again(x.dsp_rx_from_dma_play);
	s.U32(x.dsp_rx_wire.value);
	s.Flag(x.dsp_rx_wire.frame_start);
	s.Flag(x.dsp_rx_wire.pending);
	s.Flag(x.dsp_rx_wire.on_clock32);
}

bool InTable(const uint16_t (&table)[16], uint16_t v) { return std::find(table, table + 16, v) != table + 16; }

int Routes(bool a, bool b, bool c) { return a + b + c; }

// Only what a save can have written: the settings in their ranges, the
// gains from their tables, the indices inside the buffers, one source per
// destination.
bool Plausible(const CrossbarState &x)
{
	const bool ranges = x.tracks >= 1 && x.tracks <= 4 && x.play.frame_counter < 2 * x.tracks &&
		x.clock25.slot < 2 * x.tracks && x.clock32.slot < 2 * x.tracks && x.dsp_rx_wire.value <= 0xFFFFFF &&
		x.record.frame_counter == 0 && x.record_track_select <= 3 &&
		x.monitored_track <= 3 && x.ste_rate_index <= 3 && x.divider <= 15 && x.dsp_tx_clock <= 3 &&
		x.dma_play_clock <= 3 && x.codec_input <= 3 && x.adc_input <= 3;
	const bool gains = InTable(CodecGain, x.adc_gain_left) && InTable(CodecGain, x.adc_gain_right) &&
		InTable(CodecAttenuation, x.dac_attenuation_left) && InTable(CodecAttenuation, x.dac_attenuation_right);
	bool indices = true;
	for (uint32_t i : {x.dac.read_index, x.dac.write_index, x.adc.read_index, x.adc.write_index, x.adc_mix_index})
		indices = indices && i < CROSSBAR_CODEC_BUFFER;
	bool clocks = true;
	for (const CrossbarClock *c : {&x.clock25, &x.clock32})
		clocks = clocks && c->fraction_acc <= 0xFFFF && c->lateness <= LATENESS_LIMIT;
	const bool routes = Routes(x.dac_from_dma_play, x.dac_from_dsp_tx, x.dac_from_adc) <= 1 &&
		Routes(x.record_from_dma_play, x.record_from_dsp_tx, x.record_from_adc) <= 1 &&
		Routes(x.dsp_rx_from_dma_play, x.dsp_rx_from_dsp_tx, x.dsp_rx_from_adc) <= 1 &&
		(!x.dsp_rx_from_dma_play_handshake || x.dsp_rx_from_dma_play) &&
		(!x.record_from_dsp_tx_handshake || x.record_from_dsp_tx);
	return ranges && gains && indices && clocks && routes;
}

} // namespace

void Crossbar_MemorySnapShot_Capture(bool save)
{
	static uint8_t block[BLOCK_SIZE];
	if (save) {
		BlockStream s(block, true);
		Transfer(s, Crossbar);
		MemorySnapShot_Transfer(block, BLOCK_SIZE);
		return;
	}
	if (!MemorySnapShot_Transfer(block, BLOCK_SIZE) || MemorySnapShot_HasFailed())
		return;
	static CrossbarState restored;
	restored = Crossbar;
	BlockStream s(block, false);
	Transfer(s, restored);
	if (!s.valid || !Plausible(restored)) {
		MemorySnapShot_MarkFailed();
		return;
	}
	Crossbar = restored;
	// The pace follows this run's CPU clock and output rate; the clocks'
	// carried fractions and the words waiting in the DAC stay as saved, so
	// the restored machine goes on where the saved one was.
	Recalculate_clock_Cycles();
	Crossbar.clock25.fraction_acc = restored.clock25.fraction_acc;
	Crossbar.clock32.fraction_acc = restored.clock32.fraction_acc;
	Crossbar.dac_sample_count = restored.dac_sample_count;
	Crossbar.dac_words_last_mix = restored.dac_words_last_mix;
}

/*-----------------------------------------------------------------------*/
/* The debugger's view */

namespace {

struct InfoRegister {
	uint32_t address;
	int size;
	const char *name;
};

constexpr InfoRegister InfoRegisters[] = {
	{0xFF8900, 1, "Sound DMA control"},
	{0xFF8901, 1, "Additional Sound DMA control"},
	{0xFF8903, 1, "FrameStart high"},
	{0xFF8905, 1, "FrameStart middle"},
	{0xFF8907, 1, "FrameStart low"},
	{0xFF8909, 1, "FrameCount high"},
	{0xFF890B, 1, "FrameCount middle"},
	{0xFF890D, 1, "FrameCount low"},
	{0xFF890F, 1, "FrameEnd high"},
	{0xFF8911, 1, "FrameEnd middle"},
	{0xFF8913, 1, "FrameEnd low"},
	{0xFF8920, 1, "Sound Mode Control"},
	{0xFF8921, 1, "Additional Sound Mode Control"},
	{0xFF8930, 2, "DMA Crossbar Input Select Controller"},
	{0xFF8932, 2, "DMA Crossbar Output Select Controller"},
	{0xFF8934, 1, "External Sync Frequency Divider"},
	{0xFF8935, 1, "Internal Sync Frequency Divider"},
	{0xFF8936, 1, "Record Track select"},
	{0xFF8937, 1, "Codec Input Source"},
	{0xFF8938, 1, "Codec ADC Input"},
	{0xFF8939, 1, "Gain Settings Per Channel"},
	{0xFF893A, 2, "Attenuation Settings Per Channel"},
	{0xFF893C, 2, "Codec Status"},
	{0xFF8940, 2, "GPIO Data Direction"},
	{0xFF8942, 2, "GPIO Data"},
};
constexpr int INFO_NAME_WIDTH = 37;

void PrintRate(FILE *out, const char *label, bool used, uint32_t rate)
{
	if (used)
		fprintf(out, "%s : %d Khz\n", label, static_cast<int>(rate / 1000));
	else
		fprintf(out, "%s : - Khz\n", label);
}

const char *ClockName(uint32_t select)
{
	constexpr const char *names[4] = {"25 Mhz", "External", "32 Mhz", "undefined"};
	return names[select & 3];
}

} // namespace

void Crossbar_Info(FILE *out)
{
	if (Config.System.nModelType != MACHINE_FALCON) {
		fprintf(out, "Not Falcon - no Crossbar!\n");
		return;
	}
	for (const InfoRegister &r : InfoRegisters) {
		const uint8_t *p = &AtariMemory[r.address];
		if (r.size == 1)
			fprintf(out, "$%06X.b : %-*s : %02x\n", r.address, INFO_NAME_WIDTH, r.name, p[0]);
		else
			fprintf(out, "$%06X.w : %-*s : %04x\n", r.address, INFO_NAME_WIDTH, r.name, Memory_LoadBE16(p));
	}
	fprintf(out, "\n");
	const uint32_t divider = Crossbar.divider & 0x0F;
	PrintRate(out, "Ste Freq   ", divider == 0, CrossbarSteRates[Crossbar.ste_rate_index & 3]);
	PrintRate(out, "25 Mhz Freq", divider != 0, CrossbarCodecRates[divider]);
	PrintRate(out, "32 Mzh Freq", divider != 0, Crossbar32MhzRates[divider]);

	// The matrix from the routing registers: a destination's field (4 bits)
	// names its source in bits 1-2; bit 0 clear on a DSP link is a handshake.
	const uint16_t source = RegWord(0x30), destination = RegWord(0x32);
	struct Row {
		const char *name;
		uint32_t source;
	};
	constexpr Row rows[] = {{"External Imp", SOURCE_EXTERNAL}, {"Dsp Transmit", SOURCE_DSP_TX},
	                        {"DMA PlayBack", SOURCE_DMA_PLAY}, {"ADC         ", SOURCE_ADC}};
	constexpr int columns[] = {3, 0, 1, 2}; // DAC, DMA record, DSP record, external out
	fprintf(out, "\n             DAC    DMA Record    DSP Record    External Out    Clock\n");
	for (const Row &row : rows) {
		fprintf(out, "%s", row.name);
		for (int field : columns) {
			const uint32_t bits = (destination >> (4 * field)) & 0x0F;
			char mark = ((bits >> 1) & 3) == row.source ? 'X' : 'O';
			if ((field == 1 && row.source == SOURCE_DMA_PLAY && Crossbar.dsp_rx_from_dma_play_handshake) ||
			    (field == 0 && row.source == SOURCE_DSP_TX && Crossbar.record_from_dsp_tx_handshake))
				mark = 'H';
			fprintf(out, field == 3 ? "  %c" : "             %c", mark);
		}
		fprintf(out, "           %s\n", ClockName((source >> (4 * row.source + 1)) & 3));
	}
}
