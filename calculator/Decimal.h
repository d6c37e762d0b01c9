#pragma once
// The calculator's own exact decimal numbers. The register operations (R + M,
// the dollars and date conversions, DayName) read Result and Memory with
// TextToDecimal rather than through the formula engine, so that a register
// text converts the same way whatever the engine would make of it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zorv::calculator {

class Decimal {
 public:
  // TextToDecimal reads up to 32 digits before the point; the extra places
  // leave room for the sum of two such numbers and its rounding.
  static constexpr int kReadIntegerDigits = 32;
  static constexpr int kIntegerDigits = 34;
  static constexpr int kFractionDigits = 32;

  Decimal() = default;

  bool IsNegative() const { return negative_; }
  bool IsZero() const;
  // The digit worth 10^power, for power in [-kFractionDigits, kIntegerDigits).
  int Digit(int power) const { return digits_[IndexOf(power)]; }

  friend Decimal TextToDecimal(std::string_view text);
  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal RoundToCents(const Decimal& value);
  friend Decimal IntegerPart(const Decimal& value);

  bool operator==(const Decimal&) const = default;

 private:
  static constexpr int kDigitCount = kIntegerDigits + kFractionDigits;
  // digits_[0] is the most significant place (10^(kIntegerDigits-1)).
  static constexpr int IndexOf(int power) { return kIntegerDigits - 1 - power; }
  void SetDigit(int power, int digit) {
    digits_[IndexOf(power)] = static_cast<std::uint8_t>(digit);
  }
  void DropNegativeZero();

  bool negative_ = false;
  std::array<std::uint8_t, kDigitCount> digits_{};
};

// Reads the number at the start of a text: blanks skipped, an optional "-",
// digits with "." or "," as the point, an optional exponent; the rest is
// ignored. No digits, or more than 32 digits before the point, give 0. Only the
// first 99 characters (after removing trailing spaces) are read.
Decimal TextToDecimal(std::string_view text);

// Exact sum. A carry beyond the top place is lost, which cannot happen for
// numbers read by TextToDecimal.
Decimal operator+(const Decimal& a, const Decimal& b);

// The 16 most significant digits (later digits dropped, not rounded) read as
// a whole number in floating point, then scaled by the power of ten of the
// last digit read; the sign applied last.
double DecimalToFloat(const Decimal& value);

// Two decimals; a third decimal of 5 or more rounds the magnitude up.
Decimal RoundToCents(const Decimal& value);

// The fraction dropped, toward zero.
Decimal IntegerPart(const Decimal& value);

// Plain text without exponent or trailing fraction zeros: "-1234.5", "0".
std::string DecimalToText(const Decimal& value);

}  // namespace zorv::calculator
