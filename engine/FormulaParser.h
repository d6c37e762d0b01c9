#pragma once
// Parser of the formula language: builds a FormulaTree from the lexer's
// tokens, or fails with the error state set.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/BindingStore.h"
#include "engine/BuiltinFunctions.h"
#include "engine/ErrorState.h"
#include "engine/FormulaLexer.h"
#include "engine/FormulaNode.h"

namespace zorv::engine {

// The stacks the parser works with, kept by the engine to reuse their storage
// from one parse to the next. Parses never nest, so one set serves them all.
struct ParseScratch {
  std::vector<std::int32_t> arguments;  // argument slots of the calls being parsed
  // Operators whose right operand is still being read, loosest first; a
  // prefix operator has no left operand (-1).
  struct PendingOperator {
    NodeOp op;
    int level;
    std::int32_t left;
  };
  std::vector<PendingOperator> pending;
};

class FormulaParser {
 public:
  // Parentheses, argument lists and subscript lists nested deeper than this
  // fail the parse instead of exhausting the stack. Only they make the parser
  // (and the evaluator) recurse: operators wait on an explicit stack.
  static constexpr int kMaxNesting = 1000;

  FormulaParser(std::string_view text, const BindingStore& store, ErrorState& errors,
                FormulaTree& tree, ParseScratch& scratch);

  // Parses the whole text into the tree. On failure the tree is cleared and
  // the error state holds 1010 with a position, 1011, or nothing (tokens left
  // after a complete expression: the caller reports 1010 without position).
  bool Parse();

 private:
  std::int32_t expression();
  std::int32_t primary();
  std::int32_t call(const Binding& binding);
  std::int32_t subscripts(std::int32_t variable);
  // Reads the binary operator at the current token, setting `level` (0: the
  // token is no operator). False when the tokens are no operator at all (a
  // lone '~' after an operand).
  bool binaryOperator(NodeOp& op, int& level);
  std::int32_t makeBinary(NodeOp op, std::int32_t left, std::int32_t right);
  std::int32_t makeUnary(NodeOp op, std::int32_t operand);
  // Fails at the scan start of the current token, or at `position`.
  std::int32_t fail();
  std::int32_t failAt(std::size_t position);
  bool check(TokenKind kind) const { return lexer_.CurrentToken().kind == kind; }
  bool isOperator(char op) const {
    return check(TokenKind::Operator) && lexer_.CurrentToken().op == op;
  }

  FormulaLexer lexer_;
  ErrorState& errors_;
  FormulaTree& tree_;
  bool failed_ = false;
  std::size_t failPosition_ = 0;
  int nesting_ = 0;
  using PendingOperator = ParseScratch::PendingOperator;
  std::vector<std::int32_t>& arguments_;
  std::vector<PendingOperator>& pending_;
};

}  // namespace zorv::engine
