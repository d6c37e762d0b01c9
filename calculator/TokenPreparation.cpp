#include "calculator/TokenPreparation.h"

#include <map>
#include <set>

#include "calculator/CalculatorState.h"
#include "calculator/Comments.h"
#include "calculator/TextReplace.h"
#include "common/Latin1.h"

namespace zorv::calculator {

namespace {

constexpr std::string_view kMissingEndBracket =
    "Your formula has a token that is missing an ending bracket that corresponds to the "
    "starting bracket at ";

// The prepared text goes into the formula; one longer than the formula holds
// is refused whole rather than cut into a different formula.
constexpr std::size_t kPreparedTextCapacity = CalculatorState::kFormulaCapacity;
const std::string kPreparedTextTooLong = "The token with its values filled in is longer than the " +
                                         std::to_string(kPreparedTextCapacity) +
                                         " characters a formula holds; it was not used.";

// The distinct placeholders, each held cut to its capacity, with the whole
// placeholders of the text that it stands for: the prompt shows the held text
// and the answer replaces the whole placeholder, however long it is. std::map
// of std::string orders by unsigned byte value, the character-code order
// wanted.
using PlaceholderList = std::map<std::string, std::set<std::string>>;

// Collects every "[...]" from left to right; false when a "[" has no "]" after
// it, with `missingAt` its 0-based position.
bool CollectPlaceholders(const std::string& text, PlaceholderList& list, std::size_t& missingAt) {
  for (std::size_t open = text.find('['); open != std::string::npos;) {
    std::size_t close = text.find(']', open);
    if (close == std::string::npos) {
      missingAt = open;
      return false;
    }
    const std::string_view whole = std::string_view(text).substr(open, close - open + 1);
    list[CutTo(whole, kPlaceholderCapacity)].emplace(whole);
    open = text.find('[', close);
  }
  return true;
}

void ReplacePlaceholder(std::string& text, const std::set<std::string>& wholes,
                        std::string_view value) {
  for (const std::string& whole : wholes)
    ReplaceAll(text, whole, value, kPreparedTextCapacity + 1);
}

}  // namespace

std::string_view PlaceholderTitle(std::string_view placeholder) {
  if (placeholder.size() < 2)
    return {};
  switch (ToUpperLatin1(placeholder[1])) {
    case 'S':
      return "Enter text string";
    case 'N':
      return "Enter decimal value";
    case 'I':
      return "Enter whole integer value";
    case 'A':
      return "Enter angle in degrees";
    default:
      return {};
  }
}

std::string PlaceholderPromptText(std::string_view placeholder) {
  if (placeholder.size() < 3)
    return {};
  std::string_view prompt = placeholder.substr(2);
  // A placeholder cut to its capacity has lost its "]", so the last character is tested before it
  // is dropped.
  if (!prompt.empty() && prompt.back() == ']')
    prompt.remove_suffix(1);
  return std::string(prompt);
}

std::string PrepareTokenText(TokenText token, bool noCalcPrompts, PromptTokenParameter& prompt,
                             MessageSink& messages) {
  std::string& text = token.token;
  ReplaceAll(text, "\n", "", kTokenTextCapacity);
  ReplaceAll(text, "\r", "", kTokenTextCapacity);
  StripComments(text, CommentWording::Token, messages);

  PlaceholderList placeholders;
  std::size_t missingAt = 0;
  if (!CollectPlaceholders(text, placeholders, missingAt)) {
    ShowFormulaError(messages, kMissingEndBracket, missingAt + 1);
    return {};
  }
  for (const auto& [placeholder, wholes] : placeholders) {
    if (noCalcPrompts && token.protectedFlag == 1) {
      ReplacePlaceholder(text, wholes, "");
      continue;
    }
    std::string value = prompt.Ask(token.description, placeholder, PlaceholderTitle(placeholder));
    if (value == kUserCancel)
      return {};
    if (!value.empty())
      ReplacePlaceholder(text, wholes, value);
    if (text.size() > kPreparedTextCapacity) {
      messages.Show(
          {std::string(kFormulaErrorTitle), kPreparedTextTooLong, MessageIcon::Information});
      return {};
    }
  }
  return text;
}

}  // namespace zorv::calculator
