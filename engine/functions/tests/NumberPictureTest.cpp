// Numeric, scientific, pattern and string pictures: formatting and reading back.
#include <gtest/gtest.h>

#include "engine/functions/Picture.h"

namespace zorv::engine {
namespace {

// Checks how values are turned into text through pictures and how such text is read back. Tables
// of rows go through two fixture helpers, one calling FormatPicture and the other DeformatPicture,
// with the same clock. Other tests look below that: at the compiled cells of a picture, at the
// bounded cache of compiled pictures, and at malformed or huge input, which must give short or
// empty text instead of a failure.
struct FormatCase {
  const char* value;
  const char* picture;
  const char* shown;
};

class PictureTest : public ::testing::Test {
 protected:
  void expectFormats(std::initializer_list<FormatCase> cases) {
    for (const FormatCase& c : cases) {
      // The expectation sits on one source line for the whole table, so the trace is what tells
      // which row failed.
      SCOPED_TRACE(std::string(c.value) + " through " + c.picture);
      EXPECT_EQ(FormatPicture(c.value, c.picture, clock_), c.shown);
    }
  }
  // The columns swap meaning here: value holds the displayed text and shown holds the plain value
  // expected back.
  void expectDeformats(std::initializer_list<FormatCase> cases) {
    for (const FormatCase& c : cases) {
      SCOPED_TRACE(std::string("'") + c.value + "' through " + c.picture);
      EXPECT_EQ(DeformatPicture(c.value, c.picture, clock_), c.shown);
    }
  }
  FixedClock clock_{LocalDateTime{2026, 12, 22, 10, 30, 0, 0}};
};

// The currency and sign move right to stand against the first digit, and the total stays at 13
// characters. A positive value leaves its sign position blank, so 1234.5 gets four leading blanks
// and -1234.5 gets three.
TEST_F(PictureTest, DollarPictureFloatsCurrencyAndSign) {
  expectFormats({
      {"1234.5", "N$-13.2B", "    $1,234.50"},
      {"-1234.5", "N$-13.2B", "   $-1,234.50"},
      {"234.5", "N$-13.2B", "      $234.50"},
      {"12345678.9", "N$-13.2B", " $12345678.90"},
      // Overflow: every digit position shows `#`, currency, sign and point stay.
      {"123456789", "N$-13.2B", " $########.##"},
      {"-123456789", "N$-13.2B", "$-########.##"},
      {"0", "N$-13.2B", "             "},
      {"15.707963267949", "@N$-13.2B", "       $15.71"},
      // Blank-when-zero looks at the value before rounding.
      {"0.004", "N$-13.2B", "        $0.00"},
      {"-0.004", "N$-13.2B", "        $0.00"},
      {"1.e+20", "N$-13.2B", " $########.##"},
      {"(+Infinity)", "N$-13.2B", " $########.##"},
      {"(-Infinity)", "N(9.2)", "(####.##)"},
      {"NaN", "N9.2", "######.##"},
  });
}

// N9 has nine positions, laid out as d,ddd,ddd. Seven digits fit with both commas, eight take over
// the first comma (12345,678), nine take both, and ten overflow to `#`. Rounding works on the
// decimal text, so 1.005 gives 1.01 where a binary double, slightly below 1.005, would give 1.00.
TEST_F(PictureTest, NumericPicturesRoundTheExactDecimal) {
  expectFormats({
      {"1234.5", "N9.2", " 1,234.50"},
      {"-5", "N9.2", "     5.00"},  // no sign position: no sign
      {"0.5", "N9.2", "     0.50"},
      {"0", "N9.2", "     0.00"},
      {"-42", "N-9", "      -42"},
      {"1.005", "N9.2", "     1.01"},
      {"-1.005", "N-9.2", "    -1.01"},
      {"0.333333333333333", "N20.15", "   0.333333333333333"},
      {"2.5", "N3", "  3"},
      {"-2.5", "N-3", " -3"},
      {"-0.001", "N-6.2", "  0.00"},     // rounds to zero: no sign
      {"123456789", "N9", "123456789"},  // grouping positions used as digits
      // Only as many grouping positions as the digits need, leftmost first.
      {"12345678", "N9", "12345,678"},
      {"12345678", "N12.2", "12345,678.00"},
      {"123456789.5", "N12.2", "123456789.50"},
      {"1234567890", "N12.2", "#########.##"},
      {"1234567", "N*9", "1,234,567"},
      {"12345678", "N*9", "12345,678"},
      {"1234567890", "N9", "#########"},
      {"1234567", "N9", "1,234,567"},
      {"1e3", "N6", " 1,000"},
      {"1.5e-2", "N6.3", " 0.015"},
      {"abc", "N4.1", " 0.0"},
  });
}

// With V the decimals take up positions but no point is shown: 1234.5 through N9V2 becomes the
// digits 123450, displayed as 1,23450. A trailing sign keeps its place when the value is positive,
// as a blank, so columns stay aligned.
TEST_F(PictureTest, NumericSignsFillsAndCharacters) {
  expectFormats({
      {"-42", "N9-", "      42-"},
      {"42", "N9-", "      42 "},
      {"-42", "N(9)", "     (42)"},
      {"42", "N(9)", "      42 "},
      {"-1234.5", "N$(13.2)", "  $(1,234.50)"},
      {"42", "N09", "000000042"},
      {"-42", "N-09", "-00000042"},
      {"1234", "N*9", "****1,234"},
      {"1234", "N$*9", "$***1,234"},
      {"1234", "N_9", "     1234"},
      {"1234.5", "N12.`2", "    1.234,50"},
      {"1234.5", "N12`2", "    1.234,50"},
      {"1234.5", "N12_.2", "    1 234.50"},
      {"1234567", "N12.", "   1.234.567"},
      {"1234567", "N12_", "   1 234 567"},
      {"1234.5", "N9V2", "  1,23450"},
      {"1234.5", "N~SFr ~12.2", "SFr 1,234.50"},
      {"5", "N~SFr ~-12.2", "    SFr 5.00"},
      {"5", "N9.2~ EUR~", " 5.00 EUR"},
      {"-5", "N9.2-$", "   5.00-$"},
      {"0", "N9.2b", "         "},
  });
}

// Several entries sit just past a limit: S256 is one wider than the S255 used for reading back,
// and N3.2 leaves no position for a digit before the point, since the point and two decimals take
// all three.
TEST_F(PictureTest, InvalidPicturesFormatAsEmptyText) {
  for (const char* picture :
       {"X9",   "",     "@",      "N",     "N0",   "N256", "N$",  "N9.2.3",   "N(9", "N9)",
        "N-9-", "N$9$", "N~abc9", "N2.2",  "N3.2", "N$-2", "N9V", "NB",       "SB",  "S0",
        "S256", "S5x",  "E6",     "E7.1",  "E256", "P",    "PP",  "P#",       "P#K", "K\\K",
        "D0",   "D19",  "D2x",    "D2<5<", "T0",   "T9",   "T1:", "N9.2 junk"}) {
    SCOPED_TRACE(picture);
    EXPECT_EQ(FormatPicture("5", picture, clock_), "");
    EXPECT_FALSE(CompilePicture(picture));
  }
}

// Compiled pictures are kept by their text, a bounded number of them: a text
// seen again, valid or not, formats as before, and so does one that a flood
// of other pictures pushed out.
TEST_F(PictureTest, CachedPicturesFormatAsFreshOnes) {
  // The second round meets texts that the first has already shown to the cache, the invalid X9
  // included.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(FormatPicture("1234.5", "N$-13.2B", clock_), "    $1,234.50");
    EXPECT_EQ(FormatPicture("5", "X9", clock_), "");
    EXPECT_EQ(CompiledPicture("N$-13.2B"), CompiledPicture("N$-13.2B"));
  }
  // Each width makes a new text, N1 to N200, so this loop is the flood. The result must fill the
  // width exactly: 7 through N3 is two blanks and the digit.
  for (int width = 1; width <= 200; ++width)
    EXPECT_EQ(FormatPicture("7", std::string("N").append(std::to_string(width)), clock_).size(),
              static_cast<std::size_t>(width));
  EXPECT_LE(PictureCacheSize(), kPictureCacheCapacity);
  EXPECT_EQ(FormatPicture("1234.5", "N$-13.2B", clock_), "    $1,234.50");
  EXPECT_EQ(FormatPicture("-5", "N9.2", clock_), "     5.00");
}

TEST_F(PictureTest, DescriptorLaysOutTheDollarPicture) {
  const auto picture = CompilePicture("N$-13.2B");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pictureClass, PictureClass::Number);
  EXPECT_TRUE(picture->blankWhenZero);
  EXPECT_EQ(picture->width, 13);
  std::string layout;
  // Digit cells are written as d and other cells as their own character, so one string comparison
  // checks the order and kind of all cells.
  for (const PictureCell& cell : picture->cells) {
    switch (cell.role) {
      case CellRole::Digit:
      case CellRole::DigitBlankIfLeadingZero:
        layout += 'd';
        break;
      default:
        layout += cell.shown;
    }
  }
  // Two cells for currency and sign, eight for dddd,ddd and three for .dd make the width of 13.
  // With the comma given up there is room for eight whole digits, which is why 123456789 overflows
  // this picture.
  EXPECT_EQ(layout, "$-dddd,ddd.dd");
}

