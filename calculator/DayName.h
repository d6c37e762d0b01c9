#pragma once
// The weekday of a day number, the procedure formulas call as DayName(date).

#include <string>
#include <string_view>

namespace zorv::calculator {

// Day 4 (1 January 1801) is a Thursday. Any number is accepted: the day
// number is taken modulo 7 with a non-negative remainder, and text that does
// not start with a number counts as day 0, a Sunday.
std::string DayName(std::string_view dateText);

}  // namespace zorv::calculator
