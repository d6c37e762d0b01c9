/*
 * Runs Complete() over a table of texts before the cursor, fed with commands, formula names and a
 * token library through CompletionSources. Each row names the text to insert, how many characters
 * it replaces, and the choices when several names fit. A second test looks names up in
 * FormulaNames().
 */
#include "tools/Completion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/TokenCommands.h"

namespace zorv::tools {
namespace {

TEST(Completion, CompletesWhatTheTextBeforeTheCursorStarts) {
  // Token names come first, then categories. The two areas share "Area of a ", so ":T area" is
  // completed that far and the next try lists both.
  LibraryNames library{{"Area of a circle", "Area of a square", "ROUND()", "ROUND()", "Caf\xE9"},
                       {"Geometry", "Base functions"}};
  int libraryReads = 0;
  CompletionSources sources;
  // The flag goes with a space after the completed command: ":TOK" becomes ":TOKENS " with one,
  // ":st" becomes ":STO" without.
  sources.commands = {{":STO", false}, {":T", true}, {":TOKENS", true}, {":help", false}};
  sources.formulaNames = FormulaNames();
  sources.library = [&]() -> const LibraryNames& {
    ++libraryReads;
    return library;
  };
  struct Case {
    const char* before;
    std::size_t replaced;
    std::string insert;
    std::vector<std::string> choices;
  };
  const Case cases[] = {
      {"ROU", 3, "ROUND(", {}},
      {"2*rou", 3, "ROUND(", {}},
      {"1+res", 3, "Result", {}},
      {"DayN", 4, "DayName(", {}},
      {"10B", 0, "", {}},  // a number, not a name
      {"1+", 0, "", {}},
      {"zzz", 3, "", {}},
      {"ACO", 3, "ACOS(", {}},
      {":st", 3, ":STO", {}},
      {":TOK", 4, ":TOKENS ", {}},
      {":T", 2, "", {":T", ":TOKENS"}},
      {":T area of a c", 11, "Area of a circle", {}},
      {":T area", 4, "Area of a ", {}},
      {":T Area of a ", 10, "", {"Area of a circle", "Area of a square"}},
      {":t round", 5, "ROUND()", {}},  // two tokens of one name are one choice
      {":T caf", 3, "Caf\xE9", {}},
      {"  :tokens geo", 3, "Geometry", {}},
      {":STO x", 0, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    const Completion completion = Complete(c.before, sources);
    EXPECT_EQ(completion.insert, c.insert);
    EXPECT_EQ(completion.choices, c.choices);
    // The count matters only when something is offered to replace the text.
    if (!c.insert.empty() || !c.choices.empty()) {
      EXPECT_EQ(completion.replaced, c.replaced);
    }
  }
  // The library is read only for the token commands.
  Complete("ROU", sources);
  Complete(":ST", sources);
  const int reads = libraryReads;
  Complete(":T a", sources);
  EXPECT_EQ(libraryReads, reads + 1);
}

TEST(Completion, FormulaNamesHoldTheBuiltInsAndTheCalculatorsNames) {
  const std::vector<std::string> names = FormulaNames();
  // Functions carry their opening bracket, "AND" and the values do not.
  for (const char* name : {"ROUND(", "ABS(", "AND", "Result", "Memory", "Pi", "DayName("})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

}  // namespace
}  // namespace zorv::tools
