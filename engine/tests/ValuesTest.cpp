// Values and arithmetic: number text, conversions, operators, comparison
// tolerance and bound variables.

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/NumberText.h"

namespace zorv::engine::testing {
namespace {

TEST(EngineRealToTextTest, FifteenSignificantDigitsInPlainOrExponentForm) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {0.1 + 0.2, "0.3"},
      {100, "100"},
      {0.0001, "0.0001"},
      {0.00001, "1.e-05"},
      {1.0 / 3, "0.333333333333333"},
      {123.456, "123.456"},
      {1e15, "1.e+15"},
      {123456789012345.0, "123456789012345"},
      {1e20, "1.e+20"},
      {1.5e-7, "1.5e-07"},
      {123456789012345678.0, "1.23456789012346e+17"},
      {-2.5, "-2.5"},
      {1e-300, "1.e-300"},
      {999999999999999.5, "1.e+15"},
      {2147483648.0, "2147483648"},
      {1.0 / 0.0, "(+Infinity)"},
      {-1.0 / 0.0, "(-Infinity)"},
      {std::nan(""), "NaN"},
      // Exact ties round away from zero (printf would round to even).
      {100000000000000.5, "100000000000001"},
      {-100000000000000.5, "-100000000000001"},
      {0.125e-10, "1.25e-11"},
      {1234567890123445.0, "1.23456789012345e+15"},
      {1234567890123455.0, "1.23456789012346e+15"},
      {12345678901234550.0, "1.23456789012346e+16"},  // a tie of 17 digits
      {0.1, "0.1"},                                   // shortest digits suffice
      {9.9999999999999996, "10"},                     // rounds up into a new digit
      // Just below a tie: the 17 rounded digits end in 50, the exact value
      // does not reach half.
      {0.30000000000000004, "0.3"},
      // A tie in the 16th digit of a value with a fraction, either sign.
      {12345678901234.25, "12345678901234.3"},
      {-0.000123456789012345, "-0.000123456789012345"},
      {99999999999999.99, "100000000000000"},
      {0.099999999999999999, "0.1"},
      {9.9999999999999995e-6, "1.e-05"},
      {9.99999999999999e-6, "9.99999999999999e-06"},
      {4503599627370495.5, "4.5035996273705e+15"},
      // Subnormal values keep their 15 digits.
      {std::ldexp(1.0, -1074), "4.94065645841247e-324"},
      {1.0E-323, "9.88131291682493e-324"},
      {1.0E-321, "9.98012604599318e-322"},
      {-std::ldexp(1.0, -1074), "-4.94065645841247e-324"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(RealToText(c.value), c.text);
  }
}

// The value RealToText shows, read back, must be the exact binary value
// rounded half up to 15 digits, worked out here from all of its digits.
TEST(EngineRealToTextTest, AgreesWithRoundingTheExactDecimalExpansion) {
  auto reference = [](double value) {
    // Large enough for one digit, the point, 780 decimals and the exponent. to_chars writes no
    // terminator, so one byte is held back for it.
    char exact[800];
    *std::to_chars(exact, exact + sizeof exact - 1, value, std::chars_format::scientific, 780).ptr =
        '\0';
    // exact[0] is the first digit and exact[1] the point, so these are the 15 digits to keep. A
    // minus sign would shift them all; the values passed in are not negative.
    std::string digits = std::string(1, exact[0]) + std::string(exact + 2, exact + 16);
    int exponent = std::atoi(std::strchr(exact, 'e') + 1);
    // This is the 16th digit. It alone decides, because 780 decimals hold the whole expansion and
    // nothing before this point has been rounded.
    if (exact[16] >= '5') {
      int i = 14;
      // The carry runs leftwards through nines: 1.29999999999999 becomes 1.30000000000000.
      while (i >= 0 && digits[i] == '9')
        digits[i--] = '0';
      if (i < 0) {
        // All fifteen digits were nines and are now zeros, so the value is the next power of ten.
        // There are 16 digits for a moment; the substr below leaves out the last zero.
        digits.insert(digits.begin(), '1');
        ++exponent;
      } else {
        ++digits[i];
      }
    }
    std::string text =
        digits.substr(0, 1) + "." + digits.substr(1, 14) + "e" + std::to_string(exponent);
    double rounded = 0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    // Returned as a double so that the comparison is between values and the layout of the text
    // plays no part.
    return rounded;
  };
  std::mt19937_64 random(12345);
  for (int i = 0; i < 20000; ++i) {
    // The shift leaves 53 bits, which a double holds exactly, and the power of two from -150 to 49
    // only moves them, so no rounding happens here.
    double value =
        std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 200) - 150);
    if (i % 4 == 0)
      value = std::round(value * 1e3) / 1e3 + 0.5;  // near ties
    std::string shown = RealToText(value);
    double back = 0;
    std::from_chars(shown.data(), shown.data() + shown.size(), back);
    ASSERT_EQ(back, reference(value)) << shown;
  }
}

