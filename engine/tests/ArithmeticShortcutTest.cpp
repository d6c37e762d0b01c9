// Plain arithmetic is computed in one pass; it must give exactly what the
// parser and evaluator give, and leave everything else to them.

#include "engine/ArithmeticShortcut.h"

#include <random>

#include "EngineTestSupport.h"
#include "engine/FormulaParser.h"
#include "engine/NumberText.h"

namespace zorv::engine::testing {
namespace {

// Compares two ways of computing a formula: ComputeArithmeticDirectly, and the parser with the
// evaluator. For plain arithmetic the direct way must give a value whose text equals the full
// result, first for chosen edge cases and then for 3000 random formulas. For anything else it must
// give no value, so that the engine falls back to the parser, which also reports the errors.
// Nesting depth is tested on both sides of the limit the two share.
class ArithmeticShortcutTest : public EngineTest {
 protected:
  // The full way: a name in front keeps the formula off the shortcut, and
  // adding 0 changes no value's text.
  std::string ComputedInFull(const std::string& formula) {
    return engine_.Compute("ABS(0)+(" + formula + ")");
  }
  void ExpectSameAsInFull(const std::string& formula) {
    SCOPED_TRACE(formula);
    const std::optional<double> direct = ComputeArithmeticDirectly(formula);
    // Stops before an empty result is dereferenced. It leaves only this helper, so the caller's
    // loop goes on to the next formula.
    ASSERT_TRUE(direct.has_value());
    EXPECT_EQ(RealToText(*direct), ComputedInFull(formula));
    EXPECT_EQ(engine_.Compute(formula), ComputedInFull(formula));
    // Division by zero counts as plain arithmetic too: 1/0, 0/0 and 7 % 0 are in the list and must
    // leave no error.
    EXPECT_EQ(engine_.ErrorCode(), 0);
  }
};

TEST_F(ArithmeticShortcutTest, GivesWhatTheParserAndEvaluatorGive) {
  for (const char* formula : {"5",
                              "-5",
                              "5.",
                              ".5",
                              "007",
                              "0.1+0.2",
                              "2^0.5",
                              "-2^2",
                              "2^3^2",
                              "2^-1",
                              "1--1",
                              "+-+-3",
                              "- (1+2) * 3",
                              "7 % 3",
                              "-7 % 3",
                              "7 % -3",
                              "7.5 % 2",
                              "7 % 0",
                              "0/0",
                              "1/0",
                              "-1/0",
                              "(-8)^(1/3)",
                              "(-2)^3",
                              "0^0",
                              "0^-1",
                              "1/3*3",
                              "2147483647 + 1",
                              "2147483648",
                              "12345678901234567890",
                              "123456789012345.5",
                              "\t1 +\n2\r*\v3\f",
                              "((((1))))",
                              "10/4",
                              "1.0000000000000001",
                              "99999999999999999999.5/7"}) {
    ExpectSameAsInFull(formula);
  }
  // Random formulas with every operator, signs and parentheses.
  std::mt19937 random(2024);
  // The fixed seed repeats the same sequence of numbers on each run, so a formula that fails can
  // be met again.
  auto pick = [&random](int below) { return static_cast<int>(random() % below); };
  for (int i = 0; i < 3000; ++i) {
    std::string formula;
    const int terms = 1 + pick(6);
    for (int t = 0; t < terms; ++t) {
      if (t > 0)
        formula += std::string(" ") + "+-*/%^"[pick(6)] + (pick(3) == 0 ? " " : "");
      // A sign may follow an operator, which gives forms such as 5 *-7 and tests a sign against
      // the precedence of ^.
      if (pick(4) == 0)
        formula += pick(2) ? "-" : "+";
      std::string number = std::to_string(pick(2000));
      if (pick(3) == 0)
        number += "." + std::to_string(pick(1000));
      // One operand in five becomes a negative product in parentheses: 12 turns into (12*-12),
      // which is -144. This puts negative values under ^ and %.
      formula += pick(5) == 0 ? "(" + number + "*-" + number + ")" : number;
    }
    ExpectSameAsInFull(formula);
  }
}

TEST_F(ArithmeticShortcutTest, LeavesEverythingElseToTheParser) {
  // Numbers with a suffix or an exponent, such as 10H and 1E5, are left to the parser although
  // they begin like plain ones.
  for (const char* formula :
       {"",      " ",     "1 2",   "1+",    "(1",  "1)",    "()",    ".",      "10H", "10B",
        "1E5",   "1.5E3", "5x",    "1.5.3", "5_",  "1 < 2", "1 = 1", "'a'",    "Pi",  "ABS(1)",
        "NOT 1", "~1",    "1 & 2", "@N9",   "1,2", "[1]",   "{1}",   "1 AND 1"}) {
    SCOPED_TRACE(formula);
    EXPECT_FALSE(ComputeArithmeticDirectly(formula).has_value());
  }
  // Too deep for the parser is too deep here: the parser reports it.
  const int limit = FormulaParser::kMaxNesting;
  const std::string deep = std::string(limit + 1, '(') + "1" + std::string(limit + 1, ')');
  EXPECT_FALSE(ComputeArithmeticDirectly(deep).has_value());
  EXPECT_EQ(engine_.Compute(deep), "");
  EXPECT_EQ(engine_.ErrorCode(), 1010);
  // Exactly the limit must still be answered directly; one level more, above, must not. An empty
  // optional is unequal to 1.0, so this comparison also checks that there is a value.
  const std::string deepest = std::string(limit, '(') + "1" + std::string(limit, ')');
  EXPECT_EQ(ComputeArithmeticDirectly(deepest), 1.0);
}

}  // namespace
}  // namespace zorv::engine::testing
