// Host clock seam: millisecond ticks, wall-clock microseconds and sleeping.
// The real implementation uses the POSIX clocks and nanosleep; tests install
// the fake clock, whose time moves only when slept or advanced.
#pragma once

#include <cstdint>

struct HostClockOps {
	uint32_t (*ticks_ms)();           // milliseconds since start (SDL_GetTicks)
	int64_t (*micros)();              // wall-clock time in microseconds
	void (*sleep_micros)(int64_t us); // sleep, resumed after signals
	void (*delay_ms)(uint32_t ms);    // SDL_Delay
};

uint32_t HostClock_Ticks();
int64_t HostClock_Micros();
void HostClock_SleepMicros(int64_t us);
void HostClock_Delay(uint32_t ms);

// Seam control: install a table (nullptr restores the real clock).
void HostClock_Install(const HostClockOps *ops);

// Fake clock for tests: starts at the given time (ticks are that time / 1000);
// sleeping and delays advance it and add to the slept total, and each
// reading of the microseconds moves it on by `step_per_reading` (a loaded
// host, or work that takes that long between readings).
void HostClock_UseFake(int64_t start_micros, int64_t step_per_reading = 0);
void HostClock_FakeAdvance(int64_t us);
int64_t HostClock_FakeSleptMicros(); // total slept since HostClock_UseFake
