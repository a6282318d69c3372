// The Falcon's codec as the crossbar sees it: the DAC collects the words
// routed to it at the codec rate and plays them about 1024 samples behind;
// the ADC's inputs are the YM2149 or the (silent) microphone; the ADC gain
// and the DAC attenuation; the conversion of the codec's output to the host
// output rate inside the mix ring. Also the two handshake entry points
// through which the DSP's SSI paces its transfers. Its state is part of
// CrossbarState (crossbar.h).
#pragma once

#include <cstdint>

// 1.5 dB steps: ADC gain factor = value / 16384, DAC attenuation = value / 65536.
extern const uint16_t CodecGain[16];
extern const uint16_t CodecAttenuation[16];

// Registers
void Crossbar_CodecInput_WriteByte();
void Crossbar_AdcInput_WriteByte();
void Crossbar_CodecAmplification_WriteByte();
void Crossbar_CodecAttenuation_WriteWord();

// The mix ring: the codec's output replaces the YM frames first..first+count-1
void Crossbar_MixIntoRing(uint32_t first, uint32_t count);
// Resampling steps for the codec rate and the host output rate
void Crossbar_SetOutputRate();
uint32_t Crossbar_CodecRate();

// The DSP's SSI handshakes (SC1 and SC2)
void Crossbar_DspRecordHandshake();
void Crossbar_DspPlayHandshake(int value);
// Host microphone samples into the ADC buffers (nothing feeds it yet)
void Crossbar_WriteMicrophoneSamples(const int16_t *left, const int16_t *right, int count);

// The crossbar's transfers into the DAC and out of the ADC
void Codec_WriteDac(uint32_t slot, int16_t value); // slot: the channel slot of the word
int16_t Codec_ReadAdc();                           // alternately left and right
void Codec_Reset();
