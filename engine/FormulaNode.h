#pragma once
// The parsed form of a formula: nodes in one arena that owns them all, so
// freeing (or clearing for reuse) the tree frees every node at once.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FormulaEngine.h"

namespace zorv::engine {

enum class BuiltinFunction : unsigned char;

enum class NodeOp : unsigned char {
  IntegerConstant,
  RealConstant,
  TextConstant,
  PictureConstant,
  Variable,
  Negate,
  Not,
  // Binary operators, loosest first.
  Or,
  Xor,
  And,
  Equal,
  NotEqual,
  Less,
  Greater,
  LessEqual,
  GreaterEqual,
  Concat,
  Add,
  Subtract,
  Multiply,
  Divide,
  Modulus,
  Power,
  // Subscripts of a variable: one position, or a range of positions.
  Element,
  Slice,
  BuiltinCall,
  ProcedureCall,
};

constexpr bool IsBinary(NodeOp op) {
  return op >= NodeOp::Or && op <= NodeOp::Power;
}

// + - * / % ^: both operands and the result are reals.
constexpr bool IsArithmetic(NodeOp op) {
  return op >= NodeOp::Add && op <= NodeOp::Power;
}

// The form in which a binary operator asks for both of its operands.
enum class OperandForm : unsigned char { Text, Integer, Real, Truth };

// 20 bytes: what only some kinds of node need lives in the tree, so that a
// formula of a million characters stays within a few tens of megabytes.
struct FormulaNode {
  NodeOp op = NodeOp::IntegerConstant;
  ValueKind kind = ValueKind::Integer;
  OperandForm operandForm = OperandForm::Real;
  BuiltinFunction builtin{};
  // An integer constant's value; for a real constant, a variable or a
  // procedure call the index of its entry in tree.reals, tree.variables or
  // tree.procedures; for a text or picture constant or SQL() the start of its
  // text in tree.texts.
  std::int32_t payload = 0;
  // Children are tree.children[first, first + count); an index of -1 is an
  // empty argument slot.
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  std::uint32_t textLength = 0;
};
static_assert(sizeof(FormulaNode) == 20);

struct FormulaTree {
  std::vector<FormulaNode> nodes;
  std::vector<std::int32_t> children;
  std::string texts;
  std::vector<double> reals;
  std::vector<VariableRef> variables;
  // Held here so a compute keeps the routines alive whatever the binding
  // store does meanwhile.
  std::vector<std::shared_ptr<const ProcedureFn>> procedures;
  std::int32_t root = -1;

  void Clear();
  std::int32_t Add(const FormulaNode& node) {
    nodes.push_back(node);
    return static_cast<std::int32_t>(nodes.size() - 1);
  }
  // A blank node at the end, to be filled in place: a node put together
  // field by field elsewhere and then copied whole makes the processor wait.
  FormulaNode& AddBlank() { return nodes.emplace_back(); }
  std::int32_t LastIndex() const { return static_cast<std::int32_t>(nodes.size() - 1); }
  // Store a text, a real or a variable and point the node at it.
  void SetText(FormulaNode& node, std::string_view text);
  void SetReal(FormulaNode& node, double value);
  void SetVariable(FormulaNode& node, const VariableRef& variable);

  const FormulaNode& Node(std::int32_t index) const { return nodes[index]; }
  std::string_view TextOf(const FormulaNode& node) const {
    return std::string_view(texts).substr(static_cast<std::uint32_t>(node.payload),
                                          node.textLength);
  }
  double RealOf(const FormulaNode& node) const { return reals[node.payload]; }
  const VariableRef& VariableOf(const FormulaNode& node) const { return variables[node.payload]; }
  // The node in argument slot k, or -1 when that slot is empty or not written.
  std::int32_t Child(const FormulaNode& node, std::uint32_t k) const {
    return k < node.count ? children[node.first + k] : -1;
  }
};

}  // namespace zorv::engine
