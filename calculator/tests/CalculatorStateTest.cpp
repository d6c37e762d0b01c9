/*
 * Tests the calculator's operations against a real engine whose clock stands still, with messages
 * recorded instead of shown. The fixture binds the names before each test and unbinds them after
 * it. Most tests walk a table of cases, setting the registers or computing a formula and then
 * comparing the register texts, so conversion, trimming and cutting are checked together.
 */
#include "calculator/CalculatorState.h"

#include <gtest/gtest.h>

#include <string>

#include "calculator/tests/FormulaErrors.h"
#include "engine/FormulaEngine.h"
#include "engine/functions/Clock.h"

namespace zorv::calculator {
namespace {

using testing::FormulaErrors;

// A calculator with its names bound in an engine of its own, on a fixed date.
class CalculatorTest : public ::testing::Test {
 protected:
  CalculatorTest() {
    engine_.SetClock(&clock_);
    BindNamedValues(state_, engine_);
  }
  // The names are unbound in the destructor's body, while the engine and the state both still
  // exist; the state, declared later, is destroyed before the engine.
  ~CalculatorTest() override { UnbindNamedValues(engine_); }

  std::string compute(std::string_view formula) {
    state_.SetFormula(formula);
    ComputeFormula(state_, engine_, messages_);
    // Result() is a view into the register, which the next compute overwrites, so the text is
    // copied.
    return std::string(state_.Result());
  }

