/*
 * Computes calls to the built-in functions and supplies the table from which their names are
 * bound. ComputeBuiltin takes a call node, finds its table row, stops at an empty first slot where
 * one is required, and passes the work to a helper. Helpers read slots through Arguments, which
 * asks the evaluator for a value at the moment of reading, so the order of reads is the order of
 * computation. Omitted slots are reported in the evaluator's shared error state, while the result
 * returns as a Value.
 */
#include "engine/BuiltinFunctions.h"

#include <array>
#include <cmath>
#include <optional>

#include "common/Latin1.h"
#include "engine/FormulaEvaluator.h"
#include "engine/NumberText.h"
#include "engine/functions/DateFunctions.h"
#include "engine/functions/Picture.h"
#include "engine/functions/TextFunctions.h"
#include "platform/IniFile.h"
#include "platform/InstallDirectory.h"

namespace zorv::engine {

namespace {

using F = BuiltinFunction;
using K = ValueKind;
constexpr Binding::Kind kFn = Binding::Kind::Builtin;
constexpr Binding::Kind kWord = Binding::Kind::WordOperator;

// A function needs a row here as well as an enumerator, because InfoOf dereferences its entry
// without a null test. The two numbers are the least and most argument slots: CHOOSE takes a
// selector and up to 24 values, INLIST a value and up to 25 candidates.
constexpr BuiltinInfo kBuiltins[] = {
    {"ABS", kFn, F::Abs, {}, 1, 1, K::Real},
    {"ACOS", kFn, F::Acos, {}, 1, 1, K::Real},
    {"AGE", kFn, F::Age, {}, 1, 2, K::Text},
    {"ALL", kFn, F::All, {}, 1, 2, K::Text},
    {"AND", kWord, {}, WordOperator::And, 0, 0, K::Logical},
    {"ASIN", kFn, F::Asin, {}, 1, 1, K::Real},
    {"ATAN", kFn, F::Atan, {}, 1, 1, K::Real},
    {"BAND", kFn, F::Band, {}, 2, 2, K::Integer},
    {"BOR", kFn, F::Bor, {}, 2, 2, K::Integer},
    {"BSHIFT", kFn, F::Bshift, {}, 2, 2, K::Integer},
    {"BXOR", kFn, F::Bxor, {}, 2, 2, K::Integer},
    {"CENTER", kFn, F::Center, {}, 1, 2, K::Text},
    {"CHOOSE", kFn, F::Choose, {}, 1, 25, K::Text},
    {"CHR", kFn, F::Chr, {}, 1, 1, K::Text},
    {"CLIP", kFn, F::Clip, {}, 1, 1, K::Text},
    {"CLOCK", kFn, F::Clock, {}, 0, 0, K::Integer},
    {"COS", kFn, F::Cos, {}, 1, 1, K::Real},
    {"DATE", kFn, F::Date, {}, 3, 3, K::Integer},
    {"DAY", kFn, F::Day, {}, 1, 1, K::Integer},
    {"DEFORMAT", kFn, F::Deformat, {}, 1, 2, K::Text},
    {"FORMAT", kFn, F::Format, {}, 2, 2, K::Text},
    {"GETINI", kFn, F::GetIni, {}, 2, 4, K::Text},
    {"INLIST", kFn, F::InList, {}, 3, 26, K::Integer},
    {"INRANGE", kFn, F::InRange, {}, 3, 3, K::Integer},
    {"INSTRING", kFn, F::InString, {}, 2, 4, K::Integer},
    {"INT", kFn, F::Int, {}, 1, 1, K::Integer},
    {"LEFT", kFn, F::Left, {}, 1, 2, K::Text},
    {"LEN", kFn, F::Len, {}, 1, 1, K::Integer},
    {"LOG10", kFn, F::Log10, {}, 1, 1, K::Real},
    {"LOGE", kFn, F::LogE, {}, 1, 1, K::Real},
    {"LONGPATH", kFn, F::LongPath, {}, 0, 1, K::Text},
    {"LOWER", kFn, F::Lower, {}, 1, 1, K::Text},
    {"MATCH", kFn, F::Match, {}, 2, 3, K::Integer},
    {"MEMORY", kFn, F::Memory, {}, 1, 1, K::Integer},
    {"MONTH", kFn, F::Month, {}, 1, 1, K::Integer},
    {"NOT", kWord, {}, WordOperator::Not, 0, 0, K::Logical},
    {"NULL", kFn, F::Null, {}, 1, 1, K::Integer},
    {"NUMERIC", kFn, F::Numeric, {}, 1, 1, K::Integer},
    {"OR", kWord, {}, WordOperator::Or, 0, 0, K::Logical},
    {"PATH", kFn, F::Path, {}, 0, 1, K::Text},
    {"QUOTE", kFn, F::Quote, {}, 2, 2, K::Text},
    {"RANDOM", kFn, F::Random, {}, 2, 2, K::Integer},
    {"RIGHT", kFn, F::Right, {}, 1, 2, K::Text},
    {"ROUND", kFn, F::Round, {}, 2, 2, K::Real},
    {"SHORTPATH", kFn, F::ShortPath, {}, 0, 1, K::Text},
    {"SIN", kFn, F::Sin, {}, 1, 1, K::Real},
    {"SQL", kFn, F::Sql, {}, 0, 0, K::Logical},
    {"SQRT", kFn, F::Sqrt, {}, 1, 1, K::Real},
    {"STRPOS", kFn, F::StrPos, {}, 2, 3, K::Integer},
    {"SUB", kFn, F::Sub, {}, 3, 3, K::Text},
    {"TAN", kFn, F::Tan, {}, 1, 1, K::Real},
    {"TODAY", kFn, F::Today, {}, 0, 0, K::Integer},
    {"UNQUOTE", kFn, F::Unquote, {}, 1, 1, K::Text},
    {"UPPER", kFn, F::Upper, {}, 1, 1, K::Text},
    {"VAL", kFn, F::Val, {}, 1, 1, K::Integer},
    {"XOR", kWord, {}, WordOperator::Xor, 0, 0, K::Logical},
    {"YEAR", kFn, F::Year, {}, 1, 1, K::Integer},
};

// Relies on Year staying the last enumerator; one placed after it would index past the end of
// InfoOf's array.
constexpr std::size_t kFunctionCount = static_cast<std::size_t>(F::Year) + 1;

const BuiltinInfo& InfoOf(BuiltinFunction function) {
  // Filled on the first call and kept, so later lookups are a plain array read.
  static const std::array<const BuiltinInfo*, kFunctionCount> byFunction = [] {
    std::array<const BuiltinInfo*, kFunctionCount> table{};
    for (const BuiltinInfo& info : kBuiltins) {
      // Word operator rows leave function at its zero value, which is Abs. Without this test the
      // AND row would replace the ABS entry.
      if (info.kind == kFn)
        table[static_cast<std::size_t>(info.function)] = &info;
    }
    return table;
  }();
  return *byFunction[static_cast<std::size_t>(function)];
}

constexpr std::size_t kIniValueCapacity = 1023;
constexpr std::string_view kDefaultDeformatPicture = "S255";

// The argument slots of one call, computed on request in the form asked for.
class Arguments {
 public:
  Arguments(const FormulaNode& call, FormulaEvaluator& evaluator)
      : call_(call), evaluator_(evaluator) {}

