// Placeholder bodies; being implemented.
#include "host/hosttime.h"


time_t HostTime_Now() { return {}; }
void HostTime_Local(time_t t, struct tm *out) {}
void HostTime_UseFixed(time_t t) {}
