#include "calculator/Decimal.h"

#include <charconv>
#include <cstdint>
#include <string>

#include "common/Latin1.h"

namespace zorv::calculator {

namespace {

constexpr std::size_t kReadLength = 99;
// An exponent this large already moves every digit out of range; reading
// stops growing it there so that it cannot overflow.
constexpr int kExponentLimit = 1000;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The double nearest 10^exponent.
double PowerOfTen(std::int64_t exponent) {
  std::string text = "1e" + std::to_string(exponent);
  double power = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), power);
  return power;
}

}  // namespace

engine::DecimalNumber TextToDecimal(std::string_view text) {
  text = TrimTrailingSpaces(text).substr(0, kReadLength);
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i]))
    ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }

  // The digits as one run, and how many of them stand before the point.
  std::string digits;
  while (i < text.size() && IsDigit(text[i]))
    digits += text[i++];
  std::int64_t pointAt = static_cast<std::int64_t>(digits.size());
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    ++i;
    int fraction = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      if (fraction++ < kRegisterFractionDigits)
        digits += text[i];
    }
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    bool exponentNegative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-'))
      exponentNegative = text[j++] == '-';
    if (j < text.size() && IsDigit(text[j])) {
      int exponent = 0;
      for (; j < text.size() && IsDigit(text[j]); ++j) {
        if (exponent < kExponentLimit)
          exponent = exponent * 10 + (text[j] - '0');
      }
      pointAt += exponentNegative ? -exponent : exponent;
    }
  }

  const engine::DecimalNumber value = engine::NormalizedDecimal(
      negative, digits, pointAt - static_cast<std::int64_t>(digits.size()));
  if (value.TopPlace() + 1 > kRegisterIntegerDigits)
    return engine::DecimalNumber();
  return engine::TruncateToPlaces(value, kRegisterFractionDigits);
}

double DecimalToFloat(const engine::DecimalNumber& value) {
  constexpr std::int64_t kSignificantDigits = 16;
  const std::int64_t top = value.TopPlace();
  if (value.IsZero() || top < -kRegisterFractionDigits)
    return 0.0;

  // The digits are taken on the registers' places, so that trailing zeros
  // within the sixteen count as digits read.
  std::string digits;
  std::int64_t place = top;
  for (; place >= -kRegisterFractionDigits && place > top - kSignificantDigits; --place) {
    digits += static_cast<char>('0' + value.DigitAt(place));
  }
  // Two roundings by design: the digits as a whole number, then that number
  // scaled by the place of its last digit. A whole number above 2^53 is
  // rounded first ("9.999999999999999" gives 10), and a place below 10^-22 is
  // not exact itself ("1e-32" gives 1 / 1e32).
  double whole = 0.0;
  std::from_chars(digits.data(), digits.data() + digits.size(), whole);
  const std::int64_t last = place + 1;
  double result = last >= 0 ? whole * PowerOfTen(last) : whole / PowerOfTen(-last);
  return value.negative ? -result : result;
}

}  // namespace zorv::calculator
