#include "calculator/Comments.h"

#include "calculator/TextReplace.h"

namespace zorv::calculator {

namespace {

constexpr std::string_view kMissingEnd =
    "Your formula has a token comment that is missing an ending curly bracket that corresponds "
    "to the starting curly bracket at ";
constexpr std::string_view kCalculatorMissingStart =
    "Your formula has a token comment that is missing a starting curly bracket that corresponds "
    "to the ending curly bracket at ";
// The token wording has always read "an starting"; users know it by that.
constexpr std::string_view kTokenMissingStart =
    "Your formula has a token comment that is missing an starting curly bracket that "
    "corresponds to the ending curly bracket at ";

}  // namespace

void ShowFormulaError(MessageSink& messages, std::string_view text, std::size_t position) {
  messages.Show({std::string(kFormulaErrorTitle), std::string(text) + std::to_string(position),
                 MessageIcon::Information});
}

void StripComments(std::string& text, CommentWording wording, MessageSink& messages) {
  // Every comment removed takes all its copies along, so the next comment is
  // always the first "{" of what is left.
  for (std::size_t open = text.find('{'); open != std::string::npos; open = text.find('{')) {
    std::size_t close = text.find('}', open);
    if (close == std::string::npos) {
      ShowFormulaError(messages, kMissingEnd, open + 1);
      return;
    }
    std::string comment = text.substr(open, close - open + 1);
    ReplaceAll(text, comment, "", text.size());
  }
  std::size_t strayClose = text.find('}');
  if (strayClose != std::string::npos) {
    ShowFormulaError(
        messages,
        wording == CommentWording::Calculator ? kCalculatorMissingStart : kTokenMissingStart,
        strayClose + 1);
  }
}

}  // namespace zorv::calculator
