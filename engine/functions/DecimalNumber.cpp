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
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return false;
    }
    *it = '0';
  }
  return true;
}

// The digit with place value 10^place.
char DigitAt(const DecimalNumber& number, std::int64_t place) {
  const std::int64_t size = static_cast<std::int64_t>(number.digits.size());
  const std::int64_t index = size - 1 + number.exponent - place;
  return index >= 0 && index < size ? number.digits[static_cast<std::size_t>(index)] : '0';
}

}  // namespace

DecimalReading ReadDecimalNumber(std::string_view text) {
  DecimalReading reading;
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') {
    ++pos;
  }
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    reading.number.negative = text[pos] == '-';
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
  if (pos < text.size() && (text[pos] == 'E' || text[pos] == 'e')) {
    std::size_t after = pos + 1;
    bool exponentNegative = false;
    if (after < text.size() && (text[after] == '+' || text[after] == '-')) {
      exponentNegative = text[after] == '-';
      ++after;
    }
    if (after < text.size() && IsDigit(text[after])) {
      std::int64_t exponent = 0;
      for (; after < text.size() && IsDigit(text[after]); ++after) {
        exponent = std::min(kExponentLimit, exponent * 10 + (text[after] - '0'));
      }
      reading.number.exponent = exponentNegative ? -exponent : exponent;
      pos = after;
    }
  }
  reading.number.exponent -= pointShift;
  const std::size_t first = mantissa.find_first_not_of('0');
  if (first == std::string::npos) {
    reading.number.digits.clear();
    reading.number.exponent = 0;
    reading.number.negative = false;
  } else {
    const std::size_t last = mantissa.find_last_not_of('0');
    reading.number.digits = mantissa.substr(first, last - first + 1);
    reading.number.exponent += static_cast<std::int64_t>(mantissa.size() - 1 - last);
  }
  reading.found = true;
  reading.consumed = pos;
  return reading;
}

DecimalNumber DecimalFromText(std::string_view text) {
  return ReadDecimalNumber(text).number;
}

FixedDigits RoundToDecimals(const DecimalNumber& number, int decimals) {
  FixedDigits result;
  decimals = std::max(decimals, 0);
  const std::int64_t integerDigits =
      static_cast<std::int64_t>(number.digits.size()) + number.exponent;
  if (!number.IsZero() && integerDigits > kMaxIntegerDigits) {
    result.tooLarge = true;
    result.negative = number.negative;
    return result;
  }
  std::string all;
  for (std::int64_t place = std::max<std::int64_t>(integerDigits - 1, 0); place >= -decimals;
       --place) {
    all += DigitAt(number, place);
  }
  if (DigitAt(number, -std::int64_t{decimals} - 1) >= '5' && Increment(all)) {
    all.insert(all.begin(), '1');
  }
  const std::size_t integerLength = all.size() - static_cast<std::size_t>(decimals);
  result.fraction = all.substr(integerLength);
  const std::size_t firstNonZero = all.find_first_not_of('0');
  if (firstNonZero < integerLength) {
    result.integer = all.substr(firstNonZero, integerLength - firstNonZero);
  }
  result.negative = number.negative && firstNonZero != std::string::npos;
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
  result.pointExponent = static_cast<std::int64_t>(number.digits.size()) + number.exponent;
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
  const std::int64_t integerDigits =
      static_cast<std::int64_t>(number.digits.size()) + number.exponent;
  if (integerDigits > 18) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (std::int64_t place = integerDigits - 1; place >= 0; --place) {
    value = value * 10 + (DigitAt(number, place) - '0');
  }
  return number.negative ? -value : value;
}

}  // namespace zorv::engine
