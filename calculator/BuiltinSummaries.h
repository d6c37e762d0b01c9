#pragma once
// What the formula box's completion list says about the names a formula can
// use without a token: each built-in function with its argument list and a
// line from the manual, and the calculator's named values.

#include <span>
#include <string_view>

namespace zorv::calculator {

struct NameSummary {
  std::string_view name;       // as a formula writes it ("ROUND", "Pi")
  std::string_view arguments;  // "(x, step)"; empty for a value
  std::string_view summary;    // one line
};

// The built-in functions in the order of their names; the word operators
// (AND, NOT, OR, XOR) are not among them.
std::span<const NameSummary> BuiltinSummaries();

// Result, Memory, Pi, Rad2Deg, Deg2Rad and the procedure DayName.
std::span<const NameSummary> NamedValueSummaries();

}  // namespace zorv::calculator
