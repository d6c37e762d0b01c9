#include "calculator/TextReplace.h"

#include <gtest/gtest.h>

#include <string>

namespace zorv::calculator {
namespace {

TEST(ReplaceAll, ReplacesEveryOccurrenceWithinTheCapacity) {
  const struct {
    std::string text, find, replacement;
    std::size_t capacity;
    std::string expected;
  } cases[] = {
      {"a-b-c", "-", "+", 99, "a+b+c"},
      {"aaa", "a", "aa", 99, "aaaaaa"},  // the inserted text is not scanned again
      {"aabb", "ab", "", 99, "ab"},      // nor is the text it brings together
      {"abc", "", "x", 99, "abc"},
      {"abc  ", "z", "", 99, "abc  "},  // no match: nothing changes
      {"abc  ", "b", "", 99, "ac"},     // a replacement drops trailing spaces
      {"ab   ", " ", "", 99, "ab"},
      {"x y z", " ", "", 99, "xyz"},
      {"{c}{c}", "{c}", "", 99, ""},
      {"1+{c} ", "{c}", "", 99, "1+"},
      {"abcdef", "c", "XYZ", 6, "abXYZd"},
      {"ab", "b", "bbbb", 3, "abb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.text + "' '" + c.find + "' -> '" + c.replacement + "'");
    std::string text = c.text;
    ReplaceAll(text, c.find, c.replacement, c.capacity);
    EXPECT_EQ(text, c.expected);
  }
}

}  // namespace
}  // namespace zorv::calculator
