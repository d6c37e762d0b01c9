/*
 * Checks the date built-ins against a fixed clock, so that today's date, the century window and
 * ages do not depend on when the tests run. Expected day numbers mostly come from the calendar
 * code through dayOf, which leaves these tests to cover carrying, rejection and the wording of
 * ages.
 */
#include "engine/functions/DateFunctions.h"

#include <gtest/gtest.h>

#include "engine/functions/Calendar.h"

namespace zorv::engine {
namespace {

class DateFunctionsTest : public ::testing::Test {
 protected:
  static std::int32_t dayOf(int year, int month, int day) {
    return static_cast<std::int32_t>(DayNumberOf(year, month, day));
  }
  // This moment is day 82539 and clock time 4710901. Each test gets its own fixture, so changing
  // the clock in one does not affect another.
  FixedClock clock_{LocalDateTime{2026, 12, 22, 13, 5, 9, 0}};
};

TEST_F(DateFunctionsTest, TodayAndClockReadTheInjectedClock) {
  EXPECT_EQ(Today(clock_), 82539);
  EXPECT_EQ(ClockTime(clock_), 4710901);
  clock_.Set(LocalDateTime{2026, 12, 22, 0, 0, 0, 0});
  EXPECT_EQ(ClockTime(clock_), 0);  // exactly midnight is no time
  clock_.Set(LocalDateTime{2026, 12, 22, 0, 0, 0, 1});
  // One hundredth past midnight is 2, because midnight itself would be 1 before ClockTime turns it
  // into 0.
  EXPECT_EQ(ClockTime(clock_), 2);
}

TEST_F(DateFunctionsTest, DateCarriesAndRejects) {
  struct Case {
    std::int32_t month, day, year, dayNumber;
  };
  // Day 400 of January 2008 passes the 366 days of that leap year and lands on day 34 of 2009, 3
  // February. Day 0 carries back, but month 0 or below gives -1, and so does a result outside the
  // range.
  const Case cases[] = {
      {1, 1, 1801, 4},
      {2, 30, 2008, dayOf(2008, 3, 1)},
      {2, 29, 2007, dayOf(2007, 3, 1)},
      {13, 1, 2008, dayOf(2009, 1, 1)},
      {25, 1, 2008, dayOf(2010, 1, 1)},
      {1, 0, 2008, dayOf(2007, 12, 31)},
      {1, 400, 2008, dayOf(2009, 2, 3)},
      {1, 5, 8, dayOf(2008, 1, 5)},  // two-digit years: window 1946..2045
      {1, 5, 45, dayOf(2045, 1, 5)},
      {1, 5, 46, dayOf(1946, 1, 5)},
      {0, 1, 2008, -1},
      {-3, 1, 2008, -1},
      {1, 1, 1800, -1},
      {1, 1, 10000, -1},
      {12, 32, 9999, -1},
      {1, 0, 1801, -1},
      {1, 1, -5, -1},
      {2147483647, 2147483647, 2008, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.month) + "/" + std::to_string(c.day) + "/" +
                 std::to_string(c.year));
    EXPECT_EQ(Date(c.month, c.day, c.year, clock_), c.dayNumber);
  }
}

TEST_F(DateFunctionsTest, PartsOfADayNumber) {
  EXPECT_EQ(zorv::engine::Day(Date(2, 29, 2008, clock_)), 29);
  EXPECT_EQ(Month(dayOf(2008, 1, 5)), 1);
  EXPECT_EQ(Year(dayOf(2008, 1, 5)), 2008);
  EXPECT_EQ(Year(2994626), 9999);
  // Day numbers just outside the range give 0 for the part.
  EXPECT_EQ(Year(3), 0);
  EXPECT_EQ(Month(2994627), 0);
  EXPECT_EQ(zorv::engine::Day(-1), 0);
}

TEST_F(DateFunctionsTest, AgeInDaysMonthsOrYears) {
  const std::int32_t today = Today(clock_);
  struct Case {
    std::int32_t birth;
    std::optional<std::int32_t> base;
    const char* age;
  };
  // The rows sit on both sides of each change of unit or count: 60 days against 61, and 36 full
  // months against one day less, which is still 2 years. A birth tomorrow is moved to 23 December
  // 1926, whose hundredth birthday is one day off, hence 99.
  const Case cases[] = {
      {today - 30, std::nullopt, "30 DAYS"},
      {today - 60, std::nullopt, "60 DAYS"},
      {today - 61, std::nullopt, "2 MOS"},
      {dayOf(2024, 12, 23), std::nullopt, "23 MOS"},
      {dayOf(2024, 12, 22), std::nullopt, "24 MOS"},
      {dayOf(2023, 12, 22), std::nullopt, "3 YRS"},
      {dayOf(2023, 12, 23), std::nullopt, "2 YRS"},
      {dayOf(1990, 6, 15), std::nullopt, "36 YRS"},
      {today + 1, std::nullopt, "99 YRS"},  // after the base: 100 years earlier
      {dayOf(1990, 6, 15), dayOf(2000, 6, 14), "9 YRS"},
      {dayOf(1990, 6, 15), dayOf(2000, 6, 15), "10 YRS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    EXPECT_EQ(Age(c.birth, c.base, clock_), c.age);
  }
  const std::string stars(255, '*');
  // The birth lies after the base, and a hundred years earlier would be 1800, before the first
  // valid day, so no age can be given.
  EXPECT_EQ(Age(dayOf(1900, 1, 2), dayOf(1900, 1, 1), clock_), stars);
  EXPECT_EQ(Age(0, std::nullopt, clock_), stars);
  EXPECT_EQ(Age(today, 2994627, clock_), stars);
}

}  // namespace
}  // namespace zorv::engine
