// No input may crash, hang or read outside memory: deep nesting, very long
// formulas, odd bytes.

#include "EngineTestSupport.h"
#include "engine/FormulaParser.h"

namespace zorv::engine::testing {
namespace {

// Feeds the engine extreme formulas and checks that it still answers with a value or an error
// code. Bracket depth is bounded by FormulaParser::kMaxNesting: at the limit a formula computes,
// and one level more gives 1010. Flat length has no such bound, so long chains of operators, signs
// or subscripts must compute. Where only survival matters, the result of Compute is dropped.
class EngineRobustnessTest : public EngineTest {};

// Operators run from loosest to tightest and end at an open bracket, so all of them wait for the
// inner value. Around 1 it goes: 1 ^ -1 is 1, times 1 is 1, plus 1 is 2, 1 & 2 is 12, 1 = 12 is 0,
// NOT 0 is 1, and AND and OR keep 1.
constexpr const char* kEveryLevel = "1 OR 1 AND NOT 1 = 1 & 1 + 1 * 1 ^ -(";

std::string Nested(int depth, const std::string& open, const std::string& inner,
                   const std::string& close) {
  std::string text;
  for (int i = 0; i < depth; ++i)
    text += open;
  text += inner;
  for (int i = 0; i < depth; ++i)
    text += close;
  return text;
}

TEST_F(EngineRobustnessTest, NestingUpToTheLimitComputes) {
  // The -(1+ case below also needs an even limit, as its value alternates between -2 and 1 with
  // depth.
  const int limit = FormulaParser::kMaxNesting;
  EXPECT_EQ(engine_.Compute(Nested(limit, "(", "1", ")")), "1");
  EXPECT_EQ(engine_.Compute(Nested(limit, "ABS(", "-2", ")")), "2");
  // -(1+1) is -2, -(1+-2) is 1, and so on.
  EXPECT_EQ(engine_.Compute(Nested(limit, "-(1+", "1", ")")), "1");
  EXPECT_EQ(engine_.ErrorCode(), 0);
  // Every precedence level open at each depth: the deepest tree per level.
  EXPECT_EQ(engine_.Compute(Nested(limit, kEveryLevel, "1", ")")), "1");
  EXPECT_EQ(engine_.ErrorCode(), 0);
}

TEST_F(EngineRobustnessTest, NestingBeyondTheLimitIsASyntaxFault) {
  // The brackets before the offending one are accepted, so the reported position is depth - 1.
  const int depth = FormulaParser::kMaxNesting + 1;
  engine_.Compute(Nested(depth, "(", "1", ")"));
  EXPECT_EQ(engine_.ErrorCode(), 1010);
  EXPECT_EQ(engine_.ErrorMessage(),
            "Invalid expression for ZORVATE at pos " + std::to_string(depth - 1));
  // At this depth unchecked recursion could exhaust the call stack, so calls, operators and NOT
  // must count toward the limit as plain brackets do.
  for (const char* open : {"ABS(", "1+(", "NOT(", "CHOOSE(1,", kEveryLevel}) {
    SCOPED_TRACE(open);
    engine_.Compute(Nested(100000, open, "1", ")"));
    EXPECT_EQ(engine_.ErrorCode(), 1010);
  }
}

TEST_F(EngineRobustnessTest, LongSubscriptListsCompute) {
  char text[8] = "abc";
  engine_.BindVariable("Text", {StorageType::CString, text, sizeof text});
  std::string ones = "Text[2";
  for (int i = 0; i < 200000; ++i)
    ones += ",1";
  // The first subscript picks "b"; each further 1 picks the first character of that single
  // character. A final 2 lies outside it and sets 1015.
  EXPECT_EQ(engine_.Compute(ones + "]"), "b");
  EXPECT_EQ(engine_.Compute(ones + ",1 : 1]"), "b");
  EXPECT_EQ(engine_.Compute(ones + ",2]"), "");
  EXPECT_EQ(engine_.ErrorCode(), 1015);
}

TEST_F(EngineRobustnessTest, LongFlatFormulasCompute) {
  std::string sum = "1";
  std::string concat = "'a'";
  std::string compare = "1";
  for (int i = 0; i < 200000; ++i) {
    sum += "+1";
    compare += " = 1";
  }
  for (int i = 0; i < 20000; ++i)
    concat += " & 'a'";
  EXPECT_EQ(engine_.Compute(sum), "200001");
  EXPECT_EQ(engine_.Compute(compare), "1");
  EXPECT_EQ(engine_.Compute("LEN(" + concat + ")"), "20001");
  // An even number of minus signs cancels out and an odd number leaves one.
  EXPECT_EQ(engine_.Compute(std::string(100000, '-') + "1"), "1");
  EXPECT_EQ(engine_.Compute(std::string(100001, '-') + "1"), "-1");
  EXPECT_EQ(engine_.Compute(std::string(100001, '~') + "0"), "1");
  EXPECT_EQ(engine_.Compute("'" + std::string(1 << 20, 'x') + "' = ''"), "0");
  EXPECT_EQ(engine_.Compute(std::string(5000, '0') + "1." + std::string(5000, '0') + "1"), "1");
}

TEST_F(EngineRobustnessTest, OddBytesAreFaultsNotCrashes) {
  // The length is passed because a string built from the bare literal would end at the zero byte.
  std::string withNul("1 + \0 2", 7);
  engine_.Compute(withNul);
  EXPECT_EQ(engine_.ErrorMessage(), "Invalid expression for ZORVATE at pos 3");
  // Where char is signed, bytes from 128 up are negative, which matters to code that indexes a
  // table by character.
  for (int byte = 1; byte < 256; ++byte) {
    std::string text = "1+" + std::string(1, static_cast<char>(byte)) + "2";
    engine_.Compute(text);
    engine_.Compute(std::string(1, static_cast<char>(byte)));
    engine_.Compute(std::string("'").append(1, static_cast<char>(byte)));
    engine_.Compute(std::string("@").append(1, static_cast<char>(byte)));
  }
  // Latin-1 letters start names, other high bytes start no token.
  expectErrors({{"\xE9t\xE9", 1011, "BIND has not been called for \xE9t\xE9"},
                {"1 + \xA7", 1010, "Invalid expression for ZORVATE at pos 3"}});
}

TEST_F(EngineRobustnessTest, TruncatedFormulasNeverCrash) {
  const std::string formula =
      "CHOOSE(INLIST('b','a','b'), FORMAT(1234.5,@N$-13.2B), SUB('x''y',1,2)) & "
      "SQL(a(b)'c)') & DAY(DATE(2,29,2008)) & (1 + 2 * 3 ^ -4 % 5 <> 6 AND NOT 7 ~< 8)";
  // The last round computes the whole formula, so the code checked after the loop is that of the
  // complete text.
  for (std::size_t n = 0; n <= formula.size(); ++n)
    engine_.Compute(formula.substr(0, n));
  EXPECT_EQ(engine_.ErrorCode(), 0);
}

}  // namespace
}  // namespace zorv::engine::testing
