#pragma once
// What a name in a formula stands for: a variable of the program, a procedure
// of the program, a built-in function or a word operator.

#include <memory>

#include "engine/FormulaEngine.h"

namespace zorv::engine {

enum class BuiltinFunction : unsigned char;

enum class WordOperator : unsigned char { And, Or, Xor, Not };

struct Binding {
  enum class Kind : unsigned char { Variable, Procedure, Builtin, WordOperator };

  Kind kind = Kind::Variable;
  ValueKind valueKind = ValueKind::Integer;  // of a variable, or a call's result
  VariableRef variable{StorageType::Int32, nullptr, 0};
  // Shared so that a compute keeps the routine alive even if the procedure is
  // unbound while it runs.
  std::shared_ptr<const ProcedureFn> procedure;
  BuiltinFunction builtin{};
  WordOperator wordOperator = WordOperator::And;
  int minArguments = 0;
  int maxArguments = 0;

  static Binding ForVariable(VariableRef variable);
  static Binding ForProcedure(ProcedureFn routine, int parameterCount, ValueKind resultKind);
};

// The kind a formula sees for a variable of the given storage type.
ValueKind KindOfStorage(StorageType type);

}  // namespace zorv::engine
