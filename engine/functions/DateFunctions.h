#pragma once
// The date and time built-ins. Day numbers and clock times as in Calendar.h.
// Every slot of DATE is REQUIRED (the caller raises the omitted-parameter
// error); DAY, MONTH, YEAR and AGE need their first slot.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/functions/Clock.h"

namespace zorv::engine {

// TODAY(): the clock's date as a day number.
std::int32_t Today(const Clock& clock);
// CLOCK(): the clock's time as a clock time; exactly midnight gives 0.
std::int32_t ClockTime(const Clock& clock);
// DATE(month, day, year): a year 0..99 is completed by the two-digit-year
// window around the clock's year; months beyond 12 carry into years, days
// beyond the month into months. -1 for a month below 1, a year outside
// 1801..9999 or a result outside the valid day numbers.
std::int32_t Date(std::int32_t month, std::int32_t day, std::int32_t year, const Clock& clock);
// DAY(n), MONTH(n), YEAR(n): 0 for an invalid day number.
std::int32_t Day(std::int32_t dayNumber);
std::int32_t Month(std::int32_t dayNumber);
std::int32_t Year(std::int32_t dayNumber);
// AGE(birth REQUIRED, base): "<n> DAYS", "<n> MOS" or "<n> YRS"; base
// defaults to today; 255 asterisks when birth cannot come before base.
std::string Age(std::int32_t birth, std::optional<std::int32_t> base, const Clock& clock);

}  // namespace zorv::engine
