/*
 * The tests run completion over small token lists together with the program's own summary tables.
 * List builds the tokens and Names turns matches back into prefixed names, so that kind, row and
 * order are compared in one step. The cases go from the summary tables and the word starts to
 * whole completions, Latin-1 case folding and the staleness of an index after a write.
 */
#include "calculator/FormulaCompletion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculator/BuiltinSummaries.h"
#include "common/Latin1.h"
#include "engine/BuiltinFunctions.h"
#include "tokens/TokenRowList.h"

namespace zorv::calculator {
namespace {

// A token list in the order the store keeps it (by category, then SysID).
tokens::TokenRowList List(const std::vector<std::string>& names) {
  tokens::TokenRowList list({});
  std::int32_t sysId = 0;
  for (const std::string& name : names) {
    tokens::TokenRecord token;
    token.sysId = ++sysId;
    token.name = name;
    list.Append(token);
  }
  list.Finish();
  return list;
}

// The matches as names: "b:ROUND", "v:Pi", "t:Area of a circle".
std::vector<std::string> Names(const std::vector<CompletionMatch>& matches,
                               const tokens::TokenRowList& list) {
  // The index is a row of a different table for each kind; the prefix keeps a built-in and a token
  // of the same name apart.
  std::vector<std::string> names;
  for (const CompletionMatch& match : matches) {
    switch (match.kind) {
      case CompletionKind::Builtin:
        names.push_back("b:" + std::string(BuiltinSummaries()[match.index].name));
        break;
      case CompletionKind::NamedValue:
        names.push_back("v:" + std::string(NamedValueSummaries()[match.index].name));
        break;
      case CompletionKind::Token:
        names.push_back("t:" + std::string(list.NameOf(match.index)));
        break;
    }
  }
  return names;
}

// The engine's names are sorted but the summaries are compared as they stand, so a missing, extra,
// doubled or misplaced summary fails.
TEST(BuiltinSummaries, NameEveryFunctionOfTheEngineOnceInOrder) {
  std::vector<std::string> engine;
  for (const engine::BuiltinInfo& info : engine::BuiltinTable()) {
    if (info.kind == engine::Binding::Kind::Builtin)
      engine.emplace_back(info.name);
  }
  std::sort(engine.begin(), engine.end());
  std::vector<std::string> summarised;
  for (const NameSummary& summary : BuiltinSummaries()) {
    EXPECT_FALSE(summary.arguments.empty()) << summary.name;
    EXPECT_FALSE(summary.summary.empty()) << summary.name;
    summarised.emplace_back(summary.name);
  }
  EXPECT_EQ(summarised, engine);
}

struct WordStartsCase {
  const char* beforeCaret;
  std::vector<std::size_t> starts;
};

TEST(CompletionWordStarts, WhereANameMayStartOnTheCaretsLine) {
  // In "2*ROU" the "*" follows a digit and is no start, while "R" follows the "*" and is one. The
  // last text has 32 characters, so the search begins at 2, inside "a123456789"; that digit
  // follows another and gives no start, which leaves 11, 21 and 31.
  const WordStartsCase cases[] = {
      {"", {}},
      {"ROU", {0}},
      {"2*ROU", {0, 2}},
      {"area of a c", {0, 5, 8, 10}},
      {"1+\nSQ", {3}},
      {"1+\r\nSIN(", {4}},
      {"x  ", {0}},
      {"LOG10", {0}},
      // Only the last 30 characters: no name is longer.
      {"a123456789 123456789 123456789 b", {11, 21, 31}},
  };
  for (const WordStartsCase& c : cases)
    EXPECT_EQ(CompletionWordStarts(c.beforeCaret), c.starts) << c.beforeCaret;
}

struct CompleteCase {
  const char* beforeCaret;
  std::size_t wordStart;
  std::vector<std::string> firstMatches;  // the first few
};

// Shorter words are tried only after longer ones fail: "(2+PI" is tried whole, then as "2+PI",
// then as "PI", which fits at 3. "xyzzy" fits nothing, so its wordStart is the caret, 5.
TEST(CompletionIndex, FindsTheLongestWordSomeNameFits) {
  const tokens::TokenRowList list =
      List({"Area of a circle", "SIN()", "Area of a square", "Round to cents", "ARCSIN"});
  const CompletionIndex index(&list);
  const CompleteCase cases[] = {
      {"ROU", 0, {"b:ROUND", "t:Round to cents"}},
      {"rou", 0, {"b:ROUND", "t:Round to cents"}},
      {"area of a c", 0, {"t:Area of a circle"}},
      {"2*area of a c", 2, {"t:Area of a circle"}},
      {"1+\nSIN(", 3, {"t:SIN()"}},
      {"(2+PI", 3, {"v:Pi"}},
      {"dayn", 0, {"v:DayName"}},
      // The names beginning with the word come first, then those containing it.
      {"SIN", 0, {"b:SIN", "t:SIN()", "b:ASIN", "t:ARCSIN"}},
      {"xyzzy", 5, {}},
  };
  for (const CompleteCase& c : cases) {
    const Completion completion = index.Complete(c.beforeCaret);
    EXPECT_EQ(completion.wordStart, c.wordStart) << c.beforeCaret;
    std::vector<std::string> names = Names(completion.matches, list);
    // The list is only ever shortened. A result with too few names keeps its length and fails the
    // comparison below.
    names.resize(std::min(names.size(), c.firstMatches.size()));
    EXPECT_EQ(names, c.firstMatches) << c.beforeCaret;
    // An empty expectation means no matches at all; the comparison above would pass whatever was
    // found, as both lists are then cut to nothing.
    if (c.firstMatches.empty()) {
      EXPECT_TRUE(completion.matches.empty()) << c.beforeCaret;
    }
  }
}

// "SQRT(" and "1 " are first tried as words and fit no name; only then does Complete fall back to
// the empty word at the caret.
TEST(CompletionIndex, AnEmptyWordAfterAnOperatorFitsEveryName) {
  const tokens::TokenRowList list = List({"b token", "a token"});
  const CompletionIndex index(&list);
  for (const char* beforeCaret : {"", "2+", "SQRT(", "1 "}) {
    const Completion completion = index.Complete(beforeCaret);
    EXPECT_EQ(completion.wordStart, std::string_view(beforeCaret).size()) << beforeCaret;
    // The 2 stands for the list's two tokens. This must be an ASSERT, as the iterators below step
    // back two from the end.
    ASSERT_EQ(completion.matches.size(),
              BuiltinSummaries().size() + NamedValueSummaries().size() + 2)
        << beforeCaret;
    // Tokens by name, letter case ignored.
    EXPECT_EQ(Names({completion.matches.end() - 2, completion.matches.end()}, list),
              (std::vector<std::string>{"t:a token", "t:b token"}));
  }
}

// \xC9 and \xE9 are the capital and small form of one Latin-1 letter, so the word folds to
// "\xC9T\xC9". The third name holds it twice but is listed once: the containing search hits its
// start, which the prefix pass has covered, and moves on to the next name.
TEST(CompletionIndex, TokensByNameIgnoringLatin1CaseEachOnce) {
  const tokens::TokenRowList list =
      List({"z \xC9t\xE9", "\xE9t\xE9", "\xC9T\xC9 \xE9t\xE9", "b\xE9t\xE9"});
  const CompletionIndex index(&list);
  std::vector<CompletionMatch> matches;
  index.Match("\xE9t\xE9", matches);
  EXPECT_EQ(Names(matches, list), (std::vector<std::string>{"t:\xE9t\xE9", "t:\xC9T\xC9 \xE9t\xE9",
                                                            "t:b\xE9t\xE9", "t:z \xC9t\xE9"}));
}

TEST(CompletionIndex, IsStaleAfterATokenWrite) {
  tokens::TokenRowList list = List({"one"});
  const CompletionIndex index(&list);
  EXPECT_TRUE(index.IsCurrent(&list));
  tokens::TokenRecord token;
  token.sysId = 9;
  token.name = "two";
  // The list keeps its address, so only the changed generation can show that the index is stale.
  list.Put(token);
  EXPECT_FALSE(index.IsCurrent(&list));
  // An index without a list has no generation to compare and stays current for as long as there is
  // no list.
  EXPECT_TRUE(CompletionIndex(nullptr).IsCurrent(nullptr));
}

}  // namespace
}  // namespace zorv::calculator
