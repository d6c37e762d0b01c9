/*
 * Decimal arithmetic on digit text, with no binary floating point involved. Text is scanned into a
 * mantissa and exponent, and NormalizedDecimal strips the outer zeros, giving the form that the
 * zero test and the place arithmetic rely on. DigitAt and TopPlace then let addition, rounding and
 * output work by power of ten, wherever the stored digits start or end. Fixed rounding is
 * truncation plus an exact addition of one unit, whereas significant-digit rounding edits the
 * digit text directly.
 */
#include "engine/functions/DecimalNumber.h"

#include <algorithm>

namespace zorv::engine {
namespace {

// Integer parts longer than this exceed every picture width.
constexpr std::int64_t kMaxIntegerDigits = 400;
// Exponents are read saturated here; beyond it every value is too large or zero.
constexpr std::int64_t kExponentLimit = 100000000;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Adds one to a digit text in place; true when the carry runs out of the left end.
bool Increment(std::string& digits) {
  // Trailing nines turn to zeros until a smaller digit absorbs the carry: "199" becomes "200". For
  // "999" the text is left as "000" and the caller has to put the 1 in front.
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return false;
    }
    *it = '0';
  }
  return true;
}

// The magnitude's digits from 10^high down to 10^low, most significant first.
std::string PlaceDigits(const DecimalNumber& number, std::int64_t high, std::int64_t low) {
  std::string digits;
  // An empty range, with high below low, gives an empty text; a fraction of 0 decimals relies on
  // this.
  for (std::int64_t place = high; place >= low; --place) {
    digits += static_cast<char>('0' + number.DigitAt(place));
  }
  return digits;
}

}  // namespace

std::int64_t DecimalNumber::TopPlace() const {
  return IsZero() ? -1 : static_cast<std::int64_t>(digits.size()) + exponent - 1;
}

int DecimalNumber::DigitAt(std::int64_t place) const {
  const std::int64_t size = static_cast<std::int64_t>(digits.size());
  // For 1.25, stored as "125" with exponent -2, place -1 gives index 3 - 1 - 2 + 1 = 1, the digit
  // 2. Places outside the stored digits read as 0.
  const std::int64_t index = size - 1 + exponent - place;
  return index >= 0 && index < size ? digits[static_cast<std::size_t>(index)] - '0' : 0;
}

DecimalNumber NormalizedDecimal(bool negative, std::string_view digits, std::int64_t exponent) {
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) {
    return DecimalNumber{};
  }
  const std::size_t last = digits.find_last_not_of('0');
  // Each trailing zero dropped raises the exponent by one: "01200" with exponent 0 becomes "12"
  // with exponent 2.
  return DecimalNumber{negative, std::string(digits.substr(first, last - first + 1)),
                       exponent + static_cast<std::int64_t>(digits.size() - 1 - last)};
}

DecimalReading ReadDecimalNumber(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') {
    ++pos;
  }
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  std::string mantissa;
  std::int64_t pointShift = 0;
  bool anyDigit = false;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    mantissa += text[pos];
    anyDigit = true;
  }
  if (pos < text.size() && text[pos] == '.') {
    std::size_t after = pos + 1;
    std::size_t fractionStart = after;
    while (after < text.size() && IsDigit(text[after])) {
      ++after;
    }
    // A point needs a digit on at least one side: "5." and ".5" are numbers, a lone "." is not.
    if (anyDigit || after > fractionStart) {
      mantissa.append(text.substr(fractionStart, after - fractionStart));
      pointShift = static_cast<std::int64_t>(after - fractionStart);
      anyDigit = true;
      pos = after;
    }
  }
  if (!anyDigit) {
    return DecimalReading{};
  }
  std::int64_t exponent = 0;
  if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
    std::size_t after = pos + 1;
    bool exponentNegative = false;
    if (after < text.size() && (text[after] == '+' || text[after] == '-')) {
      exponentNegative = text[after] == '-';
      ++after;
    }
    // The exponent letter is consumed only when a digit follows it, so "12E+" reads as 12 and
    // leaves "E+" unread.
    if (after < text.size() && IsDigit(text[after])) {
      for (; after < text.size() && IsDigit(text[after]); ++after) {
        // Capping after every digit keeps the next multiplication by ten far inside 64 bits,
        // however long the exponent text is.
        exponent = std::min(kExponentLimit, exponent * 10 + (text[after] - '0'));
      }
      exponent = exponentNegative ? -exponent : exponent;
      pos = after;
    }
  }
  // "12.50E1" arrives as mantissa "1250" with exponent 1 - 2 = -1 and is normalized to "125" with
  // exponent 0.
  return DecimalReading{NormalizedDecimal(negative, mantissa, exponent - pointShift), true, pos};
}

DecimalNumber DecimalFromText(std::string_view text) {
  return ReadDecimalNumber(text).number;
}

