// The Falcon's codec: DAC and ADC buffers, gain and attenuation, and the
// conversion of its output to the host rate inside the mix ring.
//
// The crossbar writes the words routed to the DAC at the codec rate into a
// queue; the mix reads them at the same rate, stepped per output frame. A
// playback that starts into an empty queue is put as far ahead of the reads
// as the time since the last mix, plus a few samples of margin, so it is
// heard when it plays; every word queued is played, the tail of a
// playback too, and the reads wait at the write position when the queue
// runs dry. The ADC hears the YM2149, which the ring holds
// (DC-blocked) when the mix runs, or the microphone buffers, which nothing
// fills, so the microphone is silent. The codec's output replaces the ring's
// frames: on the Falcon even the YM2149 reaches the output through it.
#include "sound/codec.h"

#include <algorithm>
#include <cstring>

#include "log.h"
#include "memory.h"
#include "sound/audio.h"
#include "sound/crossbar.h"
#include "sound/sound.h"

const uint16_t CodecGain[16] = {
	3276, 3894, 4628, 5500, 6537, 7769, 9234, 10975, 13043, 15502, 18424, 21897, 26025, 30931, 36761, 43691,
};
const uint16_t CodecAttenuation[16] = {
	65535, 55142, 46396, 39037, 32846, 27636, 23253, 19565, 16462, 13851, 11654, 9806, 8250, 6942, 5841, 4915,
};

namespace {

constexpr uint32_t REG_BASE = 0xFF8900;
constexpr uint16_t INPUT_ADC = 1, INPUT_DAC = 2;
constexpr uint16_t ADC_LEFT_FROM_PSG = 2, ADC_RIGHT_FROM_PSG = 1;

uint8_t Reg(uint32_t offset) { return AtariMemory[REG_BASE + offset]; }

// One channel of the codec's output: the ADC input amplified, the DAC's
// word added, the sum attenuated (32-bit products, 16-bit intermediate).
int16_t CodecOutput(int32_t adc, int32_t dac, uint16_t gain, uint16_t attenuation)
{
	const int32_t amplified = (adc * gain) >> 14;
	int32_t sum = 0;
	switch (Crossbar.codec_input & 3) {
	case 0:
		return 0;
	case INPUT_ADC:
		sum = static_cast<int16_t>(amplified);
		break;
	case INPUT_DAC:
		sum = dac;
		break;
	default:
		sum = static_cast<int16_t>(dac + amplified);
		break;
	}
	return static_cast<int16_t>((sum * attenuation) >> 16);
}

// A 32.32 position stepped once; its whole part moves the index, by at
// most `limit`.
void Advance(uint64_t &position, uint32_t &index, uint64_t step, uint32_t limit = CROSSBAR_CODEC_BUFFER)
{
	position += step;
	index = static_cast<uint32_t>(index + std::min<uint64_t>(position >> 32, limit)) & CROSSBAR_CODEC_MASK;
	position &= 0xFFFFFFFFu;
}

// Samples of margin between the reads and a playback that starts: the
// codec rate against the output frames rounds by a sample or two.
constexpr uint32_t DAC_START_MARGIN = 16;

// The words queued for the DAC and not played yet
uint32_t DacQueued(const CrossbarState &x) { return (x.dac.write_index - x.dac.read_index) & CROSSBAR_CODEC_MASK; }

// The queue is empty and a playback starts: the reads reach its first word
// at the time it was written. The stretch before it is cleared, so nothing
// left in the buffer from an earlier playback is played.
void StartDacQueue(CrossbarState &x)
{
	const uint64_t since_mix = (uint64_t{Sound_FramesDue()} * x.step + x.dac_position) >> 32;
	const uint32_t lead =
		static_cast<uint32_t>(std::min<uint64_t>(since_mix + DAC_START_MARGIN, CROSSBAR_DAC_LEAD));
	for (uint32_t n = 0, i = x.dac.read_index; n < lead; n++, i = (i + 1) & CROSSBAR_CODEC_MASK)
		x.dac.left[i] = x.dac.right[i] = 0;
	x.dac.write_index = (x.dac.read_index + lead) & CROSSBAR_CODEC_MASK;
}

} // namespace