// The 15 digits printf's %.15g gives, laid out as RealToText lays them out
// (a '.' after the first digit in exponent form). For values that are not an
// exact tie, where printf rounds to even.
std::string PrintfText(double value) {
  char printed[40];
  // Without its sign the number starts with a digit at printed[0]; %.14e gives that digit and 14
  // more, 15 in all.
  std::snprintf(printed, sizeof printed, "%.14e", std::fabs(value));
  std::string digits = std::string(1, printed[0]) + std::string(printed + 2, printed + 16);
  const int exponent = std::atoi(std::strchr(printed, 'e') + 1);
  // For zero nothing but zeros is there: find_last_not_of gives npos, npos + 1 is 0, and the whole
  // string goes. The padding further down then puts back a single "0", and -0.0 gets no sign
  // because it is not below 0.
  digits.erase(digits.find_last_not_of('0') + 1);
  std::string text = value < 0 ? "-" : "";
  // The exponent is read from the rounded digits, so a value that rounds up to 1e15 takes the
  // exponent form.
  if (exponent < -4 || exponent >= 15) {
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return text + digits.substr(0, 1) + "." + digits.substr(1) + tail;
  }
  // For 0.00123 the exponent is -3 and the digits are "123": two zeros go between the point and
  // the digits.
  if (exponent < 0)
    return text + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  // Digits before the point: exponent 2 means three of them. 123.456 splits after "123", while 100
  // has the one digit "1" left and gets two zeros back.
  const auto whole = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= whole)
    return text + digits + std::string(whole - digits.size(), '0');
  return text + digits.substr(0, whole) + "." + digits.substr(whole);
}

// The regions where the quicker digit routes end or change: subnormal values,
// the smallest normal ones, the largest doubles, and every power of ten with
// its neighbours, where the decimal exponent steps.
TEST(EngineRealToTextTest, GivesThePrintfDigitsAtTheEdgesOfEveryRoute) {
  // min() is the smallest positive normal double, not the most negative number.
  const double smallestNormal = std::numeric_limits<double>::min();
  const double largest = std::numeric_limits<double>::max();
  std::mt19937_64 random(4242);
  struct Region {
    const char* name;
    std::vector<double> values;
  };
  // The order matters: the loops below fill the regions by index.
  std::vector<Region> regions = {
      {"subnormal", {}}, {"smallest normal", {}}, {"largest", {}}, {"powers of ten", {}}};
  // As bits, a small integer k is the subnormal k * 2^-1074; 2^52 - 1 is the largest subnormal.
  for (std::uint64_t k : {1ull, 2ull, 3ull, 10ull, 1000ull, (1ull << 52) - 1, 1ull << 51})
    regions[0].values.push_back(std::bit_cast<double>(k));
  // Shifting by 12 leaves the 52 fraction bits with sign and exponent clear, which makes the value
  // subnormal; the lowest bit set keeps it from being zero.
  for (int i = 0; i < 2000; ++i)
    regions[0].values.push_back(std::bit_cast<double>((random() >> 12) | 1));
  // Two walks from the same start: v goes up through the normal values while below goes down into
  // the subnormal ones. Each round adds two values, so 200 rounds fill the region.
  for (double v = smallestNormal, below = smallestNormal; regions[1].values.size() < 400;) {
    regions[1].values.push_back(v);
    regions[1].values.push_back(below = std::nextafter(below, 0.0));
    v = std::nextafter(v, largest);
  }
  for (double v = largest; regions[2].values.size() < 400; v = std::nextafter(v, 0.0))
    regions[2].values.push_back(v);
  // 1e-323 is still above zero as a subnormal and 1e308 is the last power of ten that is finite.
  for (int exponent = -323; exponent <= 308; ++exponent) {
    char text[16];
    std::snprintf(text, sizeof text, "1e%d", exponent);
    const double power = std::strtod(text, nullptr);
    double below = power, above = power;
    regions[3].values.push_back(power);
    // Each power brings seven values, itself and three on either side. 1e-323 is only two steps
    // above zero, so its walk down reaches 0 and stays there; PrintfText lays that out as "0".
    for (int step = 0; step < 3; ++step) {
      regions[3].values.push_back(below = std::nextafter(below, 0.0));
      regions[3].values.push_back(above = std::nextafter(above, largest));
    }
  }
  for (const Region& region : regions) {
    SCOPED_TRACE(region.name);
    for (double value : region.values) {
      // hexfloat shows the exact bits of the failing value, which a decimal print could hide.
      ASSERT_EQ(RealToText(value), PrintfText(value)) << std::hexfloat << value;
      ASSERT_EQ(RealToText(-value), PrintfText(-value)) << std::hexfloat << value;
    }
  }
}

