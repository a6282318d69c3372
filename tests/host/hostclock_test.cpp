/*
 * Checks the fake clock and the fixed wall time by exact values, then returns to the real ones so
 * that later tests do not run on a stopped clock.
 */
#include "host/hostclock.h"
#include "host/hosttime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

TEST(HostClock, FakeTimeMovesOnlyBySleepsDelaysAndAdvances)
{
	HostClock_UseFake(5'000'000);
	EXPECT_EQ(HostClock_Micros(), 5'000'000);
	EXPECT_EQ(HostClock_Ticks(), 5000u);
	HostClock_SleepMicros(1500);
	HostClock_Delay(2);
	HostClock_SleepMicros(-10); // nothing to sleep
	HostClock_FakeAdvance(250);
	// 1500 slept, 2000 for the 2 ms delay and 250 advanced make 3750; the slept total leaves the
	// advance out, hence 3500. Ticks drop the fraction of 5003.75.
	EXPECT_EQ(HostClock_Micros(), 5'003'750);
	EXPECT_EQ(HostClock_Ticks(), 5003u);
	EXPECT_EQ(HostClock_FakeSleptMicros(), 3500);

	HostClock_Install(nullptr); // back to the real clock
	uint32_t ticks = HostClock_Ticks();
	int64_t micros = HostClock_Micros();
	HostClock_SleepMicros(2000);
	EXPECT_GE(HostClock_Ticks(), ticks + 2);
	EXPECT_GE(HostClock_Micros(), micros + 2000 - 1000); // the wall clock may be adjusted slightly
	EXPECT_GT(micros, int64_t(1'500'000'000) * 1'000'000); // microseconds since 1970
}

TEST(HostTime, FixedTimeAndItsLocalForm)
{
	const char *tz = getenv("TZ");
	std::optional<std::string> saved_tz = tz ? std::optional<std::string>(tz) : std::nullopt;
	setenv("TZ", "UTC", 1);
	// The C library rereads TZ here, so the local form below is UTC.
	tzset();

	HostTime_UseFixed(951782400); // 2000-02-29 00:00:00 UTC
	EXPECT_EQ(HostTime_Now(), 951782400);
	struct tm local = {};
	HostTime_Local(HostTime_Now(), &local);
	// Years count from 1900 and months from 0.
	EXPECT_EQ(local.tm_year, 100);
	EXPECT_EQ(local.tm_mon, 1);
	EXPECT_EQ(local.tm_mday, 29);
	EXPECT_EQ(local.tm_hour, 0);

	// Zero switches back to the real time.
	HostTime_UseFixed(0);
	time_t before = time(nullptr);
	EXPECT_GE(HostTime_Now(), before);

	if (saved_tz)
		setenv("TZ", saved_tz->c_str(), 1);
	else
		unsetenv("TZ");
	tzset();
}
