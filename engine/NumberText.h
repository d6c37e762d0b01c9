#pragma once
// Conversions between numbers and text used by every value of the formula
// language, and the tolerance by which two reals count as equal. None of them
// depends on the process locale.

#include <cstdint>
#include <string>
#include <string_view>

namespace zorv::engine {

// RealToText into `out`, returning the number of characters written.
constexpr std::size_t kRealTextCapacity = 40;
std::size_t RealToChars(double value, char (&out)[kRealTextCapacity]);

// Decimal digits with a leading '-' for negative values.
std::string IntegerToText(std::int32_t value);

// Truncation toward zero; NaN and values outside the 32-bit range give
// INT32_MIN.
std::int32_t RealToInteger(double value);

// The leading number of a text: trailing spaces dropped, at most the first 39
// characters read, leading spaces skipped, then sign, digits, point, digits
// and exponent as far as they fit; 0 when no number starts the text.
double TextToReal(std::string_view text);

// The double nearest to a plain decimal number: digits, an optional '.' with
// digits, an optional exponent; infinity when too large, 0 when too small.
double DecimalToReal(std::string_view number);

// The double nearest to `digits` / 10^`fraction`, for a decimal of at most
// kShortDecimalDigits digits of which `fraction` follow the point.
constexpr int kShortDecimalDigits = 15;
double ShortDecimalToReal(std::uint64_t digits, int fraction);

// As TextToReal, without the 39-character limit (bound text variables are
// read whole).
double TextToRealWhole(std::string_view text);

// The integer reading of a bound text variable: like TextToRealWhole but a
// ',' also serves as the decimal point; truncated toward zero.
std::int32_t VariableTextToInteger(std::string_view text);

// The integer reading of a bound real variable: truncation toward zero, except
// that a value indistinguishable from the next integer away from zero gives
// that integer (2.9999999999999996 gives 3).
std::int32_t VariableRealToInteger(double value);

// Two reals are equal when their difference is more than 2^50 times smaller
// than either of them (or zero, or below the smallest normal double).
bool RealsEqual(double a, double b);

// Three-way order with the tolerance: -1, 0, 1, or 2 when unordered (NaN).
int CompareReals(double a, double b);

// A text is true when it holds something other than spaces.
bool TextIsTrue(std::string_view text);

}  // namespace zorv::engine
