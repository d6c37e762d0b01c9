// Formatting through a compiled picture and reading a formatted text back.
#include <algorithm>
#include <cstdint>

#include "common/Latin1.h"
#include "engine/functions/Calendar.h"
#include "engine/functions/DecimalNumber.h"
#include "engine/functions/LocaleTime.h"
#include "engine/functions/Picture.h"

namespace zorv::engine {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsDigitRole(CellRole role) {
  return role == CellRole::Digit || role == CellRole::DigitBlankIfLeadingZero;
}

std::string Blanks(int width) {
  return std::string(static_cast<std::size_t>(width), ' ');
}

std::string FitText(std::string_view text, int width) {
  std::string result(text.substr(0, static_cast<std::size_t>(width)));
  result.resize(static_cast<std::size_t>(width), ' ');
  return result;
}

// ---- Numbers ---------------------------------------------------------------

// Places `digits` right-aligned into the digit positions of cells
// [begin, end) of `out`; grouping positions take part as digits when
// `groupingAsDigits`. Positions left of the number show their fill, and a
// grouping position its character only when a digit stands to its left.
void PlaceIntegerDigits(const std::vector<PictureCell>& cells, std::size_t begin, std::size_t end,
                        const std::string& digits, bool groupingAsDigits, std::string& out) {
  std::size_t remaining = digits.size();
  for (std::size_t i = end; i-- > begin;) {
    const PictureCell& cell = cells[i];
    const bool digitPosition = IsDigitRole(cell.role) || groupingAsDigits;
    if (digitPosition) {
      out[i] = remaining > 0 ? digits[--remaining] : cell.fill;
    }
  }
  // A grouping position shows its character only with a digit (or a zero
  // fill) to its left.
  bool digitToLeft = false;
  for (std::size_t i = begin; i < end; ++i) {
    const PictureCell& cell = cells[i];
    if (cell.role == CellRole::Grouping && !groupingAsDigits) {
      out[i] = digitToLeft ? cell.shown : cell.fill;
    } else if (IsDigit(out[i])) {
      digitToLeft = true;
    }
  }
}

std::string FormatNumber(const PictureDescriptor& picture, const DecimalNumber& value) {
  if (picture.blankWhenZero && value.IsZero()) {
    return Blanks(picture.width);
  }
  const FixedDigits fixed = RoundToDecimals(value, picture.decimals);
  const std::vector<PictureCell>& cells = picture.cells;
  std::string out(cells.size(), ' ');

  // The integer area runs from the first digit or grouping cell to the point.
  std::size_t areaBegin = 0;
  while (areaBegin < cells.size() && !IsDigitRole(cells[areaBegin].role) &&
         cells[areaBegin].role != CellRole::Grouping) {
    ++areaBegin;
  }
  std::size_t areaEnd = areaBegin;
  std::size_t digitPositions = 0;
  while (areaEnd < cells.size() &&
         (IsDigitRole(cells[areaEnd].role) || cells[areaEnd].role == CellRole::Grouping)) {
    digitPositions += IsDigitRole(cells[areaEnd].role) ? 1 : 0;
    ++areaEnd;
  }
  const std::size_t fractionBegin =
      areaEnd < cells.size() && (cells[areaEnd].role == CellRole::DecimalPoint ||
                                 cells[areaEnd].role == CellRole::ImpliedDecimalPoint)
          ? areaEnd + 1
          : areaEnd;
  const std::string integer = fixed.integer.empty() ? "0" : fixed.integer;
  if (fixed.tooLarge || integer.size() > areaEnd - areaBegin) {
    return std::string(static_cast<std::size_t>(picture.width), '#');
  }

  for (std::size_t i = 0; i < cells.size(); ++i) {
    const PictureCell& cell = cells[i];
    switch (cell.role) {
      case CellRole::Currency:
      case CellRole::DecimalPoint:
        out[i] = cell.shown;
        break;
      case CellRole::Sign:
        out[i] = fixed.negative ? cell.shown : ' ';
        break;
      default:
        break;
    }
  }
  PlaceIntegerDigits(cells, areaBegin, areaEnd, integer, integer.size() > digitPositions, out);
  std::copy(fixed.fraction.begin(), fixed.fraction.end(),
            out.begin() + static_cast<std::ptrdiff_t>(fractionBegin));

  // Implied decimal points take no position.
  std::string shown;
  std::string prefix;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const bool leadingFixed = i < areaBegin;
    if (cells[i].role == CellRole::ImpliedDecimalPoint) {
      continue;
    }
    if (picture.floating && leadingFixed) {
      if (cells[i].role == CellRole::Currency || out[i] != ' ') {
        prefix += out[i];
      }
      continue;
    }
    shown += out[i];
  }
  if (picture.floating) {
    // The prefix never outgrows the fixed positions it left, so the text
    // only needs blanks in front to keep the width.
    shown.insert(std::min(shown.find_first_not_of(' '), shown.size()), prefix);
    shown.insert(0, static_cast<std::size_t>(picture.width) - shown.size(), ' ');
  }
  return shown;
}