  // A negative child index marks an empty slot. Optional slots are asked about even when the call
  // wrote fewer, as GETINI does with slots 2 and 3.
  bool Present(std::uint32_t k) const { return evaluator_.Tree().Child(call_, k) >= 0; }
  bool AllPresent(std::uint32_t count) const {
    for (std::uint32_t k = 0; k < count; ++k) {
      if (!Present(k))
        return false;
    }
    return true;
  }
  std::uint32_t Written() const { return call_.count; }

  // These three readers do not test for an empty slot; its negative index would go straight to the
  // evaluator, so callers check Present first where a slot may be missing.
  std::string Text(std::uint32_t k) { return evaluator_.Text(slot(k)); }
  std::int32_t Integer(std::uint32_t k) { return evaluator_.Integer(slot(k)); }
  double Real(std::uint32_t k) { return evaluator_.Real(slot(k)); }
  std::optional<std::int32_t> OptionalInteger(std::uint32_t k) {
    if (!Present(k))
      return std::nullopt;
    return Integer(k);
  }

 private:
  std::int32_t slot(std::uint32_t k) const { return evaluator_.Tree().Child(call_, k); }

  // Both are references, so the node and the evaluator must outlive this object; it is meant to
  // live for one call.
  const FormulaNode& call_;
  FormulaEvaluator& evaluator_;
};

// A C mathematics function outside its domain gives 0.
double OutsideDomainIsZero(double argument, double result) {
  // The sine of infinity is NaN and becomes 0, but an argument that is already NaN stays NaN.
  return std::isnan(result) && !std::isnan(argument) ? 0.0 : result;
}

// Rounds to the power of ten at or below step, not to a multiple of step. Step 0.1 gives exponent
// -1 and scale 10, so 12.37 becomes 123.7, then 124, then 12.4. Step 25 gives exponent 1, so 1234
// becomes 123.4, then 123, then 1230.
double Round(double value, double step) {
  // This also keeps a zero step away from the logarithm, which would give minus infinity.
  if (value == 0 || step == 0)
    return 0.0;
  if (step < 0 || std::isnan(step))
    return value;
  // Scale by an exact power of ten: multiplying by 100 is exact where
  // dividing by 0.01 is not.
  double exponent = std::floor(std::log10(step));
  double scale = std::pow(10.0, std::fabs(exponent));
  double quotient = exponent < 0 ? value * scale : value / scale;
  // Adding a half with the quotient's own sign before cutting rounds halves away from zero: 2.5
  // gives 3 and -2.5 gives -3.
  double whole = std::trunc(quotient + (quotient > 0 ? 0.5 : -0.5));
  return exponent < 0 ? whole / scale : whole * scale;
}

// A positive count shifts left, a negative one right. Working on unsigned bits brings in zeros
// instead of copies of the sign: -1 shifted by -28 gives 15. Counts beyond 31 either way give 0,
// since C++ leaves such shifts undefined.
std::int32_t BitShift(std::int32_t value, std::int32_t count) {
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  if (count >= 0 && count <= 31)
    return static_cast<std::int32_t>(bits << count);
  if (count >= -31 && count <= -1)
    return static_cast<std::int32_t>(bits >> -count);
  return 0;
}

std::int32_t Random(std::int32_t low, std::int32_t high, FormulaEvaluator& evaluator) {
  // Equal bounds return before any draw, so the random sequence does not advance.
  if (low == high)
    return low;
  // Separate declarators are evaluated left to right, which fixes the order of the draws; inside
  // one sum the order would be unspecified.
  std::uint32_t d1 = evaluator.Draw15(), d2 = evaluator.Draw15(), d3 = evaluator.Draw15();
  // Shifting by 30 keeps just the lowest two bits of d1, enough to fill the top of the 32-bit
  // number.
  std::uint32_t r = (d1 << 30) + (d2 << 15) + d3;  // modulo 2^32 by unsigned wrap
  // Bounds 1 and 6 give a span of 6 and offsets 0 to 5. The full 32-bit range wraps the span to 0,
  // and r then serves as the offset itself, avoiding a division by zero.
  std::uint32_t span = static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low) + 1u;
  std::uint32_t offset = span != 0 ? r % span : r;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(low) + offset);
}

