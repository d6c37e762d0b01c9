/*
 * Answers the date and time built-ins by moving between day numbers and calendar parts, with the
 * calendar arithmetic left to Calendar. The current moment comes only from the Clock passed in,
 * and nothing is kept between calls. Failures come back as ordinary results: 0 for a date part, -1
 * for a date, asterisks for an age.
 */
#include "engine/functions/DateFunctions.h"

#include "engine/functions/Calendar.h"

namespace zorv::engine {
namespace {

std::int32_t PartOfDate(std::int32_t dayNumber, int CalendarDate::*part) {
  const auto date = DateOfDayNumber(dayNumber);
  return date ? (*date).*part : 0;
}

// A date moved back by whole years, keeping month and day (29 February of a
// year that lands on a common year carries into 1 March).
std::int64_t YearsEarlier(const CalendarDate& date, int years) {
  return DayNumberOf(std::int64_t{date.year} - years, date.month, date.day);
}

}  // namespace

std::int32_t Today(const Clock& clock) {
  const LocalDateTime now = clock.Now();
  return static_cast<std::int32_t>(DayNumberOf(now.year, now.month, now.day));
}

std::int32_t ClockTime(const Clock& clock) {
  const LocalDateTime now = clock.Now();
  // ClockTimeOf would give 1 for midnight, so it is caught here; 00:00:00.01 goes on and gives 2.
  if (now.hour == 0 && now.minute == 0 && now.second == 0 && now.hundredths == 0) {
    return 0;
  }
  return static_cast<std::int32_t>(
      ClockTimeOf(ClockParts{now.hour, now.minute, now.second, now.hundredths}));
}

std::int32_t Date(std::int32_t month, std::int32_t day, std::int32_t year, const Clock& clock) {
  if (month < 1) {
    return -1;
  }
  std::int64_t fullYear = year;
  // With a clock in 2024 the window is 1944..2043, so 43 becomes 2043 and 44 becomes 1944. A
  // negative year passes unchanged and is refused by CarriedDayNumber.
  if (year >= 0 && year < 100) {
    fullYear = CompleteTwoDigitYear(year, DefaultCenturyWindow(clock.Now().year));
  }
  return static_cast<std::int32_t>(CarriedDayNumber(month, day, fullYear));
}

std::int32_t Day(std::int32_t dayNumber) {
  return PartOfDate(dayNumber, &CalendarDate::day);
}
std::int32_t Month(std::int32_t dayNumber) {
  return PartOfDate(dayNumber, &CalendarDate::month);
}
std::int32_t Year(std::int32_t dayNumber) {
  return PartOfDate(dayNumber, &CalendarDate::year);
}

std::string Age(std::int32_t birth, std::optional<std::int32_t> base, const Clock& clock) {
  std::string failed(255, '*');
  const std::int64_t baseDay = base ? *base : Today(clock);
  const auto baseDate = DateOfDayNumber(baseDay);
  auto birthDate = DateOfDayNumber(birth);
  if (!baseDate || !birthDate) {
    return failed;
  }
  std::int64_t birthDay = birth;
  // A birth after the base is tried a century earlier: 2030 against 2024 is read as 1930. The date
  // is rebuilt from the new day number because 29 February may have become 1 March.
  if (birthDay > baseDay) {
    birthDay = YearsEarlier(*birthDate, 100);
    birthDate = DateOfDayNumber(birthDay);
    if (!birthDate || birthDay > baseDay) {
      return failed;
    }
  }
  const std::int64_t days = baseDay - birthDay;
  if (days <= 60) {
    return std::to_string(days) + " DAYS";
  }
  const int years = baseDate->year - birthDate->year;
  int months = 12 * years;
  // From three years on, 12 * years is at least 36 and falls through to the YRS form unrefined. 15
  // March 2020 to 10 May 2022 is 24 + 2 - 1 = 25 months, so it gives "2 YRS".
  if (years <= 2) {
    months += baseDate->month - birthDate->month - (baseDate->day < birthDate->day ? 1 : 0);
  }
  if (months <= 24) {
    return std::to_string(months) + " MOS";
  }
  const bool beforeBirthday =
      baseDate->month < birthDate->month ||
      (baseDate->month == birthDate->month && baseDate->day < birthDate->day);
  return std::to_string(years - (beforeBirthday ? 1 : 0)) + " YRS";
}

}  // namespace zorv::engine
