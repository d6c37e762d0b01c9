/*
 * Computes a node of a parsed formula on request as text, integer, real, truth or a value of its
 * own kind. Leaves are read and converted on the spot; Text and Real hand arithmetic to
 * arithmetic(), other binary work goes to binary(), and what remains passes through Natural() and
 * is converted from there. Both loops use stacks that live in the caller's scratch object and are
 * shared with nested computes, so each notes the stack height on entry and returns with the stacks
 * as it found them. A subscript out of range is reported through the error state while the compute
 * carries on with an empty value.
 */
#include "engine/FormulaEvaluator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/BuiltinFunctions.h"
#include "engine/NumberText.h"

namespace zorv::engine {

namespace {

// Copied bytewise because the program's storage need not be aligned for a double. Null storage
// reads as 0. `size` is not consulted, so the storage behind a Real64 reference has to hold a
// whole double.
double ReadReal(const VariableRef& variable) {
  double value = 0.0;
  if (variable.storage != nullptr)
    std::memcpy(&value, variable.storage, sizeof value);
  return value;
}

std::int32_t ReadInteger(const VariableRef& variable) {
  std::int32_t value = 0;
  if (variable.storage != nullptr)
    std::memcpy(&value, variable.storage, sizeof value);
  return value;
}

bool IsSubscript(NodeOp op) {
  return op == NodeOp::Element || op == NodeOp::Slice;
}

// The two number types are named and everything else counts as text, so a new numeric StorageType
// has to be added here too.
bool IsTextStorage(StorageType type) {
  return type != StorageType::Real64 && type != StorageType::Int32;
}

// Character by character by code, the shorter text padded with spaces.
int CompareTexts(std::string_view a, std::string_view b) {
  const std::size_t n = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned codes, so accented Latin-1 letters sort after ASCII instead of before
    // it. The padding makes "ab" equal to "ab  ", and it makes "ab" followed by a tab less than
    // "ab", since a tab (9) is below a space (32).
    unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
    unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
    if (x != y)
      return x < y ? -1 : 1;
  }
  return 0;
}

// The result has the sign of the divisor; a zero divisor gives 0.
double Modulus(double a, double b) {
  if (b == 0)
    return 0.0;
  // fmod takes the sign of the dividend, so a result of the wrong sign is moved by one divisor:
  // for -7 and 3 it gives -1, corrected to 2; for 7 and -3 it gives 1, corrected to -2.
  double r = std::fmod(a, b);
  if ((r > 0 && b < 0) || (r < 0 && b > 0))
    r += b;
  return r;
}

// A zero base gives 0; a negative base needs a whole exponent.
double Power(double a, double b) {
  // Tested before pow() is reached, which would give 1 for 0^0 and infinity for a zero base with a
  // negative exponent.
  if (a == 0)
    return 0.0;
  // pow() would return NaN here, for example for (-8)^0.5.
  if (a < 0 && b != std::floor(b))
    return 0.0;
  return std::pow(a, b);
}

// `order` is -1, 0, 1, or 2 for unordered.
bool Satisfies(NodeOp op, int order) {
  switch (op) {
    case NodeOp::Equal:
      return order == 0;
    case NodeOp::NotEqual:
      // The unordered result 2 passes this test and fails the other five, so a comparison with an
      // unordered operand is true for "not equal" alone.
      return order != 0;
    case NodeOp::Less:
      return order == -1;
    case NodeOp::Greater:
      return order == 1;
    case NodeOp::LessEqual:
      return order == -1 || order == 0;
    default:  // GreaterEqual
      return order == 1 || order == 0;
  }
}

// % and ^, kept out of line so that the common four stay small enough to be
// written in place.
[[gnu::noinline]] double ModulusOrPower(NodeOp op, double left, double right) {
  return op == NodeOp::Modulus ? Modulus(left, right) : Power(left, right);
}

inline double ApplyArithmetic(NodeOp op, double left, double right) {
  switch (op) {
    case NodeOp::Add:
      return left + right;
    case NodeOp::Subtract:
      return left - right;
    case NodeOp::Multiply:
      return left * right;
    case NodeOp::Divide:
      // There is no test for a zero divisor, unlike in Modulus: the IEEE result, an infinity or
      // NaN, travels on as an ordinary real.
      return left / right;
    default:
      return ModulusOrPower(op, left, right);
  }
}

// Both operands arrive in the node's operand form.
Value Apply(const FormulaNode& node, Value&& left, const Value& right) {
  if (IsArithmetic(node.op))
    return Value::OfReal(ApplyArithmetic(node.op, left.real, right.real));
  switch (node.op) {
    case NodeOp::Or:
      return Value::OfLogical(left.integer != 0 || right.integer != 0);
    case NodeOp::Xor:
      return Value::OfLogical((left.integer != 0) != (right.integer != 0));
    case NodeOp::And:
      return Value::OfLogical(left.integer != 0 && right.integer != 0);
    case NodeOp::Concat:
      // Appends to the left operand's own buffer, so a chain a & b & c grows one string instead of
      // building a new one at each step.
      left.text += right.text;
      return std::move(left);
    default:
      break;
  }
  // What is left are the comparisons. The operand form stored in the node decides how they
  // compare: as integers, as padded texts, or otherwise as reals.
  int order;
  switch (node.operandForm) {
    case OperandForm::Integer:
      order = left.integer < right.integer ? -1 : left.integer > right.integer ? 1 : 0;
      break;
    case OperandForm::Text:
      order = CompareTexts(left.text, right.text);
      break;
    default:
      order = CompareReals(left.real, right.real);
  }
  return Value::OfLogical(Satisfies(node.op, order));
}

// A computed value turned into the form an operator asks for.
Value InForm(Value&& value, OperandForm form) {
  switch (form) {
    case OperandForm::Text:
      // Only a value that is already Text is passed through. A Picture value is rebuilt, so the
      // operator sees operands of kind Text.
      if (value.kind == ValueKind::Text)
        return std::move(value);
      return Value::OfText(std::move(value).ToText());
    case OperandForm::Integer:
      return Value::OfInteger(value.ToInteger());
    case OperandForm::Real:
      return Value::OfReal(value.ToReal());
    case OperandForm::Truth:
      break;
  }
  return Value::OfLogical(value.ToTruth());
}

}  // namespace