DecimalNumber operator+(const DecimalNumber& a, const DecimalNumber& b) {
  if (a.IsZero() || b.IsZero()) {
    return a.IsZero() ? b : a;
  }
  // Both magnitudes as digit runs of one length, with a place to spare for
  // the carry. Like signs add them; unlike signs take the smaller off the
  // larger, whose sign the result keeps.
  const std::int64_t high = std::max(a.TopPlace(), b.TopPlace()) + 1;
  const std::int64_t low = std::min(a.exponent, b.exponent);
  std::string larger = PlaceDigits(a, high, low);
  std::string smaller = PlaceDigits(b, high, low);
  bool negative = a.negative;
  // Both runs have the same length, so text order is numeric order.
  if (larger < smaller) {
    std::swap(larger, smaller);
    negative = b.negative;
  }
  const bool sameSign = a.negative == b.negative;
  std::string sum(larger.size(), '0');
  int carry = 0;  // a borrow when subtracting
  for (std::size_t i = larger.size(); i-- > 0;) {
    const int place = sameSign ? (larger[i] - '0') + (smaller[i] - '0') + carry
                               : (larger[i] - '0') - (smaller[i] - '0') - carry;
    carry = sameSign ? place / 10 : (place < 0 ? 1 : 0);
    // Adding 10 keeps the remainder non-negative when a subtraction borrows: 0 - 7 gives -7, digit
    // 3 and borrow 1.
    sum[i] = static_cast<char>('0' + (place + 10) % 10);
  }
  return NormalizedDecimal(negative, sum, low);
}

DecimalNumber TruncateToPlaces(const DecimalNumber& number, int decimals) {
  const std::int64_t lowest = -std::int64_t{decimals};
  if (number.exponent >= lowest) {
    return number;
  }
  const std::int64_t dropped = lowest - number.exponent;
  if (dropped >= static_cast<std::int64_t>(number.digits.size())) {
    return DecimalNumber{};
  }
  // The cut can expose new trailing zeros: 1.203 cut to 2 places leaves "120", which has to become
  // "12" with exponent -1.
  return NormalizedDecimal(number.negative,
                           std::string_view(number.digits)
                               .substr(0, number.digits.size() - static_cast<std::size_t>(dropped)),
                           lowest);
}

DecimalNumber RoundToPlaces(const DecimalNumber& number, int decimals) {
  DecimalNumber kept = TruncateToPlaces(number, decimals);
  if (number.DigitAt(-std::int64_t{decimals} - 1) < 5) {
    return kept;
  }
  // The unit takes its sign from the original number because the truncated one may be an unsigned
  // zero: -0.5 at 0 decimals is 0 + -1 = -1.
  return kept + DecimalNumber{number.negative, "1", -std::int64_t{decimals}};
}

std::string DecimalToText(const DecimalNumber& number) {
  if (number.IsZero()) {
    return "0";
  }
  std::string text = number.negative ? "-" : "";
  // Clamping both ends to the units place writes the leading zeros of 0.05 and the trailing zeros
  // of 1200.
  const std::int64_t top = std::max<std::int64_t>(number.TopPlace(), 0);
  const std::int64_t bottom = std::min<std::int64_t>(number.exponent, 0);
  for (std::int64_t place = top; place >= bottom; --place) {
    if (place == -1) {
      text += '.';
    }
    text += static_cast<char>('0' + number.DigitAt(place));
  }
  return text;
}

FixedDigits RoundToDecimals(const DecimalNumber& number, int decimals) {
  FixedDigits result;
  decimals = std::max(decimals, 0);
  // Tested before any digits are written out, since a large exponent would otherwise produce an
  // equally long text.
  if (number.TopPlace() + 1 > kMaxIntegerDigits) {
    result.tooLarge = true;
    result.negative = number.negative;
    return result;
  }
  const DecimalNumber rounded = RoundToPlaces(number, decimals);
  const std::int64_t top = rounded.TopPlace();
  if (top >= 0) {
    result.integer = PlaceDigits(rounded, top, 0);
  }
  result.fraction = PlaceDigits(rounded, -1, -std::int64_t{decimals});
  result.negative = rounded.negative;
  return result;
}

SignificantDigits RoundToSignificant(const DecimalNumber& number, int significant) {
  SignificantDigits result;
  significant = std::max(significant, 0);
  if (number.IsZero()) {
    result.digits.assign(static_cast<std::size_t>(significant), '0');
    return result;
  }
  const std::size_t count = static_cast<std::size_t>(significant);
  result.digits = number.digits.substr(0, count);
  result.digits.resize(count, '0');
  result.pointExponent = number.TopPlace() + 1;
  // The first digit left out decides the rounding. For 9.996 at 3 digits, "999" carries to "000",
  // then becomes "100" while pointExponent goes from 1 to 2.
  if (count < number.digits.size() && number.digits[count] >= '5' && Increment(result.digits)) {
    // 9.99 became 10.0: one more integer digit, one fewer shown.
    result.digits.insert(result.digits.begin(), '1');
    result.digits.pop_back();
    ++result.pointExponent;
  }
  result.negative = number.negative;
  return result;
}

std::optional<std::int64_t> TruncateToInteger(const DecimalNumber& number) {
  const std::int64_t integerDigits = number.TopPlace() + 1;
  // Eighteen digits stay below 10^18, so neither the accumulation nor the negation can overflow.
  // Longer integer parts are refused by digit count alone.
  if (integerDigits > 18) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (std::int64_t place = integerDigits - 1; place >= 0; --place) {
    value = value * 10 + number.DigitAt(place);
  }
  return number.negative ? -value : value;
}

}  // namespace zorv::engine
