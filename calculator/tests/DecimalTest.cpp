/*
 * Checks reading text into a Decimal, adding, converting to double, rounding to cents and taking
 * the integer part. Except for the conversion to double, results are compared as text through
 * DecimalToText, so a fault in reading or writing can also show up in the sum and rounding tests.
 * The reading table fixes the limits: 32 digits on either side of the point.
 */
#include "calculator/Decimal.h"

#include <gtest/gtest.h>

#include <string>

namespace zorv::calculator {
namespace {

struct TextCase {
  std::string text;
  std::string expected;  // DecimalToText of the value read
};

// A number too large reads as 0, not as a clipped value, and its size is judged after the
// exponent: 0.0001e35 is 10^31, which has 32 digits and is kept, while 1e32 needs 33. Excess
// fraction digits are cut off. The rows padded with leading spaces set the reach: a 7 as character
// 99 is read, as character 100 it is not.
TEST(TextToDecimal, ReadsTheNumberAtTheStartOfTheText) {
  const std::string nines32(32, '9');
  const TextCase cases[] = {
      {"12abc", "12"},
      {"1,5", "1.5"},
      {"1,234.50", "1.234"},
      {"$1,234.50", "0"},
      {"+5", "0"},
      {"-.5", "-0.5"},
      {" \t\n-3.25  ", "-3.25"},
      {"- 3", "0"},
      {"", "0"},
      {"-", "0"},
      {".", "0"},
      {"-0.000", "0"},
      {"007.50", "7.5"},
      {"0.05", "0.05"},
      {"1e20", "100000000000000000000"},
      {"1.5E-3", "0.0015"},
      {"2e+2", "200"},
      {"1e", "1"},
      {"1e+x", "1"},
      {"3.e1", "30"},
      {nines32, nines32},
      {nines32 + "9", "0"},
      {"1e31", "1" + std::string(31, '0')},
      {"1e32", "0"},
      {"0.0001e35", "1" + std::string(31, '0')},
      {std::string(40, '0') + "5", "5"},
      {"0." + std::string(31, '0') + "1", "0." + std::string(31, '0') + "1"},
      {"0." + std::string(32, '0') + "1", "0"},
      {"1." + std::string(40, '3'), "1." + std::string(32, '3')},
      {"1e-32", "0." + std::string(31, '0') + "1"},
      {"1e-33", "0"},
      {"5e99999999999", "0"},
      {"5e-99999999999", "0"},
      {std::string(98, ' ') + "7", "7"},
      {std::string(99, ' ') + "7", "0"},
      {"12" + std::string(200, ' '), "12"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecimalToText(TextToDecimal(c.text)), c.expected);
  }
}

struct SumCase {
  std::string a;
  std::string b;
  std::string sum;
};

// A sum may have one digit more than the reader accepts: 32 nines plus 1 gives 33 digits and must
// come out whole.
TEST(Decimal, AdditionIsExact) {
  const std::string nines32(32, '9');
  const SumCase cases[] = {
      {"2", "", "2"},
      {"0.1", "0.2", "0.3"},
      {"-5", "3", "-2"},
      {"3", "-5", "-2"},
      {"5", "-5", "0"},
      {"-1.5", "-2.25", "-3.75"},
      {"0.01", "-1", "-0.99"},
      {"1e-32", "-1e-32", "0"},
      {nines32, "1", "1" + std::string(32, '0')},
      {nines32, nines32, "1" + std::string(31, '9') + "8"},
  };
  for (const SumCase& c : cases) {
    SCOPED_TRACE(c.a + " + " + c.b);
    EXPECT_EQ(DecimalToText(TextToDecimal(c.a) + TextToDecimal(c.b)), c.sum);
  }
}

// Digits past the sixteenth are cut, not rounded: 1234567890123456|7890 ends in 56 followed by
// four zeros, not in 57. Sixteen nines lie above 2^53, so as a double they become 10^16, and
// dividing by 10^15 gives exactly 10.
TEST(Decimal, ToFloatUsesTheSixteenMostSignificantDigits) {
  const struct {
    std::string text;
    double expected;
  } cases[] = {
      {"", 0.0},
      {"0.3", 0.3},
      {"-2.5", -2.5},
      {"1e20", 1e20},
      {"12345678901234567890", 12345678901234560000.0},
      {"0.12345678901234567", 0.1234567890123456},
      // The whole number is rounded before it is scaled, and so is a power of
      // ten beyond 10^22: two roundings, not the float nearest the digits.
      {"9.999999999999999", 10.0},
      {"-99.99999999999999", -100.0},
      {"0." + std::string(31, '0') + "1", 1.0 / 1e32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecimalToFloat(TextToDecimal(c.text)), c.expected);
  }
}

// 2.675 must give 2.68 because its decimal digits are exact; the nearest double lies just below
// the half cent. IntegerPart cuts toward zero, and a result of zero loses its minus sign.
TEST(Decimal, RoundsToCentsHalfAwayFromZeroAndTakesTheIntegerPart) {
  const TextCase cents[] = {
      {"1234.5", "1234.5"}, {"0.004", "0"},  {"0.005", "0.01"},       {"-0.005", "-0.01"},
      {"2.675", "2.68"},    {"1.9999", "2"}, {"-1.994", "-1.99"},     {"99.995", "100"},
      {"0.0049999", "0"},   {"-0.004", "0"}, {"12.3456789", "12.35"},
  };
  for (const TextCase& c : cents) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecimalToText(RoundToCents(TextToDecimal(c.text))), c.expected);
  }
  const TextCase whole[] = {{"4.9", "4"}, {"-4.9", "-4"}, {"-0.5", "0"}, {"1e3", "1000"}};
  for (const TextCase& c : whole) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecimalToText(IntegerPart(TextToDecimal(c.text))), c.expected);
  }
}

}  // namespace
}  // namespace zorv::calculator
