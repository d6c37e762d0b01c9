#pragma once
// The built-in functions and word operators every empty binding store
// receives, and the computation of a built-in call.

#include <span>
#include <string_view>

#include "engine/Binding.h"
#include "engine/Value.h"

namespace zorv::engine {

enum class BuiltinFunction : unsigned char {
  Abs,
  Acos,
  Age,
  All,
  Asin,
  Atan,
  Band,
  Bor,
  Bshift,
  Bxor,
  Center,
  Choose,
  Chr,
  Clip,
  Clock,
  Cos,
  Date,
  Day,
  Deformat,
  Format,
  GetIni,
  InList,
  InRange,
  InString,
  Int,
  Left,
  Len,
  Log10,
  LogE,
  LongPath,
  Lower,
  Match,
  Memory,
  Month,
  Null,
  Numeric,
  Path,
  Quote,
  Random,
  Right,
  Round,
  ShortPath,
  Sin,
  Sql,
  Sqrt,
  StrPos,
  Sub,
  Tan,
  Today,
  Unquote,
  Upper,
  Val,
  Year,
};

class BuiltinArguments;
class FormulaEvaluator;
struct FormulaNode;

// Computes one call of a built-in function from its argument slots.
using BuiltinCompute = Value (*)(BuiltinArguments& arguments, FormulaEvaluator& evaluator);

// A row of the built-in table: the name, what it binds, its argument counts
// and result kind, and (for a function) its computation.
struct BuiltinInfo {
  std::string_view name;
  Binding::Kind kind;  // Builtin or WordOperator
  BuiltinFunction function;
  WordOperator wordOperator;
  int minArguments;
  int maxArguments;
  ValueKind result;
  BuiltinCompute compute;  // null for a word operator

  Binding MakeBinding() const;
};

// The 53 functions and the four word operators.
std::span<const BuiltinInfo> BuiltinTable();

// Computes a built-in call node in its result kind; sets error 1015 (and
// yields an empty value) when a needed argument slot is empty.
Value ComputeBuiltin(const FormulaNode& call, FormulaEvaluator& evaluator);

}  // namespace zorv::engine