// Equal as texts: the shorter one padded with spaces.
bool TextsEqual(std::string_view a, std::string_view b) {
  return TrimTrailingSpaces(a) == TrimTrailingSpaces(b);
}

Value Choose(Arguments& args, FormulaEvaluator& evaluator) {
  // ComputeBuiltin has already found slot 0 present, so the count is at least 1 and the
  // subtraction cannot wrap.
  const std::uint32_t values = args.Written() - 1;  // the last written slot is present
  const std::int32_t selector = args.Integer(0);
  if (values == 0)
    return Value::OfText(selector != 0 ? "1" : "0");
  // A selector outside the list picks the last value: with three values, 0, -2 and 5 all give slot
  // 3. A selector of 3 gets there by the same branch. The values not chosen are not read.
  std::uint32_t chosen = selector >= 1 && static_cast<std::uint32_t>(selector) < values
                             ? static_cast<std::uint32_t>(selector)
                             : values;
  if (!args.Present(chosen)) {
    evaluator.Errors().Set(kOmittedParameter);
    return Value::OfText({});
  }
  return Value::OfText(args.Text(chosen));
}

Value InList(Arguments& args) {
  const std::string value = args.Text(0);
  std::int32_t position = 0;
  for (std::uint32_t k = 1; k < args.Written(); ++k) {
    if (!args.Present(k))
      continue;
    // Empty slots do not count towards the position: for INLIST('c', , 'b', 'c') the result is 2,
    // not 3. The search ends at the first match, leaving later candidates unread.
    ++position;
    if (TextsEqual(value, args.Text(k)))
      return Value::OfInteger(position);
  }
  return Value::OfInteger(0);
}

