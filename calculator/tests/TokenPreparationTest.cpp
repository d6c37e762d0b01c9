/*
 * Each test runs PrepareTokenText with scripted answers and a recording message sink, then
 * compares what came out: the returned text, the prompts asked and the messages shown. The cases
 * follow the course of the preparation, from joined lines and stripped comments through the
 * pairing of brackets to the filling of placeholders and the length limit. Answers are consumed in
 * the order of the prompts, which is the character-code order of the placeholders and often not
 * their order in the text.
 */
#include "calculator/TokenPreparation.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "calculator/tests/FormulaErrors.h"

namespace zorv::calculator {
namespace {

struct Question {
  std::string description, placeholder, title;
  bool operator==(const Question&) const = default;
};

// Answers the prompts from a script and records what was asked.
class ScriptedPrompt : public PromptTokenParameter {
 public:
  explicit ScriptedPrompt(std::deque<std::string> answers) : answers_(std::move(answers)) {}
  std::string Ask(std::string_view description, std::string_view placeholder,
                  std::string_view title) override {
    // The arguments are copied because they are views: the placeholder points into a map local to
    // PrepareTokenText, and `asked` is read after that has returned.
    asked.push_back({std::string(description), std::string(placeholder), std::string(title)});
    // A prompt beyond the script gets the empty answer, which leaves its placeholder in the text.
    // The extra question still shows up in `asked`.
    if (answers_.empty())
      return {};
    std::string answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  std::vector<Question> asked;

 private:
  std::deque<std::string> answers_;
};

using testing::FormulaErrors;
using testing::kMissingBracket;

struct PrepareCase {
  std::string name;
  std::string token;
  // Only 1 counts as protected; the case with 2 is asked just like 0.
  int protectedFlag;
  bool noCalcPrompts;
  // Taken from the front, one for each distinct placeholder, however often it is repeated in the
  // token.
  std::deque<std::string> answers;
  std::string expected;
  std::vector<std::string> placeholdersAsked;
};

TEST(PrepareTokenText, FillsEachDistinctPlaceholderOnceInCharacterCodeOrder) {
  // In the case on character codes "H" (72) comes before "L" (76) and "l" (108), so the answers a,
  // b, c go to the height, the capital and the small length, and the text reads "c+b+a". In the
  // cancel case "1" has already been filled in when the second prompt is cancelled, yet the result
  // is empty and "[Nc]" is not asked. Removing the comment from "[NR {in cm}]" leaves the blank
  // before it, hence the prompt for "[NR ]".
  const PrepareCase cases[] = {
      {"one placeholder",
       "(Pi*[NRadius of the circle]^2)",
       0,
       false,
       {"3"},
       "(Pi*3^2)",
       {"[NRadius of the circle]"}},
      {"repeated placeholder",
       "[NSide a]+[NSide a]*[NSide a]",
       0,
       false,
       {"2"},
       "2+2*2",
       {"[NSide a]"}},
      {"order by character codes, case counts",
       "[Nlength of base 1]+[NLength of base 1]+[NHeight1]",
       0,
       false,
       {"a", "b", "c"},
       "c+b+a",
       {"[NHeight1]", "[NLength of base 1]", "[Nlength of base 1]"}},
      {"empty answer keeps the placeholder",
       "[Nx]+[Ny]",
       0,
       false,
       {"", "5"},
       "[Nx]+5",
       {"[Nx]", "[Ny]"}},
      {"cancel ends at once",
       "[Na]+[Nb]+[Nc]",
       0,
       false,
       {"1", "UserCancel"},
       "",
       {"[Na]", "[Nb]"}},
      {"lines joined without a space", "1+\r\n2\n+[Nx]\r\n", 0, false, {"3"}, "1+2+3", {"[Nx]"}},
      {"comments removed first", "{area}Pi*[NR {in cm}]^2", 0, false, {"4"}, "Pi*4^2", {"[NR ]"}},
      {"no prompts: protected placeholders vanish",
       "SIN([AThe angle]*Deg2Rad)",
       1,
       true,
       {},
       "SIN(*Deg2Rad)",
       {}},
      {"no prompts: unprotected still asks",
       "SIN([AThe angle]*Deg2Rad)",
       0,
       true,
       {"30"},
       "SIN(30*Deg2Rad)",
       {"[AThe angle]"}},
      {"no prompts: protected 2 still asks",
       "SIN([AThe angle]*Deg2Rad)",
       2,
       true,
       {"30"},
       "SIN(30*Deg2Rad)",
       {"[AThe angle]"}},
      {"prompts on: protected asks",
       "SIN([AThe angle]*Deg2Rad)",
       1,
       false,
       {"30"},
       "SIN(30*Deg2Rad)",
       {"[AThe angle]"}},
      {"no placeholder", "Pi*2", 0, false, {}, "Pi*2", {}},
  };
  for (const PrepareCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompt prompt(c.answers);
    RecordingMessageSink messages;
    EXPECT_EQ(
        PrepareTokenText({c.token, "Area", c.protectedFlag}, c.noCalcPrompts, prompt, messages),
        c.expected);
    std::vector<std::string> asked;
    for (const Question& q : prompt.asked)
      asked.push_back(q.placeholder);
    EXPECT_EQ(asked, c.placeholdersAsked);
    // None of these cases shows a message, not even the cancelled one.
    EXPECT_TRUE(messages.messages.empty());
  }
}

// The prompts come in the order A, I, N, S, X, n, since small letters sort after capitals; put
// back at their places in the text, the answers read "sniaxl". The unknown letter X is still
// asked, with an empty title, and the small n gets the same title as N.
TEST(PrepareTokenText, PassesDescriptionAndTitleChosenByTheTypeLetter) {
  ScriptedPrompt prompt({"a", "i", "n", "s", "x", "l"});
  RecordingMessageSink messages;
  EXPECT_EQ(PrepareTokenText({"[Sa][Nb][Ic][Ad][Xe][nf]", "Six kinds", 0}, false, prompt, messages),
            "sniaxl");
  EXPECT_EQ(prompt.asked, (std::vector<Question>{
                              {"Six kinds", "[Ad]", "Enter angle in degrees"},
                              {"Six kinds", "[Ic]", "Enter whole integer value"},
                              {"Six kinds", "[Nb]", "Enter decimal value"},
                              {"Six kinds", "[Sa]", "Enter text string"},
                              {"Six kinds", "[Xe]", ""},
                              {"Six kinds", "[nf]", "Enter decimal value"},
                          }));
  // "[N" and "]" are taken off. "[N]" has nothing between them, and the second character of "[]"
  // is the bracket itself, which is no type letter.
  EXPECT_EQ(PlaceholderPromptText("[NRadius of the circle]"), "Radius of the circle");
  EXPECT_EQ(PlaceholderPromptText("[N]"), "");
  EXPECT_EQ(PlaceholderTitle("[]"), "");
}

// The reported positions count from 1: the open bracket of "1+[Nx" has index 2 and is reported as
// 3, that of "[Na]+[Nb" has index 5 and is reported as 6.
TEST(PrepareTokenText, MissingEndBracketInsertsNothing) {
  const struct {
    std::string token;
    std::string message;
  } cases[] = {
      {"1+[Nx", kMissingBracket + "3"},
      {"[Na]+[Nb", kMissingBracket + "6"},
      {"{c}[Na", kMissingBracket + "1"},  // counted after the comment went
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    ScriptedPrompt prompt({"1", "2"});
    RecordingMessageSink messages;
    EXPECT_EQ(PrepareTokenText({c.token, "", 0}, false, prompt, messages), "");
    // All brackets are paired before the first prompt, so even the complete "[Na]" of the second
    // case is not asked, although answers are ready.
    EXPECT_TRUE(prompt.asked.empty());
    EXPECT_EQ(messages.messages, FormulaErrors(c.message));
  }
}

// Unlike a missing "]", a stray "}" does not end the preparation: the message is shown, the
// character stays in the text and the placeholder is still filled.
TEST(PrepareTokenText, CommentFaultIsReportedAndPreparationGoesOn) {
  ScriptedPrompt prompt({"7"});
  RecordingMessageSink messages;
  EXPECT_EQ(PrepareTokenText({"[Nx]+1}", "", 0}, false, prompt, messages),
            "7+1}");  // the "}" is at 7 before the prompt
  EXPECT_EQ(messages.messages, FormulaErrors(testing::kTokenMissingStart + "7"));
}

TEST(PrepareTokenText, AsksForALongPlaceholderCutAndReplacesItWhole) {
  // The prompt is shown the placeholder cut to 199 characters; the answer
  // takes the place of the whole placeholder, whatever its length.
  const auto placeholderOf = [](std::size_t length) {
    // "[N" and "]" take three of the characters, so the result has exactly `length`. A length
    // under 3 would wrap around.
    return "[N" + std::string(length - 3, 'x') + "]";
  };
  const struct {
    std::string name;
    std::string token;
    std::vector<std::string> asked;
    std::string filled;    // with the answer 5
    std::string vanished;  // protected, with "No token prompts"
  } cases[] = {
      {"198 characters", placeholderOf(198) + "+1", {placeholderOf(198)}, "5+1", "+1"},
      {"199 characters", placeholderOf(199) + "+1", {placeholderOf(199)}, "5+1", "+1"},
      {"200 characters",
       placeholderOf(200) + "+1",
       {placeholderOf(200).substr(0, 199)},
       "5+1",
       "+1"},
      {"201 characters",
       placeholderOf(201) + "+1",
       {placeholderOf(201).substr(0, 199)},
       "5+1",
       "+1"},
      {"500 characters twice",
       placeholderOf(500) + "*" + placeholderOf(500),
       {placeholderOf(500).substr(0, 199)},
       "5*5",
       "*"},
      {"two long ones alike in their first 199 characters are one",
       placeholderOf(300) + "-" + placeholderOf(250),
       {placeholderOf(300).substr(0, 199)},
       "5-5",
       "-"},
  };
  // The boundary lies between 199, which is asked whole, and 200, which loses its "]" in the
  // prompt. The two placeholders of 300 and 250 share their first 199 characters and so form one
  // entry with two whole texts, both replaced by the one answer. The pair of 500 makes a token of
  // 1001 characters, over the 999 given to ReplaceAll for line breaks, but that cuts only after a
  // replacement and there are no line breaks here.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompt prompt({"5"});
    RecordingMessageSink messages;
    EXPECT_EQ(PrepareTokenText({c.token, "", 0}, false, prompt, messages), c.filled);
    std::vector<std::string> asked;
    for (const Question& q : prompt.asked)
      asked.push_back(q.placeholder);
    EXPECT_EQ(asked, c.asked);
    // With an empty script a prompt would leave its placeholder in the text, so the expected
    // result also shows that nothing was asked.
    ScriptedPrompt none({});
    EXPECT_EQ(PrepareTokenText({c.token, "", 1}, true, none, messages), c.vanished);
  }
}

TEST(PrepareTokenText, KeepsToTheCapacities) {
  // A placeholder is held cut to 199 characters; the prepared text may grow
  // past the token's 999 up to what a formula holds.
  std::string longPlaceholder = "[N" + std::string(250, 'x') + "]";
  ScriptedPrompt prompt({""});
  RecordingMessageSink messages;
  // The result is not looked at; this call serves to record what the prompt was shown for a
  // placeholder of 253 characters.
  PrepareTokenText({longPlaceholder, "", 0}, false, prompt, messages);
  ASSERT_EQ(prompt.asked.size(), 1u);
  EXPECT_EQ(prompt.asked[0].placeholder, longPlaceholder.substr(0, 199));

  std::string repeated;
  for (int i = 0; i < 10; ++i)
    repeated += "[Na]";
  // One answer is enough for ten copies of the same placeholder: 10 times 150 gives 1500
  // characters, above 999 and below 5999.
  ScriptedPrompt longAnswer({std::string(150, '7')});
  EXPECT_EQ(PrepareTokenText({repeated, "", 0}, false, longAnswer, messages),
            std::string(1500, '7'));
}

// Filled in, a token may come to more than a formula holds (5999
// characters): it is refused whole with a message, never cut into a
// different formula.
TEST(PrepareTokenText, RefusesATextLongerThanAFormulaHolds) {
  std::string placeholders;
  for (int i = 0; i < 30; ++i)
    placeholders += "[Nx]";
  const std::string value(199, '9');  // 30 values of 199: 5970 characters
  const std::string tooLong =
      "The token with its values filled in is longer than the 5999 characters a formula holds; "
      "it was not used.";
  struct Case {
    std::string name;
    std::string token;
    std::string expected;
    // Empty when no message is expected; FormulaErrors then gives an empty list.
    std::string error;
  };
  std::string many;
  for (int i = 0; i < 150; ++i)
    many += "[Nx]";
  // 29 + 5970 is 5999 and just fits; 30 + 5970 is 6000 and is refused. ReplacePlaceholder cuts at
  // 6000, one more than a formula holds, so that an overlong text can still be recognised by its
  // size: the 150 values of the last case would come to 29850 characters, are cut to 6000 and are
  // still refused.
  const Case cases[] = {
      {"exactly full", std::string(29, '1') + placeholders,
       std::string(29, '1') + std::string(5970, '9'), ""},
      {"one over", std::string(30, '1') + placeholders, "", tooLong},
      {"far over", many, "", tooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPrompt prompt({value});
    RecordingMessageSink messages;
    EXPECT_EQ(PrepareTokenText({c.token, "", 0}, false, prompt, messages), c.expected);
    // The whole list is compared, so a refusal must show its message exactly once and the text
    // that just fits must show none.
    EXPECT_EQ(messages.messages, FormulaErrors(c.error));
  }
}

}  // namespace
}  // namespace zorv::calculator
