/*
 * Gives the engine tests a fixture that sets a fixed clock on a new engine, plus two loops that
 * compute formula cases and compare the text or the error, tracing the formula at fault.
 */
#pragma once
// Shared by the engine tests: an engine with a fixed clock and tables of
// formula cases.

#include <gtest/gtest.h>

#include <string>

#include "engine/FormulaEngine.h"
#include "engine/functions/Clock.h"

namespace zorv::engine::testing {

struct FormulaCase {
  const char* formula;
  const char* expected;
};

struct ErrorCase {
  const char* formula;
  int code;
  const char* message;  // the whole message
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : clock_(LocalDateTime{2008, 3, 15, 13, 5, 9, 0}) { engine_.SetClock(&clock_); }

  void expectResults(std::initializer_list<FormulaCase> cases) {
    for (const FormulaCase& c : cases) {
      SCOPED_TRACE(c.formula);
      EXPECT_EQ(engine_.Compute(c.formula), c.expected);
      EXPECT_EQ(engine_.ErrorCode(), 0) << engine_.ErrorMessage();
    }
  }

  void expectErrors(std::initializer_list<ErrorCase> cases) {
    for (const ErrorCase& c : cases) {
      SCOPED_TRACE(c.formula);
      engine_.Compute(c.formula);
      EXPECT_EQ(engine_.ErrorCode(), c.code);
      EXPECT_EQ(engine_.ErrorMessage(), c.message);
    }
  }

  // Declared before engine_, so it is built first and destroyed last; the engine holds a pointer
  // to it.
  FixedClock clock_;
  FormulaEngine engine_;
};

}  // namespace zorv::engine::testing
