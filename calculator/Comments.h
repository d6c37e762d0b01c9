#pragma once
// Comments in formula texts: "{" up to the first "}" after it. They are
// removed before a formula is computed and when a token is prepared.

#include <cstddef>
#include <string>
#include <string_view>

#include "common/Messages.h"

namespace zorv::calculator {

// Whose messages StripComments shows; the two differ in one word.
enum class CommentWording { Calculator, Token };

inline constexpr std::string_view kFormulaErrorTitle = "Formula error";

// Shows a "Formula error" box: the text followed directly by the 1-based
// position.
void ShowFormulaError(MessageSink& messages, std::string_view text, std::size_t position);

// Removes every complete comment (each occurrence of the same comment at
// once). A "{" without a "}" after it, or a "}" left over once the comments are
// gone, is reported with its position in the text at that moment; the faulty
// bracket stays. At most one message per call.
void StripComments(std::string& text, CommentWording wording, MessageSink& messages);

}  // namespace zorv::calculator
