#include "engine/ArithmeticShortcut.h"

#include "common/Latin1.h"
#include "engine/FormulaEvaluator.h"
#include "engine/FormulaLexer.h"
#include "engine/FormulaParser.h"
#include "engine/NumberText.h"

namespace zorv::engine {

namespace {

// Recursive descent by the precedence levels that arithmetic uses: sum (+ -),
// product (* / %), power (^, grouping left), prefix signs, primary. Each level
// returns false at anything it does not know, and the whole attempt is off.
class DirectArithmetic {
 public:
  explicit DirectArithmetic(std::string_view text) : text_(text) {}

  std::optional<double> Compute() {
    double value = 0;
    if (!Sum(value))
      return std::nullopt;
    SkipBlanks();
    if (at_ != text_.size())
      return std::nullopt;
    return value;
  }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() && text_[at_] <= ' ' && IsBlank(text_[at_]))
      ++at_;
  }
  // The operator character at the cursor after blanks, 0 at the end.
  char Peek() {
    SkipBlanks();
    return at_ < text_.size() ? text_[at_] : '\0';
  }

  template <typename Operand>
  bool Level(double& value, std::string_view operators, Operand operand) {
    if (!(this->*operand)(value))
      return false;
    for (char c = Peek(); c != '\0' && operators.find(c) != std::string_view::npos; c = Peek()) {
      ++at_;
      double right = 0;
      if (!(this->*operand)(right))
        return false;
      value = ApplyArithmetic(OperatorOf(c), value, right);
    }
    return true;
  }
  static NodeOp OperatorOf(char c) {
    switch (c) {
      case '+':
        return NodeOp::Add;
      case '-':
        return NodeOp::Subtract;
      case '*':
        return NodeOp::Multiply;
      case '/':
        return NodeOp::Divide;
      case '%':
        return NodeOp::Modulus;
      default:
        return NodeOp::Power;
    }
  }

  bool Sum(double& value) { return Level(value, "+-", &DirectArithmetic::Product); }
  bool Product(double& value) { return Level(value, "*/%", &DirectArithmetic::Power); }
  bool Power(double& value) { return Level(value, "^", &DirectArithmetic::Signed); }

  // Any number of prefix signs; an odd count of '-' negates.
  bool Signed(double& value) {
    bool negative = false;
    for (char c = Peek(); c == '+' || c == '-'; c = Peek()) {
      negative ^= c == '-';
      ++at_;
    }
    if (!Primary(value))
      return false;
    if (negative)
      value = -value;
    return true;
  }

  bool Primary(double& value) {
    const char c = Peek();
    if (c == '(') {
      if (++nesting_ > FormulaParser::kMaxNesting)
        return false;
      ++at_;
      if (!Sum(value) || Peek() != ')')
        return false;
      ++at_;
      --nesting_;
      return true;
    }
    return Number(value);
  }

  // Decimal digits with an optional point and fraction, read as the lexer
  // reads them; letters (a radix, an exponent, a fault) are the lexer's.
  bool Number(double& value) {
    const std::size_t start = at_;
    const std::size_t n = text_.size();
    std::size_t p = at_;
    while (p < n && IsDecimalDigit(text_[p]))
      ++p;
    const std::size_t digitsEnd = p;
    if (p < n && text_[p] == '.') {
      ++p;
      while (p < n && IsDecimalDigit(text_[p]))
        ++p;
      if (p == digitsEnd + 1 && digitsEnd == start)
        return false;  // a lone '.'
    } else if (p == start) {
      return false;
    }
    if (p < n && (IsAsciiLetterOrDigit(text_[p]) || text_[p] == '.' || text_[p] == '_'))
      return false;
    at_ = p;
    if (p == digitsEnd && p - start <= 15) {
      // Up to 15 digits are exact as a double.
      double whole = 0;
      for (std::size_t q = start; q < p; ++q)
        whole = whole * 10 + (text_[q] - '0');
      value = whole;
    } else {
      value = DecimalToReal(text_.substr(start, p - start));
    }
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  int nesting_ = 0;
};

}  // namespace

std::optional<double> ComputeArithmeticDirectly(std::string_view formula) {
  return DirectArithmetic(formula).Compute();
}

}  // namespace zorv::engine