Value GetIni(Arguments& args) {
  // The slots are section, entry, fallback and file. The entry is read last, after the test that
  // can end the call without it.
  std::string section = args.Text(0);
  std::string fallback = args.Present(2) ? args.Text(2) : std::string();
  std::string file = args.Present(3) ? args.Text(3) : std::string();
  // No entry, or no file (there is no system-wide profile to fall back on).
  if (!args.Present(1) || TrimSpaces(file).empty())
    return Value::OfText(fallback);
  std::string entry = args.Text(1);
  std::string value = platform::ReadIniValue(file, section, entry, fallback);
  // The limit counts bytes and also applies to a fallback that ReadIniValue hands back.
  if (value.size() > kIniValueCapacity)
    value.resize(kIniValueCapacity);
  return Value::OfText(std::move(value));
}

// There are no short names: a path is its own short and long form.
Value PathForm(Arguments& args, FormulaEvaluator& evaluator) {
  // Clearing comes before the argument is read, so an earlier error is dropped while one raised by
  // the argument itself remains.
  evaluator.Errors().Clear();
  std::string path = args.Present(0) ? args.Text(0) : std::string();
  // A path of nothing but spaces counts as omitted and gives the current directory.
  if (TrimSpaces(path).empty())
    path = platform::CurrentDirectory();
  return Value::OfText(std::move(path));
}

// The computations below each have a function of their own, so that a call
// nested in another's argument keeps only its own few locals on the stack.

// A needed slot is empty: the call gives the empty text, which reads as 0 or
// 0.0 where a number is asked for.
Value Omitted(FormulaEvaluator& evaluator) {
  evaluator.Errors().Set(kOmittedParameter);
  return Value::OfText({});
}

// The C mathematics functions; outside their domain they give 0.
double Mathematics(BuiltinFunction function, double x) {
  switch (function) {
    case F::Abs:
      return std::fabs(x);
    case F::Sqrt:
      // The domain is tested with comparisons, which are false for NaN, so a NaN argument still
      // reaches the library function and comes back as NaN.
      return x < 0 ? 0.0 : std::sqrt(x);
    case F::Sin:
      return OutsideDomainIsZero(x, std::sin(x));
    case F::Cos:
      return OutsideDomainIsZero(x, std::cos(x));
    case F::Tan:
      return OutsideDomainIsZero(x, std::tan(x));
    case F::Asin:
      return x < -1 || x > 1 ? 0.0 : std::asin(x);
    case F::Acos:
      return x < -1 || x > 1 ? 0.0 : std::acos(x);
    case F::Atan:
      return std::atan(x);
    case F::Log10:
      // Testing the result for NaN would not be enough here: the logarithm of 0 is minus infinity,
      // so 0 has to be caught beforehand.
      return x <= 0 ? 0.0 : std::log10(x);
    default:  // LogE
      return x <= 0 ? 0.0 : std::log(x);
  }
}

Value RoundCall(Arguments& args) {
  // Read into a local first because C++ does not fix the order in which function arguments are
  // evaluated. Order matters when an argument has effects, such as a nested RANDOM that draws
  // numbers. The other helpers with several arguments keep to the same pattern.
  double value = args.Real(0);
  return Value::OfReal(Round(value, args.Real(1)));
}

Value BitCall(BuiltinFunction function, Arguments& args, FormulaEvaluator& evaluator) {
  // Both slots are tested before either is read, so an omitted one leaves the other uncomputed.
  if (!args.AllPresent(2))
    return Omitted(evaluator);
  std::int32_t a = args.Integer(0), b = args.Integer(1);
  if (function == F::Bshift)
    return Value::OfInteger(BitShift(a, b));
  std::uint32_t x = static_cast<std::uint32_t>(a), y = static_cast<std::uint32_t>(b);
  // BSHIFT has already returned, so the last alternative stands for BXOR.
  std::uint32_t r = function == F::Band ? (x & y) : function == F::Bor ? (x | y) : (x ^ y);
  return Value::OfInteger(static_cast<std::int32_t>(r));
}

Value RandomCall(Arguments& args, FormulaEvaluator& evaluator) {
  if (!args.AllPresent(2))
    return Omitted(evaluator);
  std::int32_t low = args.Integer(0);
  return Value::OfInteger(Random(low, args.Integer(1), evaluator));
}