// Short decimals take a quicker way than long ones; both must give the double
// nearest to the decimal.
TEST(EngineDecimalToRealTest, GivesTheNearestDouble) {
  std::mt19937_64 random(777);
  for (int i = 0; i < 200000; ++i) {
    std::string number;
    const int whole = static_cast<int>(random() % 12);
    for (int k = 0; k < whole; ++k)
      number += static_cast<char>('0' + random() % 10);
    // Without whole digits a fraction is required, or the number would be empty; otherwise three
    // in four get one.
    if (whole == 0 || random() % 4 != 0) {
      number += '.';
      // Counting down to 0 inclusive writes 1 to 12 digits. With up to 11 before the point that
      // makes as many as 23, more than the 53 bits of a double can hold.
      for (int k = static_cast<int>(random() % 12); k >= 0; --k)
        number += static_cast<char>('0' + random() % 10);
    }
    double expected = 0;
    // from_chars gives the nearest double and serves as the reference.
    std::from_chars(number.data(), number.data() + number.size(), expected);
    ASSERT_EQ(DecimalToReal(number), expected) << number;
  }
  EXPECT_EQ(DecimalToReal("5."), 5.0);
  EXPECT_EQ(DecimalToReal(".5"), 0.5);
  // Reading ends at the second point.
  EXPECT_EQ(DecimalToReal("1.5.3"), 1.5);
  EXPECT_EQ(DecimalToReal("0.30000000000000004"), 0.30000000000000004);
  EXPECT_EQ(DecimalToReal("1.5e3"), 1500.0);
  // Too large a number must become infinity; from_chars alone would report an error and leave its
  // output unchanged.
  EXPECT_EQ(DecimalToReal("1.e400"), 1.0 / 0.0);
}

TEST(EngineRealToTextTest, IgnoresTheProcessLocale) {
  // The build makes a German locale, whose decimal point is ','.
  ::setenv("LOCPATH", ZORV_TEST_LOCALE_DIR, 1);
  // Copied into a string because a later setlocale call may overwrite the text behind the returned
  // pointer.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  // Without a comma in force here the checks below would pass and prove nothing.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  EXPECT_EQ(RealToText(2.5), "2.5");
  EXPECT_EQ(RealToText(1.5e-7), "1.5e-07");
  EXPECT_EQ(TextToReal("2.5"), 2.5);
  FormulaEngine engine;
  // Covers both directions at once: the number typed in the formula is read with a '.' and the
  // results are written with one.
  EXPECT_EQ(engine.Compute("10/4 & ' ' & 2.5e3 / 3"), "2.5 833.333333333333");
  std::setlocale(LC_NUMERIC, saved.c_str());
  ::unsetenv("LOCPATH");
}

// The longest start that forms a number counts, after leading blanks. An exponent without digits
// is left out, so "1e+" is 1, and a comma ends the number. In the last two rows the 1 is the 39th
// character, then the 40th and out of reach.
TEST(EngineTextToRealTest, ReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"12abc", 12},
      {"abc", 0},
      {"1e3", 1000},
      {"  -4.5  ", -4.5},
      {"+.5", 0.5},
      {"5.", 5},
      {".", 0},
      {"1e", 1},
      {"1e+", 1},
      {"", 0},
      {"3 apples", 3},
      {"1,5", 1},
      {"2.5E-1x", 0.25},
      {"1e999", 1.0 / 0.0},
      // Only the first 39 characters take part.
      {"000000000000000000000000000000000000001", 1},
      {"0000000000000000000000000000000000000001", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextToReal(c.text), c.value);
  }
  // The same 40 characters: this reading has no 39-character limit.
  EXPECT_EQ(TextToRealWhole("0000000000000000000000000000000000000001"), 1);
}

