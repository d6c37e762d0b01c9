/*
 * Turns a computed value into text, an integer, a real or a truth value by switching on its kind:
 * Logical and Integer read the integer field, Real reads the real field, and Text and Picture
 * leave the switch for the string handling after it.
 */
#include "engine/Value.h"

#include "engine/NumberText.h"

namespace zorv::engine {

std::string Value::ToText() const& {
  switch (kind) {
    case ValueKind::Logical:
    case ValueKind::Integer:
      return IntegerToText(integer);
    case ValueKind::Real:
      return RealToText(real);
    case ValueKind::Picture:
    case ValueKind::Text:
      break;
  }
  return text;
}

std::string Value::ToText() && {
  // An expiring value hands over its string instead of copying it; the numeric kinds build a new
  // one in the const overload.
  if (kind == ValueKind::Text || kind == ValueKind::Picture)
    return std::move(text);
  return static_cast<const Value&>(*this).ToText();
}

std::int32_t Value::ToInteger() const {
  switch (kind) {
    case ValueKind::Logical:
    case ValueKind::Integer:
      return integer;
    case ValueKind::Real:
      return RealToInteger(real);
    case ValueKind::Picture:
    case ValueKind::Text:
      break;
  }
  // Text becomes a real first, so "2.9" gives 2.
  return RealToInteger(TextToReal(text));
}

double Value::ToReal() const {
  switch (kind) {
    case ValueKind::Logical:
    case ValueKind::Integer:
      return integer;
    case ValueKind::Real:
      return real;
    case ValueKind::Picture:
    case ValueKind::Text:
      break;
  }
  return TextToReal(text);
}

bool Value::ToTruth() const {
  switch (kind) {
    case ValueKind::Logical:
    case ValueKind::Integer:
      return integer != 0;
    case ValueKind::Real:
      return real != 0;
    case ValueKind::Picture:
    case ValueKind::Text:
      break;
  }
  return TextIsTrue(text);
}

}  // namespace zorv::engine