/*-----------------------------------------------------------------------*/
/* Registers */

void Crossbar_CodecInput_WriteByte()
{
	LOG_TRACE(TRACE_CROSSBAR, "Crossbar : $ff8937 (CODEC input) write: 0x%02x\n", Reg(0x37));
	Crossbar.codec_input = Reg(0x37) & 3;
}

void Crossbar_AdcInput_WriteByte()
{
	LOG_TRACE(TRACE_CROSSBAR, "Crossbar : $ff8938 (ADC input) write: 0x%02x\n", Reg(0x38));
	Crossbar.adc_input = Reg(0x38) & 3;
}

void Crossbar_CodecAmplification_WriteByte()
{
	const uint8_t value = Reg(0x39);
	LOG_TRACE(TRACE_CROSSBAR, "Crossbar : $ff8939 (CODEC channel amplification) write: 0x%02x\n", value);
	Crossbar.adc_gain_left = CodecGain[value >> 4];
	Crossbar.adc_gain_right = CodecGain[value & 0x0F];
}

void Crossbar_CodecAttenuation_WriteWord()
{
	const uint32_t value = Memory_LoadBE16(&AtariMemory[REG_BASE + 0x3A]);
	LOG_TRACE(TRACE_CROSSBAR, "Crossbar : $ff893a (CODEC channel attenuation) write: 0x%04x\n", value);
	Crossbar.dac_attenuation_left = CodecAttenuation[(value >> 8) & 0x0F];
	Crossbar.dac_attenuation_right = CodecAttenuation[(value >> 4) & 0x0F];
}

/*-----------------------------------------------------------------------*/
/* Rates */

uint32_t Crossbar_CodecRate()
{
	const uint32_t divider = Crossbar.divider & 0x0F;
	return divider ? CrossbarCodecRates[divider] : CrossbarSteRates[Crossbar.ste_rate_index & 3];
}

void Crossbar_SetOutputRate()
{
	const uint64_t codec = Crossbar_CodecRate();
	const uint64_t output = std::max<uint32_t>(AudioOutputRate, 1);
	Crossbar.step = (codec << 32) / output;
	Crossbar.inverse_step = (output << 32) / codec;
}

/*-----------------------------------------------------------------------*/
/* Transfers of the crossbar */

// The monitored track's left and right slots fill one DAC frame.
void Codec_WriteDac(uint32_t slot, int16_t value)
{
	CrossbarState &x = Crossbar;
	x.dac_sample_count++;
	const uint32_t left_slot = 2u * x.monitored_track;
	if (slot == left_slot) {
		// Only a mix reads the queue, so an empty one had no word since the
		// last mix; with none before it either, this word starts a playback
		// (one that the reads caught up with goes on as it is)
		if (DacQueued(x) == 0 && x.dac_words_last_mix == 0)
			StartDacQueue(x);
		x.dac.left[x.dac.write_index] = value;
	} else if (slot == left_slot + 1) {
		x.dac.right[x.dac.write_index] = value;
		x.dac.write_index = (x.dac.write_index + 1) & CROSSBAR_CODEC_MASK;
		// A full queue drops its oldest word rather than all it holds
		if (x.dac.write_index == x.dac.read_index)
			x.dac.read_index = (x.dac.read_index + 1) & CROSSBAR_CODEC_MASK;
	}
}

int16_t Codec_ReadAdc()
{
	CrossbarState &x = Crossbar;
	int16_t value;
	if (!x.adc_channel_right) {
		value = x.adc.left[x.adc.read_index];
	} else {
		value = x.adc.right[x.adc.read_index];
		x.adc.read_index = (x.adc.read_index + 1) & CROSSBAR_CODEC_MASK;
	}
	x.adc_channel_right = !x.adc_channel_right;
	return value;
}