// Returns a view into the program's own storage, not a copy, so it shows later changes to the
// variable and must not outlive that storage. Null storage, size 0 and the number types give an
// empty view and a capacity of 0.
std::string_view VariableText(const VariableRef& variable, std::size_t* capacity) {
  std::size_t room = 0;
  std::string_view text;
  if (variable.storage != nullptr && variable.size > 0 && IsTextStorage(variable.type)) {
    const char* bytes = static_cast<const char*>(variable.storage);
    switch (variable.type) {
      case StorageType::FixedText:
        room = variable.size;
        text = std::string_view(bytes, room);
        break;
      case StorageType::CString: {
        room = variable.size - 1;
        const void* end = std::memchr(bytes, '\0', variable.size);
        // A buffer without a terminator is cut at `size` - 1 characters: four bytes "abcd" read as
        // "abc".
        std::size_t length =
            end ? static_cast<std::size_t>(static_cast<const char*>(end) - bytes) : room;
        text = std::string_view(bytes, std::min(length, room));
        break;
      }
      default: {  // LengthPrefix
        room = variable.size - 1;
        // The length byte can claim up to 255 characters, whatever the buffer holds, so it is
        // capped by the room: size 5 with a length byte of 9 yields 4 characters.
        std::size_t length = static_cast<unsigned char>(bytes[0]);
        text = std::string_view(bytes + 1, std::min(length, room));
      }
    }
  }
  if (capacity != nullptr)
    *capacity = room;
  return text;
}

// scratch_ is a second name for context.scratch. The tree and everything the context refers to
// must outlive the evaluator.
FormulaEvaluator::FormulaEvaluator(const FormulaTree& tree, EvaluationContext context)
    : tree_(tree), context_(context), scratch_(context.scratch) {}

// Keeps the low 15 bits, giving 0 to 32767, and moves the shared generator on by one step.
std::uint32_t FormulaEvaluator::Draw15() {
  return context_.random() & 0x7FFFu;
}

