#include "engine/NumberText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/FormulaEngine.h"

namespace zorv::engine {

namespace {

constexpr std::size_t kTextNumberLimit = 39;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

constexpr std::uint64_t kPowersOfTen[] = {1ull,
                                          10ull,
                                          100ull,
                                          1000ull,
                                          10000ull,
                                          100000ull,
                                          1000000ull,
                                          10000000ull,
                                          100000000ull,
                                          1000000000ull,
                                          10000000000ull,
                                          100000000000ull,
                                          1000000000000ull,
                                          10000000000000ull,
                                          100000000000000ull,
                                          1000000000000000ull,
                                          10000000000000000ull,
                                          100000000000000000ull,
                                          1000000000000000000ull,
                                          10000000000000000000ull};

// Every power of ten up to 10^22 is exact in a double.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

__extension__ typedef unsigned __int128 Wide;

// RoundTo15Digits by exact integer arithmetic, for the magnitudes most results
// have: a normal double below 2^53 with a fraction, of at least about 1e-5.
// Then mag = m / 2^s exactly, and mag * 10^k = m * 10^k / 2^s with m * 10^k
// below 2^117, so the 15 digits and the remainder that decides their rounding
// are read off one 128-bit product. False outside that range.
bool RoundTo15DigitsExactly(double mag, char (&digits)[15], int& exponent) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(mag);
  const int biased = static_cast<int>(bits >> 52);
  if (biased == 0)
    return false;  // subnormal
  const std::uint64_t m = (bits & ((1ull << 52) - 1)) | (1ull << 52);
  const int shift = 1075 - biased;  // mag = m / 2^shift
  if (shift < 1 || shift > 127)
    return false;
  // 2^b <= mag < 2^(b+1); floor(b log10 2) is the decimal exponent or one less.
  const int binary = 52 - shift;
  const int estimate = binary >= 0 ? (binary * 78913) >> 18 : -((-binary * 78913 + 262143) >> 18);
  int k = 14 - estimate;
  if (k < 0 || k > 19)
    return false;
  Wide product = static_cast<Wide>(m) * kPowersOfTen[k];
  std::uint64_t whole = static_cast<std::uint64_t>(product >> shift);
  if (whole >= kPowersOfTen[15]) {
    if (--k < 0)
      return false;
    product = static_cast<Wide>(m) * kPowersOfTen[k];
    whole = static_cast<std::uint64_t>(product >> shift);
  }
  const Wide rest = product & ((static_cast<Wide>(1) << shift) - 1);
  if (rest >= static_cast<Wide>(1) << (shift - 1))
    ++whole;  // a tie goes away from zero
  exponent = 14 - k;
  if (whole == kPowersOfTen[15]) {
    whole = kPowersOfTen[14];
    ++exponent;
  }
  // Two digits at a time, in 32-bit halves of 7 and 8 digits.
  static constexpr std::array<char, 200> kPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
      pairs[2 * i] = static_cast<char>('0' + i / 10);
      pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
  }();
  auto writePairs = [](std::uint32_t value, char* end, int count) {
    for (; count >= 2; count -= 2) {
      end -= 2;
      std::memcpy(end, &kPairs[2 * static_cast<std::size_t>(value % 100)], 2);
      value /= 100;
    }
    if (count == 1)
      *--end = static_cast<char>('0' + value);
  };
  writePairs(static_cast<std::uint32_t>(whole % 100000000u), digits + 15, 8);
  writePairs(static_cast<std::uint32_t>(whole / 100000000u), digits + 7, 7);
  return true;
}

