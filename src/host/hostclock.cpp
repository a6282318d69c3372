// Host clock seam: the POSIX clocks and nanosleep, or a fake clock whose time
// moves only when something sleeps or the test advances it.
#include "host/hostclock.h"

#include <cerrno>
#include <ctime>
#include <sys/time.h>

namespace {

// Real clock

int64_t monotonic_ms()
{
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Milliseconds since the first call, as SDL counts them since its start.
uint32_t real_ticks_ms()
{
	static const int64_t start = monotonic_ms();
	return static_cast<uint32_t>(monotonic_ms() - start);
}

int64_t real_micros()
{
	struct timeval tv;
	gettimeofday(&tv, nullptr);
	return static_cast<int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec;
}

// A signal ends nanosleep early; sleeping goes on with the time that is left.
void real_sleep_micros(int64_t us)
{
	if (us <= 0)
		return;
	struct timespec request;
	request.tv_sec = static_cast<time_t>(us / 1000000);
	request.tv_nsec = static_cast<long>(us % 1000000) * 1000;
	struct timespec remaining;
	for (;;) {
		errno = 0;
		if (nanosleep(&request, &remaining) == 0 || errno != EINTR)
			break;
		request = remaining;
	}
}

void real_delay_ms(uint32_t ms)
{
	real_sleep_micros(static_cast<int64_t>(ms) * 1000);
}

constexpr HostClockOps RealClock = { real_ticks_ms, real_micros, real_sleep_micros, real_delay_ms };

// Fake clock

int64_t fake_now = 0;
int64_t fake_slept = 0;
int64_t fake_step = 0; // added at every reading

uint32_t fake_ticks_ms()
{
	return static_cast<uint32_t>(fake_now / 1000);
}

int64_t fake_micros()
{
	return fake_now += fake_step;
}

void fake_sleep_micros(int64_t us)
{
	if (us <= 0)
		return;
	fake_now += us;
	fake_slept += us;
}

void fake_delay_ms(uint32_t ms)
{
	fake_sleep_micros(static_cast<int64_t>(ms) * 1000);
}

constexpr HostClockOps FakeClock = { fake_ticks_ms, fake_micros, fake_sleep_micros, fake_delay_ms };

const HostClockOps *clock_ops = &RealClock;

} // namespace

uint32_t HostClock_Ticks()
{
	return clock_ops->ticks_ms();
}

int64_t HostClock_Micros()
{
	return clock_ops->micros();
}

void HostClock_SleepMicros(int64_t us)
{
	clock_ops->sleep_micros(us);
}

void HostClock_Delay(uint32_t ms)
{
	clock_ops->delay_ms(ms);
}

void HostClock_Install(const HostClockOps *ops)
{
	clock_ops = ops != nullptr ? ops : &RealClock;
}

// The fake's ticks are its microseconds / 1000, so a test fixes both with
// the start time.
void HostClock_UseFake(int64_t start_micros, int64_t step_per_reading)
{
	fake_now = start_micros;
	fake_slept = 0;
	fake_step = step_per_reading;
	clock_ops = &FakeClock;
}

void HostClock_FakeAdvance(int64_t us)
{
	fake_now += us;
}

int64_t HostClock_FakeSleptMicros()
{
	return fake_slept;
}
