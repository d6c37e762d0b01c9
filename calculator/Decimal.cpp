#include "calculator/Decimal.h"

#include <charconv>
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

// -1, 0 or 1 as |a| is less than, equal to or greater than |b|.
int CompareMagnitudes(const Decimal& a, const Decimal& b) {
  for (int power = Decimal::kIntegerDigits - 1; power >= -Decimal::kFractionDigits; --power) {
    if (a.Digit(power) != b.Digit(power))
      return a.Digit(power) < b.Digit(power) ? -1 : 1;
  }
  return 0;
}

// The double nearest 10^exponent.
double PowerOfTen(int exponent) {
  std::string text = "1e" + std::to_string(exponent);
  double power = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), power);
  return power;
}

}  // namespace

bool Decimal::IsZero() const {
  for (std::uint8_t digit : digits_) {
    if (digit != 0)
      return false;
  }
  return true;
}

void Decimal::DropNegativeZero() {
  if (IsZero())
    negative_ = false;
}

Decimal TextToDecimal(std::string_view text) {
  text = TrimTrailingSpaces(text).substr(0, kReadLength);
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i]))
    ++i;
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  while (i < text.size() && text[i] == '0')
    ++i;

  // The significant digits as one run, and how many of them stand before the
  // point.
  std::string digits;
  while (i < text.size() && IsDigit(text[i]))
    digits += text[i++];
  int pointAt = static_cast<int>(digits.size());
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    ++i;
    int fraction = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      if (fraction++ < Decimal::kFractionDigits)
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

  // Leading zeros of the fraction ("0.05", or "0.5e3") are not significant.
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos)
    return Decimal();
  digits.erase(0, first);
  pointAt -= static_cast<int>(first);
  if (pointAt > Decimal::kReadIntegerDigits)
    return Decimal();

  Decimal value;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    int power = pointAt - 1 - static_cast<int>(k);
    if (power < -Decimal::kFractionDigits)
      break;
    value.SetDigit(power, digits[k] - '0');
  }
  value.negative_ = negative;
  value.DropNegativeZero();
  return value;
}

Decimal operator+(const Decimal& a, const Decimal& b) {
  // Like signs add the magnitudes; unlike signs take the smaller magnitude off
  // the larger, whose sign the result keeps.
  bool sameSign = a.negative_ == b.negative_;
  bool aLarger = CompareMagnitudes(a, b) >= 0;
  const Decimal& larger = aLarger ? a : b;
  const Decimal& smaller = aLarger ? b : a;
  Decimal sum;
  int carry = 0;  // a borrow when subtracting
  for (int power = -Decimal::kFractionDigits; power < Decimal::kIntegerDigits; ++power) {
    int place = sameSign ? larger.Digit(power) + smaller.Digit(power) + carry
                         : larger.Digit(power) - smaller.Digit(power) - carry;
    carry = sameSign ? place / 10 : (place < 0 ? 1 : 0);
    sum.SetDigit(power, (place + 10) % 10);
  }
  sum.negative_ = larger.negative_;
  sum.DropNegativeZero();
  return sum;
}

double DecimalToFloat(const Decimal& value) {
  constexpr int kSignificantDigits = 16;
  int top = Decimal::kIntegerDigits - 1;
  while (top >= -Decimal::kFractionDigits && value.Digit(top) == 0)
    --top;
  if (top < -Decimal::kFractionDigits)
    return 0.0;

  std::string digits;
  int power = top;
  for (; power >= -Decimal::kFractionDigits && power > top - kSignificantDigits; --power) {
    digits += static_cast<char>('0' + value.Digit(power));
  }
  // Two roundings by design: the digits as a whole number, then that number
  // scaled by the place of its last digit. A whole number above 2^53 is
  // rounded first ("9.999999999999999" gives 10), and a place below 10^-22 is
  // not exact itself ("1e-32" gives 1 / 1e32).
  double whole = 0.0;
  std::from_chars(digits.data(), digits.data() + digits.size(), whole);
  int place = power + 1;
  double result = place >= 0 ? whole * PowerOfTen(place) : whole / PowerOfTen(-place);
  return value.IsNegative() ? -result : result;
}

Decimal RoundToCents(const Decimal& value) {
  bool roundUp = value.Digit(-3) >= 5;
  Decimal cents = value;
  for (int power = -3; power >= -Decimal::kFractionDigits; --power)
    cents.SetDigit(power, 0);
  if (roundUp) {
    Decimal oneCent;
    oneCent.SetDigit(-2, 1);
    oneCent.negative_ = value.negative_;
    cents = cents + oneCent;
  }
  cents.DropNegativeZero();
  return cents;
}

Decimal IntegerPart(const Decimal& value) {
  Decimal whole = value;
  for (int power = -1; power >= -Decimal::kFractionDigits; --power)
    whole.SetDigit(power, 0);
  whole.DropNegativeZero();
  return whole;
}

std::string DecimalToText(const Decimal& value) {
  int top = Decimal::kIntegerDigits - 1;
  while (top > 0 && value.Digit(top) == 0)
    --top;
  int bottom = -Decimal::kFractionDigits;
  while (bottom < 0 && value.Digit(bottom) == 0)
    ++bottom;

  std::string text = value.IsNegative() ? "-" : "";
  for (int power = top; power >= bottom; --power) {
    if (power == -1)
      text += '.';
    text += static_cast<char>('0' + value.Digit(power));
  }
  return text;
}

}  // namespace zorv::calculator