// Arithmetic is taken out first because its result is a real and can be formatted without building
// a Value. The switch then covers leaves whose text is at hand; the last line computes the rest
// and converts it.
std::string FormulaEvaluator::Text(std::int32_t index) {
  const FormulaNode& node = tree_.Node(index);
  if (IsArithmetic(node.op))
    return RealToText(arithmetic(index));
  switch (node.op) {
    case NodeOp::IntegerConstant:
      return IntegerToText(node.payload);
    case NodeOp::RealConstant:
      return RealToText(tree_.RealOf(node));
    case NodeOp::TextConstant:
    case NodeOp::PictureConstant:
      return std::string(tree_.TextOf(node));
    case NodeOp::Variable:
      if (tree_.VariableOf(node).type == StorageType::Real64)
        return RealToText(ReadReal(tree_.VariableOf(node)));
      if (tree_.VariableOf(node).type == StorageType::Int32)
        return IntegerToText(ReadInteger(tree_.VariableOf(node)));
      return std::string(VariableText(tree_.VariableOf(node)));
    case NodeOp::Negate:
      return RealToText(-Real(tree_.Child(node, 0)));
    case NodeOp::BuiltinCall:
      // The text request is the one form in which this call yields the node's stored text; Integer
      // and Real give 0, Truth gives false and Natural gives a false Logical.
      if (node.builtin == BuiltinFunction::Sql)
        return std::string(tree_.TextOf(node));
      break;
    default:
      break;
  }
  return (IsBinary(node.op) ? binary(index) : Natural(index)).ToText();
}

void FormulaEvaluator::TextInto(std::int32_t index, std::string& out) {
  const FormulaNode& node = tree_.Node(index);
  // These nodes are certain to produce a real, so the digits go through a local buffer and
  // assign() reuses the capacity of `out`. Other nodes, integer ones included, replace the string
  // with the result of Text().
  if (IsArithmetic(node.op) || node.op == NodeOp::Negate || node.op == NodeOp::RealConstant) {
    char text[kRealTextCapacity];
    out.assign(text, RealToChars(Real(index), text));
    return;
  }
  out = Text(index);
}

std::int32_t FormulaEvaluator::Integer(std::int32_t index) {
  const FormulaNode& node = tree_.Node(index);
  switch (node.op) {
    case NodeOp::IntegerConstant:
      return node.payload;
    case NodeOp::RealConstant:
      return RealToInteger(tree_.RealOf(node));
    case NodeOp::TextConstant:
    case NodeOp::PictureConstant:
      return RealToInteger(TextToReal(tree_.TextOf(node)));
    case NodeOp::Variable:
      if (tree_.VariableOf(node).type == StorageType::Real64) {
        // Bound variables have conversions of their own, for reals here and for texts below, while
        // constants go through RealToInteger. Keep the two paths apart.
        return VariableRealToInteger(ReadReal(tree_.VariableOf(node)));
      }
      if (tree_.VariableOf(node).type == StorageType::Int32)
        return ReadInteger(tree_.VariableOf(node));
      return VariableTextToInteger(VariableText(tree_.VariableOf(node)));
    // The operand is turned into an integer before its sign changes, whereas Real() and Natural()
    // negate the real value. The subtraction is done unsigned because negating -2147483648 as a
    // signed integer is undefined; here it yields -2147483648 again.
    case NodeOp::Negate:
      // Wraps at the 32-bit limit.
      return static_cast<std::int32_t>(0u -
                                       static_cast<std::uint32_t>(Integer(tree_.Child(node, 0))));
    case NodeOp::BuiltinCall:
      if (node.builtin == BuiltinFunction::Sql)
        return 0;
      break;
    default:
      break;
  }
  // Arithmetic nodes also come this way: binary() computes them as reals and the finished result
  // is converted once, so 0.5+0.5 is added before anything becomes an integer.
  return (IsBinary(node.op) ? binary(index) : Natural(index)).ToInteger();
}

double FormulaEvaluator::Real(std::int32_t index) {
  const FormulaNode& node = tree_.Node(index);
  if (IsArithmetic(node.op))
    return arithmetic(index);
  switch (node.op) {
    case NodeOp::IntegerConstant:
      return node.payload;
    case NodeOp::RealConstant:
      return tree_.RealOf(node);
    case NodeOp::TextConstant:
    case NodeOp::PictureConstant:
      return TextToReal(tree_.TextOf(node));
    case NodeOp::Variable:
      if (tree_.VariableOf(node).type == StorageType::Real64)
        return ReadReal(tree_.VariableOf(node));
      if (tree_.VariableOf(node).type == StorageType::Int32)
        return ReadInteger(tree_.VariableOf(node));
      // A variable's text is converted by TextToRealWhole and a constant's by TextToReal above;
      // procedure results in call() follow the variable's way.
      return TextToRealWhole(VariableText(tree_.VariableOf(node)));
    case NodeOp::Negate:
      return -Real(tree_.Child(node, 0));
    case NodeOp::BuiltinCall:
      if (node.builtin == BuiltinFunction::Sql)
        return 0.0;
      break;
    default:
      break;
  }
  return (IsBinary(node.op) ? binary(index) : Natural(index)).ToReal();
}

