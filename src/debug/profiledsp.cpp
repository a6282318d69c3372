// The DSP profiler.
#include "debug/profile.h"

bool Profile_DspStart() { return false; }
uint16_t Profile_DspUpdate() { return 0; }
void Profile_DspStop() {}