std::string FormatScientific(const PictureDescriptor& picture, const DecimalNumber& value) {
  if (picture.blankWhenZero && value.IsZero()) {
    return Blanks(picture.width);
  }
  const int integerDigits = picture.integerDigits;
  const SignificantDigits rounded = RoundToSignificant(value, integerDigits + picture.decimals);
  // The first significant digit goes into the first integer position, or
  // right after the point when there are none.
  const std::int64_t exponent =
      value.IsZero() ? 0 : rounded.pointExponent - std::max(integerDigits, 0);
  const bool overflow = exponent > 999 || exponent < -999;
  std::string exponentDigits = std::to_string(exponent < 0 ? -exponent : exponent);
  exponentDigits.insert(0, exponentDigits.size() < 3 ? 3 - exponentDigits.size() : 0, '0');

  std::string out;
  std::size_t mantissa = 0;
  std::size_t exponentIndex = 0;
  bool digitShown = false;
  bool inExponent = false;
  for (const PictureCell& cell : picture.cells) {
    switch (cell.role) {
      case CellRole::Sign:
        out += rounded.negative && !value.IsZero() ? '-' : ' ';
        break;
      case CellRole::DigitBlankIfLeadingZero:
      case CellRole::Digit: {
        if (overflow) {
          out += '#';
        } else if (inExponent) {
          out += exponentDigits[std::min<std::size_t>(exponentIndex++, 2)];
        } else {
          const char digit = mantissa < rounded.digits.size() ? rounded.digits[mantissa] : '0';
          ++mantissa;
          const bool blank =
              cell.role == CellRole::DigitBlankIfLeadingZero && digit == '0' && !digitShown;
          digitShown = digitShown || !blank;
          out += blank ? ' ' : digit;
        }
        break;
      }
      case CellRole::Grouping:
        out += digitShown ? cell.shown : ' ';
        break;
      case CellRole::DecimalPoint:
        out += cell.shown;
        break;
      case CellRole::ExponentSign:
        out += exponent < 0 ? '-' : '+';
        inExponent = true;
        break;
      default:
        out += cell.shown;
    }
  }
  return out;
}

// Pattern pictures: the number's integer digits fill the digit positions
// from the right.
std::string FormatPattern(const PictureDescriptor& picture, const DecimalNumber& value) {
  if (picture.blankWhenZero && value.IsZero()) {
    return Blanks(picture.width);
  }
  const FixedDigits fixed = RoundToDecimals(value, 0);
  const auto digitCells = static_cast<std::size_t>(
      std::count_if(picture.cells.begin(), picture.cells.end(),
                    [](const PictureCell& cell) { return IsDigitRole(cell.role); }));
  const bool overflow = fixed.tooLarge || fixed.integer.size() > digitCells;
  // Digit positions left of the number are leading zeros.
  const std::size_t leadingZeros = overflow ? 0 : digitCells - fixed.integer.size();
  std::string out;
  std::size_t digitIndex = 0;
  for (const PictureCell& cell : picture.cells) {
    if (!IsDigitRole(cell.role)) {
      out += cell.shown;
    } else if (overflow) {
      out += '#';
      ++digitIndex;
    } else if (digitIndex < leadingZeros) {
      out += cell.role == CellRole::Digit ? '0' : ' ';
      ++digitIndex;
    } else {
      out += fixed.integer[digitIndex++ - leadingZeros];
    }
  }
  return out;
}

// ---- Dates and times ------------------------------------------------------

// `value` shown in the run of `count` digit cells starting at `cells`:
// zeros in front of the first significant digit show the leading cell's fill.
void AppendDigits(const PictureCell* cells, std::size_t count, std::int64_t value,
                  std::string& out) {
  std::string digits = std::to_string(value);
  digits.insert(0, digits.size() < count ? count - digits.size() : 0, '0');
  digits = digits.substr(digits.size() - count);
  bool significant = false;
  for (std::size_t i = 0; i < count; ++i) {
    significant = significant || digits[i] != '0' || i + 1 == count;
    out += significant ? digits[i] : cells[i].fill;
  }
}