bool FormulaEvaluator::Truth(std::int32_t index) {
  const FormulaNode& node = tree_.Node(index);
  switch (node.op) {
    case NodeOp::IntegerConstant:
      return node.payload != 0;
    case NodeOp::RealConstant:
      return tree_.RealOf(node) != 0;
    case NodeOp::TextConstant:
    case NodeOp::PictureConstant:
      return TextIsTrue(tree_.TextOf(node));
    case NodeOp::Variable:
      if (tree_.VariableOf(node).type == StorageType::Real64)
        return ReadReal(tree_.VariableOf(node)) != 0;
      if (tree_.VariableOf(node).type == StorageType::Int32)
        return ReadInteger(tree_.VariableOf(node)) != 0;
      return TextIsTrue(VariableText(tree_.VariableOf(node)));
    case NodeOp::Negate:
      // The sign cannot change whether a number is zero, so the negation itself is left out.
      return Real(tree_.Child(node, 0)) != 0;
    case NodeOp::Not:
      return !Truth(tree_.Child(node, 0));
    case NodeOp::BuiltinCall:
      if (node.builtin == BuiltinFunction::Sql)
        return false;
      break;
    default:
      break;
  }
  return (IsBinary(node.op) ? binary(index) : Natural(index)).ToTruth();
}

Value FormulaEvaluator::Natural(std::int32_t index) {
  const FormulaNode& node = tree_.Node(index);
  if (IsBinary(node.op))
    return binary(index);
  switch (node.op) {
    case NodeOp::IntegerConstant:
      return Value::OfInteger(node.payload);
    case NodeOp::RealConstant:
      return Value::OfReal(tree_.RealOf(node));
    case NodeOp::TextConstant:
    case NodeOp::PictureConstant:
      // Built by hand to keep the node's kind, since OfText would turn a Picture constant into
      // Text.
      return Value{node.kind, 0, 0.0, std::string(tree_.TextOf(node))};
    case NodeOp::Variable:
      if (tree_.VariableOf(node).type == StorageType::Real64)
        return Value::OfReal(ReadReal(tree_.VariableOf(node)));
      if (tree_.VariableOf(node).type == StorageType::Int32) {
        return Value::OfInteger(ReadInteger(tree_.VariableOf(node)));
      }
      return Value::OfText(std::string(VariableText(tree_.VariableOf(node))));
    case NodeOp::Negate:
      return Value::OfReal(-Real(tree_.Child(node, 0)));
    case NodeOp::Not:
      return Value::OfLogical(!Truth(tree_.Child(node, 0)));
    case NodeOp::Element:
    case NodeOp::Slice:
      return subscript(index);
    case NodeOp::BuiltinCall:
      if (node.builtin == BuiltinFunction::Sql)
        return Value::OfLogical(false);
      // The evaluator hands itself over, so a built-in can request its argument nodes in the form
      // it needs.
      return ComputeBuiltin(node, *this);
    case NodeOp::ProcedureCall:
      return call(node);
    default:
      return Value::EmptyOf(node.kind);
  }
}

Value FormulaEvaluator::operand(std::int32_t index, OperandForm form) {
  // Straight to the operator: fewer frames per level of a deep formula.
  if (IsBinary(tree_.Node(index).op))
    return InForm(binary(index), form);
  // Asks for the wanted form directly instead of converting a Natural() value, so a leaf is
  // converted once by the rules of its form.
  switch (form) {
    case OperandForm::Text:
      return Value::OfText(Text(index));
    case OperandForm::Integer:
      return Value::OfInteger(Integer(index));
    case OperandForm::Real:
      return Value::OfReal(Real(index));
    case OperandForm::Truth:
      break;
  }
  return Value::OfLogical(Truth(index));
}

