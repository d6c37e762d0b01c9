#pragma once
// The calculator without its window: the formula, the Result and Memory
// registers, the constants formulas can use, and the operations behind the
// calculator's buttons.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/Messages.h"

namespace zorv::engine {
class Clock;
class FormulaEngine;
}  // namespace zorv::engine

namespace zorv::calculator {

// Result and Memory are zero-terminated 255-byte buffers because the engine
// reads them in place, by reference; the state therefore neither copies nor
// moves while its names are bound.
class CalculatorState {
 public:
  static constexpr std::size_t kFormulaCapacity = 5999;
  static constexpr std::size_t kRegisterCapacity = 254;
  static constexpr std::size_t kRegisterStorage = kRegisterCapacity + 1;
  // The doubles nearest these decimals, deliberately not the exact constants:
  // formulas have always computed with these.
  static constexpr double kPi = 3.1415926535898;
  static constexpr double kRad2Deg = 57.295779513082;
  static constexpr double kDeg2Rad = 0.0174532925199;

  CalculatorState() = default;
  CalculatorState(const CalculatorState&) = delete;
  CalculatorState& operator=(const CalculatorState&) = delete;

  const std::string& Formula() const { return formula_; }
  std::string_view Result() const { return result_.data(); }
  std::string_view Memory() const { return memory_.data(); }
  // Each cuts the text to its field's capacity.
  void SetFormula(std::string_view text);
  void SetResult(std::string_view text) { store(result_, text); }
  void SetMemory(std::string_view text) { store(memory_, text); }

  // Bound as the formula names Pi, Rad2Deg and Deg2Rad.
  double pi = kPi;
  double rad2deg = kRad2Deg;
  double deg2rad = kDeg2Rad;

 private:
  using Register = std::array<char, kRegisterStorage>;
  static void store(Register& target, std::string_view text);
  friend void BindNamedValues(CalculatorState& state, engine::FormulaEngine& engine);

  std::string formula_;
  Register result_{};
  Register memory_{};
};

// Binds Result, Memory, Pi, Rad2Deg, Deg2Rad and the procedure DayName, in
// that order, into the engine's current level.
void BindNamedValues(CalculatorState& state, engine::FormulaEngine& engine);
void UnbindNamedValues(engine::FormulaEngine& engine);

// "=": strips the formula's comments (a faulty comment is reported and the
// text computed as it stands), computes it, and puts the trimmed result, or
// "! " and the engine's message, in Result.
void ComputeFormula(CalculatorState& state, engine::FormulaEngine& engine, MessageSink& messages);

void StoreResult(CalculatorState& state);   // Memory := Result
void RecallMemory(CalculatorState& state);  // Result := Memory
void ClearMemory(CalculatorState& state);   // Memory := empty

// Memory := the engine's text of Result + Memory, added exactly and then
// turned into a float; an engine failure leaves Memory empty.
void AddResultToMemory(CalculatorState& state, engine::FormulaEngine& engine);

// Result in dollars and cents ("$1,234.50"); an empty Result becomes
// "No value", one that rounds to zero cents becomes empty.
void ResultAsDollars(CalculatorState& state, const engine::Clock& clock);

// Result's whole part as a date ("1/01/1801" for 4); a blank Result becomes
// "No Date".
void ResultAsDate(CalculatorState& state, const engine::Clock& clock);

// Clears the formula if it holds anything, otherwise Result.
void ClearFormulaOrResult(CalculatorState& state);

// What the clipboard button copies: Result without its outer spaces.
std::string CopyResultText(const CalculatorState& state);

}  // namespace zorv::calculator