Value InRangeCall(Arguments& args, FormulaEvaluator& evaluator) {
  if (!args.AllPresent(3))
    return Omitted(evaluator);
  double value = args.Real(0), low = args.Real(1), high = args.Real(2);
  // Both bounds are included: 5 lies in the range 5 to 9. Bounds given in reverse, or a NaN among
  // the three, give 0.
  return Value::OfInteger(low <= value && value <= high ? 1 : 0);
}

Value TextMeasureCall(BuiltinFunction function, Arguments& args) {
  const std::string t = args.Text(0);
  switch (function) {
    case F::Len:
      return Value::OfInteger(static_cast<std::int32_t>(t.size()));
    case F::Val:
      return Value::OfInteger(Val(t));
    // The default takes whatever ComputeBuiltin routes here without a case of its own, so a
    // function added to this group needs a case too. The same holds for the other grouped helpers.
    default:  // Numeric
      return Value::OfInteger(Numeric(t));
  }
}

Value TextChangeCall(BuiltinFunction function, Arguments& args) {
  const std::string t = args.Text(0);
  switch (function) {
    case F::Clip:
      return Value::OfText(Clip(t));
    case F::Upper:
      return Value::OfText(Upper(t));
    case F::Lower:
      return Value::OfText(Lower(t));
    default:  // Unquote
      return Value::OfText(Unquote(t));
  }
}

Value SubCall(Arguments& args) {
  const std::string t = args.Text(0);
  // An omitted start or length reaches Sub as nullopt, which keeps it distinct from a written 0.
  std::optional<std::int32_t> start = args.OptionalInteger(1);
  return Value::OfText(Sub(t, start, args.OptionalInteger(2)));
}

// A text and an optional length (or, for QUOTE, a mode).
Value TextLengthCall(BuiltinFunction function, Arguments& args) {
  const std::string t = args.Text(0);
  const std::optional<std::int32_t> length = args.OptionalInteger(1);
  switch (function) {
    case F::Left:
      return Value::OfText(Left(t, length));
    case F::Right:
      return Value::OfText(Right(t, length));
    case F::Center:
      return Value::OfText(Center(t, length));
    case F::All:
      return Value::OfText(All(t, length));
    default:  // Quote
      return Value::OfText(Quote(t, length));
  }
}

Value InStringCall(Arguments& args, FormulaEvaluator& evaluator) {
  // The sought and searched texts are required; the two numbers after them may be left out and are
  // passed on as nullopt.
  if (!args.AllPresent(2))
    return Omitted(evaluator);
  const std::string sought = args.Text(0), searched = args.Text(1);
  std::optional<std::int32_t> step = args.OptionalInteger(2);
  return Value::OfInteger(InString(sought, searched, step, args.OptionalInteger(3)));
}

Value MatchCall(BuiltinFunction function, Arguments& args, FormulaEvaluator& evaluator) {
  if (!args.AllPresent(2))
    return Omitted(evaluator);
  const std::string value = args.Text(0), pattern = args.Text(1);
  std::optional<std::int32_t> mode = args.OptionalInteger(2);
  return Value::OfInteger(function == F::Match ? Match(value, pattern, mode)
                                               : StrPos(value, pattern, mode));
}

Value PictureCall(BuiltinFunction function, Arguments& args, FormulaEvaluator& evaluator) {
  // FORMAT needs its picture, while DEFORMAT may go without.
  if (function == F::Format && !args.AllPresent(2))
    return Omitted(evaluator);
  const std::string t = args.Text(0);
  if (function == F::Format)
    return Value::OfText(FormatPicture(t, args.Text(1), evaluator.Clock()));
  // The default applies just to an omitted slot; a picture that is written but blank is passed on
  // as it stands.
  const std::string picture = args.Present(1) ? args.Text(1) : std::string(kDefaultDeformatPicture);
  return Value::OfText(DeformatPicture(t, picture, evaluator.Clock()));
}

Value DateCall(Arguments& args, FormulaEvaluator& evaluator) {
  if (!args.AllPresent(3))
    return Omitted(evaluator);
  // The argument order is month, then day, then the third number, the same order in which Date
  // takes them.
  std::int32_t month = args.Integer(0), day = args.Integer(1);
  return Value::OfInteger(Date(month, day, args.Integer(2), evaluator.Clock()));
}