std::string FormatDateOrTime(const PictureDescriptor& picture, std::int64_t value) {
  const bool isDate = picture.pictureClass == PictureClass::Date;
  const auto dateRead = isDate ? DateOfDayNumber(value) : std::nullopt;
  const auto timeRead = isDate ? std::nullopt : PartsOfClockTime(value);
  const bool valid = isDate ? dateRead.has_value() : timeRead.has_value();
  const CalendarDate date = dateRead.value_or(CalendarDate{});
  const ClockParts time = timeRead.value_or(ClockParts{});
  if (picture.blankWhenZero && (value == 0 || (isDate && !valid))) {
    return Blanks(picture.width);
  }
  if (!picture.localeFormat.empty()) {
    if (!valid) {
      return Blanks(picture.width);
    }
    LocaleMoment moment;
    if (isDate) {
      moment.year = date.year;
      moment.month = date.month;
      moment.day = date.day;
      moment.weekday = WeekdayOfDayNumber(value);
      moment.yearDay = static_cast<int>(value - DayNumberOf(date.year, 1, 1));
    } else {
      moment.hour = time.hour;
      moment.minute = time.minute;
      moment.second = time.second;
    }
    return FormatLocaleMoment(picture.localeFormat, moment);
  }

  const bool twelveHour =
      std::any_of(picture.cells.begin(), picture.cells.end(),
                  [](const PictureCell& cell) { return cell.role == CellRole::AmPmLetter; });
  std::string out;
  std::string trailer;  // positions a short month name leaves free
  const std::vector<PictureCell>& cells = picture.cells;
  for (std::size_t i = 0; i < cells.size();) {
    const CellRole role = cells[i].role;
    std::size_t run = 1;
    while (i + run < cells.size() && cells[i + run].role == role) {
      ++run;
    }
    const bool field = role != CellRole::Separator && role != CellRole::Literal;
    if (!field) {
      out += cells[i].shown;
      ++i;
      continue;
    }
    if (!valid) {
      out += Blanks(static_cast<int>(run));
      i += run;
      continue;
    }
    switch (role) {
      case CellRole::MonthDigit:
        AppendDigits(&cells[i], run, date.month, out);
        break;
      case CellRole::DayDigit:
        AppendDigits(&cells[i], run, date.day, out);
        break;
      case CellRole::YearDigit:
        AppendDigits(&cells[i], run, date.year, out);
        break;
      case CellRole::MonthNameLetter: {
        if (run == 3) {
          out += FitText(UpperLatin1(LocaleMonthAbbreviation(date.month)), 3);
        } else {
          const std::string name = LocaleMonthName(date.month).substr(0, run);
          out += name;
          trailer.append(run - name.size(), cells[i].fill);
        }
        break;
      }
      case CellRole::HourDigit: {
        const int hour = twelveHour ? (time.hour % 12 == 0 ? 12 : time.hour % 12) : time.hour;
        AppendDigits(&cells[i], run, hour, out);
        break;
      }
      case CellRole::MinuteDigit:
        AppendDigits(&cells[i], run, time.minute, out);
        break;
      case CellRole::SecondDigit:
        AppendDigits(&cells[i], run, time.second, out);
        break;
      case CellRole::AmPmLetter:
        out += time.hour < 12 ? "AM" : "PM";
        break;
      default:
        out += Blanks(static_cast<int>(run));
    }
    i += run;
  }
  return out + trailer;
}

// ---- Reading back -----------------------------------------------------------

std::string DeformatString(const PictureDescriptor& picture, std::string_view text) {
  text = text.substr(0, static_cast<std::size_t>(picture.width));
  std::string result;
  bool point = false;
  bool exponent = false;
  for (char c : text) {
    const bool afterExponent = !result.empty() && (result.back() == 'E' || result.back() == 'e');
    if (IsDigit(c)) {
      result += c;
    } else if (c == '.' && !point && !exponent) {
      result += c;
      point = true;
    } else if ((c == 'E' || c == 'e') && !exponent) {
      result += c;
      exponent = true;
    } else if ((c == '+' || c == '-') && (result.empty() || afterExponent)) {
      result += c;
    }
  }
  return result;
}

