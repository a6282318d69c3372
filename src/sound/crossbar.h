// The Falcon's sound crossbar and codec. The crossbar connects four sources
// (DMA playback from RAM, the DSP's SSI transmitter, the external input, the
// codec's ADC) to four destinations (the codec's DAC, DMA recording to RAM,
// the DSP's SSI receiver, the external output) and moves one sample word
// per tick of its two free-running clocks, the 25.175 MHz codec clock and
// the 32 MHz clock, each a scheduler event. The codec (codec.cpp) turns the
// words routed to the DAC, with the YM2149 through the ADC, into the
// machine's output in the mix ring.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr uint32_t CROSSBAR_CODEC_BUFFER = 2048; // words per codec buffer channel
constexpr uint32_t CROSSBAR_CODEC_MASK = CROSSBAR_CODEC_BUFFER - 1;
constexpr uint32_t CROSSBAR_DAC_LEAD = 1024;     // the most a starting playback waits ahead of the DAC's reads

// One DMA channel: the frame latched at its start.
struct CrossbarDmaChannel {
	uint32_t start, end;    // running frame: latched from the frame registers
	uint32_t position;      // bytes from the start
	uint32_t size;          // end - start, unsigned
	bool enabled, repeat;
	uint32_t frame_counter; // playback: channel slot of the next transfer, 0 .. 2 x tracks - 1
	bool timer_a_at_end;    // $FF8900 bits 2 and 3: count a timer A event at the frame end
	bool gpip7_at_end;      // $FF8900 bits 0 and 1: raise GPIP 7 at the frame end
};

// The frame registers of one register set ($FF8903-$FF8913).
struct CrossbarFrameRegisters {
	uint32_t start, count, end;
};

// One clock's pace: CPU cycles per channel word as integer and 16-bit fraction.
struct CrossbarClock {
	uint32_t cycles;
	uint32_t fraction;
	uint32_t fraction_acc;  // carries the fractions into whole cycles
	uint32_t lateness;      // cycles the events came late, taken off the next delays
	uint32_t slot;          // channel slot of the next tick, 0 .. 2 x tracks - 1: the frame every device on this clock shares
};

// The word on the DSP receiver's wire: the receiver has a slot's word at
// the slot's end, at the next tick of the clock that sent it.
struct CrossbarWire {
	uint32_t value;
	bool frame_start;  // the word of slot 0
	bool pending;
	bool on_clock32;   // sent at a tick of the 32 MHz clock, else of the codec clock
};

// The codec's two channel buffers and their indices.
struct CrossbarCodecBuffer {
	int16_t left[CROSSBAR_CODEC_BUFFER];
	int16_t right[CROSSBAR_CODEC_BUFFER];
	uint32_t read_index = 0, write_index = 0;
};

// The initial values are those of a reset, so that a machine without the
// crossbar saves a block a restore takes.
struct CrossbarState {
	uint16_t control_copy;        // last $FF8901 value that started or stopped a channel
	CrossbarDmaChannel play, record;
	CrossbarFrameRegisters play_regs, record_regs;
	bool record_set_selected;     // $FF8901 bit 7: $FF8903-$FF8913 reach the record set

	// Sound mode
	uint32_t tracks = 1;          // play tracks, 1-4
	uint32_t record_track_select; // stored only
	uint16_t monitored_track;     // the track the DAC plays, 0-3
	bool sixteen_bit = false, stereo = true;
	uint32_t ste_rate_index = 3;  // 0-3: 6258, 12517, 25033, 50066 Hz
	bool ste_clock = true;        // the internal divider is 0: both clocks run at the STE-compatible rate
	uint32_t divider;             // internal clock divider, 0-15
	bool dac_muted;               // divider gives no rate the codec can convert

	// Routing ($FF8930 source and $FF8932 destination registers)
	uint32_t dsp_tx_clock;        // 0 codec clock, 1 external, 2 32 MHz
	uint32_t dma_play_clock;
	bool dsp_tx_tristated, dsp_tx_handshake_bit;
	bool dsp_rx_tristated, dsp_rx_handshake_bit;
	bool dac_from_dma_play, dac_from_dsp_tx, dac_from_adc;
	bool record_from_dma_play, record_from_dsp_tx, record_from_dsp_tx_handshake, record_from_adc;
	bool dsp_rx_from_dma_play, dsp_rx_from_dma_play_handshake, dsp_rx_from_dsp_tx, dsp_rx_from_adc;
	CrossbarWire dsp_rx_wire;