TEST(EngineNumberTextTest, IntegerReadings) {
  EXPECT_EQ(RealToInteger(2.9), 2);
  EXPECT_EQ(RealToInteger(-2.9), -2);
  // Out of range and NaN both give INT32_MIN, so that result does not tell whether the input was
  // really -2147483648.
  EXPECT_EQ(RealToInteger(3e9), INT32_MIN);
  EXPECT_EQ(RealToInteger(std::nan("")), INT32_MIN);
  // The variable reading first takes a value a hair from a whole number as that number, then cuts
  // off the fraction: 2.9999999999999996 gives 3 but 2.5 gives 2.
  EXPECT_EQ(VariableRealToInteger(2.9999999999999996), 3);
  EXPECT_EQ(VariableRealToInteger(-2.9999999999999996), -3);
  EXPECT_EQ(VariableRealToInteger(2.5), 2);
  EXPECT_EQ(VariableRealToInteger(5.0), 5);
  // Here the comma is skipped and the 'e' ends the number: -12,7 reads as -127. TextToReal would
  // stop at the comma.
  EXPECT_EQ(VariableTextToInteger(" -12,7e1"), -127);
  EXPECT_EQ(IntegerToText(INT32_MIN), "-2147483648");
}

TEST(EngineNumberTextTest, ToleranceOfTwoToTheFifty) {
  EXPECT_TRUE(RealsEqual(0.1 + 0.2, 0.3));
  // 2^-50 is about 8.9e-16, between this difference and the next one.
  EXPECT_TRUE(RealsEqual(1.0e-16, 0));
  EXPECT_FALSE(RealsEqual(1.0e-15, 0));
  // Subtracting two infinities gives NaN, so a test on the difference alone would call them
  // unequal.
  EXPECT_TRUE(RealsEqual(1.0 / 0.0, 1.0 / 0.0));
  EXPECT_FALSE(RealsEqual(1.0 / 0.0, 1e308));
  // 2 stands apart from the ordering results: NaN is neither below, equal to nor above 1.
  EXPECT_EQ(CompareReals(std::nan(""), 1), 2);
}

class EngineValuesTest : public EngineTest {};

TEST_F(EngineValuesTest, ArithmeticAndDomainRules) {
  // The remainder takes the divisor's sign: -7 % 3 is -7 + 9 = 2 and 7 % -3 is 7 - 9 = -2; a
  // divisor of 0 gives 0. A negative base needs a whole exponent, otherwise the power is 0, and
  // base 0 gives 0 even for the exponents 0 and -1. 2^0.5 shows 14 digits because its 15th is a
  // dropped zero.
  expectResults({
      {"1+1", "2"},
      {"10/4", "2.5"},
      {"2^0.5", "1.4142135623731"},
      {"1/3", "0.333333333333333"},
      {"2^31", "2147483648"},
      {"2147483647 + 1", "2147483648"},
      {"0.1 + 0.2", "0.3"},
      {"1/0", "(+Infinity)"},
      {"-1/0", "(-Infinity)"},
      {"0/0", "NaN"},
      {"7 % 3", "1"},
      {"-7 % 3", "2"},
      {"7 % -3", "-2"},
      {"7.5 % 2", "1.5"},
      {"7 % 0", "0"},
      {"-6 % 3", "0"},
      {"-0", "0"},
      {"(-8)^(1/3)", "0"},
      {"(-2)^3", "-8"},
      {"(-2)^2", "4"},
      {"0^0", "0"},
      {"0^-1", "0"},
      {"10^400", "(+Infinity)"},
      {"'abc' * 2", "0"},
      {"'3 apples' + 1", "4"},
      {"1.0E15", "1.e+15"},
      {"123456789012345", "123456789012345"},
      {"0.00001", "1.e-05"},
      {"0.0001", "0.0001"},
      {"-2147483647 - 1", "-2147483648"},
      // Operands of every kind on either side, computed left to right.
      {"2*3-ABS(1-2*8)+0.5", "-8.5"},
      {"SQRT(16)/2^2+ABS(-3)*(1+1)", "7"},
  });
}

