// Exact decimal arithmetic beyond the places any one caller uses.
#include "engine/functions/DecimalNumber.h"

#include <gtest/gtest.h>

#include <string>

namespace zorv::engine {
namespace {

// Checks that decimal sums, rounding and truncation lose no digit, with text as the way in and
// out. Each table row is read by DecimalFromText, computed, and compared with the expected value.
// Sums are compared both as text and as numbers, while rounded values are compared as numbers
// only, so how those are written out is not tested here.
TEST(DecimalNumber, SumsAreExactAcrossDistantPlaces) {
  const struct {
    const char* a;
    const char* b;
    std::string sum;
  } cases[] = {
      {"1e40", "1e-40", "1" + std::string(40, '0') + "." + std::string(39, '0') + "1"},
      {"1e40", "-1e-40", std::string(40, '9') + "." + std::string(39, '9') + "9"},
      {"-0.75", "0.25", "-0.5"},
      {"999", "1", "1000"},
      {"1000", "-1", "999"},
      {"12.5", "-12.5", "0"},
      {"0", "-3", "-3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " + " + c.b);
    const DecimalNumber sum = DecimalFromText(c.a) + DecimalFromText(c.b);
    EXPECT_EQ(DecimalToText(sum), c.sum);
    // The sum comes out normalized, so it equals the same number read afresh.
    EXPECT_EQ(sum, DecimalFromText(c.sum));
  }
}

TEST(DecimalNumber, RoundsHalfAwayFromZeroAndTruncatesTowardZero) {
  const struct {
    const char* value;
    // A negative count works left of the point: with -2, 1250 is 12.5 hundreds, so it rounds to
    // 1300 and truncates to 1200.
    int decimals;
    const char* rounded;
    const char* truncated;
  } cases[] = {
      {"1.005", 2, "1.01", "1"},   {"-1.005", 2, "-1.01", "-1"},    {"0.0049", 2, "0", "0"},
      {"-0.005", 2, "-0.01", "0"}, {"9.9995", 3, "10", "9.999"},    {"1250", -2, "1300", "1200"},
      {"5e-50", 49, "1e-49", "0"}, {"5e-50", 50, "5e-50", "5e-50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " to " + std::to_string(c.decimals));
    const DecimalNumber value = DecimalFromText(c.value);
    EXPECT_EQ(RoundToPlaces(value, c.decimals), DecimalFromText(c.rounded));
    EXPECT_EQ(TruncateToPlaces(value, c.decimals), DecimalFromText(c.truncated));
  }
}

}  // namespace
}  // namespace zorv::engine