// Numbers, scientific and pattern pictures: read position by position.
std::string DeformatPositions(const PictureDescriptor& picture, std::string_view text) {
  std::string digits;
  bool negative = false;
  std::size_t position = 0;
  for (const PictureCell& cell : picture.cells) {
    if (cell.role == CellRole::ImpliedDecimalPoint) {
      digits += '.';
      continue;
    }
    const char c = position < text.size() ? text[position] : ' ';
    ++position;
    switch (cell.role) {
      case CellRole::DecimalPoint:
        digits += '.';
        break;
      case CellRole::Literal:
        if (picture.pictureClass == PictureClass::Scientific && (c == 'E' || c == 'e')) {
          digits += 'E';
        }
        break;
      case CellRole::ExponentSign:
        digits += c == '-' ? '-' : '+';
        break;
      case CellRole::Input:
        digits += c;
        break;
      case CellRole::Currency:
        break;
      default:
        if (IsDigit(c)) {
          digits += c;
        } else if (c == ' ' && IsDigitRole(cell.role) && cell.fill == ' ') {
          digits += '0';
        } else if (c == '-' || c == '(') {
          negative = picture.pictureClass != PictureClass::KeyPattern;
        }
    }
  }
  if (picture.pictureClass == PictureClass::KeyPattern) {
    return std::string(TrimTrailingSpaces(digits));
  }
  return negative ? "-" + digits : digits;
}

// The fields of a date or time form in order, for reading a text back.
enum class FieldKind { Month, Day, Year, MonthName, Weekday, Hour, Minute, Second, AmPm };
struct Field {
  FieldKind kind;
  std::size_t digits = 0;  // 0 for a letter field
  bool joined = false;     // follows the previous digit field without a separator
};

// Collects fields in order, marking a digit field that follows another digit
// field with no separator between them.
class FieldList {
 public:
  void Add(std::optional<Field> field) {
    if (!field) {
      previousWasDigits_ = false;
      return;
    }
    field->joined = previousWasDigits_ && field->digits > 0;
    previousWasDigits_ = field->digits > 0;
    fields_.push_back(*field);
  }
  std::vector<Field> Take() { return std::move(fields_); }

 private:
  std::vector<Field> fields_;
  bool previousWasDigits_ = false;
};

std::optional<Field> FieldOfRole(CellRole role, std::size_t run) {
  switch (role) {
    case CellRole::MonthDigit:
      return Field{FieldKind::Month, run};
    case CellRole::DayDigit:
      return Field{FieldKind::Day, run};
    case CellRole::YearDigit:
      return Field{FieldKind::Year, run};
    case CellRole::HourDigit:
      return Field{FieldKind::Hour, run};
    case CellRole::MinuteDigit:
      return Field{FieldKind::Minute, run};
    case CellRole::SecondDigit:
      return Field{FieldKind::Second, run};
    case CellRole::MonthNameLetter:
      return Field{FieldKind::MonthName, 0};
    case CellRole::AmPmLetter:
      return Field{FieldKind::AmPm, 0};
    default:
      return std::nullopt;
  }
}

std::optional<Field> FieldOfConversion(char conversion) {
  switch (conversion) {
    case 'm':
      return Field{FieldKind::Month, 2};
    case 'd':
    case 'e':
      return Field{FieldKind::Day, 2};
    case 'y':
      return Field{FieldKind::Year, 2};
    case 'Y':
      return Field{FieldKind::Year, 4};
    case 'b':
    case 'h':
    case 'B':
      return Field{FieldKind::MonthName, 0};
    case 'a':
    case 'A':
      return Field{FieldKind::Weekday, 0};
    case 'H':
    case 'I':
    case 'k':
    case 'l':
      return Field{FieldKind::Hour, 2};
    case 'M':
      return Field{FieldKind::Minute, 2};
    case 'S':
      return Field{FieldKind::Second, 2};
    case 'p':
    case 'P':
      return Field{FieldKind::AmPm, 0};
    default:
      return std::nullopt;
  }
}

std::vector<Field> FieldsOfCells(const std::vector<PictureCell>& cells) {
  FieldList fields;
  for (std::size_t i = 0; i < cells.size();) {
    std::size_t run = 1;
    while (i + run < cells.size() && cells[i + run].role == cells[i].role) {
      ++run;
    }
    fields.Add(FieldOfRole(cells[i].role, run));
    i += run;
  }
  return fields.Take();
}

