#pragma once
// The registers' exact decimal conversions. The register operations (R + M,
// the dollars and date conversions, DayName) read Result and Memory with
// TextToDecimal rather than through the formula engine, so that a register
// text converts the same way whatever the engine would make of it. The
// numbers are the engine's exact decimals, held to the registers' places.

#include <string_view>

#include "engine/functions/DecimalNumber.h"

namespace zorv::calculator {

// A register number has at most this many digits before and after the point.
inline constexpr int kRegisterIntegerDigits = 32;
inline constexpr int kRegisterFractionDigits = 32;

// Reads the number at the start of a text: blanks skipped, an optional "-",
// digits with "." or "," as the point, an optional exponent; the rest is
// ignored. No digits, or more than 32 digits before the point, give 0. Only the
// first 99 characters (after removing trailing spaces) are read, fraction
// digits beyond the 32nd are dropped, and so are places below 10^-32 after
// the exponent has moved the point.
engine::DecimalNumber TextToDecimal(std::string_view text);

// The 16 most significant digits (later digits dropped, not rounded) read as
// a whole number in floating point, then scaled by the power of ten of the
// last digit read; the sign applied last.
double DecimalToFloat(const engine::DecimalNumber& value);

// Two decimals; a third decimal of 5 or more rounds the magnitude up.
inline engine::DecimalNumber RoundToCents(const engine::DecimalNumber& value) {
  return engine::RoundToPlaces(value, 2);
}

// The fraction dropped, toward zero.
inline engine::DecimalNumber IntegerPart(const engine::DecimalNumber& value) {
  return engine::TruncateToPlaces(value, 0);
}

}  // namespace zorv::calculator