/*-----------------------------------------------------------------------*/
/* The mix ring */

void Crossbar_MixIntoRing(uint32_t first, uint32_t count)
{
	CrossbarState &x = Crossbar;
	if (x.dac_muted) {
		// The muted DAC drops what was queued: it is not heard later
		for (uint32_t n = 0, r = first; n < count; n++, r = (r + 1) % SOUND_RING_FRAMES)
			SoundMixRing.frames[r][0] = SoundMixRing.frames[r][1] = 0;
		x.dac.read_index = x.dac.write_index;
		x.adc_mix_index = x.adc.write_index;
		x.dac_words_last_mix = 0;
		x.dac_sample_count = 0;
		return;
	}
	for (uint32_t n = 0, r = first; n < count; n++, r = (r + 1) % SOUND_RING_FRAMES) {
		int16_t *frame = SoundMixRing.frames[r];
		const int32_t adc_left = (x.adc_input & ADC_LEFT_FROM_PSG) ? frame[0] : x.adc.left[x.adc_mix_index];
		const int32_t adc_right = (x.adc_input & ADC_RIGHT_FROM_PSG) ? frame[1] : x.adc.right[x.adc_mix_index];
		// An empty queue gives 0 and its reads wait at the write position
		const uint32_t queued = DacQueued(x);
		const int32_t dac_left = queued != 0 ? x.dac.left[x.dac.read_index] : 0;
		const int32_t dac_right = queued != 0 ? x.dac.right[x.dac.read_index] : 0;
		frame[0] = CodecOutput(adc_left, dac_left, x.adc_gain_left, x.dac_attenuation_left);
		frame[1] = CodecOutput(adc_right, dac_right, x.adc_gain_right, x.dac_attenuation_right);
		Advance(x.dac_position, x.dac.read_index, x.step, queued);
		Advance(x.adc_mix_position, x.adc_mix_index, x.step);
	}
	x.dac_words_last_mix = x.dac_sample_count;
	x.dac_sample_count = 0;
}

/*-----------------------------------------------------------------------*/
/* DSP handshakes and the microphone */

void Crossbar_DspRecordHandshake() { Crossbar.record_handshake = true; }

void Crossbar_DspPlayHandshake(int value) { Crossbar.play_handshake = value != 0; }

void Crossbar_WriteMicrophoneSamples(const int16_t *left, const int16_t *right, int count)
{
	CrossbarState &x = Crossbar;
	if (count <= 0 || x.inverse_step == 0)
		return;
	for (uint64_t position = 0; (position >> 32) < static_cast<uint64_t>(count); position += x.inverse_step) {
		const size_t i = static_cast<size_t>(position >> 32);
		x.adc.left[x.adc.write_index] = left[i];
		x.adc.right[x.adc.write_index] = right[i];
		x.adc.write_index = (x.adc.write_index + 1) & CROSSBAR_CODEC_MASK;
	}
}

/*-----------------------------------------------------------------------*/
/* Reset */

void Codec_Reset()
{
	CrossbarState &x = Crossbar;
	for (CrossbarCodecBuffer *buffer : {&x.dac, &x.adc}) {
		memset(buffer->left, 0, sizeof buffer->left);
		memset(buffer->right, 0, sizeof buffer->right);
		buffer->read_index = buffer->write_index = 0;
	}
	x.dac_position = x.adc_mix_position = 0;
	x.adc_mix_index = 0;
	x.adc_channel_right = false;
	x.dac_sample_count = x.dac_words_last_mix = 0;
	x.adc_gain_left = x.adc_gain_right = CodecGain[0];
	x.dac_attenuation_left = x.dac_attenuation_right = 0xFFFF;
	x.step = x.inverse_step = 0;
	x.codec_input = INPUT_ADC | INPUT_DAC;
	x.adc_input = ADC_LEFT_FROM_PSG | ADC_RIGHT_FROM_PSG;
}