// Subnormal results keep their 15 digits, as typed or computed.
TEST_F(EngineValuesTest, SubnormalResultsShowFifteenDigits) {
  // This is 1e-321. Subnormal doubles are multiples of 2^-1074, and the nearest is 202 of them, so
  // the text shown starts 9.98 rather than 1.
  const std::string tiny = "0." + std::string(320, '0') + "1";  // 321 places
  expectResults({
      {"2^-1074", "4.94065645841247e-324"},
      {"1.0E-323", "9.88131291682493e-324"},
      {tiny.c_str(), "9.98012604599318e-322"},
      {"2^-1074 * 3", "1.48219693752374e-323"},
      {"-2^-1073", "-9.88131291682493e-324"},
  });
}

// The right operand computes a deeper formula than its own on the same
// stacks, which must grow without disturbing the arithmetic waiting on them.
TEST_F(EngineValuesTest, ArithmeticAroundADeepOperand) {
  std::string inner = "1";
  // Each round adds one more parenthesis level and 1 to the value: after 500 rounds it is 501, and
  // 6 - 501 + 1 is -494.
  for (int i = 0; i < 500; ++i)
    inner = std::string("(").append(inner).append("+1)*1");
  EXPECT_EQ(engine_.Compute("2*3-ABS(" + inner + ")+1"), "-494");
  EXPECT_EQ(engine_.ErrorCode(), 0);
}

TEST_F(EngineValuesTest, ComparisonsByKind) {
  // Text compares by character code with trailing blanks ignored, so 'B' (66) comes before 'a'
  // (97). 'é' after 'z' needs the bytes taken as unsigned; as signed ones they would be negative
  // and come first. NaN is unequal even to itself.
  expectResults({
      {"0.1 + 0.2 = 0.3", "1"},
      {"1.0E-16 = 0", "1"},
      {"1.0E-15 = 0", "0"},
      {"5 = 5.0", "1"},
      {"'5' = 5", "1"},
      {"'5 ' = '5'", "1"},
      {"'a' < 'b'", "1"},
      {"'B' < 'a'", "1"},
      {"'a' = 'A'", "0"},
      {"'ab' > 'a'", "1"},
      {"'a' & ' ' = 'a'", "1"},
      {"(1 < 2) = 1", "1"},
      {"@N9 = 'N9'", "1"},  // a picture compares as a number
      {"0/0 = 0/0", "0"},
      {"0/0 <> 0/0", "1"},
      {"'é' > 'z'", "1"},
  });
}

TEST_F(EngineValuesTest, ConcatenationAndTruth) {
  // + binds tighter than &, so 1 & 2 + 1 joins 1 and 3. Text is true when it is not blank, even
  // 'x' whose number is 0, and a real is not cut to an integer first: 0.5 is true.
  expectResults({
      {"'a ' & 'b'", "a b"},
      {"'a' & 'b'", "ab"},
      {"1 & 2 + 1", "13"},
      {"('1' & '2') * 2", "24"},
      {"'x' AND 1", "1"},
      {"'  ' OR 0", "0"},
      {"0.5 AND 1", "1"},
      {"5 > 3", "1"},
      {"INT(-(2147483647 + 1))", "-2147483648"},
  });
}

TEST_F(EngineValuesTest, BothSidesOfALogicalOperatorAreComputed) {
  EXPECT_EQ(engine_.Compute("1 OR SUB(,1,1) = 'a'"), "1");
  // The left side already settles the result; the code can only come from SUB on the right having
  // run.
  EXPECT_EQ(engine_.ErrorCode(), 1015);
  EXPECT_EQ(engine_.ErrorMessage(), "Not-omittable parameter of built-in function is omitted");
}

// The engine is given the addresses of these members and reads them at each Compute, so tests
// change a member and compute again without binding anew. The sizes passed include the terminator
// or the length byte.
class EngineVariablesTest : public EngineTest {
 protected:
  EngineVariablesTest() {
    std::memset(result_, 0, sizeof result_);
    std::memset(fixed_, ' ', sizeof fixed_);
    engine_.BindVariable("Result", {StorageType::CString, result_, sizeof result_});
    engine_.BindVariable("Fixed", {StorageType::FixedText, fixed_, sizeof fixed_});
    engine_.BindVariable("Counted", {StorageType::LengthPrefix, counted_, sizeof counted_});
    engine_.BindVariable("Pi", {StorageType::Real64, &pi_});
    engine_.BindVariable("Count", {StorageType::Int32, &count_});
  }
  // The text must fit in 254 characters plus its terminator; strcpy does not check.
  void setResult(const char* text) { std::strcpy(result_, text); }

