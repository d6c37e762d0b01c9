#pragma once
// Computes the nodes of a parsed formula in the form asked for: text,
// integer, real or truth. Nothing is cached; every request recomputes its
// subtree.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ErrorState.h"
#include "engine/FormulaNode.h"
#include "engine/Value.h"
#include "engine/functions/Clock.h"

namespace zorv::engine {

// A binary node whose operands are being computed.
struct PendingBinary {
  std::int32_t node;
  bool leftDone;  // its left operand waits on the operand stack
};

// The stacks that binary operators are computed with. Used strictly as stacks,
// so nested computes (a procedure computing a formula) may share them; kept by
// the engine to reuse their storage.
struct EvaluationScratch {
  std::vector<PendingBinary> binaries;
  std::vector<Value> operands;  // in the operand forms of their operators
  std::vector<double> reals;    // the operands of arithmetic alone
};

// What a compute may use besides the tree.
struct EvaluationContext {
  ErrorState& errors;
  const Clock& clock;
  std::mt19937& random;
  EvaluationScratch& scratch;
};

class FormulaEvaluator {
 public:
  FormulaEvaluator(const FormulaTree& tree, EvaluationContext context);

  std::string Text(std::int32_t node);
  // Text(node) into `out`, keeping its storage: a number is written in place.
  void TextInto(std::int32_t node, std::string& out);
  std::int32_t Integer(std::int32_t node);
  double Real(std::int32_t node);
  bool Truth(std::int32_t node);
  // The node's value in its own kind.
  Value Natural(std::int32_t node);

  const FormulaTree& Tree() const { return tree_; }
  ErrorState& Errors() { return context_.errors; }
  const engine::Clock& Clock() const { return context_.clock; }
  // One 15-bit pseudo-random draw.
  std::uint32_t Draw15();

 private:
  Value binary(std::int32_t node);
  double arithmetic(std::int32_t node);
  Value operand(std::int32_t node, OperandForm form);
  Value call(const FormulaNode& node);
  Value subscript(std::int32_t node);

  const FormulaTree& tree_;
  EvaluationContext context_;
  EvaluationScratch& scratch_;
};

// The current content of a bound text variable, never reading outside it, and
// the number of characters its storage can hold.
std::string_view VariableText(const VariableRef& variable, std::size_t* capacity = nullptr);

}  // namespace zorv::engine
