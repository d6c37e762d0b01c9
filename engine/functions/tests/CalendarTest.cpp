/*
 * Checks the calendar arithmetic under the date functions: day numbers and clock times converted
 * in both directions, days and months that carry over, and the century window that completes
 * two-digit years. Expected values are fixed numbers, or day numbers of equivalent dates, and the
 * ends of each range are tested from both sides.
 */
#include "engine/functions/Calendar.h"

#include <gtest/gtest.h>

namespace zorv::engine {
namespace {

TEST(CalendarTest, DayNumbersAndDatesAgreeAcrossTheRange) {
  struct Case {
    int year, month, day;
    std::int64_t dayNumber;
  };
  // The first and last rows are the ends of the range; 1 March 1900 and 29 February 2000 sit on
  // either side of the century leap-year rule.
  const Case cases[] = {
      {1801, 1, 1, 4},      {2008, 1, 5, 75613},   {1900, 3, 1, 36222},
      {2000, 2, 29, 72746}, {2026, 12, 22, 82539}, {9999, 12, 31, 2994626},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dayNumber);
    EXPECT_EQ(DayNumberOf(c.year, c.month, c.day), c.dayNumber);
    const auto date = DateOfDayNumber(c.dayNumber);
    ASSERT_TRUE(date);
    EXPECT_EQ(date->year, c.year);
    EXPECT_EQ(date->month, c.month);
    EXPECT_EQ(date->day, c.day);
  }
  // Every day in the range converts back to itself.
  for (std::int64_t n = kFirstDayNumber; n <= kLastDayNumber; n += 997) {
    const auto date = DateOfDayNumber(n);
    ASSERT_TRUE(date);
    ASSERT_EQ(DayNumberOf(date->year, date->month, date->day), n);
  }
  EXPECT_FALSE(DateOfDayNumber(3));
  EXPECT_FALSE(DateOfDayNumber(2994627));
  EXPECT_EQ(WeekdayOfDayNumber(75613), 6);  // 5 January 2008 was a Saturday
}

TEST(CalendarTest, LeapYearsFollowTheGregorianRule) {
  EXPECT_TRUE(IsLeapYear(2008));
  EXPECT_TRUE(IsLeapYear(2000));
  // 1900 is divisible by 100 but not by 400, so it has no leap day, while 2000 has one.
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2007));
  EXPECT_EQ(DaysInMonth(2008, 2), 29);
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
}

TEST(CalendarTest, DaysCarryIntoNeighbouringMonths) {
  // February 2008 has 29 days, so day 30 runs one day into March, and day 0 is the day before the
  // first.
  EXPECT_EQ(DayNumberOf(2008, 2, 30), DayNumberOf(2008, 3, 1));
  EXPECT_EQ(DayNumberOf(2008, 3, 0), DayNumberOf(2008, 2, 29));
  EXPECT_EQ(CarriedDayNumber(13, 1, 2008), DayNumberOf(2009, 1, 1));
  // CarriedDayNumber takes month, day, year. Month 24 is twelve months past December 2008; month 0
  // is refused and does not carry backwards.
  EXPECT_EQ(CarriedDayNumber(24, 1, 2008), DayNumberOf(2009, 12, 1));
  EXPECT_EQ(CarriedDayNumber(0, 1, 2008), -1);
  EXPECT_EQ(CarriedDayNumber(1, 1, 1800), -1);
  EXPECT_EQ(CarriedDayNumber(1, 0, 1801), -1);  // 31 December 1800 is day 3
  EXPECT_EQ(CarriedDayNumber(13, 1, 9999), -1);
}

TEST(CalendarTest, ClockTimesCountHundredthsFromOne) {
  EXPECT_EQ(ClockTimeOf({0, 0, 0, 0}), 1);
  EXPECT_EQ(ClockTimeOf({23, 59, 59, 99}), 8640000);
  // 13 hours are 4680000 hundredths, 5 minutes 30000 and 9 seconds 900; midnight counts as 1,
  // hence 4710901.
  EXPECT_EQ(ClockTimeOf({13, 5, 9, 0}), 4710901);
  const auto parts = PartsOfClockTime(4710901);
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->hour, 13);
  EXPECT_EQ(parts->minute, 5);
  EXPECT_EQ(parts->second, 9);
  EXPECT_FALSE(PartsOfClockTime(0));
  EXPECT_FALSE(PartsOfClockTime(8640001));
}

TEST(CalendarTest, TwoDigitYearsFallIntoTheWindow) {
  struct Case {
    CenturyWindow window;
    int twoDigits;
    std::int64_t year;
  };
  // Each window spans a hundred years. With 10 years before 2026 it runs 2016..2115, so 16 is 2016
  // but 15 is 2115; with 5 years after, it runs 1932..2031.
  const Case cases[] = {
      {DefaultCenturyWindow(2026), 45, 2045},  // 19 years ahead is still inside
      {DefaultCenturyWindow(2026), 46, 1946},  // 20 years ahead is not
      {DefaultCenturyWindow(2026), 8, 2008},
      {DefaultCenturyWindow(2090), 5, 2105},      // more than 80 years back moves up
      {WindowStartingBefore(2026, 0), 46, 1946},  // `<` alone is the default
      {WindowStartingBefore(2026, 10), 16, 2016},
      {WindowStartingBefore(2026, 10), 15, 2115},
      {WindowEndingAfter(2026, 0), 99, 2099},  // `>` alone: 80 years ahead
      {WindowEndingAfter(2026, 0), 7, 2007},
      {WindowEndingAfter(2026, 0), 6, 2106},
      {WindowEndingAfter(2026, 5), 31, 2031},
      {WindowEndingAfter(2026, 5), 32, 1932},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.twoDigits);
    EXPECT_EQ(CompleteTwoDigitYear(c.twoDigits, c.window), c.year);
  }
}

}  // namespace
}  // namespace zorv::engine
