#pragma once
// Turning a token's stored text into the text inserted into the formula: line
// breaks and comments go, and each typed placeholder such as
// "[NRadius of the circle]" is asked for once and filled in.

#include <cstddef>
#include <string>
#include <string_view>

#include "common/Messages.h"

namespace zorv::calculator {

inline constexpr std::size_t kTokenTextCapacity = 999;
inline constexpr std::size_t kPlaceholderCapacity = 199;
inline constexpr std::size_t kParameterValueCapacity = 199;

// What a prompt answers when the user pressed Cancel; it ends the preparation.
inline constexpr std::string_view kUserCancel = "UserCancel";

// The fields of a token record that the preparation reads.
struct TokenText {
  std::string token;        // the stored text, at most 999 characters
  std::string description;  // shown above the prompt
  int protectedFlag = 0;    // 1 for a protected standard token
};

// Asks the user for one placeholder's value (the parameter prompt window;
// tests script the answers).
class PromptTokenParameter {
 public:
  virtual ~PromptTokenParameter() = default;
  // Returns the value entered (leading and trailing spaces removed, at most
  // 199 characters), kUserCancel, or the empty text when the prompt was closed
  // any other way. `title` comes from the type letter (PlaceholderTitle).
  virtual std::string Ask(std::string_view description, std::string_view placeholder,
                          std::string_view title) = 0;
};

// The prompt title chosen by the placeholder's type letter, its second
// character: "Enter text string" for S, "Enter decimal value" for N,
// "Enter whole integer value" for I, "Enter angle in degrees" for A (either
// case), empty for anything else.
std::string_view PlaceholderTitle(std::string_view placeholder);

// The prompt text: from the third character to the one before the "]".
std::string PlaceholderPromptText(std::string_view placeholder);

// Joins the token's lines, strips its comments (token wording) and fills each
// distinct placeholder, asking in ascending character-code order. With
// `noCalcPrompts` (the program-wide "No token prompts" switch) a protected
// token's placeholders are removed without asking. The result is empty when a
// prompt was cancelled, a "[" has no "]" after it, or the filled-in text is
// longer than a formula holds (5999 characters; both reported as a
// "Formula error"). An empty answer leaves its placeholder in the text.
std::string PrepareTokenText(TokenText token, bool noCalcPrompts, PromptTokenParameter& prompt,
                             MessageSink& messages);

}  // namespace zorv::calculator
