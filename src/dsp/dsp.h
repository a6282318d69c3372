// The DSP56001's face towards the rest of the Falcon: here its synchronous
// serial interface (SSI) as the sound crossbar clocks it. The DSP core is
// not emulated yet, so the link answers as for a machine without the DSP:
// the transmitter puts out 0 and received words go nowhere.
#pragma once

#include <cstdint>

// Crossbar to DSP: the received word, its frame sync and receive clock
void DSP_SsiWriteRxValue(uint32_t value); // the DSP keeps the low 24 bits
void DSP_SsiReceiveFrameSync(int level);
void DSP_SsiReceive();
// DSP to crossbar: the frame sync, the transmit clock and the word put out
void DSP_SsiTransmitFrameSync(int level);
void DSP_SsiTransmit();
uint32_t DSP_SsiReadTxValue();
