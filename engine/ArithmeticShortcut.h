#pragma once
// Formulas made only of decimal numbers, + - * / % ^, parentheses and blanks,
// which is most of what a calculator is given, computed in one pass over the
// text: no tokens, no tree. The operators, their precedence and grouping, the
// reading of the numbers and the arithmetic are the parser's and evaluator's
// own. Anything else, a fault included, is left to them.

#include <optional>
#include <string_view>

namespace zorv::engine {

// The value of such a formula, nullopt for any other text.
std::optional<double> ComputeArithmeticDirectly(std::string_view formula);

}  // namespace zorv::engine
