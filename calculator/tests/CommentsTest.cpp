/*
 * Runs StripComments over a table of formulas and compares both the text left behind and the
 * messages shown. Each row works on its own copy of the text, because the call edits it in place,
 * and on a fresh RecordingMessageSink, so a message from one row cannot reach the next.
 */
#include "calculator/Comments.h"

#include <gtest/gtest.h>

#include <string>

#include "calculator/tests/FormulaErrors.h"

namespace zorv::calculator {
namespace {

using testing::FormulaErrors;
using testing::kCalculatorMissingStart;
using testing::kMissingEnd;
using testing::kTokenMissingStart;

// In {a{b}c}3 the first { pairs with the first }, which leaves c}3 with its stray } at position 2,
// counted from 1. The two wordings differ only for a missing start; a missing end reads the same
// in both.
TEST(StripComments, RemovesCommentsAndReportsTheFirstFaultWithItsPosition) {
  const struct {
    std::string text;
    CommentWording wording;
    std::string expected;
    std::string message;  // empty: no message
  } cases[] = {
      {"1+{add two}2", CommentWording::Calculator, "1+2", ""},
      {"{x}1+{x}2{x}", CommentWording::Calculator, "1+2", ""},
      {"(2+3)*Pi {area}", CommentWording::Calculator, "(2+3)*Pi ", ""},
      {"no comments", CommentWording::Calculator, "no comments", ""},
      {"1+{two", CommentWording::Calculator, "1+{two", kMissingEnd + "3"},
      {"1+{two", CommentWording::Token, "1+{two", kMissingEnd + "3"},
      {"1+2}", CommentWording::Calculator, "1+2}", kCalculatorMissingStart + "4"},
      {"1+2}", CommentWording::Token, "1+2}", kTokenMissingStart + "4"},
      // Comments do not nest; positions count in the text left at that moment.
      {"{a{b}c}3", CommentWording::Calculator, "c}3", kCalculatorMissingStart + "2"},
      {"{a}1+{b", CommentWording::Calculator, "1+{b", kMissingEnd + "3"},
      // One message per call, even with a stray "}" as well.
      {"{a}}{", CommentWording::Calculator, "}{", kMissingEnd + "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    RecordingMessageSink messages;
    std::string text = c.text;
    StripComments(text, c.wording, messages);
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(messages.messages, FormulaErrors(c.message));
  }
}

}  // namespace
}  // namespace zorv::calculator
