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

constexpr std::size_t kFunctionCount = static_cast<std::size_t>(F::Year) + 1;

const BuiltinInfo& InfoOf(BuiltinFunction function) {
  static const std::array<const BuiltinInfo*, kFunctionCount> byFunction = [] {
    std::array<const BuiltinInfo*, kFunctionCount> table{};
    for (const BuiltinInfo& info : kBuiltins) {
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

  bool Present(std::uint32_t k) const { return evaluator_.tree().Child(call_, k) >= 0; }
  bool AllPresent(std::uint32_t count) const {
    for (std::uint32_t k = 0; k < count; ++k) {
      if (!Present(k))
        return false;
    }
    return true;
  }
  std::uint32_t Written() const { return call_.count; }

  std::string Text(std::uint32_t k) { return evaluator_.Text(Slot(k)); }
  std::int32_t Integer(std::uint32_t k) { return evaluator_.Integer(Slot(k)); }
  double Real(std::uint32_t k) { return evaluator_.Real(Slot(k)); }
  std::optional<std::int32_t> OptionalInteger(std::uint32_t k) {
    if (!Present(k))
      return std::nullopt;
    return Integer(k);
  }

 private:
  std::int32_t Slot(std::uint32_t k) const { return evaluator_.tree().Child(call_, k); }

  const FormulaNode& call_;
  FormulaEvaluator& evaluator_;
};

// A C mathematics function outside its domain gives 0.
double Mathematics(double argument, double result) {
  return std::isnan(result) && !std::isnan(argument) ? 0.0 : result;
}

double Round(double value, double step) {
  if (value == 0 || step == 0)
    return 0.0;
  if (step < 0 || std::isnan(step))
    return value;
  // Scale by an exact power of ten: multiplying by 100 is exact where
  // dividing by 0.01 is not.
  double exponent = std::floor(std::log10(step));
  double scale = std::pow(10.0, std::fabs(exponent));
  double quotient = exponent < 0 ? value * scale : value / scale;
  double whole = std::trunc(quotient + (quotient > 0 ? 0.5 : -0.5));
  return exponent < 0 ? whole / scale : whole * scale;
}

std::int32_t BitShift(std::int32_t value, std::int32_t count) {
  std::uint32_t bits = static_cast<std::uint32_t>(value);
  if (count >= 0 && count <= 31)
    return static_cast<std::int32_t>(bits << count);
  if (count >= -31 && count <= -1)
    return static_cast<std::int32_t>(bits >> -count);
  return 0;
}

std::int32_t Random(std::int32_t low, std::int32_t high, FormulaEvaluator& evaluator) {
  if (low == high)
    return low;
  std::uint32_t d1 = evaluator.Draw15(), d2 = evaluator.Draw15(), d3 = evaluator.Draw15();
  std::uint32_t r = (d1 << 30) + (d2 << 15) + d3;  // modulo 2^32 by unsigned wrap
  std::uint32_t span = static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low) + 1u;
  std::uint32_t offset = span != 0 ? r % span : r;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(low) + offset);
}

// Equal as texts: the shorter one padded with spaces.
bool TextsEqual(std::string_view a, std::string_view b) {
  return TrimTrailingSpaces(a) == TrimTrailingSpaces(b);
}

Value Choose(Arguments& args, FormulaEvaluator& evaluator) {
  const std::uint32_t values = args.Written() - 1;  // the last written slot is present
  const std::int32_t selector = args.Integer(0);
  if (values == 0)
    return Value::OfText(selector != 0 ? "1" : "0");
  std::uint32_t chosen = selector >= 1 && static_cast<std::uint32_t>(selector) < values
                             ? static_cast<std::uint32_t>(selector)
                             : values;
  if (!args.Present(chosen)) {
    evaluator.errors().Set(kOmittedParameter);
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
    ++position;
    if (TextsEqual(value, args.Text(k)))
      return Value::OfInteger(position);
  }
  return Value::OfInteger(0);
}