// All binary operators joined to one another, left and right, are computed in
// one loop with explicit stacks: a long chain such as 1+1+...+1 (a deep left
// spine) or an operand opening every precedence level (a right spine) costs
// no stack, and only unary operators, calls and subscripts recurse.
Value FormulaEvaluator::binary(std::int32_t index) {
  // Entries below this height belong to outer computes that are still waiting. The loop ends when
  // its own entries are gone, not when the stack is empty.
  const std::size_t base = scratch_.binaries.size();
  std::int32_t next = index;
  for (;;) {
    // Down the left operands: each binary node waits for both of its own.
    while (IsBinary(tree_.Node(next).op)) {
      scratch_.binaries.push_back({next, false});
      next = tree_.Child(tree_.Node(next), 0);
    }
    const OperandForm form = tree_.Node(scratch_.binaries.back().node).operandForm;
    // Computed into a local before the push, because operand() may run nested computes that use
    // and regrow these same stacks. For 1+2*3, leaf 1 is pushed, the "+" then sends the descent
    // into "*", 2 and 3 are pushed and applied to give 6, and "+" finds 1 and 6 waiting and gives
    // 7.
    Value leaf = operand(next, form);
    scratch_.operands.push_back(std::move(leaf));
    // Up again: every node whose right operand is now there is applied.
    for (;;) {
      // This reference stays valid because nothing is pushed and no operand is computed while it
      // is in use; it is dead after the pop_back() below.
      PendingBinary& top = scratch_.binaries.back();
      const FormulaNode& node = tree_.Node(top.node);
      if (!top.leftDone) {
        top.leftDone = true;
        next = tree_.Child(node, 1);
        break;
      }
      Value right = std::move(scratch_.operands.back());
      scratch_.operands.pop_back();
      Value result = Apply(node, std::move(scratch_.operands.back()), right);
      scratch_.operands.pop_back();
      scratch_.binaries.pop_back();
      if (scratch_.binaries.size() == base)
        return result;
      // The result becomes an operand of the node now on top, so it takes the form that node asks
      // for, which can differ from the form its own operands had.
      result = InForm(std::move(result), tree_.Node(scratch_.binaries.back().node).operandForm);
      scratch_.operands.push_back(std::move(result));
    }
  }
}

// An arithmetic chain on a stack of plain reals. Binary operators of other
// kinds below it are leaves, computed by Binary with its own stacks, so the
// recursion stays as shallow as there.
double FormulaEvaluator::arithmetic(std::int32_t index) {
  std::vector<PendingBinary>& pending = scratch_.binaries;
  std::vector<double>& values = scratch_.reals;
  // One height is enough for both stacks: when `pending` is back at it, the single value left
  // above the caller's reals is the result.
  const std::size_t base = pending.size();
  // An operand that is no arithmetic: a constant is taken as it stands.
  auto leafValue = [this](std::int32_t at) {
    const FormulaNode& operand = tree_.Node(at);
    return operand.op == NodeOp::IntegerConstant ? operand.payload
           : operand.op == NodeOp::RealConstant  ? tree_.RealOf(operand)
                                                 : Real(at);
  };
  std::int32_t next = index;
  for (;;) {
    while (IsArithmetic(tree_.Node(next).op)) {
      pending.push_back({next, false});
      next = tree_.Child(tree_.Node(next), 0);
    }
    values.push_back(leafValue(next));
    for (;;) {
      // A copy, because leafValue() below can push onto the same vector and move its storage. For
      // that reason the leftDone mark further down is set through pending.back() and not through
      // `top`.
      const PendingBinary top = pending.back();
      const FormulaNode& node = tree_.Node(top.node);
      double right;
      if (top.leftDone) {
        right = values.back();
        values.pop_back();
      } else {
        const std::int32_t rightIndex = tree_.Child(node, 1);
        if (IsArithmetic(tree_.Node(rightIndex).op)) {
          pending.back().leftDone = true;
          next = rightIndex;
          break;
        }
        // A right operand that is no arithmetic is applied at once. Real()
        // may compute on the same stacks, so no reference into them is held.
        right = leafValue(rightIndex);
      }
      // The left operand sits on top and is overwritten by the result, which is then the left
      // operand of the next node up. For 10-4-3 the stack holds 10, then 6, then 3.
      values.back() = ApplyArithmetic(node.op, values.back(), right);
      pending.pop_back();
      if (pending.size() == base) {
        const double result = values.back();
        values.pop_back();
        return result;
      }
    }
  }
}

