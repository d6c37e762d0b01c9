#pragma once
// The exact "Formula error" messages the calculator's tests expect.

#include <ostream>
#include <string>
#include <vector>

#include "common/Messages.h"

namespace zorv {

// Lets GoogleTest show a message that differs.
inline void PrintTo(const Message& message, std::ostream* out) {
  *out << '"' << message.title << "\": \"" << message.text << '"';
}

}  // namespace zorv

namespace zorv::calculator::testing {

inline const std::string kMissingEnd =
    "Your formula has a token comment that is missing an ending curly bracket that corresponds "
    "to the starting curly bracket at ";
inline const std::string kCalculatorMissingStart =
    "Your formula has a token comment that is missing a starting curly bracket that corresponds "
    "to the ending curly bracket at ";
inline const std::string kTokenMissingStart =
    "Your formula has a token comment that is missing an starting curly bracket that corresponds "
    "to the ending curly bracket at ";
inline const std::string kMissingBracket =
    "Your formula has a token that is missing an ending bracket that corresponds to the "
    "starting bracket at ";

// The messages a call should have shown: one "Formula error" box with `text`,
// or none when `text` is empty.
inline std::vector<Message> FormulaErrors(const std::string& text) {
  if (text.empty())
    return {};
  return {{"Formula error", text, MessageIcon::Information}};
}

}  // namespace zorv::calculator::testing