std::vector<Field> FieldsOfLocaleFormat(const std::string& format) {
  FieldList fields;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      fields.Add(std::nullopt);
      continue;
    }
    while (i + 1 < format.size() &&
           std::string_view("-_0^#EO").find(format[i + 1]) != std::string_view::npos) {
      ++i;
    }
    if (++i >= format.size()) {
      break;
    }
    fields.Add(FieldOfConversion(format[i]));
  }
  return fields.Take();
}

// The runs of digits and of letters in a text, in order.
struct TextToken {
  bool digits;
  std::string text;
};
std::vector<TextToken> Tokenise(std::string_view text) {
  std::vector<TextToken> tokens;
  for (std::size_t i = 0; i < text.size();) {
    const bool digit = IsDigit(text[i]);
    if (!digit && !IsLetterLatin1(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && (digit ? IsDigit(text[end]) : IsLetterLatin1(text[end]))) {
      ++end;
    }
    tokens.push_back(TextToken{digit, std::string(text.substr(i, end - i))});
    i = end;
  }
  return tokens;
}

struct FieldValue {
  std::optional<std::int64_t> number;
  std::size_t digitsRead = 0;
  std::string letters;
};

// Reads the fields in order: a digit field takes the next run of digits
// (fields joined without separators share one run, split from the right), a
// letter field the next run of letters.
std::vector<FieldValue> ReadFields(const std::vector<Field>& fields, std::string_view text) {
  std::vector<FieldValue> values(fields.size());
  const std::vector<TextToken> tokens = Tokenise(text);
  std::size_t nextDigits = 0;
  std::size_t nextLetters = 0;
  auto take = [&](bool digits) -> const TextToken* {
    std::size_t& next = digits ? nextDigits : nextLetters;
    while (next < tokens.size() && tokens[next].digits != digits) {
      ++next;
    }
    return next < tokens.size() ? &tokens[next++] : nullptr;
  };
  for (std::size_t i = 0; i < fields.size();) {
    if (fields[i].digits == 0) {
      if (const TextToken* token = take(false)) {
        values[i].letters = token->text;
      }
      ++i;
      continue;
    }
    std::size_t groupEnd = i + 1;
    while (groupEnd < fields.size() && fields[groupEnd].joined) {
      ++groupEnd;
    }
    if (const TextToken* token = take(true)) {
      std::string_view rest = token->text;
      for (std::size_t f = groupEnd; f-- > i;) {
        const std::size_t count = f == i ? rest.size() : std::min(fields[f].digits, rest.size());
        const std::string_view part = rest.substr(rest.size() - count);
        rest.remove_suffix(count);
        if (part.empty()) {
          continue;
        }
        // Long runs cannot be a date part; keep the value bounded.
        const std::string_view bounded = part.substr(part.size() > 9 ? part.size() - 9 : 0);
        values[f].number = std::stoll(std::string(bounded));
        values[f].digitsRead = part.size();
      }
    }
    i = groupEnd;
  }
  return values;
}

std::optional<int> MonthOfName(std::string_view name) {
  static constexpr const char* kEnglish[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  if (name.size() < 3) {
    return std::nullopt;
  }
  const std::string prefix = UpperLatin1(name.substr(0, 3));
  for (int month = 1; month <= 12; ++month) {
    if (prefix == kEnglish[month - 1] ||
        prefix == UpperLatin1(LocaleMonthAbbreviation(month).substr(0, 3))) {
      return month;
    }
  }
  return std::nullopt;
}

std::vector<Field> FieldsOf(const PictureDescriptor& picture) {
  return picture.localeFormat.empty() ? FieldsOfCells(picture.cells)
                                      : FieldsOfLocaleFormat(picture.localeFormat);
}

CenturyWindow WindowOf(const PictureDescriptor& picture, int currentYear) {
  switch (picture.windowShift) {
    case PictureDescriptor::WindowShift::StartBefore:
      return WindowStartingBefore(currentYear, picture.windowYears);
    case PictureDescriptor::WindowShift::EndAfter:
      return WindowEndingAfter(currentYear, picture.windowYears);
    default:
      return DefaultCenturyWindow(currentYear);
  }
}

std::string DeformatDate(const PictureDescriptor& picture, std::string_view text,
                         const Clock& clock) {
  const std::vector<Field> fields = FieldsOf(picture);
  const std::vector<FieldValue> values = ReadFields(fields, text);
  std::int64_t month = 0;
  std::int64_t day = 1;
  std::int64_t year = 0;
  bool anyRead = false;
  bool twoDigitYear = false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldValue& value = values[i];
    if (fields[i].kind == FieldKind::MonthName && !value.letters.empty()) {
      month = MonthOfName(value.letters).value_or(0);
      anyRead = true;
    }
    if (!value.number) {
      continue;
    }
    anyRead = true;
    switch (fields[i].kind) {
      case FieldKind::Month:
        month = *value.number;
        break;
      case FieldKind::Day:
        day = *value.number;
        break;
      case FieldKind::Year:
        year = *value.number;
        twoDigitYear = value.digitsRead <= 2;
        break;
      default:
        break;
    }
  }
  if (!anyRead) {
    return "0";
  }
  if (twoDigitYear) {
    year = CompleteTwoDigitYear(static_cast<int>(year), WindowOf(picture, clock.Now().year));
  }
  return std::to_string(CarriedDayNumber(month, day, year));
}

std::string DeformatTime(const PictureDescriptor& picture, std::string_view text) {
  const std::vector<Field> fields = FieldsOf(picture);
  const std::vector<FieldValue> values = ReadFields(fields, text);
  std::int64_t parts[3] = {0, 0, 0};
  bool anyRead = false;
  char meridiem = '\0';
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldValue& value = values[i];
    if (fields[i].kind == FieldKind::AmPm && !value.letters.empty()) {
      meridiem = ToUpperLatin1(value.letters[0]);
    }
    if (value.number && fields[i].kind >= FieldKind::Hour && fields[i].kind <= FieldKind::Second) {
      parts[static_cast<int>(fields[i].kind) - static_cast<int>(FieldKind::Hour)] = *value.number;
      anyRead = true;
    }
  }
  if (!anyRead) {
    return "0";
  }
  std::int64_t& hour = parts[0];
  if (meridiem == 'P' && hour != 12) {
    hour += 12;
  } else if (meridiem == 'A' && hour == 12) {
    hour = 0;
  }
  if (hour > 23 || parts[1] > 59 || parts[2] > 59) {
    return "-1";
  }
  return std::to_string(hour * 360000 + parts[1] * 6000 + parts[2] * 100 + 1);
}

}  // namespace