	// DSP handshakes
	bool record_handshake;        // the DSP asked for the next word (SC1)
	bool play_handshake;          // the DSP has a word for DMA recording (SC2)
	uint32_t handshake_previous;  // previous play sample of the 32 MHz handshake packing

	CrossbarClock clock25, clock32;

	// Codec
	uint16_t codec_input = 3;     // bit 0 ADC, bit 1 DAC
	uint16_t adc_input = 3;       // bit 1 left from the PSG, bit 0 right from the PSG; clear: microphone
	uint16_t adc_gain_left = 3276, adc_gain_right = 3276;  // factor = value / 16384
	uint16_t dac_attenuation_left = 65535, dac_attenuation_right = 65535; // factor = value / 65536
	uint64_t step, inverse_step;  // codec samples per output frame and back, 32.32
	CrossbarCodecBuffer dac, adc;
	uint64_t dac_position;        // 32.32 DAC read position; the integer part moves the read index
	uint32_t dac_sample_count;    // words written to the DAC since the last mix
	uint32_t dac_words_last_mix;  // the words written before the last mix: 0 once playback stopped
	uint32_t adc_mix_index;       // the mix's ADC read index
	uint64_t adc_mix_position;
	bool adc_channel_right;       // the crossbar's ADC transfer: the next word is the right one
};
extern CrossbarState Crossbar;

// Sample rates of the internal divider 1-15 for each clock, and the
// STE-compatible rates of divider 0.
extern const uint32_t CrossbarCodecRates[16];
extern const uint32_t Crossbar32MhzRates[16];
extern const uint32_t CrossbarSteRates[4];

// Registers ($FF8900-$FF8943; the codec's $FF8937-$FF893B are in codec.h)
void Crossbar_SoundDmaControl_WriteByte();
void Crossbar_AdditionalDmaControl_WriteByte();
void Crossbar_FrameStartHigh_ReadByte();
void Crossbar_FrameStartMed_ReadByte();
void Crossbar_FrameStartLow_ReadByte();
void Crossbar_FrameStartHigh_WriteByte();
void Crossbar_FrameStartMed_WriteByte();
void Crossbar_FrameStartLow_WriteByte();
void Crossbar_FrameCountHigh_ReadByte();
void Crossbar_FrameCountMed_ReadByte();
void Crossbar_FrameCountLow_ReadByte();
void Crossbar_FrameCountHigh_WriteByte();
void Crossbar_FrameCountMed_WriteByte();
void Crossbar_FrameCountLow_WriteByte();
void Crossbar_FrameEndHigh_ReadByte();
void Crossbar_FrameEndMed_ReadByte();
void Crossbar_FrameEndLow_ReadByte();
void Crossbar_FrameEndHigh_WriteByte();
void Crossbar_FrameEndMed_WriteByte();
void Crossbar_FrameEndLow_WriteByte();
void Crossbar_SoundModeControl_WriteByte();
void Crossbar_AdditionalModeControl_WriteByte();
void Crossbar_MicrowireMask_WriteWord();
void Crossbar_SourceDevice_WriteWord();
void Crossbar_DestinationDevice_WriteWord();
void Crossbar_ExtClockDivider_WriteByte();
void Crossbar_IntClockDivider_WriteByte();
void Crossbar_RecordTrackSelect_WriteByte();
void Crossbar_CodecStatus_WriteWord();

// Clocks: the scheduler events of slots 12 and 13, and their pace
void Crossbar_Clock25Event();
void Crossbar_Clock32Event();
void Recalculate_clock_Cycles();
// The Microwire mask reads inverted for 8 cycles after a write (slot 11)
void Crossbar_RestoreMicrowireMask();

// GPIP 7 reads inverted while a channel plays or records
bool Crossbar_IsPlayingOrRecording();

// Reset, snapshot and the debugger's register view
void Crossbar_Reset(bool cold);
void Crossbar_MemorySnapShot_Capture(bool save);
void Crossbar_Info(FILE *out);
