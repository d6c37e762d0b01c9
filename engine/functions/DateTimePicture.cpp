/*
 * Writes day numbers and clock times through a date or time picture, and reads text back into them
 * through the same picture. Writing walks the picture's cells run by run, or hands a locale format
 * to FormatLocaleMoment. Reading first reduces either form of picture to an ordered list of
 * fields, then hands out the text's digit and letter runs to those fields, and finally assembles
 * the number from what was found. Separators in the text are not compared with the picture; in the
 * picture they matter only for deciding which digit fields share a run.
 */
#include "engine/functions/DateTimePicture.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "common/Latin1.h"
#include "engine/functions/Calendar.h"
#include "engine/functions/LocaleTime.h"
#include "engine/functions/PictureText.h"

namespace zorv::engine {
namespace {

// `value` shown in the run of `count` digit cells starting at `cells`:
// zeros in front of the first significant digit show the leading cell's fill.
void AppendDigits(const PictureCell* cells, std::size_t count, std::int64_t value,
                  std::string& out) {
  // Pads or cuts on the left so that exactly `count` digits remain: 2024 in two cells gives "24",
  // and 5 gives "05", whose zero is then replaced by the first cell's fill. The last digit always
  // counts as significant, so 0 still shows one "0". The value must not be negative, as a '-'
  // would be treated as a digit.
  std::string digits = std::to_string(value);
  digits.insert(0, digits.size() < count ? count - digits.size() : 0, '0');
  digits = digits.substr(digits.size() - count);
  bool significant = false;
  for (std::size_t i = 0; i < count; ++i) {
    significant = significant || digits[i] != '0' || i + 1 == count;
    out += significant ? digits[i] : cells[i].fill;
  }
}

// Hour, Minute and Second must stay adjacent and in this order: DeformatTime tests them as a range
// and uses their distance from Hour as an array index.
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
  // An empty `field` stands for a separator and only breaks the chain. A letter field breaks it
  // too, since its `digits` is 0, so digits after a month name start a run of their own.
  void Add(std::optional<Field> field) {
    if (!field) {
      previousWasDigits_ = false;
      return;
    }
    field->joined = previousWasDigits_ && field->digits > 0;
    previousWasDigits_ = field->digits > 0;
    fields_.push_back(*field);
  }
  // Moves the list out, so it is to be called once, after the last Add.
  std::vector<Field> Take() { return std::move(fields_); }

 private:
  std::vector<Field> fields_;
  bool previousWasDigits_ = false;
};

// Separators and literals fall to the default and give no field, which FieldList::Add takes as a
// break between digit fields.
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

// The digit counts matter only when joined fields split one run. A conversion not listed,
// including the second '%' of "%%", gives nullopt and so acts as a separator.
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

// Neighbouring cells of one role make one field as wide as the run, so two month cells, two day
// cells and four year cells in a row become digit fields of 2, 2 and 4, the last two of them
// joined.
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
    // Flags and modifiers between '%' and the conversion letter are skipped, so "%-d" and "%Ey"
    // read like "%d" and "%y". A format that ends before the letter arrives adds no further field.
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
// Characters that are neither digits nor letters only end a run and are dropped, so "5-MAR-2024"
// gives "5", "MAR", "2024", and a minus sign never reaches a number.
std::vector<TextToken> Tokenise(std::string_view text) {
  std::vector<TextToken> tokens;
  for (std::size_t i = 0; i < text.size();) {
    const bool digit = IsAsciiDigit(text[i]);
    if (!digit && !IsLetterLatin1(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && (digit ? IsAsciiDigit(text[end]) : IsLetterLatin1(text[end]))) {
      ++end;
    }
    tokens.push_back(TextToken{digit, std::string(text.substr(i, end - i))});
    i = end;
  }
  return tokens;
}

struct FieldValue {
  std::optional<std::int64_t> number;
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
  // Digits and letters have separate cursors, so passing over a token of the other kind does not
  // use it up: a month name is still found when the text places it on the other side of the day
  // than the picture does. The pointers stay valid because `tokens` no longer changes.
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
      // Works from the last field of the group back to the first, which takes all that is left.
      // With widths 2, 2, 4 the run "1052024" gives 2024, then "05", then "1", so a missing
      // leading zero does no harm. A run that is too short leaves the earlier fields without a
      // number: "24" fills only the last one.
      for (std::size_t f = groupEnd; f-- > i;) {
        const std::size_t count = f == i ? rest.size() : std::min(fields[f].digits, rest.size());
        const std::string_view part = rest.substr(rest.size() - count);
        rest.remove_suffix(count);
        if (part.empty()) {
          continue;
        }
        // Long runs cannot be a date part; keep the value bounded.
        const std::string_view bounded = part.substr(part.size() > 9 ? part.size() - 9 : 0);
        // At most nine digits are left here, so std::stoll cannot overflow and later arithmetic
        // stays small.
        values[f].number = std::stoll(std::string(bounded));
      }
    }
    i = groupEnd;
  }
  return values;
}