// The number after the point in the picture sets how many digits stand before the point, and the
// exponent follows from it: 1234.5 is 1.2345E+003 with 1 and 123.45E+001 with 3. Rounding can
// carry into the exponent, as 9.99999 becomes 1.0000E+001. An exponent of 5000 does not fit three
// digits, so the digits become `#`.
TEST_F(PictureTest, ScientificPictures) {
  expectFormats({
      {"1234.5", "E12.1", " 1.2345E+003"},
      {"-1234.5", "E12.1", "-1.2345E+003"},
      {"0.00012345", "E12.1", " 1.2345E-004"},
      {"9.99999", "E12.1", " 1.0000E+001"},
      {"0", "E12.1", " 0.0000E+000"},
      {"0", "E12.1B", "            "},
      {"1234.5", "E12", " .12345E+004"},
      {"1234.5", "E12.3", " 123.45E+001"},
      {"1234567", "E14.4", " 1,234.57E+003"},
      {"1234.5", "E12`1", " 1,2345E+003"},
      {"1e5000", "E12.1", " #.####E+###"},
  });
}

// Missing digits on the left show as 0 under # and as a blank under <. A number with more digits
// than the pattern has places overflows, while K pictures take text from the left, pad it with
// blanks and drop the rest.
TEST_F(PictureTest, PatternPicturesFillDigitsFromTheRight) {
  expectFormats({
      {"5551234567", "@P(###)###-####P", "(555)123-4567"},
      {"1234567", "P(###)###-####P", "(000)123-4567"},
      {"1234567", "P(<<<)###-####P", "(   )123-4567"},
      {"42.6", "p<<#p", " 43"},
      {"0", "P###PB", "   "},
      {"12345", "P###P", "###"},
      {"hello", "K@@@@@@@K", "hello  "},
      {"abcdef", "K\\K??K", "abc"},
  });
}

