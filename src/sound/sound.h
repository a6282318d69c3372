// YM2149 synthesis and the sound mix ring: the chip's tone, noise and
// envelope generators turned into samples at the output rate, the ring of
// stereo frames the host audio plays, the per-frame accounting and the
// recording entry points.
#pragma once

#include <cstdint>

// YM2149 synthesis: one phase accumulator per generator, 24 fractional bits,
// stepped once per output sample.
struct YmSynthState {
	uint8_t regs[14];         // registers 0-13 as stored (masked); YM recording reads them
	uint32_t tone_step[3];    // phase increment per sample; 0 = the tone is held high
	uint32_t tone_pos[3];     // bit 24 is the channel's square wave
	uint32_t tone_off[3];     // 0xFFFF when the mixer disables the channel's tone
	uint32_t noise_off[3];    // 0xFFFF when the mixer disables the channel's noise
	uint32_t noise_step;
	uint32_t noise_pos;       // the LFSR steps when this reaches 2^24
	uint32_t noise_out;       // 0xFFFF or 0: the last bit shifted out of the LFSR
	uint32_t lfsr;            // 17-bit noise shift register
	uint32_t env_step;
	uint32_t env_pos;         // top 8 bits index the envelope row (0-95)
	uint32_t env_shape;       // register 13, 0-15
	uint16_t env_mask;        // all ones in the 5-bit field of each channel in envelope mode
	uint16_t fixed_levels;    // 5-bit fixed level of each channel not in envelope mode
	int32_t lp_in, lp_out;    // standard low-pass: last input and output
	int32_t lps_in, lps_out;  // strong low-pass variant
	bool strong_lowpass;      // ST and Mega ST at 40 kHz or more
	bool env_written;         // register 13 was written since the last end of frame
};
extern YmSynthState YmSynth;

constexpr int YM_ENV_ROWS = 96;     // three phases of 32 levels per shape
constexpr int YM_VOLUME_ENTRIES = 32768;
extern uint16_t YmVolumeTable[YM_VOLUME_ENTRIES]; // mixed output, index a | b << 5 | c << 10

void Sound_WriteYmRegister(int reg, uint8_t value); // 0-13; value already masked by the PSG
int16_t Sound_GenerateYmSample();
void Sound_ResetYmSynth();
void Sound_BuildYmVolumeTable();
void Sound_SetYmVolumeMixing(); // takes Config.Sound.YmVolumeMixing and rebuilds the table

// The 4-bit volume's place among the 32 envelope levels.
constexpr uint8_t YmFixedLevel[16] = { 0, 1, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31 };
// The measured-table method's 16 x 16 x 16 levels, index a + 16 b + 256 c.
uint16_t Sound_YmMeasuredLevel(int a, int b, int c);

// Mix ring: stereo frames of signed 16-bit samples, shared with the audio
// callback under the audio lock.
constexpr uint32_t SOUND_RING_FRAMES = 16384;
struct SoundMixRingRecord {
	int16_t frames[SOUND_RING_FRAMES][2]; // left, right
	uint32_t write_index;      // next frame to generate
	uint32_t frame_start;      // write index at the start of the emulated frame
	uint32_t read_index;       // next frame the callback plays
	uint32_t pending;          // generated and not yet played
	uint32_t frames_this_vbl;  // frames the current emulated frame must produce
	uint32_t fraction;         // fractional frames carried to the next frame (28 bits)
	uint32_t generated;        // frames produced so far in this emulated frame
	bool too_slow;             // an overrun happened in this frame
	uint32_t too_slow_count;   // overruns counted in this run
};
extern SoundMixRingRecord SoundMixRing;

void Sound_Init();
void Sound_Reset();
void Sound_GenerateToCycle(bool fill_frame);
// Output frames of the time up to the current cycle not generated yet
uint32_t Sound_FramesDue();
void Sound_EndOfFrame(); // once per emulated frame: finishes the frame's sound
void Sound_ResyncRing();
int32_t Sound_DcBlockLeft(int32_t x);
int32_t Sound_DcBlockRight(int32_t x);
void Sound_MemorySnapShot_Capture(bool save);

// Recording (WAV by ".wav", YM register dumps by ".ym")
bool Sound_StartRecording(const char *file_name);
void Sound_StopRecording();
bool Sound_IsRecording();
