#pragma once
// The exact decimal numbers of the program: a number text read as the decimal
// it spells, so that pictures format `0.333333333333333` digit by digit
// instead of through a binary double, and the calculator's registers add and
// round without binary error.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorv::engine {

// The value is digits * 10^exponent; digits carry no leading or trailing
// zeros, and an empty digits text is zero (never negative).
struct DecimalNumber {
  bool negative = false;
  std::string digits;
  std::int64_t exponent = 0;

  bool IsZero() const { return digits.empty(); }
  // The digit (0 to 9) worth 10^place.
  int DigitAt(std::int64_t place) const;
  // The place of the most significant digit; -1 for zero.
  std::int64_t TopPlace() const;

  bool operator==(const DecimalNumber&) const = default;
};

// digits * 10^exponent with the leading and trailing zeros of the digits
// dropped; all zeros (or none) give zero.
DecimalNumber NormalizedDecimal(bool negative, std::string_view digits, std::int64_t exponent);

struct DecimalReading {
  DecimalNumber number;
  bool found = false;        // a number was read
  std::size_t consumed = 0;  // characters read, leading blanks included
};

// Reads leading blanks, an optional sign, digits, an optional point with
// digits and an optional exponent, as far as they fit; what follows is left.
DecimalReading ReadDecimalNumber(std::string_view text);

// The number read from the start of the text; zero when there is none.
DecimalNumber DecimalFromText(std::string_view text);

// Exact sum; its digits span the places of both numbers.
DecimalNumber operator+(const DecimalNumber& a, const DecimalNumber& b);

// The digits below 10^-decimals dropped, toward zero; 0 decimals give the
// integer part.
DecimalNumber TruncateToPlaces(const DecimalNumber& number, int decimals);

// Rounded to `decimals` places, half away from zero.
DecimalNumber RoundToPlaces(const DecimalNumber& number, int decimals);

// Plain text without exponent or trailing fraction zeros: "-1234.5", "0.05",
// "0". Every place is written out, so it is meant for numbers of moderate
// exponent.
std::string DecimalToText(const DecimalNumber& number);

// A number rounded to a fixed count of decimals, half away from zero.
struct FixedDigits {
  bool negative = false;  // false when the rounded value is zero
  std::string integer;    // no leading zeros; empty for a value below 1
  std::string fraction;   // exactly the requested count of digits
  bool tooLarge = false;  // more integer digits than any picture shows
};
FixedDigits RoundToDecimals(const DecimalNumber& number, int decimals);

// A number rounded to `significant` digits, half away from zero: the value
// is 0.d1d2... * 10^(pointExponent) with d1 not zero (all zeros for zero).
struct SignificantDigits {
  bool negative = false;
  std::string digits;  // exactly `significant` digits
  std::int64_t pointExponent = 0;
};
SignificantDigits RoundToSignificant(const DecimalNumber& number, int significant);

// The integer part (truncated toward zero); nullopt beyond the 64-bit range.
std::optional<std::int64_t> TruncateToInteger(const DecimalNumber& number);

}  // namespace zorv::engine