// The month of a run of letters: one of the three-letter forms the pictures
// write, then one of the locale's names or abbreviations, then a name whose
// first three letters are a form or an English abbreviation.
std::optional<int> MonthOfName(std::string_view name) {
  static constexpr const char* kEnglish[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  // Both sides of the comparisons are expected in capitals; only the text is converted here. Whole
  // names are tried before prefixes because names can share their first three letters, as the
  // French juin and juillet do, and a prefix test would settle on the earlier month.
  const MonthNames names = LocaleMonthNames();
  const std::string letters = UpperLatin1(name);
  const auto monthWith = [&](auto matches) -> std::optional<int> {
    for (int month = 1; month <= 12; ++month) {
      if (matches(static_cast<std::size_t>(month - 1)))
        return month;
    }
    return std::nullopt;
  };
  if (auto month = monthWith([&](std::size_t m) { return letters == names.forms[m]; }))
    return month;
  if (auto month = monthWith([&](std::size_t m) {
        const std::vector<std::string>& readable = names.readable[m];
        return std::find(readable.begin(), readable.end(), letters) != readable.end();
      }))
    return month;
  // A shorter text can match only as a whole, which has already been tried; below this point three
  // letters are needed for the prefix.
  if (letters.size() < 3)
    return std::nullopt;
  const std::string prefix = letters.substr(0, 3);
  if (auto month = monthWith([&](std::size_t m) { return prefix == names.forms[m]; }))
    return month;
  return monthWith([&](std::size_t m) { return prefix == kEnglish[m]; });
}

std::vector<Field> FieldsOf(const PictureDescriptor& picture) {
  return picture.localeFormat.empty() ? FieldsOfCells(picture.cells)
                                      : FieldsOfLocaleFormat(picture.localeFormat);
}

// The shift is relative to the clock's current year, so the same picture and text can give another
// century in a later year.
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

}  // namespace

