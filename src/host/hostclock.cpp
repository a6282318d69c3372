// Placeholder bodies; being implemented.
#include "host/hostclock.h"


uint32_t HostClock_Ticks() { return {}; }
int64_t HostClock_Micros() { return {}; }
void HostClock_SleepMicros(int64_t us) {}
void HostClock_Delay(uint32_t ms) {}
void HostClock_Install(const HostClockOps *ops) {}
void HostClock_UseFake(int64_t start_micros) {}
void HostClock_FakeAdvance(int64_t us) {}
int64_t HostClock_FakeSleptMicros() { return {}; }
