/*
 * Converts between day numbers, dates and clock times, and places two-digit years in a 100-year
 * window. Dates pass through a count of days since 1 January 1970: DayNumberOf subtracts kEpoch
 * from that count and DateOfDayNumber adds it back, so both must use the same constant.
 * DayNumberOf leaves its result unchecked, while CarriedDayNumber and DateOfDayNumber refuse day
 * numbers outside the valid range.
 */
#include "engine/functions/Calendar.h"

namespace zorv::engine {
namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // Division truncates toward zero, so an inexact quotient of operands with opposite signs goes
  // one lower: -1 / 7 is 0 and becomes -1.
  if ((a % b != 0) && ((a < 0) != (b < 0))) {
    --q;
  }
  return q;
}

std::int64_t FloorMod(std::int64_t a, std::int64_t b) {
  return a - FloorDiv(a, b) * b;
}

// Days since 1 January 1970 of a Gregorian date (proleptic), month 1..12.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  // Years are counted from March, which puts the leap day at the end of the year; January and
  // February belong to the year before.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = FloorDiv(year, 400);
  const std::int64_t yearOfEra = year - era * 400;
  // With March as month 0, (153 * m + 2) / 5 counts the days before a month: 31 for April, 61 for
  // May.
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

CalendarDate CivilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = FloorDiv(days, 146097);
  const std::int64_t dayOfEra = days - era * 146097;
  // The corrections remove leap days before dividing by 365; the last day of an era, 146096, gives
  // 399 and not 400.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  CalendarDate date;
  date.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  date.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
  return date;
}

// Day 0 is 28 December 1800.
const std::int64_t kEpoch = DaysFromCivil(1800, 12, 28);

}  // namespace

bool IsLeapYear(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(std::int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) {
    return 0;
  }
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDayNumber(std::int64_t dayNumber) {
  return dayNumber >= kFirstDayNumber && dayNumber <= kLastDayNumber;
}

std::int64_t DayNumberOf(std::int64_t year, int month, std::int64_t day) {
  return DaysFromCivil(year, month, 1) - kEpoch + day - 1;
}

std::int64_t CarriedDayNumber(std::int64_t month, std::int64_t day, std::int64_t year) {
  if (month < 1 || year < 1801 || year > 9999) {
    return -1;
  }
  const std::int64_t dayNumber =
      DayNumberOf(year + (month - 1) / 12, static_cast<int>((month - 1) % 12 + 1), day);
  return IsValidDayNumber(dayNumber) ? dayNumber : -1;
}

// Day 4, 1 January 1801, was a Thursday.
int WeekdayOfDayNumber(std::int64_t dayNumber) {
  return static_cast<int>(FloorMod(dayNumber, 7));
}

std::optional<CalendarDate> DateOfDayNumber(std::int64_t dayNumber) {
  if (!IsValidDayNumber(dayNumber)) {
    return std::nullopt;
  }
  return CivilFromDays(dayNumber + kEpoch);
}

std::int64_t ClockTimeOf(const ClockParts& parts) {
  return std::int64_t{parts.hour} * 360000 + std::int64_t{parts.minute} * 6000 +
         std::int64_t{parts.second} * 100 + parts.hundredths + 1;
}

std::optional<ClockParts> PartsOfClockTime(std::int64_t clockTime) {
  if (clockTime < 1 || clockTime > kLastClockTime) {
    return std::nullopt;
  }
  // Without the offset of 1, the last clock time, 8640000, splits into 23:59:59.99 and not into
  // hour 24.
  const std::int64_t hundredths = clockTime - 1;
  ClockParts parts;
  parts.hour = static_cast<int>(hundredths / 360000);
  parts.minute = static_cast<int>(hundredths / 6000 % 60);
  parts.second = static_cast<int>(hundredths / 100 % 60);
  parts.hundredths = static_cast<int>(hundredths % 100);
  return parts;
}

CenturyWindow DefaultCenturyWindow(int currentYear) {
  return CenturyWindow{std::int64_t{currentYear} - 80};
}

CenturyWindow WindowStartingBefore(int currentYear, int yearsBefore) {
  return CenturyWindow{std::int64_t{currentYear} - (yearsBefore == 0 ? 80 : yearsBefore)};
}

CenturyWindow WindowEndingAfter(int currentYear, int yearsAfter) {
  // Both ends belong to the window, hence 99: 10 years after 2024 gives 1935..2034.
  return CenturyWindow{std::int64_t{currentYear} + (yearsAfter == 0 ? 80 : yearsAfter) - 99};
}

std::int64_t CompleteTwoDigitYear(int twoDigitYear, CenturyWindow window) {
  // For a window from 1944, year 30 gives 1944 + FloorMod(-1914, 100) = 1944 + 86 = 2030.
  return window.firstYear + FloorMod(twoDigitYear - window.firstYear, 100);
}

}  // namespace zorv::engine
