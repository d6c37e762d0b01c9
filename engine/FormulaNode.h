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

// The form in which a binary operator asks for both of its operands.
enum class OperandForm : unsigned char { Text, Integer, Real, Truth };

struct FormulaNode {
  NodeOp op = NodeOp::IntegerConstant;
  ValueKind kind = ValueKind::Integer;
  OperandForm operandForm = OperandForm::Real;
  BuiltinFunction builtin{};
  std::int32_t integer = 0;  // integer constant
  double real = 0.0;         // real constant
  // Children are tree.children[first, first + count); an index of -1 is an
  // empty argument slot.
  std::uint32_t first = 0;
  std::uint32_t count = 0;
  // Text and picture constants and the raw text of SQL(): tree.texts.
  std::uint32_t textBegin = 0;
  std::uint32_t textLength = 0;
  // Variables and procedure calls.
  VariableRef variable{StorageType::Int32, nullptr, 0};
  std::uint32_t procedure = 0;  // index into tree.procedures
};

struct FormulaTree {
  std::vector<FormulaNode> nodes;
  std::vector<std::int32_t> children;
  std::string texts;
  // Held here so a compute keeps the routines alive whatever the binding
  // store does meanwhile.
  std::vector<std::shared_ptr<const ProcedureFn>> procedures;
  std::int32_t root = -1;

  void Clear();
  std::int32_t Add(const FormulaNode& node);
  // Stores a text and points the node at it.
  void SetText(FormulaNode& node, std::string_view text);

  const FormulaNode& node(std::int32_t index) const { return nodes[index]; }
  std::string_view TextOf(const FormulaNode& node) const {
    return std::string_view(texts).substr(node.textBegin, node.textLength);
  }
  // The node in argument slot k, or -1 when that slot is empty or not written.
  std::int32_t Child(const FormulaNode& node, std::uint32_t k) const {
    return k < node.count ? children[node.first + k] : -1;
  }
};

}  // namespace zorv::engine