// Rounds the magnitude `mag` (> 0, finite) to 15 significant digits, an exact
// tie going away from zero. Fills `digits` and returns the decimal exponent of
// the rounded value.
//
// For a normal double, the shortest digits that read back as `mag` lie within
// half a unit of its last binary place, far closer than two 15-digit numbers
// lie together: when they have 15 digits or fewer they are the answer, and
// otherwise rounding them gives the answer too, unless they are themselves a
// tie (16 digits ending in 5), which only the exact value can decide.
//
// A subnormal double has fewer binary places (2^-1074 reads back from the one
// digit 5), so its shortest digits say too little; its 15 digits are rounded
// from the exact value instead. Its exact expansion runs to hundreds of
// digits, so it is never a tie and the library's rounding is the one wanted.
int RoundTo15Digits(double mag, char (&digits)[15]) {
  int exponent = 0;
  if (RoundTo15DigitsExactly(mag, digits, exponent))
    return exponent;
  char buf[32];
  const char* end =
      mag < std::numeric_limits<double>::min()
          ? std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::scientific, 14).ptr
          : std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::scientific).ptr;
  // buf: d[.ddd...]e[+-]XX
  const char* e =
      static_cast<const char*>(std::memchr(buf, 'e', static_cast<std::size_t>(end - buf)));
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
  char all[17];
  int count = 0;
  all[count++] = buf[0];
  for (const char* p = buf + 2; p < e; ++p)
    all[count++] = *p;
  std::fill_n(digits, 15, '0');
  std::memcpy(digits, all, static_cast<std::size_t>(std::min(count, 15)));
  if (count <= 15)
    return exponent;
  bool roundUp = all[15] > '5' || (all[15] == '5' && count == 17);
  if (all[15] == '5' && count == 16) {
    // The exact binary value has at most 767 significant digits.
    char exact[800];
    std::to_chars(exact, exact + sizeof exact, mag, std::chars_format::scientific, 780);
    roundUp = exact[2 + 14] >= '5';  // the 16th significant digit
  }
  if (roundUp) {
    int i = 14;
    while (i >= 0 && digits[i] == '9')
      digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = '1';
      ++exponent;
    }
  }
  return exponent;
}

// Reads the number at the start of `text` (after leading spaces): sign,
// digits, point, digits, exponent, as far as they fit. `comma` also accepts ','
// as the decimal point. Returns 0 when no number starts the text.
double ReadLeadingNumber(std::string_view text, bool comma) {
  std::size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-'))
    negative = text[i++] == '-';
  std::size_t start = i;
  int mantissaDigits = 0;
  while (i < n && IsDigit(text[i])) {
    ++i;
    ++mantissaDigits;
  }
  std::size_t pointAt = std::string_view::npos;
  if (i < n && (text[i] == '.' || (comma && text[i] == ','))) {
    std::size_t j = i + 1;
    int fraction = 0;
    while (j < n && IsDigit(text[j]))
      ++j, ++fraction;
    if (fraction > 0 || mantissaDigits > 0) {
      pointAt = i;
      mantissaDigits += fraction;
      i = j;
    }
  }
  if (mantissaDigits == 0)
    return 0.0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < n && (text[j] == '+' || text[j] == '-'))
      ++j;
    if (j < n && IsDigit(text[j])) {
      while (j < n && IsDigit(text[j]))
        ++j;
      i = j;
    }
  }
  double value;
  if (pointAt == std::string_view::npos || text[pointAt] == '.') {
    value = DecimalToReal(text.substr(start, i - start));
  } else {
    std::string number(text.substr(start, i - start));
    number[pointAt - start] = '.';
    value = DecimalToReal(number);
  }
  return negative ? -value : value;
}

}  // namespace

// The digits as a whole number and the power of ten are both exact doubles,
// so one division rounds correctly.
double ShortDecimalToReal(std::uint64_t digits, int fraction) {
  return static_cast<double>(digits) / kExactPowersOfTen[fraction];
}

