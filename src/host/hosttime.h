// Host local-time seam: the current calendar time and its local broken-down
// form, replaceable by a fixed time in tests.
#pragma once

#include <ctime>

time_t HostTime_Now();
void HostTime_Local(time_t t, struct tm *out);

// Fake time for tests: Now() returns the given value (0 restores the real clock).
void HostTime_UseFixed(time_t t);
