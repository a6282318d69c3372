// Mega ST / Mega STE real-time clock at $FFFC21-$FFFC3B: fourteen nibble
// registers that read the host's local time digit by digit.
#pragma once

// Register handlers (the byte moves through the I/O register image)
void RTC_ReadSecondsUnits();
void RTC_ReadSecondsTens();
void RTC_ReadMinutesUnits();
void RTC_WriteMinutesUnits();
void RTC_ReadMinutesTens();
void RTC_WriteMinutesTens();
void RTC_ReadHoursUnits();
void RTC_ReadHoursTens();
void RTC_ReadWeekday();
void RTC_ReadDayUnits();
void RTC_ReadDayTens();
void RTC_ReadMonthUnits();
void RTC_ReadMonthTens();
void RTC_ReadYearUnits();
void RTC_ReadYearTens();
void RTC_ReadMode();
void RTC_WriteMode();
