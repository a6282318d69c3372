// The DSP's serial link without a DSP core: nothing is received and the
// transmitter's word is 0, as on a machine whose DSP is left out.
#include "dsp/dsp.h"

void DSP_SsiWriteRxValue(uint32_t value) { (void)value; }
void DSP_SsiReceiveFrameSync(int level) { (void)level; }
void DSP_SsiReceive() {}
void DSP_SsiTransmitFrameSync(int level) { (void)level; }
void DSP_SsiTransmit() {}
uint32_t DSP_SsiReadTxValue() { return 0; }
