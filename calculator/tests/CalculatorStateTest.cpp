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
    engine.SetClock(&clock);
    BindNamedValues(state, engine);
  }
  ~CalculatorTest() override { UnbindNamedValues(engine); }

  std::string compute(std::string_view formula) {
    state.SetFormula(formula);
    ComputeFormula(state, engine, messages);
    return std::string(state.Result());
  }

  engine::FixedClock clock{{2026, 6, 15, 12, 0, 0, 0}};
  engine::FormulaEngine engine;
  CalculatorState state;
  RecordingMessageSink messages;
};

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
    messages.messages.clear();
    EXPECT_EQ(compute(c.formula), c.result);
    EXPECT_EQ(messages.messages, FormulaErrors(c.message));
  }
}

TEST_F(CalculatorTest, NamedValuesAreReadWhenTheFormulaIsComputed) {
  EXPECT_EQ(compute("Result + 1"), "1");
  EXPECT_EQ(compute("Result + 1"), "2");
  EXPECT_EQ(compute("Result + 1"), "3");
  state.SetResult("21");
  state.SetMemory("abc");
  EXPECT_EQ(compute("result * 2 & MEMORY"), "42abc");
  state.pi = 3;
  EXPECT_EQ(compute("Pi"), "3");
}

TEST_F(CalculatorTest, UnbindingRemovesTheSixNames) {
  UnbindNamedValues(engine);
  for (const char* name : {"Result", "Memory", "Pi", "Rad2Deg", "Deg2Rad"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(compute(name), std::string("! BIND has not been called for ") + name);
  }
  EXPECT_EQ(compute("DayName(4)"), "! BIND has not been called for DayName");
  BindNamedValues(state, engine);  // for the fixture's own unbinding
}

TEST_F(CalculatorTest, MemoryKeys) {
  state.SetResult("12");
  StoreResult(state);
  EXPECT_EQ(state.Memory(), "12");
  state.SetResult("");
  RecallMemory(state);
  EXPECT_EQ(state.Result(), "12");
  ClearMemory(state);
  EXPECT_EQ(state.Memory(), "");
  EXPECT_EQ(state.Result(), "12");
}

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
    state.SetResult(c.result);
    state.SetMemory(c.memory);
    AddResultToMemory(state, engine);
    EXPECT_EQ(state.Memory(), c.sum);
    EXPECT_EQ(state.Result(), c.result);
  }
}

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
    state.SetResult(c.result);
    ResultAsDollars(state, clock);
    EXPECT_EQ(state.Result(), c.dollars);
    if (c.date.empty())
      continue;
    state.SetResult(c.result);
    ResultAsDate(state, clock);
    EXPECT_EQ(state.Result(), c.date);
  }
}

TEST_F(CalculatorTest, ClearFormulaOrResultClearsTheFormulaFirst) {
  compute("6*7");
  ClearFormulaOrResult(state);
  EXPECT_EQ(state.Formula(), "");
  EXPECT_EQ(state.Result(), "42");
  ClearFormulaOrResult(state);
  EXPECT_EQ(state.Result(), "");
}

TEST_F(CalculatorTest, FieldsKeepToTheirCapacitiesAndCopyTrimsTheResult) {
  state.SetFormula(std::string(7000, '1'));
  EXPECT_EQ(state.Formula().size(), 5999u);
  state.SetResult(std::string(300, 'r'));
  EXPECT_EQ(state.Result().size(), 254u);
  state.SetMemory(std::string(300, 'm'));
  EXPECT_EQ(state.Memory().size(), 254u);
  state.SetResult("  42 ");
  EXPECT_EQ(CopyResultText(state), "42");
  state.SetResult("");
  EXPECT_EQ(CopyResultText(state), "");
}

}  // namespace
}  // namespace zorv::calculator
