/*
 * Keeps a single current error, its code and its message, each new one replacing the last.
 * SetAtPosition words the position and goes through Set, so both share one length limit.
 */
#include "engine/ErrorState.h"

#include "engine/FormulaEngine.h"

namespace zorv::engine {

std::string_view ErrorState::MessageFor(int code) {
  switch (code) {
    case kInvalidExpression:
      return "Invalid expression for ZORVATE";
    case kNotBound:
      return "BIND has not been called for";
    case kMismatchedLevels:
      return "Mismatched PUSHBIND/POPBIND";
    case kNoEngine:
      return "No zorvik exists";
    case kUnknownContext:
      return "Unknown zorvation context";
    case kOmittedParameter:
      return "Not-omittable parameter of built-in function is omitted";
    default:
      // An unknown code still gets stored by Set, but with no fixed text.
      return {};
  }
}

void ErrorState::Clear() {
  code_ = 0;
  message_.clear();
}

void ErrorState::Set(int code, std::string_view suffix) {
  code_ = code;
  message_.assign(MessageFor(code));
  if (!suffix.empty()) {
    message_ += ' ';
    message_ += suffix;
  }
  // Cutting after the suffix is added means a long name loses its tail while the fixed message
  // survives.
  if (message_.size() > kMessageCapacity)
    message_.resize(kMessageCapacity);
}

void ErrorState::SetAtPosition(int code, std::size_t position) {
  Set(code, "at pos " + std::to_string(position));
}

}  // namespace zorv::engine