Value GetIni(Arguments& args) {
  std::string section = args.Text(0);
  std::string fallback = args.Present(2) ? args.Text(2) : std::string();
  std::string file = args.Present(3) ? args.Text(3) : std::string();
  // No entry, or no file (there is no system-wide profile to fall back on).
  if (!args.Present(1) || TrimSpaces(file).empty())
    return Value::OfText(fallback);
  std::string entry = args.Text(1);
  std::string value = platform::ReadIniValue(file, section, entry, fallback);
  if (value.size() > kIniValueCapacity)
    value.resize(kIniValueCapacity);
  return Value::OfText(std::move(value));
}

// There are no short names: a path is its own short and long form.
Value PathForm(Arguments& args, FormulaEvaluator& evaluator) {
  evaluator.errors().Clear();
  std::string path = args.Present(0) ? args.Text(0) : std::string();
  if (TrimSpaces(path).empty())
    path = platform::CurrentDirectory();
  return Value::OfText(std::move(path));
}

}  // namespace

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
  const BuiltinInfo& info = InfoOf(call.builtin);
  Arguments args(call, evaluator);
  // A needed slot is empty: the call gives the empty text, which reads as 0
  // or 0.0 where a number is asked for.
  auto omitted = [&] {
    evaluator.errors().Set(kOmittedParameter);
    return Value::OfText({});
  };
  if (info.minArguments >= 1 && !args.Present(0))
    return omitted();
  const Clock& clock = evaluator.clock();
  auto text = [](std::string t) { return Value::OfText(std::move(t)); };
  auto integer = [](std::int32_t i) { return Value::OfInteger(i); };
  auto real = [](double r) { return Value::OfReal(r); };

  switch (call.builtin) {
    // Numbers.
    case F::Abs:
      return real(std::fabs(args.Real(0)));
    case F::Sqrt: {
      double x = args.Real(0);
      return real(x < 0 ? 0.0 : std::sqrt(x));
    }
    case F::Sin: {
      double x = args.Real(0);
      return real(Mathematics(x, std::sin(x)));
    }
    case F::Cos: {
      double x = args.Real(0);
      return real(Mathematics(x, std::cos(x)));
    }
    case F::Tan: {
      double x = args.Real(0);
      return real(Mathematics(x, std::tan(x)));
    }
    case F::Asin: {
      double x = args.Real(0);
      return real(x < -1 || x > 1 ? 0.0 : std::asin(x));
    }
    case F::Acos: {
      double x = args.Real(0);
      return real(x < -1 || x > 1 ? 0.0 : std::acos(x));
    }
    case F::Atan:
      return real(std::atan(args.Real(0)));
    case F::Log10: {
      double x = args.Real(0);
      return real(x <= 0 ? 0.0 : std::log10(x));
    }
    case F::LogE: {
      double x = args.Real(0);
      return real(x <= 0 ? 0.0 : std::log(x));
    }
    case F::Int:
      return integer(args.Integer(0));
    case F::Round: {
      double value = args.Real(0);
      return real(Round(value, args.Real(1)));
    }
    case F::Band:
    case F::Bor:
    case F::Bxor:
    case F::Bshift: {
      if (!args.AllPresent(2))
        return omitted();
      std::int32_t a = args.Integer(0), b = args.Integer(1);
      if (call.builtin == F::Bshift)
        return integer(BitShift(a, b));
      std::uint32_t x = static_cast<std::uint32_t>(a), y = static_cast<std::uint32_t>(b);
      std::uint32_t r = call.builtin == F::Band  ? (x & y)
                        : call.builtin == F::Bor ? (x | y)
                                                 : (x ^ y);
      return integer(static_cast<std::int32_t>(r));
    }
    case F::Random: {
      if (!args.AllPresent(2))
        return omitted();
      std::int32_t low = args.Integer(0);
      return integer(Random(low, args.Integer(1), evaluator));
    }
    case F::InRange: {
      if (!args.AllPresent(3))
        return omitted();
      double value = args.Real(0), low = args.Real(1), high = args.Real(2);
      return integer(low <= value && value <= high ? 1 : 0);
    }
    case F::Null:
      return integer(args.Integer(0) == 0 ? 1 : 0);
    case F::Memory:
      evaluator.errors().Set(kOmittedParameter);
      return integer(0);

    // Selection.
    case F::Choose:
      return Choose(args, evaluator);
    case F::InList:
      return InList(args);

    // Texts.
    case F::Len:
      return integer(static_cast<std::int32_t>(args.Text(0).size()));
    case F::Clip:
      return text(Clip(args.Text(0)));
    case F::Upper:
      return text(Upper(args.Text(0)));
    case F::Lower:
      return text(Lower(args.Text(0)));
    case F::Sub: {
      std::string t = args.Text(0);
      std::optional<std::int32_t> start = args.OptionalInteger(1);
      return text(Sub(t, start, args.OptionalInteger(2)));
    }
    case F::Left: {
      std::string t = args.Text(0);
      return text(Left(t, args.OptionalInteger(1)));
    }
    case F::Right: {
      std::string t = args.Text(0);
      return text(Right(t, args.OptionalInteger(1)));
    }
    case F::Center: {
      std::string t = args.Text(0);
      return text(Center(t, args.OptionalInteger(1)));
    }
    case F::All: {
      std::string t = args.Text(0);
      return text(All(t, args.OptionalInteger(1)));
    }
    case F::Chr:
      return text(Chr(args.Integer(0)));
    case F::Val:
      return integer(Val(args.Text(0)));
    case F::Numeric:
      return integer(Numeric(args.Text(0)));
    case F::InString: {
      if (!args.AllPresent(2))
        return omitted();
      std::string sought = args.Text(0), searched = args.Text(1);
      std::optional<std::int32_t> step = args.OptionalInteger(2);
      return integer(InString(sought, searched, step, args.OptionalInteger(3)));
    }
    case F::Match:
    case F::StrPos: {
      if (!args.AllPresent(2))
        return omitted();
      std::string value = args.Text(0), pattern = args.Text(1);
      std::optional<std::int32_t> mode = args.OptionalInteger(2);
      return integer(call.builtin == F::Match ? Match(value, pattern, mode)
                                              : StrPos(value, pattern, mode));
    }
    case F::Quote: {
      std::string t = args.Text(0);
      return text(Quote(t, args.OptionalInteger(1)));
    }
    case F::Unquote:
      return text(Unquote(args.Text(0)));
    case F::Format: {
      if (!args.AllPresent(2))
        return omitted();
      std::string value = args.Text(0);
      return text(FormatPicture(value, args.Text(1), clock));
    }
    case F::Deformat: {
      std::string t = args.Text(0);
      std::string picture = args.Present(1) ? args.Text(1) : std::string(kDefaultDeformatPicture);
      return text(DeformatPicture(t, picture, clock));
    }

    // Dates and times.
    case F::Today:
      return integer(Today(clock));
    case F::Clock:
      return integer(ClockTime(clock));
    case F::Date: {
      if (!args.AllPresent(3))
        return omitted();
      std::int32_t month = args.Integer(0), day = args.Integer(1);
      return integer(Date(month, day, args.Integer(2), clock));
    }
    case F::Day:
      return integer(Day(args.Integer(0)));
    case F::Month:
      return integer(Month(args.Integer(0)));
    case F::Year:
      return integer(Year(args.Integer(0)));
    case F::Age: {
      std::int32_t birth = args.Integer(0);
      return text(Age(birth, args.OptionalInteger(1), clock));
    }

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
  return Value::EmptyOf(info.result);
}

}  // namespace zorv::engine
