/*
 * Turns the lexer's tokens into the nodes of a FormulaTree, always holding exactly one token of
 * lookahead. Parse starts expression, which joins operands by precedence; primary reads one
 * operand and comes back to expression for whatever stands in parentheses, arguments or
 * subscripts. Each step passes back the index of the node it built, or -1 once the parse has
 * failed, and callers hand that -1 straight up. Nested expressions and calls share the pending_
 * and arguments_ stacks, each working only above the size it found on entry. Operands are added
 * before the node that uses them, so the root comes last.
 */
#include "engine/FormulaParser.h"

#include <array>

namespace zorv::engine {

namespace {

bool IsIntegral(ValueKind kind) {
  return kind == ValueKind::Logical || kind == ValueKind::Integer;
}

// The binary operators by token, with their precedence level (1 binds
// loosest). Comparisons (level 4) are read separately since they may span two
// tokens.
struct BinaryEntry {
  char token;
  NodeOp op;
  int level;
};
constexpr BinaryEntry kBinaryOperators[] = {
    {'O', NodeOp::Or, 1},       {'X', NodeOp::Xor, 1},    {'A', NodeOp::And, 2},
    {'&', NodeOp::Concat, 5},   {'+', NodeOp::Add, 6},    {'-', NodeOp::Subtract, 6},
    {'*', NodeOp::Multiply, 7}, {'/', NodeOp::Divide, 7}, {'%', NodeOp::Modulus, 7},
    {'^', NodeOp::Power, 8},
};
// The same indexed by token character (level 0: none), read once per operator.
constexpr std::array<BinaryEntry, 128> kBinaryByToken = [] {
  // Characters without an entry keep level 0, which is how '=', '<', '>' and '~' fall through to
  // the comparison code in binaryOperator.
  std::array<BinaryEntry, 128> table{};
  for (const BinaryEntry& entry : kBinaryOperators)
    table[static_cast<unsigned char>(entry.token)] = entry;
  return table;
}();
// Between NOT and '&', so a & b = c groups as (a & b) = c, and NOT a = b as NOT (a = b).
constexpr int kComparisonLevel = 4;
constexpr int kNotLevel = 3;     // prefix NOT / ~
constexpr int kPrefixLevel = 9;  // prefix + and -

}  // namespace

FormulaParser::FormulaParser(std::string_view text, const BindingStore& store, ErrorState& errors,
                             FormulaTree& tree, ParseScratch& scratch)
    : lexer_(text, store, errors),
      errors_(errors),
      tree_(tree),
      arguments_(scratch.arguments),
      pending_(scratch.pending) {
  // A failed parse may have left entries behind.
  arguments_.clear();
  pending_.clear();
}

// formula ::= expression End
bool FormulaParser::Parse() {
  tree_.Clear();
  lexer_.Next();
  std::int32_t root = expression();
  if (root >= 0 && check(TokenKind::End)) {
    tree_.root = root;
    return true;
  }
  // An error already set while reading tokens, such as an unbound name, takes precedence over the
  // position recorded here.
  if (errors_.Code() == kNoError) {
    if (root < 0) {
      errors_.SetAtPosition(kInvalidExpression, failPosition_);
    } else if (check(TokenKind::Fault)) {
      // A character that starts no token is reported where it stands, even
      // after a complete expression.
      errors_.SetAtPosition(kInvalidExpression, lexer_.ScanStart());
    }
  }
  tree_.Clear();
  return false;
}

std::int32_t FormulaParser::fail() {
  return failAt(lexer_.ScanStart());
}

std::int32_t FormulaParser::failAt(std::size_t position) {
  // The first failure fixes the position; a later one does not move it.
  if (!failed_) {
    failed_ = true;
    failPosition_ = position;
  }
  return -1;
}

// expression ::= operand { binop operand }
// operand    ::= NOT {NOT} operand    -- only where level 3 may start: first, after OR, XOR, AND
//              | ('+'|'-') {'+'|'-'} primary
//              | primary
// Precedence climbing without recursion: an operator waits on pending_ until
// one that binds no tighter arrives (all levels group left), so a prefix NOT
// takes the comparison after it and a prefix '-' only its primary.
std::int32_t FormulaParser::expression() {
  // Entries below this belong to enclosing expressions that still wait for their right operand, so
  // the loop further down must not pop them.
  const std::size_t base = pending_.size();
  int operandLevel = 1;  // the loosest level at which the next operand starts
  for (;;) {
    if (operandLevel <= kNotLevel && isOperator('~')) {
      int count = 0;
      for (; isOperator('~'); lexer_.Next())
        ++count;
      // Pairs cancel: NOT NOT a adds no node, so the operand keeps its own kind instead of
      // becoming Logical.
      if (count % 2 != 0)
        pending_.push_back({NodeOp::Not, kNotLevel, -1});
    }
    if (isOperator('+') || isOperator('-')) {
      int minus = 0;
      for (; isOperator('+') || isOperator('-'); lexer_.Next())
        minus += isOperator('-');
      // Level 9 is above every binary operator, so the sign is applied as soon as the next
      // operator is seen: -2^2 becomes (-2)^2. A prefix '+' leaves no node at all.
      if (minus % 2 != 0)
        pending_.push_back({NodeOp::Negate, kPrefixLevel, -1});
    }
    std::int32_t operand = primary();
    if (operand < 0)
      return -1;
    NodeOp op{};
    int level = 0;
    if (!binaryOperator(op, level))
      return -1;
    // In 1+2*3 the '+' (6) stays when '*' (7) arrives, so 2*3 is built first. In 10-4-3 the second
    // '-' meets an equal level and pops the first, giving (10-4)-3. Level 0, the end of the
    // expression, is below every waiting level and empties the stack down to base.
    while (pending_.size() > base && pending_.back().level >= level) {
      const PendingOperator waiting = pending_.back();
      pending_.pop_back();
      operand = waiting.left < 0 ? makeUnary(waiting.op, operand)
                                 : makeBinary(waiting.op, waiting.left, operand);
    }
    if (level == 0)
      return operand;
    pending_.push_back({op, level, operand});
    // After OR, XOR or AND this is at most 3, so a NOT may follow. After a comparison it is 5, so
    // the '~' in a = ~b is left to primary, which fails on it.
    operandLevel = level + 1;
  }
}

// comparison ::= '=' | '<' | '>' | '<' '>' | '<' '=' | '>' '=' | '=' '<' | '=' '>'
//              | '~' '=' | '~' '<' | '~' '>'
bool FormulaParser::binaryOperator(NodeOp& op, int& level) {
  level = 0;
  if (!check(TokenKind::Operator))
    return true;
  // Copied, because Next() overwrites the current token.
  const char first = lexer_.CurrentToken().op;
  if (static_cast<unsigned char>(first) < kBinaryByToken.size()) {
    const BinaryEntry& entry = kBinaryByToken[static_cast<unsigned char>(first)];
    if (entry.level != 0) {
      op = entry.op;
      level = entry.level;
      lexer_.Next();
      return true;
    }
  }
  // '=', '<', '>', '~'
  const std::size_t firstAt = lexer_.ScanStart();
  lexer_.Next();
  const char second = check(TokenKind::Operator) ? lexer_.CurrentToken().op : '\0';
  bool combined = true;
  switch (first) {
    case '<':
      op = second == '>' ? NodeOp::NotEqual : second == '=' ? NodeOp::LessEqual : NodeOp::Less;
      combined = second == '>' || second == '=';
      break;
    case '>':
      op = second == '=' ? NodeOp::GreaterEqual : NodeOp::Greater;
      combined = second == '=';
      break;
    case '=':
      op = second == '<' ? NodeOp::LessEqual : second == '>' ? NodeOp::GreaterEqual : NodeOp::Equal;
      combined = second == '<' || second == '>';
      break;
    default:  // '~': only as the first half of a comparison here
      if (second == '=') {
        op = NodeOp::NotEqual;
      } else if (second == '<') {
        op = NodeOp::GreaterEqual;
      } else if (second == '>') {
        op = NodeOp::LessEqual;
      } else {
        // A lone NOT after an operand is no operator: the fault is the NOT.
        failAt(firstAt);
        return false;
      }
  }
  // A second token that is not part of the comparison stays current: in a<-1 the '-' is left for
  // expression to read as a prefix sign.
  if (combined)
    lexer_.Next();
  level = kComparisonLevel;
  return true;
}

// primary ::= '(' expression ')' | literal | variable [subscripts] | call
std::int32_t FormulaParser::primary() {
  // This refers to the lexer's own token, so its fields must be used before the next call of
  // Next().
  const Token& token = lexer_.CurrentToken();
  switch (token.kind) {
    case TokenKind::OpenParen: {
      // The 1001st open level fails. The count goes down only on success, since a failure ends the
      // whole parse.
      if (++nesting_ > kMaxNesting)
        return fail();
      lexer_.Next();
      std::int32_t inner = expression();
      if (inner < 0)
        return -1;
      if (!check(TokenKind::CloseParen))
        return fail();
      lexer_.Next();
      --nesting_;
      return inner;
    }
    case TokenKind::Literal: {
      // The reference holds only until another node is added. SetReal and SetText store their data
      // outside the node array, so it stays usable here.
      FormulaNode& node = tree_.AddBlank();
      node.kind = token.literalKind;
      switch (token.literalKind) {
        case ValueKind::Integer:
          node.op = NodeOp::IntegerConstant;
          node.payload = token.integer;
          break;
        case ValueKind::Real:
          node.op = NodeOp::RealConstant;
          tree_.SetReal(node, token.real);
          break;
        default:
          node.op =
              token.literalKind == ValueKind::Text ? NodeOp::TextConstant : NodeOp::PictureConstant;
          tree_.SetText(node, token.text);
      }
      const std::int32_t index = tree_.LastIndex();
      lexer_.Next();
      // Two operands side by side.
      if (check(TokenKind::Literal) || check(TokenKind::Name))
        return fail();
      return index;
    }
    case TokenKind::Name: {
      // Refers to the binding the token points to, not to the token, so it outlives the Next()
      // calls made in call().
      const Binding& binding = *token.binding;
      if (binding.kind != Binding::Kind::Variable)
        return call(binding);
      FormulaNode& node = tree_.AddBlank();
      node.op = NodeOp::Variable;
      node.kind = binding.valueKind;
      tree_.SetVariable(node, binding.variable);
      const std::int32_t index = tree_.LastIndex();
      lexer_.Next();
      return check(TokenKind::OpenBracket) ? subscripts(index) : index;
    }
    default:
      return fail();
  }
}

// call ::= name '(' [ [arg] { ',' [arg] } ] ')'     -- the last argument written is present
//        | SQL '(' raw text ')'
std::int32_t FormulaParser::call(const Binding& binding) {
  // Built locally because parsing the arguments adds nodes, which can move the array and would
  // leave a reference into it dangling.
  FormulaNode node;
  node.kind = binding.valueKind;
  node.builtin = binding.builtin;
  node.op = binding.kind == Binding::Kind::Builtin ? NodeOp::BuiltinCall : NodeOp::ProcedureCall;
  if (node.op == NodeOp::ProcedureCall) {
    node.payload = static_cast<std::int32_t>(tree_.procedures.size());
    tree_.procedures.push_back(binding.procedure);
  }
  const int least = binding.minArguments;
  const int most = binding.maxArguments;
  const bool raw = node.op == NodeOp::BuiltinCall && binding.builtin == BuiltinFunction::Sql;

  lexer_.Next();
  if (!check(TokenKind::OpenParen))
    return fail();
  if (++nesting_ > kMaxNesting)
    return fail();
  // The '(' must still be the current token, as ReadRawArgument starts from the cursor just after
  // it. It also reads the token behind the matching ')', so no Next() follows.
  if (raw) {
    std::string text;
    if (!lexer_.ReadRawArgument(text))
      return fail();
    tree_.SetText(node, text);
    --nesting_;
    return tree_.Add(node);
  }
  lexer_.Next();
  const std::size_t base = arguments_.size();
  if (!check(TokenKind::CloseParen)) {
    for (;;) {
      // Only a function that takes no arguments stops here; for the others the check after the ','
      // comes first.
      if (static_cast<int>(arguments_.size() - base) == most)
        return fail();
      // A ',' where an argument should start marks an empty slot, so f(1,,3) gives 1, -1, 3. In
      // f(1,) the ')' goes to expression instead and fails.
      if (check(TokenKind::Comma)) {
        arguments_.push_back(-1);
      } else {
        std::int32_t argument = expression();
        if (argument < 0)
          return -1;
        arguments_.push_back(argument);
      }
      if (!check(TokenKind::Comma))
        break;
      lexer_.Next();
      // Too many: reported just after the ',' before the extra argument.
      if (static_cast<int>(arguments_.size() - base) == most)
        return fail();
    }
  }
  if (!check(TokenKind::CloseParen))
    return fail();
  lexer_.Next();
  const std::size_t count = arguments_.size() - base;
  if (static_cast<int>(count) < least)
    return fail();  // just after the ')'
  --nesting_;
  // The slots are copied only now because a node's children must be contiguous and nested calls
  // append their own while being parsed. For f(g(1),2) in an empty tree, g takes children[0] and f
  // takes children[1] and [2].
  node.first = static_cast<std::uint32_t>(tree_.children.size());
  node.count = static_cast<std::uint32_t>(count);
  tree_.children.insert(tree_.children.end(),
                        arguments_.begin() + static_cast<std::ptrdiff_t>(base), arguments_.end());
  // Gives the stack back to the enclosing call, whose own slots lie below base.
  arguments_.resize(base);
  return tree_.Add(node);
}

// subscripts ::= '[' expression { ',' expression } [ ':' expression ] ']'
std::int32_t FormulaParser::subscripts(std::int32_t variable) {
  if (++nesting_ > kMaxNesting)
    return fail();
  lexer_.Next();
  const ValueKind kind = tree_.Node(variable).kind;
  // Each subscript wraps the result so far: a[2,3:5] becomes Slice(Element(a,2),3,5). A range ends
  // the list, so a ',' after it fails at the check for ']'.
  std::int32_t base = variable;
  for (;;) {
    std::int32_t index = expression();
    if (index < 0)
      return -1;
    FormulaNode node;
    if (check(TokenKind::Colon)) {
      lexer_.Next();
      std::int32_t to = expression();
      if (to < 0)
        return -1;
      // Read after both bounds are parsed, since they may append children of their own.
      node.first = static_cast<std::uint32_t>(tree_.children.size());
      tree_.children.push_back(base);
      tree_.children.push_back(index);
      tree_.children.push_back(to);
      node.op = NodeOp::Slice;
      node.kind = ValueKind::Text;
      node.count = 3;
      base = tree_.Add(node);
      break;
    }
    node.first = static_cast<std::uint32_t>(tree_.children.size());
    tree_.children.push_back(base);
    tree_.children.push_back(index);
    node.op = NodeOp::Element;
    node.kind = kind;
    node.count = 2;
    base = tree_.Add(node);
    if (!check(TokenKind::Comma))
      break;
    lexer_.Next();
  }
  if (!check(TokenKind::CloseBracket))
    return fail();
  lexer_.Next();
  --nesting_;
  return base;
}

std::int32_t FormulaParser::makeUnary(NodeOp op, std::int32_t operand) {
  FormulaNode& node = tree_.AddBlank();
  node.op = op;
  // A negated integer is Real too, so comparing an integer variable with -1 is done on reals.
  node.kind = op == NodeOp::Not ? ValueKind::Logical : ValueKind::Real;
  node.first = static_cast<std::uint32_t>(tree_.children.size());
  node.count = 1;
  tree_.children.push_back(operand);
  return tree_.LastIndex();
}

std::int32_t FormulaParser::makeBinary(NodeOp op, std::int32_t left, std::int32_t right) {
  // Kinds are copied out before AddBlank, which may move the nodes.
  const ValueKind leftKind = tree_.Node(left).kind;
  const ValueKind rightKind = tree_.Node(right).kind;
  FormulaNode& node = tree_.AddBlank();
  node.op = op;
  node.first = static_cast<std::uint32_t>(tree_.children.size());
  node.count = 2;
  tree_.children.push_back(left);
  tree_.children.push_back(right);
  if (op == NodeOp::Or || op == NodeOp::Xor || op == NodeOp::And) {
    node.kind = ValueKind::Logical;
    node.operandForm = OperandForm::Truth;
  } else if (op >= NodeOp::Equal && op <= NodeOp::GreaterEqual) {
    // This range test relies on the six comparisons standing together in NodeOp.
    node.kind = ValueKind::Logical;
    const ValueKind a = leftKind, b = rightKind;
    // Any mix outside these two cases compares as reals: an integer with a text, or 1+1 = 2,
    // because the sum has kind Real.
    if (IsIntegral(a) && IsIntegral(b)) {
      node.operandForm = OperandForm::Integer;
    } else if (a == ValueKind::Text && b == ValueKind::Text) {
      node.operandForm = OperandForm::Text;
    } else {
      node.operandForm = OperandForm::Real;
    }
  } else if (op == NodeOp::Concat) {
    node.kind = ValueKind::Text;
    node.operandForm = OperandForm::Text;
  } else {
    node.kind = ValueKind::Real;
    node.operandForm = OperandForm::Real;
  }
  return tree_.LastIndex();
}

}  // namespace zorv::engine