// A picture of any class other than Date is handled as a time. The default date and time only fill
// the variables when the value is invalid; the checks on `valid` below keep them from being shown.
std::string FormatDateOrTime(const PictureDescriptor& picture, std::int64_t value) {
  const bool isDate = picture.pictureClass == PictureClass::Date;
  const auto dateRead = isDate ? DateOfDayNumber(value) : std::nullopt;
  const auto timeRead = isDate ? std::nullopt : PartsOfClockTime(value);
  const bool valid = isDate ? dateRead.has_value() : timeRead.has_value();
  const CalendarDate date = dateRead.value_or(CalendarDate{});
  const ClockParts time = timeRead.value_or(ClockParts{});
  // For a date, any invalid day number blanks the whole result; for a time, only 0 does. An
  // out-of-range time such as 9000000 goes on and keeps its separators on the cell path.
  if (picture.blankWhenZero && (value == 0 || (isDate && !valid))) {
    return Blanks(static_cast<std::size_t>(picture.width));
  }
  if (!picture.localeFormat.empty()) {
    if (!valid) {
      return Blanks(static_cast<std::size_t>(picture.width));
    }
    LocaleMoment moment;
    if (isDate) {
      moment.year = date.year;
      moment.month = date.month;
      moment.day = date.day;
      moment.weekday = WeekdayOfDayNumber(value);
      // Counts from 0: 1 January gives 0 and 31 December of a common year gives 364.
      moment.yearDay = static_cast<int>(value - DayNumberOf(date.year, 1, 1));
    } else {
      moment.hour = time.hour;
      moment.minute = time.minute;
      moment.second = time.second;
    }
    return FormatLocaleMoment(picture.localeFormat, moment);
  }

  // Settled before the loop because the AM/PM cells may come after the hour cells they affect.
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
    // Written one cell at a time, because each separator or literal cell has its own `shown`, even
    // where neighbours share a role.
    if (!field) {
      out += cells[i].shown;
      ++i;
      continue;
    }
    // Only the fields turn blank; separators are still written, so an invalid value leaves the
    // picture's skeleton.
    if (!valid) {
      out += Blanks(run);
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
        const MonthNames names = LocaleMonthNames();
        const auto month = static_cast<std::size_t>(date.month - 1);
        // A run of exactly three uses the locale's short form; other lengths cut the full name to
        // the run. What a short name leaves over goes to the end of the result rather than behind
        // the name: MAY in nine cells adds six fill characters to `trailer`, keeping the width
        // while the following text moves up.
        if (run == 3) {
          out += FitText(names.forms[month], 3);
        } else {
          const std::string name = names.full[month].substr(0, run);
          out += name;
          trailer.append(run - name.size(), cells[i].fill);
        }
        break;
      }
      case CellRole::HourDigit: {
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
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
        out += Blanks(run);
    }
    i += run;
  }
  return out + trailer;
}

std::string DeformatDate(const PictureDescriptor& picture, std::string_view text,
                         const Clock& clock) {
  const std::vector<Field> fields = FieldsOf(picture);
  const std::vector<FieldValue> values = ReadFields(fields, text);
  // Month and year start at 0, which CarriedDayNumber refuses, so a text lacking either gives
  // "-1". The day starts at 1, so a picture of month and year alone gives the first of the month.
  std::int64_t month = 0;
  std::int64_t day = 1;
  std::int64_t year = 0;
  bool anyRead = false;
  bool yearRead = false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldValue& value = values[i];
    // An unknown name sets the month to 0 but still counts as read, so the result is "-1" and not
    // the "0" of an empty text. Weekday letters are ignored, yet their field must be in the list
    // to use up its run before the month name is read.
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
        yearRead = true;
        break;
      default:
        break;
    }
  }
  if (!anyRead) {
    return "0";
  }
  // As DATE does, any year below 100 is completed ("08" and "0008" alike).
  if (yearRead && year < 100) {
    year = CompleteTwoDigitYear(static_cast<int>(year), WindowOf(picture, clock.Now().year));
  }
  // Days past the month's end carry over: 30 February 2023 gives the day number of 2 March 2023.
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
      // Only the first letter decides, in either case, so "p" and "PM" are alike; other letters
      // leave the hour as read.
      meridiem = ToUpperLatin1(value.letters[0]);
    }
    // A field with no number keeps its 0, so a text with the hour alone gives the full hour. AM/PM
    // letters without any number do not set `anyRead` and end in "0".
    if (value.number && fields[i].kind >= FieldKind::Hour && fields[i].kind <= FieldKind::Second) {
      parts[static_cast<int>(fields[i].kind) - static_cast<int>(FieldKind::Hour)] = *value.number;
      anyRead = true;
    }
  }
  if (!anyRead) {
    return "0";
  }
  // A reference into `parts`, so the AM/PM change also reaches the range check and the sum. 12 PM
  // stays 12, 1 PM becomes 13 and 12 AM becomes 0; 13 PM becomes 25 and is refused below.
  std::int64_t& hour = parts[0];
  if (meridiem == 'P' && hour != 12) {
    hour += 12;
  } else if (meridiem == 'A' && hour == 12) {
    hour = 0;
  }
  if (hour > 23 || parts[1] > 59 || parts[2] > 59) {
    return "-1";
  }
  // The final 1 keeps midnight apart from "no time": 00:00:00 gives 1, and 13:30:00 gives 4680000
  // + 180000 + 1 = 4860001.
  return std::to_string(hour * 360000 + parts[1] * 6000 + parts[2] * 100 + 1);
}

}  // namespace zorv::engine
