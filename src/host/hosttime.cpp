// Host local-time seam: time() and localtime_r, or a fixed time for tests.
#include "host/hosttime.h"

namespace {
time_t fixed_time = 0; // 0: the real clock
}

time_t HostTime_Now()
{
	return fixed_time != 0 ? fixed_time : time(nullptr);
}

void HostTime_Local(time_t t, struct tm *out)
{
	if (localtime_r(&t, out) == nullptr)
		*out = {};
}

void HostTime_UseFixed(time_t t)
{
	fixed_time = t;
}
