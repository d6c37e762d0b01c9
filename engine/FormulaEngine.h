#pragma once
// The formula engine's public face: bind the program's variables and
// procedures, compute a formula text into a result text, and read the error
// state the compute left behind. Errors never leave as exceptions.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::engine {

enum class ValueKind : unsigned char { Logical, Integer, Real, Picture, Text };

enum ErrorCode : int {
  kNoError = 0,
  kInvalidExpression = 1010,  // "Invalid expression for ZORVATE"
  kNotBound = 1011,           // "BIND has not been called for"
  kMismatchedLevels = 1012,   // "Mismatched PUSHBIND/POPBIND"
  kNoEngine = 1013,           // "No zorvik exists"
  kUnknownContext = 1014,     // "Unknown zorvation context"
  kOmittedParameter = 1015,   // "Not-omittable parameter of built-in function is omitted"
};

// How the storage of a bound variable is laid out. The engine reads it at
// compute time, by reference.
enum class StorageType {
  FixedText,     // `size` bytes, blank padded, read whole with its trailing blanks
  CString,       // zero-terminated text in a buffer of `size` bytes
  LengthPrefix,  // first byte is the length, then up to `size` - 1 bytes
  Real64,        // double
  Int32,         // std::int32_t
};

struct VariableRef {
  StorageType type;
  void* storage;
  std::size_t size = 0;  // bytes, for the text storage types
};

// A bound procedure gets the text forms of its argument slots (an empty slot
// gives the empty text) and returns the text form of its result.
using ProcedureFn = std::function<std::string(const std::vector<std::string>& arguments)>;

class Clock;  // engine/functions/Clock.h

class FormulaEngine {
 public:
  FormulaEngine();
  ~FormulaEngine();
  FormulaEngine(const FormulaEngine&) = delete;
  FormulaEngine& operator=(const FormulaEngine&) = delete;

  // The calling thread's engine, created on first use.
  static FormulaEngine& ForThisThread();

  // Binds into the top level; a name already bound there (in any letter
  // case) is rebound. A variable's name is cut before the first character
  // that cannot stand in a name ("Total$ value" binds Total$).
  void BindVariable(std::string_view name, VariableRef variable);
  // The routine is called with exactly `parameterCount` arguments.
  void BindProcedure(std::string_view name, ProcedureFn routine, int parameterCount,
                     ValueKind resultKind);
  // Removes the first visible binding of the name; error 1011 when there is
  // none.
  void Unbind(std::string_view name);
  // A new empty top level; the levels below stay visible when transparent.
  void OpenLevel(bool transparent);
  // Discards the top level; closing the only level sets error 1012 and
  // changes nothing.
  void CloseLevel();

  // Formula text (Latin-1) in, result text out; see ErrorCode() afterwards.
  std::string Compute(std::string_view formula);
  // The same into `result`, keeping its storage, for callers that compute
  // formula after formula.
  void Compute(std::string_view formula, std::string& result);

  int ErrorCode() const;
  const std::string& ErrorMessage() const;

  // TODAY(), CLOCK() and the date functions read this clock; null restores
  // the local system clock.
  void SetClock(const Clock* clock);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A real as formula text: 15 significant digits (an exact tie rounds away
// from zero), plain form for decimal exponents -4..14, else the exponent form
// "1.5e-07" with its '.' always present; "(+Infinity)", "(-Infinity)", "NaN".
// Independent of the process locale.
std::string RealToText(double value);

}  // namespace zorv::engine
