// The clock chip has no time of its own here: every time register read
// converts the host's local time afresh, so the digits of one reading can
// straddle a host second. Only the alarm minutes of bank 1 and the mode
// register keep what was written, which is what TOS looks at to find the
// chip.
#include "io/rtc.h"

#include <cstdint>
#include <ctime>

#include "memory.h"
#include "host/hosttime.h"

namespace {

constexpr uint32_t RTC_MINUTES_UNITS = 0xFFFC25;
constexpr uint32_t RTC_MINUTES_TENS = 0xFFFC27;
constexpr uint32_t RTC_MODE = 0xFFFC3B;

bool RtcBank1 = false;           // bit 0 of the last mode write: the alarm bank is selected
uint8_t RtcAlarmMinutes[2] = {}; // alarm minutes, units and tens (bank 1)

uint8_t &RegisterByte(uint32_t address) { return AtariMemory[address]; }

struct tm LocalNow()
{
	struct tm now {};
	HostTime_Local(HostTime_Now(), &now);
	return now;
}

void StoreDigit(uint32_t address, int value) { RegisterByte(address) = static_cast<uint8_t>(value); }

} // namespace

void RTC_ReadSecondsUnits() { StoreDigit(0xFFFC21, LocalNow().tm_sec % 10); }
void RTC_ReadSecondsTens() { StoreDigit(0xFFFC23, LocalNow().tm_sec / 10); }

void RTC_ReadMinutesUnits()
{
	if (RtcBank1)
		RegisterByte(RTC_MINUTES_UNITS) = RtcAlarmMinutes[0];
	else
		StoreDigit(RTC_MINUTES_UNITS, LocalNow().tm_min % 10);
}

void RTC_WriteMinutesUnits()
{
	if (RtcBank1)
		RtcAlarmMinutes[0] = RegisterByte(RTC_MINUTES_UNITS) | 0xF0;
}

void RTC_ReadMinutesTens()
{
	if (RtcBank1)
		RegisterByte(RTC_MINUTES_TENS) = RtcAlarmMinutes[1];
	else
		StoreDigit(RTC_MINUTES_TENS, LocalNow().tm_min / 10);
}

void RTC_WriteMinutesTens()
{
	if (RtcBank1)
		RtcAlarmMinutes[1] = RegisterByte(RTC_MINUTES_TENS) | 0xF0;
}

void RTC_ReadHoursUnits() { StoreDigit(0xFFFC29, LocalNow().tm_hour % 10); }
void RTC_ReadHoursTens() { StoreDigit(0xFFFC2B, LocalNow().tm_hour / 10); }
void RTC_ReadWeekday() { StoreDigit(0xFFFC2D, LocalNow().tm_wday); }
void RTC_ReadDayUnits() { StoreDigit(0xFFFC2F, LocalNow().tm_mday % 10); }
void RTC_ReadDayTens() { StoreDigit(0xFFFC31, LocalNow().tm_mday / 10); }
void RTC_ReadMonthUnits() { StoreDigit(0xFFFC33, (LocalNow().tm_mon + 1) % 10); }
void RTC_ReadMonthTens() { StoreDigit(0xFFFC35, (LocalNow().tm_mon + 1) / 10); }
// The two year digits count years since 1980.
void RTC_ReadYearUnits() { StoreDigit(0xFFFC37, LocalNow().tm_year % 10); }
void RTC_ReadYearTens() { StoreDigit(0xFFFC39, (LocalNow().tm_year - 80) / 10); }

void RTC_ReadMode() { RegisterByte(RTC_MODE) |= 0xF0; }

void RTC_WriteMode() { RtcBank1 = (RegisterByte(RTC_MODE) & 1) != 0; }