  // Declared before the engine, which is given its address, so that it is destroyed after it.
  engine::FixedClock clock_{{2026, 6, 15, 12, 0, 0, 0}};
  engine::FormulaEngine engine_;
  CalculatorState state_;
  RecordingMessageSink messages_;
};

// In "{a{b}c}3" the comment ends at the first "}", so "{a{b}" goes and "c}3" is left, with the
// stray bracket at position 2. The two ALL rows show that the limit of 254 belongs to the
// register: inside a formula the text keeps its 300 characters.
TEST_F(CalculatorTest, ComputeFormulaPutsTheTrimmedResultOrTheErrorInResult) {
  const struct {
    std::string formula;
    std::string result;
    std::string message;
  } cases[] = {
      {"1+1", "2", ""},
      // The rows run in turn: an empty formula clears the Result before it.
      {"", "", ""},
      {"   ", "", ""},
      {"'  padded  '", "padded", ""},
      {"1+\r\n{two\r\nlines}2", "3", ""},
      {"(2+3)*Pi {area}", "15.707963267949", ""},
      {"1+{add two}2", "3", ""},
      {"{c}1+{c}2", "3", ""},
      {"1+{two", "! Invalid expression for ZORVATE at pos 2", testing::kMissingEnd + "3"},
      {"1+2}", "! Invalid expression for ZORVATE at pos 3", testing::kCalculatorMissingStart + "4"},
      {"{a{b}c}3", "! BIND has not been called for c", testing::kCalculatorMissingStart + "2"},
      {"Foo", "! BIND has not been called for Foo", ""},
      {"Rad2Deg", "57.295779513082", ""},
      {"Deg2Rad", "0.0174532925199", ""},
      {"DayName(4)", "Thursday", ""},
      {"DAYNAME(-1) & DayName('')", "SaturdaySunday", ""},
      {"LEN(ALL('x',300))", "300", ""},
      {"ALL('x',300)", std::string(254, 'x'), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    // The sink gathers messages across computes, so each row starts with an empty list.
    messages_.messages.clear();
    EXPECT_EQ(compute(c.formula), c.result);
    EXPECT_EQ(messages_.messages, FormulaErrors(c.message));
  }
}

TEST_F(CalculatorTest, NamedValuesAreReadWhenTheFormulaIsComputed) {
  // The empty Result counts as 0 at first; each compute then reads what the one before it stored,
  // giving 1, 2 and 3 from the same formula.
  EXPECT_EQ(compute("Result + 1"), "1");
  EXPECT_EQ(compute("Result + 1"), "2");
  EXPECT_EQ(compute("Result + 1"), "3");
  state_.SetResult("21");
  state_.SetMemory("abc");
  EXPECT_EQ(compute("result * 2 & MEMORY"), "42abc");
  // Pi is bound by address, so a value assigned after the binding is what the formula reads.
  state_.pi = 3;
  EXPECT_EQ(compute("Pi"), "3");
}

TEST_F(CalculatorTest, UnbindingRemovesTheSixNames) {
  UnbindNamedValues(engine_);
  for (const char* name : {"Result", "Memory", "Pi", "Rad2Deg", "Deg2Rad"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(compute(name), std::string("! BIND has not been called for ") + name);
  }
  // DayName is checked apart from the loop because it is called with an argument, while the
  // message holds its name alone.
  EXPECT_EQ(compute("DayName(4)"), "! BIND has not been called for DayName");
  BindNamedValues(state_, engine_);  // for the fixture's own unbinding
}

TEST_F(CalculatorTest, MemoryKeys) {
  state_.SetResult("12");
  StoreResult(state_);
  EXPECT_EQ(state_.Memory(), "12");
  // Result is emptied first, so the "12" found afterwards can only come from Memory.
  state_.SetResult("");
  RecallMemory(state_);
  EXPECT_EQ(state_.Result(), "12");
  ClearMemory(state_);
  EXPECT_EQ(state_.Memory(), "");
  EXPECT_EQ(state_.Result(), "12");
}

// The sum of 0.1 and 0.2 is made in decimals, so it matches the text of 0.3, which adding the two
// as doubles would miss. "1,5" reads as 1.5, since a comma is a decimal point here, and "$5" reads
// as 0 because it does not start with a number.
TEST_F(CalculatorTest, AddResultToMemoryStoresTheEnginesTextOfTheExactSum) {
  const struct {
    std::string result, memory, sum;
  } cases[] = {
      {"2", "", "2"},          {"0.1", "0.2", engine::RealToText(0.3)},
      {"1e20", "", "1.e+20"},  {"-5", "3", "-2"},
      {"1,5", "2.25", "3.75"}, {"abc", "7", "7"},
      {"$5", "", "0"},         {"! BIND has not been called for Foo", "4", "4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result + " + " + c.memory);
    state_.SetResult(c.result);
    state_.SetMemory(c.memory);
    AddResultToMemory(state_, engine_);
    EXPECT_EQ(state_.Memory(), c.sum);
    EXPECT_EQ(state_.Result(), c.result);
  }
}

// "$1,234.50" converts to an empty text: dollars already formatted read as 0, so the conversion
// cannot be repeated on its own output. The empty and the blank Result differ for dollars but not
// for the date.
TEST_F(CalculatorTest, ResultAsDollarsAndAsDate) {
  const struct {
    std::string result, dollars, date;
  } cases[] = {
      {"1234.5", "$1,234.50", "5/15/1804"},
      {"-1234.5", "$-1,234.50", ""},
      {"12345678.9", "$12345678.90", ""},
      {"0.005", "$0.01", ""},
      {"0", "", ""},
      {"0.004", "", ""},
      {"$1,234.50", "", ""},
      {"", "No value", "No Date"},
      {"   ", "", "No Date"},
      {"4", "$4.00", "1/01/1801"},
      {"4.9", "$4.90", "1/01/1801"},
      {"75613", "$75,613.00", "1/05/2008"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    state_.SetResult(c.result);
    ResultAsDollars(state_, clock_);
    EXPECT_EQ(state_.Result(), c.dollars);
    // An empty date in the table means that the row has no date check, not that an empty text is
    // expected.
    if (c.date.empty())
      continue;
    // The dollars conversion has overwritten Result, so the row's text is put back.
    state_.SetResult(c.result);
    ResultAsDate(state_, clock_);
    EXPECT_EQ(state_.Result(), c.date);
  }
}

TEST_F(CalculatorTest, ClearFormulaOrResultClearsTheFormulaFirst) {
  // This leaves both fields filled, the formula with "6*7" and Result with "42", so each clearing
  // can be seen on its own.
  compute("6*7");
  ClearFormulaOrResult(state_);
  EXPECT_EQ(state_.Formula(), "");
  EXPECT_EQ(state_.Result(), "42");
  ClearFormulaOrResult(state_);
  EXPECT_EQ(state_.Result(), "");
}

TEST_F(CalculatorTest, FieldsKeepToTheirCapacitiesAndCopyTrimsTheResult) {
  state_.SetFormula(std::string(7000, '1'));
  EXPECT_EQ(state_.Formula().size(), 5999u);
  state_.SetResult(std::string(300, 'r'));
  EXPECT_EQ(state_.Result().size(), 254u);
  state_.SetMemory(std::string(300, 'm'));
  EXPECT_EQ(state_.Memory().size(), 254u);
  state_.SetResult("  42 ");
  EXPECT_EQ(CopyResultText(state_), "42");
  state_.SetResult("");
  EXPECT_EQ(CopyResultText(state_), "");
}

}  // namespace
}  // namespace zorv::calculator
