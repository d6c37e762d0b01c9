// The formula language's tokens, operators, precedence and syntax faults.

#include "EngineTestSupport.h"

namespace zorv::engine::testing {
namespace {

// Checks how formula text is split into tokens and grouped, by computing small formulas whose
// result differs if the reading is wrong. Valid forms are compared by result text through
// expectResults; faults are compared by code and full message through expectErrors. Code 1010
// stands for a syntax fault and 1011 for a name that was not bound. Names are bound on the engine
// before the formulas that use them are computed.
class EngineSyntaxTest : public EngineTest {};

TEST_F(EngineSyntaxTest, NumberLiterals) {
  // The last letter sets the base, so the B in 1BH is a hexadecimal digit and the value is 27.
  // Integers above 2147483647 become Real. An exponent of 400 overflows to infinity, yet 401
  // yields 1.797693e+308, or 0 when negative. Results show at most 15 significant digits, whatever
  // the literal had.
  expectResults({
      {"10B", "2"},
      {"10b", "2"},
      {"10H", "16"},
      {"10O", "8"},
      {"1BH", "27"},
      {"0FFH", "255"},
      {"007", "7"},
      {"2147483647", "2147483647"},
      {"2147483648", "2147483648"},
      {"0FFFFFFFFH", "4294967295"},
      {"37777777777O", "4294967295"},
      {"5.", "5"},
      {".5", "0.5"},
      {"5.e3", "5000"},
      {"1.5E-3", "0.0015"},
      {"2.675", "2.675"},
      {"INRANGE(2.675, 2675/1000, 2675/1000)", "1"},  // the nearest double, exactly
      {"1.e401", "1.797693e+308"},
      {"1.e-401", "0"},
      {"0.e401", "0"},
      {"1.e400", "(+Infinity)"},
      {"12345678901234567890", "1.23456789012346e+19"},
      // Up to 15 digits the value is made as the digits are read; past that,
      // from the text.
      {"123456789.123456", "123456789.123456"},
      {"123456789.1234567", "123456789.123457"},
      {"0.000000000000001", "1.e-15"},
      {"0.0000000000000015", "1.5e-15"},
      {"999999999.999999+0", "999999999.999999"},
      {"1234567890.5", "1234567890.5"},
  });
}

TEST_F(EngineSyntaxTest, ComputeIntoReusesTheResultText) {
  std::string result = "1+2*3";
  // Formula and result are the same string here, so the result must not be written before the
  // formula has been read to its end.
  engine_.Compute(result, result);  // the formula may be the result text itself
  EXPECT_EQ(result, "7");
  engine_.Compute("'text' & 1.5", result);
  EXPECT_EQ(result, "text1.5");
  engine_.Compute("-1/3", result);
  EXPECT_EQ(result, "-0.333333333333333");
  // A fault empties the result, so the text of the preceding call cannot be mistaken for this
  // one's.
  engine_.Compute("1+", result);
  EXPECT_EQ(result, "");
  EXPECT_EQ(engine_.ErrorCode(), kInvalidExpression);
  // A blank formula is no fault: it gives the empty text and clears the code left by the previous
  // call.
  engine_.Compute("   ", result);
  EXPECT_EQ(result, "");
  EXPECT_EQ(engine_.ErrorCode(), 0);
}

TEST_F(EngineSyntaxTest, IntegerAndRealLiteralsCompareByKind) {
  // An Integer literal against a Real one compares as reals, two Integers as
  // integers; a literal too large for 32 bits is Real.
  expectResults({{"5 = 5.0", "1"}, {"2147483648 = 2147483648.", "1"}, {"7 = 7", "1"}});
}

TEST_F(EngineSyntaxTest, StringsAndPictures) {
  // A picture used as a value is its own text without the @. Blanks and brackets inside it belong
  // to it, as in N~SFr ~12.2, so the token does not simply end at the first blank.
  expectResults({
      {"'it''s'", "it's"},
      {"''", ""},
      {"LEN('it''s')", "4"},
      {"@N9.2", "N9.2"},
      {"@P(###)###-####P", "P(###)###-####P"},
      {"@N$-13.2B", "N$-13.2B"},
      {"@n(10.2) & '|'", "n(10.2)|"},
      {"@N~SFr ~12.2 & '|'", "N~SFr ~12.2|"},
      {"@S10 & '|'", "S10|"},
      {"@D2", "D2"},
      {"@KabcKb", "KabcKb"},
  });
}

TEST_F(EngineSyntaxTest, PrecedenceAndGrouping) {
  // Unary minus binds tighter than ^, so -2^2 is (-2)^2, or 4. Powers group from the left: 2^3^2
  // is 8^2, or 64. Comparisons chain on their 0 or 1 result: 3 > 2 > 1 becomes 1 > 1, which is 0.
  expectResults({
      {"9^2", "81"},
      {"9^.5", "3"},
      {"(7 % 3)", "1"},
      {"-2^2", "4"},
      {"2^-1", "0.5"},
      {"2^3^2", "64"},
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"10 - 4 - 3", "3"},
      {"'a' & 1 + 2", "a3"},
      {"1 < 2 < 3", "1"},
      {"3 > 2 > 1", "0"},
      {"1 = 1 AND NOT 2 = 3", "1"},
      {"NOT NOT 1", "1"},
      {"NOT 0 OR 0", "1"},
      {"~1", "0"},
      {"1 XOR 1", "0"},
      {"0 OR 1 AND 0", "0"},
      {"- - 3", "3"},
      {"+-+3", "-3"},
      {"abs(-3)", "3"},
      {"TODAY() > 0", "1"},
  });
}

TEST_F(EngineSyntaxTest, TwoTokenComparisons) {
  // The two signs may stand in either order and may be parted by a blank. A leading ~ or NOT
  // negates the comparison, so 2 ~> 1 asks whether 2 is not greater than 1 and gives 0.
  expectResults({
      {"1 <> 2", "1"},
      {"1 < > 2", "1"},
      {"1 ~= 1", "0"},
      {"1 NOT = 2", "1"},
      {"1 <= 1", "1"},
      {"1 =< 0", "0"},
      {"2 ~> 1", "0"},
      {"2 >= 2", "1"},
      {"2 => 3", "0"},
      {"2 ~< 3", "0"},
  });
}

TEST_F(EngineSyntaxTest, FaultsWithPositions) {
  const char* invalid = "Invalid expression for ZORVATE";
  // The position is the number of characters up to the end of the last accepted token, not the
  // start of the bad one: in "1 + * 2" it is 3, just after the plus. A missing argument shows only
  // at the closing bracket, so SUB('A') reports 8. An unbound name is reported as soon as it is
  // met, so "a >< b" gives 1011 before its bad operator is seen. 1E5 fails although 5.e3 computes,
  // because an exponent needs a decimal point before it.
  expectErrors({
      {"1 + * 2", 1010, "Invalid expression for ZORVATE at pos 3"},
      {"*5", 1010, "Invalid expression for ZORVATE at pos 0"},
      {"1 + NOT 2", 1010, "Invalid expression for ZORVATE at pos 3"},
      {"a >< b", 1011, "BIND has not been called for a"},
      {"1 >< 2", 1010, "Invalid expression for ZORVATE at pos 3"},
      {"1 == 2", 1010, "Invalid expression for ZORVATE at pos 3"},
      {"'abc", 1010, "Invalid expression for ZORVATE at pos 0"},
      {"1 + 'abc", 1010, "Invalid expression for ZORVATE at pos 3"},
      {"12B", 1010, "Invalid expression for ZORVATE at pos 0"},
      {"1E5", 1010, "Invalid expression for ZORVATE at pos 0"},
      {"9O", 1010, "Invalid expression for ZORVATE at pos 0"},
      {"2 * 5x", 1010, "Invalid expression for ZORVATE at pos 3"},
      {"10H.5", 1010, "Invalid expression for ZORVATE at pos 0"},
      {"1.5e+", 1010, "Invalid expression for ZORVATE at pos 0"},
      {"5 + @", 1010, "Invalid expression for ZORVATE at pos 3"},
      {"(1 + 2", 1010, "Invalid expression for ZORVATE at pos 6"},
      {"ABS(1,2)", 1010, "Invalid expression for ZORVATE at pos 6"},
      {"SUB('A')", 1010, "Invalid expression for ZORVATE at pos 8"},
      {"ABS()", 1010, "Invalid expression for ZORVATE at pos 5"},
      {"TODAY", 1010, "Invalid expression for ZORVATE at pos 5"},
      {"TODAY(1)", 1010, "Invalid expression for ZORVATE at pos 6"},
      {"SUB('A',1,)", 1010, "Invalid expression for ZORVATE at pos 10"},
      {"1 2", 1010, "Invalid expression for ZORVATE at pos 1"},
      {"'a' ABS(1)", 1010, "Invalid expression for ZORVATE at pos 3"},
      {"5 NOT 3", 1010, "Invalid expression for ZORVATE at pos 1"},
      {"(1 + 2) ~ 3", 1010, "Invalid expression for ZORVATE at pos 7"},
      {"1+2}", 1010, "Invalid expression for ZORVATE at pos 3"},
      {"1 + \"2\"", 1010, "Invalid expression for ZORVATE at pos 3"},
      {"{1}", 1010, "Invalid expression for ZORVATE at pos 0"},
      {"1 ! 2", 1010, "Invalid expression for ZORVATE at pos 1"},
      {"1 )", 1010, invalid},
      {"(1+2) 3", 1010, invalid},
      {"2(3)", 1010, invalid},
      {"Foo + 1", 1011, "BIND has not been called for Foo"},
  });
}

TEST_F(EngineSyntaxTest, UnboundNameIsReportedAsWrittenUpTo99Characters) {
  // Longer than the 99 characters the message keeps, so the cut shows.
  std::string name(120, 'q');
  engine_.Compute("1 + " + name);
  EXPECT_EQ(engine_.ErrorCode(), 1011);
  EXPECT_EQ(engine_.ErrorMessage(), "BIND has not been called for " + name.substr(0, 99));
}

TEST_F(EngineSyntaxTest, NameCharactersAndSuffixes) {
  double total = 7;
  engine_.BindVariable("Loc:Total$", {StorageType::Real64, &total});
  engine_.BindVariable("_x", {StorageType::Real64, &total});
  engine_.BindVariable("Count#", {StorageType::Real64, &total});
  engine_.BindVariable("Say\"", {StorageType::Real64, &total});
  // Only the first 99 characters of a name count. This variable is therefore the one found below
  // under the same 99 letters with a different ending.
  engine_.BindVariable(std::string(99, 'n') + "cut", {StorageType::Real64, &total});
  engine_.BindProcedure(
      "?Ask", [](const std::vector<std::string>& args) { return "<" + args[0] + ">"; }, 1,
      ValueKind::Text);
  // Names match without regard to case, and the suffix sign is part of the name. All the variables
  // share the storage of total, hence 7 * 2 and 7 + 7.
  expectResults({{"loc:total$ * 2", "14"},
                 {"_X", "7"},
                 {"count# + say\"", "14"},
                 {"?ask('x')", "<x>"},
                 {(std::string(99, 'n') + "ignored").c_str(), "7"}});
  // A name takes one suffix, so the second # is left over after six characters. The question mark
  // must touch the name it begins.
  expectErrors({{"Count##", 1010, "Invalid expression for ZORVATE at pos 6"},
                {"? Ask('x')", 1010, "Invalid expression for ZORVATE at pos 0"}});
}

TEST_F(EngineSyntaxTest, SqlTakesItsRawText) {
  // Leading blanks are dropped and trailing ones kept. Inner brackets are paired and a quoted
  // bracket does not close the call. SQL(x) + 1 is 1 because x is plain text that reads as 0, not
  // a variable to look up.
  expectResults({
      {"SQL(  select (a) from ')' b )", "select (a) from ')' b "},
      {"SQL() & 'x'", "x"},
      {"SQL(x) + 1", "1"},
  });
  expectErrors({{"SQL(1", 1010, "Invalid expression for ZORVATE at pos 5"}});
}

}  // namespace
}  // namespace zorv::engine::testing
