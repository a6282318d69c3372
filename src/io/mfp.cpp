// MC68901 MFP. The device inputs are accepted and ignored until the
// interrupt controller and its timers are built.
#include "io/mfp.h"

void MFP_SetGpipLine(int, int) {}
void MFP_RaiseChannel(int, int32_t) {}
void MFP_TimerA_CountEvent() {}
void MFP_TimerB_CountEvent(int32_t) {}
