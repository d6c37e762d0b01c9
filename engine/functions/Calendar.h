#pragma once
// Day numbers, clock times and the two-digit-year window.
//
// A day number counts days since 28 December 1800: 4 is 1 January 1801 and
// 2994626 is 31 December 9999; only that range holds valid dates. The
// calendar is Gregorian throughout. A clock time is hundredths of a second
// since midnight plus 1 (1 is 00:00:00.00, 8640000 is 23:59:59.99); 0 means
// no time.

#include <cstdint>
#include <optional>

namespace zorv::engine {

inline constexpr std::int64_t kFirstDayNumber = 4;
inline constexpr std::int64_t kLastDayNumber = 2994626;
inline constexpr std::int64_t kLastClockTime = 8640000;

struct CalendarDate {
  int year = 1801;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
};

struct ClockParts {
  int hour = 0;  // 0..23
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

bool IsLeapYear(std::int64_t year);
int DaysInMonth(std::int64_t year, int month);
bool IsValidDayNumber(std::int64_t dayNumber);

// The day number of the first of `month` (1..12) in `year`, plus `day` - 1,
// so days beyond the month's end carry into the next months and day 0 is the
// previous month's last day. The result may lie outside the valid range.
std::int64_t DayNumberOf(std::int64_t year, int month, std::int64_t day);

// The day number DATE gives for a complete year: months beyond 12 carry into
// years, days into months; -1 for a month below 1, a year outside 1801..9999
// or a result outside the valid range.
std::int64_t CarriedDayNumber(std::int64_t month, std::int64_t day, std::int64_t year);

// 0 is Sunday.
int WeekdayOfDayNumber(std::int64_t dayNumber);

// The date of a valid day number; nullopt outside 4..2994626.
std::optional<CalendarDate> DateOfDayNumber(std::int64_t dayNumber);

// hours * 360000 + minutes * 6000 + seconds * 100 + hundredths + 1.
std::int64_t ClockTimeOf(const ClockParts& parts);
// The parts of a clock time in 1..8640000; nullopt otherwise.
std::optional<ClockParts> PartsOfClockTime(std::int64_t clockTime);

// The 100 consecutive years into which a two-digit year is placed.
struct CenturyWindow {
  std::int64_t firstYear = 0;  // the window is firstYear .. firstYear + 99
};

// The default window: 80 years before the current year up to 19 years after.
CenturyWindow DefaultCenturyWindow(int currentYear);
// A date picture's `<n`: the window starts n years before the current year
// (n = 0 means 80, the default window).
CenturyWindow WindowStartingBefore(int currentYear, int yearsBefore);
// A date picture's `>n`: the window ends n years after the current year
// (n = 0 means 80).
CenturyWindow WindowEndingAfter(int currentYear, int yearsAfter);

// The year of the window whose last two digits are `twoDigitYear` (0..99).
std::int64_t CompleteTwoDigitYear(int twoDigitYear, CenturyWindow window);

}  // namespace zorv::engine
