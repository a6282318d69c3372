// STE and TT DMA sound: 8-bit samples fetched from ST RAM through an 8-byte
// FIFO at one of four rates, mono or stereo, between a frame start and end
// address; the frame-end signal to the MFP; resampling to the output rate
// and mixing with the YM2149. With it the Microwire interface, which shifts
// commands out to the LMC1992 volume and tone controller, and the filter
// and gains that controller applies to the whole output.
#pragma once

#include <cstdint>

// DMA sound
struct DmaSndState {
	uint16_t control;       // bit 0 play, bit 1 repeat
	uint16_t mode;          // bits 0-1 rate index, bit 7 mono
	uint32_t frame_start;   // latched start address
	uint32_t frame_end;     // latched end address
	uint32_t address;       // next byte the FIFO fetches
	uint8_t fifo[8];        // sample bytes
	uint16_t fifo_pos;      // read position, 0-7
	uint16_t fifo_count;    // bytes held, 0-8
	int16_t held_left;      // current filtered input sample of each channel
	int16_t held_right;
	// Not in snapshots
	bool first_sample_needed; // play just started: one input frame is taken first
	uint64_t position;        // 32.32 input frames since the last one consumed
	bool lowpass;             // the output rate is below the DMA rate
	int32_t history[2][2];    // the two previous input samples of each channel
};
extern DmaSndState DmaSnd;

constexpr int DMASND_RATES[4] = {6258, 12517, 25033, 50066};

// Microwire and LMC1992
struct LmcShelf {
	float a, b0, b1; // first-order section: y = b0 x + b1 x1 - a y1
};
struct LmcState {
	uint16_t data;          // latched data word being shifted
	uint16_t mask;          // latched mask word of the transfer
	uint16_t bits_left;     // 16 at the start of a transfer, 0 when idle
	uint16_t credit;        // 8 MHz cycles of credit for the next bit
	uint16_t mixing;        // input select 0-3; 1 mixes YM and DMA sound
	uint16_t bass, treble;  // settings 0-15
	uint16_t master_gain;   // linear gains from the volume tables
	uint16_t left_gain, right_gain;
	// The filter the settings give
	LmcShelf bass_table[13], treble_table[13];
	float a1, a2, b0, b1, b2;  // combined second-order filter
	float left_factor, right_factor;
	// Filter history (not in snapshots)
	long double w[2][2];
};
extern LmcState Lmc;

extern const uint16_t LmcSideGain[32];
extern const uint16_t LmcMasterGain[64];

// Registers
void DmaSnd_SoundControl_ReadWord();
void DmaSnd_SoundControl_WriteWord();
void DmaSnd_FrameStartHigh_WriteByte();
void DmaSnd_FrameStartMed_WriteByte();
void DmaSnd_FrameStartLow_WriteByte();
void DmaSnd_FrameCountHigh_ReadByte();
void DmaSnd_FrameCountMed_ReadByte();
void DmaSnd_FrameCountLow_ReadByte();
void DmaSnd_FrameCountHigh_WriteByte();
void DmaSnd_FrameCountMed_WriteByte();
void DmaSnd_FrameCountLow_WriteByte();
void DmaSnd_FrameEndHigh_WriteByte();
void DmaSnd_FrameEndMed_WriteByte();
void DmaSnd_FrameEndLow_WriteByte();
void DmaSnd_SoundMode_ReadByte();
void DmaSnd_SoundMode_WriteByte();
void DmaSnd_MicrowireData_ReadWord();
void DmaSnd_MicrowireData_WriteWord();
void DmaSnd_MicrowireMask_ReadWord();
void DmaSnd_MicrowireMask_WriteWord();

// Sound generation, the scanline hook and the Microwire's scheduler event
void DmaSnd_GenerateAndMix(uint32_t first, uint32_t count);
void DmaSnd_HblUpdate();
void DmaSnd_MicrowireEvent();
void DmaSnd_DesignLmcFilters();
bool DmaSnd_IsPlaying();

// Reset and snapshot
void DmaSnd_Reset(bool cold);
void DmaSnd_MemorySnapShot_Capture(bool save);
