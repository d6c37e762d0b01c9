/*
 * Checks that DayName turns a day number held as text into an English weekday name, with day 0 a
 * Sunday and the names repeating every seven days in both directions. Fractions round down, not
 * toward zero: -0.5 belongs to day -1, a Saturday.
 */
#include "calculator/DayName.h"

#include <gtest/gtest.h>

#include <string>

namespace zorv::calculator {
namespace {

TEST(DayName, NamesTheWeekdayOfAnyDayNumber) {
  const struct {
    std::string date;
    std::string name;
  } cases[] = {
      {"4", "Thursday"},      // 1 January 1801
      {"2994626", "Friday"},  // 31 December 9999
      {"0", "Sunday"},       {"1", "Monday"},      {"2", "Tuesday"},       {"3", "Wednesday"},
      {"5", "Friday"},       {"6", "Saturday"},    {"7", "Sunday"},        {"-1", "Saturday"},
      {"-7", "Sunday"},      {"6.5", "Saturday"},  {"9.5", "Tuesday"},     {"-0.5", "Saturday"},
      {"", "Sunday"},        {"Monday", "Sunday"}, {"-1e-20", "Saturday"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(DayName(c.date), c.name);
  }
}

}  // namespace
}  // namespace zorv::calculator
