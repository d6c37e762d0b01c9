/*
 * Builds the Binding record for a program variable or procedure, deriving the value kind a formula
 * sees from the storage type.
 */
#include "engine/Binding.h"

namespace zorv::engine {

ValueKind KindOfStorage(StorageType type) {
  switch (type) {
    case StorageType::Real64:
      return ValueKind::Real;
    case StorageType::Int32:
      return ValueKind::Integer;
    case StorageType::FixedText:
    case StorageType::CString:
    case StorageType::LengthPrefix:
      break;
  }
  // The three text storage types leave the switch by break, so an enumerator without a case would
  // also read as Text.
  return ValueKind::Text;
}

Binding Binding::ForVariable(VariableRef variable) {
  Binding binding;
  binding.kind = Kind::Variable;
  binding.variable = variable;
  binding.valueKind = KindOfStorage(variable.type);
  return binding;
}

Binding Binding::ForProcedure(ProcedureFn routine, int parameterCount, ValueKind resultKind) {
  Binding binding;
  binding.kind = Kind::Procedure;
  binding.procedure = std::make_shared<const ProcedureFn>(std::move(routine));
  // A negative count becomes 0: -1 gives 0 and 0.
  binding.minArguments = binding.maxArguments = parameterCount < 0 ? 0 : parameterCount;
  binding.valueKind = resultKind;
  return binding;
}

}  // namespace zorv::engine