double DecimalToReal(std::string_view number) {
  std::uint64_t digits = 0;
  int digitCount = 0;
  int fraction = -1;  // digits after the point, -1 before it
  bool plain = !number.empty();
  for (char c : number) {
    if (IsDigit(c)) {
      if (++digitCount > kShortDecimalDigits)
        break;
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      fraction += fraction >= 0;
    } else if (c == '.' && fraction < 0) {
      fraction = 0;
    } else {
      plain = false;
      break;
    }
  }
  if (plain && digitCount > 0 && digitCount <= kShortDecimalDigits)
    return ShortDecimalToReal(digits, fraction < 0 ? 0 : fraction);
  double value = 0.0;
  std::from_chars_result r = std::from_chars(number.data(), number.data() + number.size(), value);
  if (r.ec != std::errc::result_out_of_range)
    return value;
  // Out of range: the decimal exponent of the first significant digit tells
  // overflow from underflow.
  std::size_t i = 0;
  while (i < number.size() && number[i] == '0')
    ++i;
  long long firstDigit = 0;
  std::size_t integerStart = i;
  while (i < number.size() && IsDigit(number[i]))
    ++i;
  if (i > integerStart) {
    firstDigit = static_cast<long long>(i - integerStart) - 1;
  } else if (i < number.size() && number[i] == '.') {
    ++i;
    while (i < number.size() && number[i] == '0')
      ++i, --firstDigit;
    --firstDigit;
  }
  while (i < number.size() && number[i] != 'e' && number[i] != 'E')
    ++i;
  long long exponent = 0;
  bool negative = false;
  if (i < number.size()) {
    ++i;
    if (i < number.size() && (number[i] == '+' || number[i] == '-'))
      negative = number[i++] == '-';
    for (; i < number.size(); ++i) {
      if (exponent < 100000)
        exponent = exponent * 10 + (number[i] - '0');
    }
  }
  if (negative)
    exponent = -exponent;
  return firstDigit + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

std::size_t RealToChars(double value, char (&out)[kRealTextCapacity]) {
  auto fixed = [&out](std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return text.size();
  };
  if (std::isnan(value))
    return fixed("NaN");
  if (std::isinf(value))
    return fixed(value > 0 ? "(+Infinity)" : "(-Infinity)");
  if (value == 0)
    return fixed("0");  // also -0
  // A whole number of up to 15 digits is its own text.
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    return static_cast<std::size_t>(
        std::to_chars(out, out + sizeof out, static_cast<long long>(value)).ptr - out);
  }
  char digits[15];
  int exponent = RoundTo15Digits(std::fabs(value), digits);
  int count = 15;
  while (count > 1 && digits[count - 1] == '0')
    --count;

  char* p = out;
  if (value < 0)
    *p++ = '-';
  if (exponent < -4 || exponent >= 15) {
    *p++ = digits[0];
    *p++ = '.';
    for (int i = 1; i < count; ++i)
      *p++ = digits[i];
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10)
      *p++ = '0';
    p = std::to_chars(p, out + sizeof out, magnitude).ptr;
  } else if (exponent >= 0) {
    for (int i = 0; i <= exponent; ++i)
      *p++ = i < count ? digits[i] : '0';
    if (count > exponent + 1) {
      *p++ = '.';
      for (int i = exponent + 1; i < count; ++i)
        *p++ = digits[i];
    }
  } else {
    *p++ = '0';
    *p++ = '.';
    for (int i = -1; i > exponent; --i)
      *p++ = '0';
    for (int i = 0; i < count; ++i)
      *p++ = digits[i];
  }
  return static_cast<std::size_t>(p - out);
}

std::string RealToText(double value) {
  char text[kRealTextCapacity];
  return std::string(text, RealToChars(value, text));
}

std::string IntegerToText(std::int32_t value) {
  char buf[16];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, value).ptr);
}

std::int32_t RealToInteger(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0))
    return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

double TextToReal(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  text = end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
  return ReadLeadingNumber(text.substr(0, kTextNumberLimit), false);
}

double TextToRealWhole(std::string_view text) {
  return ReadLeadingNumber(text, false);
}

std::int32_t VariableTextToInteger(std::string_view text) {
  return RealToInteger(ReadLeadingNumber(text, true));
}

std::int32_t VariableRealToInteger(double value) {
  double whole = std::trunc(value);
  if (whole != value && std::isfinite(value)) {
    double next = value > 0 ? whole + 1 : whole - 1;
    if (RealsEqual(value, next))
      whole = next;
  }
  return RealToInteger(whole);
}

bool RealsEqual(double a, double b) {
  if (a == b)
    return true;
  double difference = a - b;
  if (std::isnan(difference))
    return false;
  if (std::fabs(difference) < std::numeric_limits<double>::min())
    return true;
  if (std::isinf(difference))
    return false;
  auto exponentOf = [](double x) { return x == 0 ? 0 : std::ilogb(x); };
  int e = exponentOf(difference) + 50;
  return (std::isfinite(a) && e < exponentOf(a)) || (std::isfinite(b) && e < exponentOf(b));
}

int CompareReals(double a, double b) {
  if (std::isnan(a) || std::isnan(b))
    return 2;
  if (RealsEqual(a, b))
    return 0;
  return a < b ? -1 : 1;
}

bool TextIsTrue(std::string_view text) {
  return text.find_first_not_of(' ') != text.npos;
}

}  // namespace zorv::engine