  char result_[255];
  char fixed_[6];
  // The first byte is the length, so only "abc" is current text and the x's must not show up in a
  // result.
  unsigned char counted_[8] = {3, 'a', 'b', 'c', 'x', 'x', 'x', 'x'};
  double pi_ = 3.14159265358979;
  std::int32_t count_ = 42;
};

TEST_F(EngineVariablesTest, ReadAtComputeTimeByStorageType) {
  // Kept as text, the value has only these 15 digits, so three times it is 0.999999999999999 and
  // not 1.
  setResult("0.333333333333333");
  // Only two bytes change; the blanks from the constructor still fill the other four and count in
  // LEN.
  std::memcpy(fixed_, "ab", 2);
  expectResults({
      {"Result * 3", "0.999999999999999"},
      {"Result", "0.333333333333333"},
      {"Fixed & '|'", "ab    |"},
      {"LEN(Fixed)", "6"},
      {"Counted & '|'", "abc|"},
      {"Pi * 2", "6.28318530717958"},
      {"Count + 1", "43"},
      {"Count = 42", "1"},
  });
  count_ = 7;
  setResult("abc");
  expectResults({{"Count", "7"}, {"Result & Result", "abcabc"}});
}

TEST_F(EngineVariablesTest, TextVariableNumberReadings) {
  setResult("  2,5");
  // The comma ends the number at 2. Were it skipped, the value would be 25 and BAND with 7 would
  // give 1.
  expectResults({{"INT(Result)", "2"}, {"Result + 0", "2"}, {"BAND(Result, 7)", "2"}});
  pi_ = 2.9999999999999996;
  expectResults({{"BOR(Pi, 0)", "3"}, {"INT(Pi)", "3"}});
  // Empty text is false, so NOT gives 1.
  setResult("");
  expectResults({{"Result OR 0", "0"}, {"NOT Result", "1"}});
}

TEST_F(EngineVariablesTest, SubscriptsAndSlices) {
  // Positions count from 1 and slices include both ends. Places after the terminator but inside
  // the storage read as blanks, so [5 : 7] gives "o" and two blanks. For the counted text position
  // 1 is the byte after the length. A number has the one element 1, which is its whole value.
  setResult("Hello");
  std::memcpy(fixed_, "abcdef", 6);
  expectResults({
      {"Result[1]", "H"},
      {"Result[2 : 4]", "ell"},
      {"Result[5 : 7] & '|'", "o  |"},
      {"Result[254]", " "},
      {"Fixed[6]", "f"},
      {"Fixed[1, 1]", "a"},
      {"Counted[1 : 3]", "abc"},
      {"Pi[1]", "3.14159265358979"},
  });
}

TEST_F(EngineVariablesTest, SubscriptsOutsideTheVariableSetError1015) {
  // The limit is the storage, not the current text: 254 still reads above, while 255 is the
  // terminator's place. In the same way the counted text ends at 7 of its 8 bytes.
  setResult("Hello");
  for (const char* formula : {"Result[0 : 2]", "Result[300]", "Result[255]", "Result[3 : 2]",
                              "Fixed[7]", "Fixed[-1]", "Counted[8]", "Fixed[1, 2]"}) {
    SCOPED_TRACE(formula);
    EXPECT_EQ(engine_.Compute(formula), "");
    EXPECT_EQ(engine_.ErrorCode(), 1015);
  }
  // A failed subscript on a numeric variable gives 0, not the empty text.
  EXPECT_EQ(engine_.Compute("Pi[2]"), "0");
  EXPECT_EQ(engine_.ErrorCode(), 1015);
}

TEST_F(EngineVariablesTest, StorageWithoutTerminatorOrWithLargeLengthByteStaysInside) {
  // Fills the terminator's place too, so the scan for the end has to stop by size, at 255 - 1
  // characters.
  std::memset(result_, 'x', sizeof result_);
  // A length of 200 in 8 bytes must be cut to the 7 that follow the length byte, or the read would
  // run into the neighbouring members.
  counted_[0] = 200;
  EXPECT_EQ(engine_.Compute("LEN(Result)"), "254");
  EXPECT_EQ(engine_.Compute("LEN(Counted)"), "7");
}

}  // namespace
}  // namespace zorv::engine::testing