Value AgeCall(Arguments& args, FormulaEvaluator& evaluator) {
  std::int32_t birth = args.Integer(0);
  return Value::OfText(Age(birth, args.OptionalInteger(1), evaluator.Clock()));
}

}  // namespace

// Copies both function and wordOperator; kind tells which one counts. The other holds its zero
// value, Abs or And, and must not be read as a choice.
Binding BuiltinInfo::MakeBinding() const {
  Binding binding;
  binding.kind = kind;
  binding.builtin = function;
  binding.wordOperator = wordOperator;
  binding.minArguments = minArguments;
  binding.maxArguments = maxArguments;
  binding.valueKind = result;
  return binding;
}

std::span<const BuiltinInfo> BuiltinTable() {
  // The span refers to the static table, so it stays valid for the whole run and the caller owns
  // nothing.
  return kBuiltins;
}

Value ComputeBuiltin(const FormulaNode& call, FormulaEvaluator& evaluator) {
  const BuiltinInfo& info = InfoOf(call.builtin);
  Arguments args(call, evaluator);
  // One test covers the first slot for every function that requires an argument. Helpers such as
  // BitCall and DateCall test their further slots themselves.
  if (info.minArguments >= 1 && !args.Present(0))
    return Omitted(evaluator);
  const F function = call.builtin;
  switch (function) {
    // Numbers.
    case F::Abs:
    case F::Sqrt:
    case F::Sin:
    case F::Cos:
    case F::Tan:
    case F::Asin:
    case F::Acos:
    case F::Atan:
    case F::Log10:
    case F::LogE:
      return Value::OfReal(Mathematics(function, args.Real(0)));
    case F::Int:
      // INT has no computation of its own: reading the slot as an integer is the conversion.
      return Value::OfInteger(args.Integer(0));
    case F::Round:
      return RoundCall(args);
    case F::Band:
    case F::Bor:
    case F::Bxor:
    case F::Bshift:
      return BitCall(function, args, evaluator);
    case F::Random:
      return RandomCall(args, evaluator);
    case F::InRange:
      return InRangeCall(args, evaluator);
    case F::Null:
      return Value::OfInteger(args.Integer(0) == 0 ? 1 : 0);
    case F::Memory:
      evaluator.Errors().Set(kOmittedParameter);
      return Value::OfInteger(0);

    // Selection.
    case F::Choose:
      return Choose(args, evaluator);
    case F::InList:
      return InList(args);

    // Texts.
    case F::Len:
    case F::Val:
    case F::Numeric:
      return TextMeasureCall(function, args);
    case F::Clip:
    case F::Upper:
    case F::Lower:
    case F::Unquote:
      return TextChangeCall(function, args);
    case F::Sub:
      return SubCall(args);
    case F::Left:
    case F::Right:
    case F::Center:
    case F::All:
    case F::Quote:
      return TextLengthCall(function, args);
    case F::Chr:
      return Value::OfText(Chr(args.Integer(0)));
    case F::InString:
      return InStringCall(args, evaluator);
    case F::Match:
    case F::StrPos:
      return MatchCall(function, args, evaluator);
    case F::Format:
    case F::Deformat:
      return PictureCall(function, args, evaluator);

    // Dates and times.
    case F::Today:
      // Date and time functions take the evaluator's clock, so a clock set through
      // FormulaEngine::SetClock governs them all alike.
      return Value::OfInteger(Today(evaluator.Clock()));
    case F::Clock:
      return Value::OfInteger(ClockTime(evaluator.Clock()));
    case F::Date:
      return DateCall(args, evaluator);
    case F::Day:
      return Value::OfInteger(Day(args.Integer(0)));
    case F::Month:
      return Value::OfInteger(Month(args.Integer(0)));
    case F::Year:
      return Value::OfInteger(Year(args.Integer(0)));
    case F::Age:
      return AgeCall(args, evaluator);

    // The environment.
    case F::GetIni:
      return GetIni(args);
    case F::Path:
    case F::ShortPath:
    case F::LongPath:
      return PathForm(args, evaluator);
    case F::Sql:
      break;  // computed by the evaluator from the raw text
  }
  // Reached through SQL's break alone, since the other cases return; it yields the empty value of
  // the row's result kind.
  return Value::EmptyOf(info.result);
}

}  // namespace zorv::engine
