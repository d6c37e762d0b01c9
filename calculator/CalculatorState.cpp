/*
 * Carries out the calculator's button operations on a CalculatorState, whose formula and two text
 * registers are the data they share. BindNamedValues gives an engine the addresses of the
 * registers and constants, so a formula reads them in place; it has to run before a formula uses
 * those names, and UnbindNamedValues before the state goes away. Values travel between operations
 * as text: arithmetic and formatting parse a register into a decimal, work on it and store text
 * again.
 */
#include "calculator/CalculatorState.h"

#include <algorithm>

#include "calculator/Comments.h"
#include "calculator/DayName.h"
#include "calculator/Decimal.h"
#include "common/Latin1.h"
#include "engine/FormulaEngine.h"
#include "engine/functions/Picture.h"

namespace zorv::calculator {

namespace {

constexpr std::string_view kErrorPrefix = "! ";
constexpr std::string_view kDollarsPicture = "N$-13.2B";
constexpr std::string_view kDatePicture = "D2";
// Has to name whatever BindNamedValues binds: a name left out would stay bound after
// UnbindNamedValues, still pointing into the state.
constexpr std::array<std::string_view, 6> kNamedValues = {"Result",  "Memory",  "Pi",
                                                          "Rad2Deg", "Deg2Rad", "DayName"};

bool IsAllSpaces(std::string_view text) {
  return TrimSpaces(text).empty();
}

}  // namespace

// A text of 6000 characters loses its last one; an empty text clears the formula.
void CalculatorState::SetFormula(std::string_view text) {
  formula_.assign(text.substr(0, kFormulaCapacity));  // keeps the storage line after line
}

// At most 254 characters are copied, so the terminator lands at index 254 at the latest, the last
// of the 255 bytes. Result() and Memory() read up to the first zero, so a zero inside the text
// ends it early.
void CalculatorState::store(Register& target, std::string_view text) {
  std::size_t length = std::min(text.size(), kRegisterCapacity);
  std::copy_n(text.data(), length, target.data());
  target[length] = '\0';
}

void BindNamedValues(CalculatorState& state, engine::FormulaEngine& engine) {
  using engine::StorageType;
  // The size given is the whole buffer of 255 bytes, terminator included.
  engine.BindVariable("Result", {StorageType::CString, state.result_.data(), state.result_.size()});
  engine.BindVariable("Memory", {StorageType::CString, state.memory_.data(), state.memory_.size()});
  engine.BindVariable("Pi", {StorageType::Real64, &state.pi});
  engine.BindVariable("Rad2Deg", {StorageType::Real64, &state.rad2deg});
  engine.BindVariable("Deg2Rad", {StorageType::Real64, &state.deg2rad});
  engine.BindProcedure(
      "DayName",
      [](const std::vector<std::string>& arguments) {
        // Without an argument DayName gets an empty text, as arguments[0] would not exist.
        return DayName(arguments.empty() ? std::string_view() : std::string_view(arguments[0]));
      },
      1, engine::ValueKind::Text);
}

void UnbindNamedValues(engine::FormulaEngine& engine) {
  for (std::string_view name : kNamedValues)
    engine.Unbind(name);
}

// Result is overwritten after the engine has finished, so a formula that names Result works with
// the previous one.
void ComputeFormula(CalculatorState& state, engine::FormulaEngine& engine, MessageSink& messages) {
  // Reused formula after formula; filled only when the compute has ended, so
  // a compute nested in this one cannot disturb it.
  thread_local std::string result;
  // A formula without braces has no comment to strip: no copy is needed.
  const std::string& formula = state.Formula();
  // A lone "}" also takes the slower path, since StripComments has to report it.
  if (formula.find('{') == std::string::npos && formula.find('}') == std::string::npos) {
    engine.Compute(formula, result);
  } else {
    // Stripping works on a copy, so the state's formula keeps its comments.
    std::string work(formula);
    StripComments(work, CommentWording::Calculator, messages);
    engine.Compute(work, result);
  }
  if (engine.ErrorCode() != engine::kNoError) {
    state.SetResult(std::string(kErrorPrefix) + engine.ErrorMessage());
  } else {
    state.SetResult(TrimSpaces(result));
  }
}

void StoreResult(CalculatorState& state) {
  state.SetMemory(state.Result());
}

void RecallMemory(CalculatorState& state) {
  state.SetResult(state.Memory());
}

void ClearMemory(CalculatorState& state) {
  state.SetMemory({});
}

void AddResultToMemory(CalculatorState& state, engine::FormulaEngine& engine) {
  // The sum is formed in decimal before either register changes, so Memory's old text still
  // counts.
  engine::DecimalNumber sum = TextToDecimal(state.Result()) + TextToDecimal(state.Memory());
  // The engine reads its own number text back, so Memory holds the engine's
  // form of the sum; its errors are not checked, a failure leaves it empty.
  state.SetMemory(engine.Compute(engine::RealToText(DecimalToFloat(sum))));
}

void ResultAsDollars(CalculatorState& state, const engine::Clock& clock) {
  // Tests for no characters at all; a Result of spaces goes on to be parsed, unlike in
  // ResultAsDate.
  if (state.Result().empty()) {
    state.SetResult("No value");
    return;
  }
  engine::DecimalNumber cents = RoundToCents(TextToDecimal(state.Result()));
  state.SetResult(TrimSpaces(engine::FormatPicture(DecimalToText(cents), kDollarsPicture, clock)));
}

void ResultAsDate(CalculatorState& state, const engine::Clock& clock) {
  if (IsAllSpaces(state.Result())) {
    state.SetResult("No Date");
    return;
  }
  // Drops the time-like fraction before formatting: 4.9 becomes day 4, shown as 1/01/1801.
  engine::DecimalNumber day = IntegerPart(TextToDecimal(state.Result()));
  state.SetResult(TrimSpaces(engine::FormatPicture(DecimalToText(day), kDatePicture, clock)));
}

// One call clears one of the two, so emptying both takes two calls.
void ClearFormulaOrResult(CalculatorState& state) {
  if (!state.Formula().empty()) {
    state.SetFormula({});
  } else {
    state.SetResult({});
  }
}

std::string CopyResultText(const CalculatorState& state) {
  return std::string(TrimSpaces(state.Result()));
}

}  // namespace zorv::calculator