TEST_F(PictureTest, StringPicturesCutOrPad) {
  expectFormats({
      {"abc", "S5", "abc  "},
      {"abcdef", "S3", "abc"},
      {"", "@S2", "  "},
  });
}

// Under a number picture a blank in a digit position reads as 0, while a floated $ or a * fill
// gives no digit, so the count of leading zeros varies. In "    $1,234.50" the four digit cells
// before the comma hold two blanks, $ and 1, which gives 001. A trailing minus or parentheses come
// back as a leading minus.
TEST_F(PictureTest, DeformatReadsNumbersBackPositionally) {
  expectDeformats({
      {"$1,234.50", "S255", "1234.50"},
      {"-1.5e+3 apples", "S255", "-1.5e+3"},
      {"a+b-1", "S255", "+1"},
      {"12.34.56", "S255", "12.3456"},
      {"1e5.5", "S255", "1e5.5"},  // the first point stays, even after the E
      {"123456", "S3", "123"},
      {"    $1,234.50", "N$-13.2B", "001234.50"},
      {"   $-1,234.50", "N$-13.2B", "-01234.50"},
      {" 1,234.50", "N9.2", "01234.50"},
      {"      42-", "N9-", "-0000042"},
      {"     (42)", "N(9)", "-00042"},
      {"  1,23450", "N9V2", "001234.50"},
      {"****1,234", "N*9", "1234"},
      {" 1.2345E+003", "E12.1", "1.2345E+003"},
      {"-1.2345E-004", "E12.1", "-1.2345E-004"},
      {"(555)123-4567", "P(###)###-####P", "5551234567"},
      {"ab-cd", "K??\\-??K", "abcd"},
      {"5", "X9", ""},
  });
}

TEST_F(PictureTest, NoInputBreaksTheCompiler) {
  // Garbage, huge numbers and every byte value compile or fail cleanly.
  std::string bytes;
  for (int c = 0; c < 256; ++c) {
    bytes += static_cast<char>(c);
  }
  for (const std::string& picture :
       {std::string("N99999999999999999999"), std::string("N$-13.99999999999"),
        std::string("E255.99999999"), std::string("D2<99999999999"), "N" + bytes, "P" + bytes + "P",
        "K" + bytes + "K", std::string(1000, 'N'), "S" + std::string(300, '9'),
        std::string("N~") + std::string(300, 'x') + "~9"}) {
    const std::string shown = FormatPicture("123.45", picture, clock_);
    EXPECT_LE(shown.size(), 255u);
    // The result is not looked at: the call only has to return for every byte value under each
    // picture.
    DeformatPicture(bytes, picture, clock_);
  }
  EXPECT_EQ(FormatPicture(std::string(5000, '9'), "N9", clock_), "#########");
  // These exponents are beyond the 32-bit range. The tiny value must come out as zero and the huge
  // one as overflow, not as a wrapped exponent.
  EXPECT_EQ(FormatPicture("1e-99999999999", "N6.2", clock_), "  0.00");
  EXPECT_EQ(FormatPicture("1e99999999999", "N6.2", clock_), "###.##");
}

}  // namespace
}  // namespace zorv::engine