Value FormulaEvaluator::call(const FormulaNode& node) {
  std::vector<std::string> arguments;
  arguments.reserve(node.count);
  for (std::uint32_t k = 0; k < node.count; ++k) {
    std::int32_t slot = tree_.Child(node, k);
    // A negative child index marks an omitted argument. It still takes its place as an empty text,
    // so the later arguments keep their positions.
    arguments.push_back(slot >= 0 ? Text(slot) : std::string());
  }
  const ProcedureFn& routine = *tree_.procedures[static_cast<std::size_t>(node.payload)];
  std::string result;
  // Calling an empty std::function would throw; it is treated like a failing routine and leaves
  // the result empty.
  if (routine) {
    try {
      result = routine(arguments);
    } catch (...) {
      // A failing routine of the program yields the empty value; errors never
      // leave the engine as exceptions.
      result.clear();
    }
  }
  switch (node.kind) {
    case ValueKind::Real:
      return Value::OfReal(TextToRealWhole(result));
    case ValueKind::Integer:
    // The number is kept as it comes, so a Logical result is not reduced to 0 or 1: the text "5"
    // is stored as 5.
    case ValueKind::Logical:
      return Value{node.kind, RealToInteger(TextToRealWhole(result)), 0.0, {}};
    default:
      return Value{node.kind, 0, 0.0, std::move(result)};
  }
}

// Positions count from 1 up to the number of characters the variable can
// hold; positions past its current content read as spaces. A subscript
// outside that range sets error 1015 and gives the empty text: nothing outside
// the variable is ever read. In a list, [i, j] takes [j] of the text of [i];
// the list is walked from the variable outwards without recursion, so its
// length does not matter.
Value FormulaEvaluator::subscript(std::int32_t index) {
  std::vector<std::int32_t> list;
  std::int32_t variable = index;
  do {
    // Collected from the outermost subscript inwards, so the loop below runs backwards. For
    // s[2:4][1] with s holding "ABCDE", [2:4] gives "BCD" first and [1] then gives "B".
    list.push_back(variable);
    variable = tree_.Child(tree_.Node(variable), 0);
  } while (IsSubscript(tree_.Node(variable).op));
  const FormulaNode& bottom = tree_.Node(variable);
  const bool numberVariable =
      bottom.op == NodeOp::Variable && !IsTextStorage(tree_.VariableOf(bottom).type);
  std::string owned;
  std::string_view text;
  std::size_t length = 0;
  if (bottom.op == NodeOp::Variable) {
    // `length` becomes the capacity, not the current length: a CString of size 10 holding "ab"
    // accepts [5] and yields a space. Any other base is limited to its actual text.
    text = VariableText(tree_.VariableOf(bottom), &length);
  } else {
    owned = Text(variable);
    text = owned;
    length = owned.size();
  }
  Value result;
  for (std::size_t i = list.size(); i-- > 0;) {
    const bool first = i + 1 == list.size();
    if (!first) {
      owned = std::move(result).ToText();
      // The view must be set again after each refill of `owned`, whose buffer may have changed.
      text = owned;
      length = owned.size();
    }
    const FormulaNode& node = tree_.Node(list[i]);
    // Held in 64 bits so that the range test and the length computation cannot overflow at the
    // limits of a 32-bit subscript.
    const std::int64_t from = Integer(tree_.Child(node, 1));
    const std::int64_t to = node.op == NodeOp::Slice ? Integer(tree_.Child(node, 2)) : from;
    if (first && numberVariable) {
      // A number variable holds one element.
      if (node.op == NodeOp::Element && from == 1) {
        // The number keeps its own kind here, and a further subscript works on its text: with n =
        // 42, n[1][2] gives "2".
        result = Natural(variable);
      } else {
        context_.errors.Set(kOmittedParameter);
        result = Value::EmptyOf(node.kind);
      }
      continue;
    }
    if (from < 1 || to < from || to > static_cast<std::int64_t>(length)) {
      context_.errors.Set(kOmittedParameter);
      // The walk goes on after an error, so the remaining subscripts are still evaluated; applied
      // to an empty text of length 0, they fail in the same way.
      result = Value::OfText({});
      continue;
    }
    // Starts as all spaces and is overwritten as far as the content reaches: "ab" in a larger
    // variable gives "b" and two spaces for [2:4].
    std::string part(static_cast<std::size_t>(to - from + 1), ' ');
    for (std::int64_t k = from; k <= to && static_cast<std::size_t>(k) <= text.size(); ++k)
      part[static_cast<std::size_t>(k - from)] = text[static_cast<std::size_t>(k - 1)];
    result = Value::OfText(std::move(part));
  }
  return result;
}

}  // namespace zorv::engine
