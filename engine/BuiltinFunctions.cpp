/*
 * Computes calls to built-in functions, driven by one constant table that also supplies the
 * bindings under which a formula finds their names. ComputeBuiltin takes the function number from
 * the call node, finds its row and runs that row's computation. The computation pulls its
 * arguments through BuiltinArguments, which has the evaluator compute a slot only when it is asked
 * for, so an unused argument is not computed. Errors, the clock and random draws come from the
 * evaluator; the functions here keep no state between calls. An empty slot that is needed is
 * recorded as an error and yields an empty text instead of stopping the formula.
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
using Args = BuiltinArguments;
using Evaluator = FormulaEvaluator;
constexpr Binding::Kind kFn = Binding::Kind::Builtin;
constexpr Binding::Kind kWord = Binding::Kind::WordOperator;

// In bytes; a longer value read by GETINI is cut to this length.
constexpr std::size_t kIniValueCapacity = 1023;
constexpr std::string_view kDefaultDeformatPicture = "S255";

}  // namespace

// The argument slots of one call, computed on request in the form asked for.
class BuiltinArguments {
 public:
  // Keeps references only, so the call node and the evaluator must outlive this object;
  // ComputeBuiltin creates it on its stack for one call.
  BuiltinArguments(const FormulaNode& call, FormulaEvaluator& evaluator)
      : call_(call), evaluator_(evaluator) {}

  // Relies on Child giving a negative number for an empty slot. It is also asked about slots
  // beyond those written, such as slot 3 of a GETINI call with two arguments.
  bool Present(std::uint32_t k) const { return evaluator_.Tree().Child(call_, k) >= 0; }
  bool AllPresent(std::uint32_t count) const {
    for (std::uint32_t k = 0; k < count; ++k) {
      if (!Present(k))
        return false;
    }
    return true;
  }
  // Counts the slots between the commas, empty ones included, so a slot below this number can
  // still be absent.
  std::uint32_t Written() const { return call_.count; }

  // Nothing is cached here: each call of Text, Integer or Real asks the evaluator again, so a
  // computation that needs a value twice keeps it in a local.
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

  const FormulaNode& call_;
  FormulaEvaluator& evaluator_;
};

namespace {

// Each computation has a function of its own, so that a call nested in
// another's argument keeps only its own few locals on the stack.

// A needed slot is empty: the call gives the empty text, which reads as 0 or
// 0.0 where a number is asked for.
Value Omitted(Evaluator& evaluator) {
  // Set replaces an error recorded earlier in the same formula.
  evaluator.Errors().Set(kOmittedParameter);
  return Value::OfText({});
}

// --- Numbers ---

// A C mathematics function outside its domain gives 0.
double OutsideDomainIsZero(double argument, double result) {
  // Sine of infinity is NaN and becomes 0, while a NaN that was already in the argument is passed
  // on as NaN.
  return std::isnan(result) && !std::isnan(argument) ? 0.0 : result;
}

Value Abs(Args& args, Evaluator&) {
  return Value::OfReal(std::fabs(args.Real(0)));
}
Value Sqrt(Args& args, Evaluator&) {
  const double x = args.Real(0);
  // The comparison is false for NaN, so a NaN argument reaches sqrt and stays NaN.
  return Value::OfReal(x < 0 ? 0.0 : std::sqrt(x));
}
Value Sin(Args& args, Evaluator&) {
  const double x = args.Real(0);
  return Value::OfReal(OutsideDomainIsZero(x, std::sin(x)));
}
Value Cos(Args& args, Evaluator&) {
  const double x = args.Real(0);
  return Value::OfReal(OutsideDomainIsZero(x, std::cos(x)));
}
Value Tan(Args& args, Evaluator&) {
  const double x = args.Real(0);
  return Value::OfReal(OutsideDomainIsZero(x, std::tan(x)));
}
Value Asin(Args& args, Evaluator&) {
  const double x = args.Real(0);
  return Value::OfReal(x < -1 || x > 1 ? 0.0 : std::asin(x));
}
Value Acos(Args& args, Evaluator&) {
  const double x = args.Real(0);
  return Value::OfReal(x < -1 || x > 1 ? 0.0 : std::acos(x));
}
Value Atan(Args& args, Evaluator&) {
  return Value::OfReal(std::atan(args.Real(0)));
}
Value Log10(Args& args, Evaluator&) {
  const double x = args.Real(0);
  // Zero belongs to the excluded range too, as the logarithm would give minus infinity there.
  return Value::OfReal(x <= 0 ? 0.0 : std::log10(x));
}
Value LogE(Args& args, Evaluator&) {
  const double x = args.Real(0);
  return Value::OfReal(x <= 0 ? 0.0 : std::log(x));
}
Value Int(Args& args, Evaluator&) {
  return Value::OfInteger(args.Integer(0));
}

// Only the power of ten at or below the step counts: 0.05 rounds to hundredths and 50 to tens.
// ROUND(2.678, 0.01) has exponent -2 and scale 100, so 267.8 plus 0.5 is cut to 268 and gives
// 2.68. ROUND(1250, 100) has exponent 2, so 12.5 becomes 13 and gives 1300.
Value Round(Args& args, Evaluator&) {
  const double value = args.Real(0);
  const double step = args.Real(1);
  if (value == 0 || step == 0)
    return Value::OfReal(0.0);
  // The logarithm below needs a positive step; with a negative or NaN step the value is returned
  // unrounded.
  if (step < 0 || std::isnan(step))
    return Value::OfReal(value);
  // Scale by an exact power of ten: multiplying by 100 is exact where
  // dividing by 0.01 is not.
  double exponent = std::floor(std::log10(step));
  double scale = std::pow(10.0, std::fabs(exponent));
  double quotient = exponent < 0 ? value * scale : value / scale;
  // Adding a half with the sign of the quotient before cutting rounds ties away from zero: 2.5
  // gives 3 and -2.5 gives -3.
  double whole = std::trunc(quotient + (quotient > 0 ? 0.5 : -0.5));
  return Value::OfReal(exponent < 0 ? whole / scale : whole * scale);
}

// The bit functions take their two integers as 32 unsigned bits.
template <std::uint32_t (*Combine)(std::uint32_t, std::uint32_t)>
Value Bits(Args& args, Evaluator& evaluator) {
  if (!args.AllPresent(2))
    return Omitted(evaluator);
  const auto a = static_cast<std::uint32_t>(args.Integer(0));
  const auto b = static_cast<std::uint32_t>(args.Integer(1));
  // The result is read as signed again, so a set top bit makes it negative: BSHIFT(1, 31) gives
  // -2147483648.
  return Value::OfInteger(static_cast<std::int32_t>(Combine(a, b)));
}
std::uint32_t AndBits(std::uint32_t x, std::uint32_t y) {
  return x & y;
}
std::uint32_t OrBits(std::uint32_t x, std::uint32_t y) {
  return x | y;
}
std::uint32_t XorBits(std::uint32_t x, std::uint32_t y) {
  return x ^ y;
}
// A count of 0..31 shifts left, -31..-1 right; any other count gives 0.
std::uint32_t ShiftBits(std::uint32_t bits, std::uint32_t countBits) {
  // The count arrives as unsigned bits because Bits passes both operands alike; the cast brings
  // back its sign.
  const auto count = static_cast<std::int32_t>(countBits);
  if (count >= 0 && count <= 31)
    return bits << count;
  // The shift is on unsigned bits, so zeros come in from the left even for a negative number:
  // BSHIFT(-1, -28) gives 15.
  if (count >= -31 && count <= -1)
    return bits >> -count;
  // C++ leaves a shift of a 32-bit value by 32 or more undefined, so such counts must not reach
  // the operators above.
  return 0;
}

Value Random(Args& args, Evaluator& evaluator) {
  if (!args.AllPresent(2))
    return Omitted(evaluator);
  const std::int32_t low = args.Integer(0);
  const std::int32_t high = args.Integer(1);
  // Returns before drawing, so equal bounds do not advance the random sequence.
  if (low == high)
    return Value::OfInteger(low);
  // Separate declarators are initialised from left to right, which fixes which draw fills which
  // bits; as operands of one sum their order would be open.
  std::uint32_t d1 = evaluator.Draw15(), d2 = evaluator.Draw15(), d3 = evaluator.Draw15();
  std::uint32_t r = (d1 << 30) + (d2 << 15) + d3;  // modulo 2^32 by unsigned wrap
  // Unsigned arithmetic avoids signed overflow for distant bounds. RANDOM(1, 6) has span 6,
  // offsets 0 to 5 and results 1 to 6. The full 32-bit range makes the span wrap to 0, and r is
  // then used whole, since a remainder by 0 is undefined.
  std::uint32_t span = static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low) + 1u;
  std::uint32_t offset = span != 0 ? r % span : r;
  return Value::OfInteger(static_cast<std::int32_t>(static_cast<std::uint32_t>(low) + offset));
}

Value InRange(Args& args, Evaluator& evaluator) {
  if (!args.AllPresent(3))
    return Omitted(evaluator);
  double value = args.Real(0), low = args.Real(1), high = args.Real(2);
  // Both bounds are included; reversed bounds or a NaN give 0.
  return Value::OfInteger(low <= value && value <= high ? 1 : 0);
}

Value Null(Args& args, Evaluator&) {
  return Value::OfInteger(args.Integer(0) == 0 ? 1 : 0);
}

// MEMORY reports the free memory of systems that had little; there is no
// such figure to give here.
Value Memory(Args&, Evaluator& evaluator) {
  // The argument is not computed; the error is set even though it was written.
  evaluator.Errors().Set(kOmittedParameter);
  return Value::OfInteger(0);
}

// --- Selection ---

// Equal as texts: the shorter one padded with spaces.
bool TextsEqual(std::string_view a, std::string_view b) {
  return TrimTrailingSpaces(a) == TrimTrailingSpaces(b);
}

// The last slot is the default. In CHOOSE(2, 'a', 'b', 'c') values is 3, so selector 2 picks 'b',
// while 3, 0 or -1 picks 'c'. Only the selector and the chosen slot are computed. ComputeBuiltin
// has already checked slot 0, so Written is at least 1 and the subtraction cannot wrap.
Value Choose(Args& args, Evaluator& evaluator) {
  const std::uint32_t values = args.Written() - 1;  // the last written slot is present
  const std::int32_t selector = args.Integer(0);
  // With the selector alone, the call turns it into a truth value.
  if (values == 0)
    return Value::OfText(selector != 0 ? "1" : "0");
  std::uint32_t chosen = selector >= 1 && static_cast<std::uint32_t>(selector) < values
                             ? static_cast<std::uint32_t>(selector)
                             : values;
  if (!args.Present(chosen))
    return Omitted(evaluator);
  return Value::OfText(args.Text(chosen));
}

Value InList(Args& args, Evaluator&) {
  const std::string value = args.Text(0);
  std::int32_t position = 0;
  for (std::uint32_t k = 1; k < args.Written(); ++k) {
    // Empty slots are not counted: INLIST('b', 'a', , 'b') gives 2, not 3. Slots after the first
    // match are not computed.
    if (!args.Present(k))
      continue;
    ++position;
    if (TextsEqual(value, args.Text(k)))
      return Value::OfInteger(position);
  }
  return Value::OfInteger(0);
}

// --- Texts ---

Value Len(Args& args, Evaluator&) {
  return Value::OfInteger(static_cast<std::int32_t>(args.Text(0).size()));
}
Value ValCall(Args& args, Evaluator&) {
  return Value::OfInteger(Val(args.Text(0)));
}
Value NumericCall(Args& args, Evaluator&) {
  return Value::OfInteger(Numeric(args.Text(0)));
}

// A text changed as a whole: CLIP, UPPER, LOWER, UNQUOTE.
template <std::string (*Change)(std::string_view)>
Value Changed(Args& args, Evaluator&) {
  return Value::OfText(Change(args.Text(0)));
}

// A text and an optional length (or, for QUOTE, a mode).
template <std::string (*Cut)(std::string_view, std::optional<std::int32_t>)>
Value WithLength(Args& args, Evaluator&) {
  // The text is read into a local first because C++ does not fix the order in which function
  // arguments are computed. The local also keeps the characters alive while Cut views them.
  const std::string t = args.Text(0);
  return Value::OfText(Cut(t, args.OptionalInteger(1)));
}

Value SubCall(Args& args, Evaluator&) {
  const std::string t = args.Text(0);
  // Start is read before the length for the same reason of order; either slot may be empty and is
  // then passed as nullopt.
  std::optional<std::int32_t> start = args.OptionalInteger(1);
  return Value::OfText(Sub(t, start, args.OptionalInteger(2)));
}

Value ChrCall(Args& args, Evaluator&) {
  return Value::OfText(Chr(args.Integer(0)));
}

Value InStringCall(Args& args, Evaluator& evaluator) {
  if (!args.AllPresent(2))
    return Omitted(evaluator);
  const std::string sought = args.Text(0), searched = args.Text(1);
  std::optional<std::int32_t> step = args.OptionalInteger(2);
  return Value::OfInteger(InString(sought, searched, step, args.OptionalInteger(3)));
}

// MATCH and STRPOS: a value, a pattern and an optional mode.
template <std::int32_t (*Search)(std::string_view, std::string_view, std::optional<std::int32_t>)>
Value Searched(Args& args, Evaluator& evaluator) {
  if (!args.AllPresent(2))
    return Omitted(evaluator);
  const std::string value = args.Text(0), pattern = args.Text(1);
  return Value::OfInteger(Search(value, pattern, args.OptionalInteger(2)));
}

Value FormatCall(Args& args, Evaluator& evaluator) {
  if (!args.AllPresent(2))
    return Omitted(evaluator);
  const std::string t = args.Text(0);
  return Value::OfText(FormatPicture(t, args.Text(1), evaluator.Clock()));
}

Value DeformatCall(Args& args, Evaluator& evaluator) {
  const std::string t = args.Text(0);
  const std::string picture = args.Present(1) ? args.Text(1) : std::string(kDefaultDeformatPicture);
  return Value::OfText(DeformatPicture(t, picture, evaluator.Clock()));
}

// --- Dates and times ---

Value TodayCall(Args&, Evaluator& evaluator) {
  return Value::OfInteger(Today(evaluator.Clock()));
}
Value ClockCall(Args&, Evaluator& evaluator) {
  return Value::OfInteger(ClockTime(evaluator.Clock()));
}
Value DateCall(Args& args, Evaluator& evaluator) {
  if (!args.AllPresent(3))
    return Omitted(evaluator);
  std::int32_t month = args.Integer(0), day = args.Integer(1);
  return Value::OfInteger(Date(month, day, args.Integer(2), evaluator.Clock()));
}
// DAY, MONTH and YEAR of a day number.
template <std::int32_t (*Part)(std::int32_t)>
Value DatePart(Args& args, Evaluator&) {
  return Value::OfInteger(Part(args.Integer(0)));
}
Value AgeCall(Args& args, Evaluator& evaluator) {
  std::int32_t birth = args.Integer(0);
  return Value::OfText(Age(birth, args.OptionalInteger(1), evaluator.Clock()));
}

// --- The environment ---

Value GetIni(Args& args, Evaluator&) {
  std::string section = args.Text(0);
  std::string fallback = args.Present(2) ? args.Text(2) : std::string();
  std::string file = args.Present(3) ? args.Text(3) : std::string();
  // No entry, or no file (there is no system-wide profile to fall back on).
  if (!args.Present(1) || TrimSpaces(file).empty())
    return Value::OfText(fallback);
  // The entry is computed last, and only when a file is named; the section, fallback and file have
  // been computed by then.
  std::string entry = args.Text(1);
  std::string value = platform::ReadIniValue(file, section, entry, fallback);
  if (value.size() > kIniValueCapacity)
    value.resize(kIniValueCapacity);
  return Value::OfText(std::move(value));
}

// PATH, SHORTPATH, LONGPATH: there are no short names, so a path is its own
// short and long form.
Value PathForm(Args& args, Evaluator& evaluator) {
  // Clearing before the argument is computed drops errors from earlier in the formula but keeps
  // one that the argument itself sets.
  evaluator.Errors().Clear();
  std::string path = args.Present(0) ? args.Text(0) : std::string();
  // A path of blanks alone counts as omitted; any other path is returned untrimmed.
  if (TrimSpaces(path).empty())
    path = platform::CurrentDirectory();
  return Value::OfText(std::move(path));
}

// SQL is computed by the evaluator from the call's raw text; reaching here
// gives its empty value.
Value Sql(Args&, Evaluator&) {
  return Value::EmptyOf(ValueKind::Logical);
}

// Word operator rows have no computation, and their function field is just the zero enumerator, so
// kind must be looked at first. A new function needs its enumerator and its row at matching
// places.
constexpr BuiltinInfo kBuiltins[] = {
    {"ABS", kFn, F::Abs, {}, 1, 1, K::Real, Abs},
    {"ACOS", kFn, F::Acos, {}, 1, 1, K::Real, Acos},
    {"AGE", kFn, F::Age, {}, 1, 2, K::Text, AgeCall},
    {"ALL", kFn, F::All, {}, 1, 2, K::Text, WithLength<All>},
    {"AND", kWord, {}, WordOperator::And, 0, 0, K::Logical, nullptr},
    {"ASIN", kFn, F::Asin, {}, 1, 1, K::Real, Asin},
    {"ATAN", kFn, F::Atan, {}, 1, 1, K::Real, Atan},
    {"BAND", kFn, F::Band, {}, 2, 2, K::Integer, Bits<AndBits>},
    {"BOR", kFn, F::Bor, {}, 2, 2, K::Integer, Bits<OrBits>},
    {"BSHIFT", kFn, F::Bshift, {}, 2, 2, K::Integer, Bits<ShiftBits>},
    {"BXOR", kFn, F::Bxor, {}, 2, 2, K::Integer, Bits<XorBits>},
    {"CENTER", kFn, F::Center, {}, 1, 2, K::Text, WithLength<Center>},
    {"CHOOSE", kFn, F::Choose, {}, 1, 25, K::Text, Choose},
    {"CHR", kFn, F::Chr, {}, 1, 1, K::Text, ChrCall},
    {"CLIP", kFn, F::Clip, {}, 1, 1, K::Text, Changed<Clip>},
    {"CLOCK", kFn, F::Clock, {}, 0, 0, K::Integer, ClockCall},
    {"COS", kFn, F::Cos, {}, 1, 1, K::Real, Cos},
    {"DATE", kFn, F::Date, {}, 3, 3, K::Integer, DateCall},
    {"DAY", kFn, F::Day, {}, 1, 1, K::Integer, DatePart<Day>},
    {"DEFORMAT", kFn, F::Deformat, {}, 1, 2, K::Text, DeformatCall},
    {"FORMAT", kFn, F::Format, {}, 2, 2, K::Text, FormatCall},
    {"GETINI", kFn, F::GetIni, {}, 2, 4, K::Text, GetIni},
    {"INLIST", kFn, F::InList, {}, 3, 26, K::Integer, InList},
    {"INRANGE", kFn, F::InRange, {}, 3, 3, K::Integer, InRange},
    {"INSTRING", kFn, F::InString, {}, 2, 4, K::Integer, InStringCall},
    {"INT", kFn, F::Int, {}, 1, 1, K::Integer, Int},
    {"LEFT", kFn, F::Left, {}, 1, 2, K::Text, WithLength<Left>},
    {"LEN", kFn, F::Len, {}, 1, 1, K::Integer, Len},
    {"LOG10", kFn, F::Log10, {}, 1, 1, K::Real, Log10},
    {"LOGE", kFn, F::LogE, {}, 1, 1, K::Real, LogE},
    {"LONGPATH", kFn, F::LongPath, {}, 0, 1, K::Text, PathForm},
    {"LOWER", kFn, F::Lower, {}, 1, 1, K::Text, Changed<Lower>},
    {"MATCH", kFn, F::Match, {}, 2, 3, K::Integer, Searched<Match>},
    {"MEMORY", kFn, F::Memory, {}, 1, 1, K::Integer, Memory},
    {"MONTH", kFn, F::Month, {}, 1, 1, K::Integer, DatePart<Month>},
    {"NOT", kWord, {}, WordOperator::Not, 0, 0, K::Logical, nullptr},
    {"NULL", kFn, F::Null, {}, 1, 1, K::Integer, Null},
    {"NUMERIC", kFn, F::Numeric, {}, 1, 1, K::Integer, NumericCall},
    {"OR", kWord, {}, WordOperator::Or, 0, 0, K::Logical, nullptr},
    {"PATH", kFn, F::Path, {}, 0, 1, K::Text, PathForm},
    {"QUOTE", kFn, F::Quote, {}, 2, 2, K::Text, WithLength<Quote>},
    {"RANDOM", kFn, F::Random, {}, 2, 2, K::Integer, Random},
    {"RIGHT", kFn, F::Right, {}, 1, 2, K::Text, WithLength<Right>},
    {"ROUND", kFn, F::Round, {}, 2, 2, K::Real, Round},
    {"SHORTPATH", kFn, F::ShortPath, {}, 0, 1, K::Text, PathForm},
    {"SIN", kFn, F::Sin, {}, 1, 1, K::Real, Sin},
    {"SQL", kFn, F::Sql, {}, 0, 0, K::Logical, Sql},
    {"SQRT", kFn, F::Sqrt, {}, 1, 1, K::Real, Sqrt},
    {"STRPOS", kFn, F::StrPos, {}, 2, 3, K::Integer, Searched<StrPos>},
    {"SUB", kFn, F::Sub, {}, 3, 3, K::Text, SubCall},
    {"TAN", kFn, F::Tan, {}, 1, 1, K::Real, Tan},
    {"TODAY", kFn, F::Today, {}, 0, 0, K::Integer, TodayCall},
    {"UNQUOTE", kFn, F::Unquote, {}, 1, 1, K::Text, Changed<Unquote>},
    {"UPPER", kFn, F::Upper, {}, 1, 1, K::Text, Changed<Upper>},
    {"VAL", kFn, F::Val, {}, 1, 1, K::Integer, ValCall},
    {"XOR", kWord, {}, WordOperator::Xor, 0, 0, K::Logical, nullptr},
    {"YEAR", kFn, F::Year, {}, 1, 1, K::Integer, DatePart<Year>},
};

// Holds only while Year is the last enumerator; one added after it would not be counted.
constexpr std::size_t kFunctionCount = static_cast<std::size_t>(F::Year) + 1;

// The function rows name the enumerators in their order, each once: the
// enumerator of a call is then its row. (That each carries its computation
// is checked by the table test; a sanitizer build cannot compare function
// addresses at compile time.)
constexpr bool FunctionRowsFollowTheEnum() {
  std::size_t next = 0;
  for (const BuiltinInfo& info : kBuiltins) {
    if (info.kind != kFn)
      continue;
    if (static_cast<std::size_t>(info.function) != next++)
      return false;
  }
  // Catches rows missing at the end, which the comparison in the loop cannot notice.
  return next == kFunctionCount;
}
static_assert(FunctionRowsFollowTheEnum(),
              "every BuiltinFunction has one row of kBuiltins, in the enum's order");

// Needed because word operator rows shift the table: Asin is enumerator 4, but its row has index
// 5, after AND.
constexpr std::array<const BuiltinInfo*, kFunctionCount> kRowOfFunction = [] {
  std::array<const BuiltinInfo*, kFunctionCount> rows{};
  for (const BuiltinInfo& info : kBuiltins) {
    if (info.kind == kFn)
      rows[static_cast<std::size_t>(info.function)] = &info;
  }
  return rows;
}();

}  // namespace

// The variable and procedure fields keep their defaults, as they have no meaning for these kinds.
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
  return kBuiltins;
}

Value ComputeBuiltin(const FormulaNode& call, FormulaEvaluator& evaluator) {
  const BuiltinInfo& info = *kRowOfFunction[static_cast<std::size_t>(call.builtin)];
  BuiltinArguments args(call, evaluator);
  // Only the first slot is checked here, and only if the function needs an argument; computations
  // that need further slots check them with AllPresent. PATH, with a minimum of 0, gets through
  // and handles an empty slot itself.
  if (info.minArguments >= 1 && !args.Present(0))
    return Omitted(evaluator);
  return info.compute(args, evaluator);
}

}  // namespace zorv::engine