std::string FormatPicture(std::string_view valueText, std::string_view picture,
                          const Clock& /*clock*/) {
  const std::optional<PictureDescriptor> compiled = CompilePicture(picture);
  if (!compiled) {
    return std::string();
  }
  const PictureClass pictureClass = compiled->pictureClass;
  if (pictureClass == PictureClass::String || pictureClass == PictureClass::KeyPattern) {
    return FitText(valueText, compiled->width);
  }
  // Infinities and not-a-number have no digits to show: they overflow the
  // number pictures and are no date or time, instead of passing for zero.
  const std::string_view trimmed = TrimSpaces(valueText);
  const bool notFinite = trimmed == "(+Infinity)" || trimmed == "(-Infinity)" || trimmed == "NaN";
  const bool isNumber = pictureClass != PictureClass::Date && pictureClass != PictureClass::Time;
  if (notFinite && isNumber) {
    return std::string(static_cast<std::size_t>(compiled->width), '#');
  }
  const DecimalNumber value = DecimalFromText(valueText);
  switch (pictureClass) {
    case PictureClass::Number:
      return FormatNumber(*compiled, value);
    case PictureClass::Scientific:
      return FormatScientific(*compiled, value);
    case PictureClass::Pattern:
      return FormatPattern(*compiled, value);
    default: {
      // A real value counts by its integer part; a value beyond any date or
      // time shows as an invalid one.
      const std::optional<std::int64_t> whole = TruncateToInteger(value);
      return FormatDateOrTime(*compiled, notFinite ? -1 : whole.value_or(-1));
    }
  }
}

std::string DeformatPicture(std::string_view text, std::string_view picture, const Clock& clock) {
  const std::optional<PictureDescriptor> compiled = CompilePicture(picture);
  if (!compiled) {
    return std::string();
  }
  switch (compiled->pictureClass) {
    case PictureClass::String:
      return DeformatString(*compiled, text);
    case PictureClass::Number:
    case PictureClass::Scientific:
    case PictureClass::Pattern:
    case PictureClass::KeyPattern:
      return DeformatPositions(*compiled, text);
    case PictureClass::Date:
      return DeformatDate(*compiled, text, clock);
    case PictureClass::Time:
      return DeformatTime(*compiled, text);
  }
  return std::string();
}

}  // namespace zorv::engine
