#pragma once
// A computed value in the kind its node naturally yields, and the general
// rules that turn it into the four forms a formula asks for.

#include <cstdint>
#include <string>

#include "engine/FormulaEngine.h"

namespace zorv::engine {

struct Value {
  ValueKind kind = ValueKind::Integer;  // Logical and Integer use `integer`
  std::int32_t integer = 0;
  double real = 0.0;
  std::string text;  // Text and Picture

  static Value OfInteger(std::int32_t v) { return Value{ValueKind::Integer, v, 0.0, {}}; }
  static Value OfLogical(bool v) { return Value{ValueKind::Logical, v ? 1 : 0, 0.0, {}}; }
  static Value OfReal(double v) { return Value{ValueKind::Real, 0, v, {}}; }
  static Value OfText(std::string v) { return Value{ValueKind::Text, 0, 0.0, std::move(v)}; }
  // The empty value of a kind: what a failed call yields.
  static Value EmptyOf(ValueKind kind) { return Value{kind, 0, 0.0, {}}; }

  std::string ToText() const&;
  std::string ToText() &&;
  std::int32_t ToInteger() const;
  double ToReal() const;
  bool ToTruth() const;
};

}  // namespace zorv::engine
