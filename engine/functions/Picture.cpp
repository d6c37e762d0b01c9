/*
 * Turns a picture text into a descriptor whose cells say what stands at each position.
 * CompilePicture strips the parts common to the classes (trailing blanks, a leading @, a final B)
 * and dispatches on the class letter. Each compile function consumes the text from left to right,
 * fills the shared descriptor in place and returns false on the first rule broken, so a
 * half-filled descriptor is dropped by the caller. CompiledPicture puts a per-thread cache in
 * front of this, which also remembers invalid texts but leaves out pictures that depend on the
 * locale.
 */
#include "engine/functions/Picture.h"

#include <algorithm>
#include <cstring>

#include "engine/functions/LocaleTime.h"

namespace zorv::engine {
namespace {

constexpr int kMaxWidth = 255;

// A cursor over the picture text with the small accept helpers the rules
// below are written in.
class PictureReader {
 public:
  // Holds only a view, so the picture text must outlive the reader.
  explicit PictureReader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  bool Accept(char c) {
    if (AtEnd() || text_[pos_] != c) {
      return false;
    }
    ++pos_;
    return true;
  }
  // Accepts one character of `set`; '\0' when the next one is not in it.
  char AcceptOneOf(const char* set) {
    const char c = Peek();
    // The test for '\0' has to come first: strchr also finds the terminator of the set, so at the
    // end of the text it would report a match and move the position past the end.
    if (c == '\0' || std::strchr(set, c) == nullptr) {
      return '\0';
    }
    ++pos_;
    return c;
  }
  // Digits read greedily and validated by the caller; -1 when there are
  // none. Saturates above the largest width.
  int Number() {
    int value = -1;
    while (!AtEnd() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      value = value < 0 ? 0 : value;
      // The cap keeps the next multiplication by ten well inside an int however many digits
      // follow. It lies above each limit the callers check, so a capped number is still rejected
      // as too large.
      value = std::min(value * 10 + (text_[pos_] - '0'), 100000);
      ++pos_;
    }
    return value;
  }
  // currency := '$' | '~' text '~'
  std::optional<std::string> Currency() {
    // Gives nullopt both when there is no currency and when the closing ~ is missing; Failed()
    // tells the two apart, so callers must ask it before they accept the picture. The text ~~
    // gives a currency that is present but empty.
    if (Accept('$')) {
      return std::string("$");
    }
    if (!Accept('~')) {
      return std::nullopt;
    }
    const std::size_t close = text_.find('~', pos_);
    if (close == std::string_view::npos) {
      failed_ = true;
      return std::nullopt;
    }
    std::string text(text_.substr(pos_, close - pos_));
    pos_ = close + 1;
    return text;
  }
  bool Failed() const { return failed_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

bool ValidWidth(int width) {
  return width >= 1 && width <= kMaxWidth;
}

// How a point character of a picture is shown.
char ShownPoint(char c) {
  switch (c) {
    case '`':
      return ',';
    case '_':
      return ' ';
    default:
      return c;
  }
}

void AddCells(PictureDescriptor& picture, int count, CellRole role, char fill, char shown = ' ') {
  // The clamp comes before the cast because a negative count would turn into a huge unsigned one.
  picture.cells.insert(picture.cells.end(), static_cast<std::size_t>(std::max(count, 0)),
                       PictureCell{role, fill, shown});
}

void AddText(PictureDescriptor& picture, const std::string& text, CellRole role) {
  for (char c : text) {
    picture.cells.push_back(PictureCell{role, ' ', c});
  }
}

// string := 'S' width
bool CompileString(PictureReader& in, PictureDescriptor& picture) {
  picture.pictureClass = PictureClass::String;
  picture.width = in.Number();
  if (!ValidWidth(picture.width) || !in.AtEnd()) {
    return false;
  }
  AddCells(picture, picture.width, CellRole::Input, ' ');
  return true;
}

// numeric := 'N' [currency] ['-' | '('] ['0' | '*' | '_'] width
//            [point [point] [decimals]] ['-'] [')'] [currency]
bool CompileNumber(PictureReader& in, PictureDescriptor& picture) {
  // Works in two phases: first the text is parsed to its end, then the width is shared out and the
  // cells are laid down from left to right. The width covers the whole output, including currency,
  // sign and point.
  picture.pictureClass = PictureClass::Number;
  const std::optional<std::string> leadingCurrency = in.Currency();
  const char leadingSign = in.AcceptOneOf("-(");
  const char fillCode = in.AcceptOneOf("0*_");
  const int width = in.Number();
  if (in.Failed() || !ValidWidth(width)) {
    return false;
  }
  char grouping = '\0';
  char point = '\0';
  int decimals = 0;
  // One point character followed by digits is the decimal point, one without digits is the
  // grouping, and two are grouping then point. So N10.2 has two decimals, N10. only groups, and
  // N12.`2 groups with a full stop and shows a decimal comma.
  if (const char first = in.AcceptOneOf(".`_Vv"); first != '\0') {
    if (const char second = in.AcceptOneOf(".`_Vv"); second != '\0') {
      grouping = first;
      point = second;
      decimals = std::max(in.Number(), 0);
    } else if (const int count = in.Number(); count >= 0) {
      point = first;
      decimals = count;
    } else {
      grouping = first;
    }
  }
  if (grouping == 'V' || grouping == 'v') {
    return false;
  }
  // A trailing minus is read only when there was no leading sign. After a leading minus, a second
  // one stays unread and the end-of-text test below rejects the picture; a trailing currency after
  // a leading one is refused in the same way.
  const char trailingSign = leadingSign == '\0' && in.Accept('-') ? '-' : '\0';
  if (leadingSign == '(' && !in.Accept(')')) {
    return false;
  }
  const std::optional<std::string> trailingCurrency =
      leadingCurrency ? std::nullopt : in.Currency();
  if (in.Failed() || !in.AtEnd()) {
    return false;
  }

  const bool implied = point == 'V' || point == 'v';
  const char fill = fillCode == '*' ? '*' : fillCode == '0' ? '0' : ' ';
  char groupShown = '\0';
  // Without an explicit grouping character, blank and asterisk fill still group by default, with a
  // full stop if the decimal point is a comma. The codes 0 and _ switch this default off.
  if (grouping != '\0') {
    groupShown = ShownPoint(grouping);
  } else if (fillCode != '0' && fillCode != '_') {
    groupShown = point == '`' ? '.' : ',';
  }
  const int currencyLength = static_cast<int>(leadingCurrency    ? leadingCurrency->size()
                                              : trailingCurrency ? trailingCurrency->size()
                                                                 : 0);
  const int signLength = leadingSign == '(' ? 2 : (leadingSign != '\0' || trailingSign) ? 1 : 0;
  const int pointLength = decimals > 0 && !implied ? 1 : 0;
  // What is left for integer digits and their grouping. For N10.2 it is 10 - 1 - 2 = 7 positions,
  // enough for 999,999. An implied point costs nothing here, and at least one position must remain
  // for the units digit.
  const int integerArea = width - currencyLength - signLength - pointLength - decimals;
  if (integerArea < 1) {
    return false;
  }

  picture.width = width;
  picture.decimals = decimals;
  // Only blank fill lets the leading currency and sign move; with zeros or asterisks they keep
  // their place at the left edge.
  picture.floating = fill == ' ' && (leadingCurrency || leadingSign != '\0');
  if (leadingCurrency) {
    AddText(picture, *leadingCurrency, CellRole::Currency);
  }
  if (leadingSign != '\0') {
    AddCells(picture, 1, CellRole::Sign, ' ', leadingSign);
  }
  // The integer area from the right: the units digit, then digits with a
  // grouping position after every three, never at the leftmost position.
  std::vector<PictureCell> area;
  int digits = 0;
  for (int k = 0; k < integerArea; ++k) {
    if (k == 0) {
      area.push_back(PictureCell{CellRole::Digit, fill, '0'});
      // The digit count does not change when a grouping cell is added, so the check of the last
      // cell is what stops a second separator straight after the first. Seven positions become
      // three digits, a separator and three digits; four positions stay four digits, since the
      // leftmost one may not be a separator.
      ++digits;
    } else if (groupShown != '\0' && digits % 3 == 0 && k < integerArea - 1 &&
               area.back().role != CellRole::Grouping) {
      area.push_back(PictureCell{CellRole::Grouping, fill == '0' ? ' ' : fill, groupShown});
    } else {
      area.push_back(PictureCell{CellRole::DigitBlankIfLeadingZero, fill, '0'});
      ++digits;
    }
  }
  // The area was built from the units digit leftwards, so it is appended in reverse.
  picture.cells.insert(picture.cells.end(), area.rbegin(), area.rend());
  if (decimals > 0) {
    // An implied point gets a cell too, although it takes no output position. N8V2 therefore has
    // nine cells for a width of eight, and the cell count must not be used as the width of a
    // number picture.
    AddCells(picture, 1, implied ? CellRole::ImpliedDecimalPoint : CellRole::DecimalPoint, ' ',
             ShownPoint(point));
    AddCells(picture, decimals, CellRole::Digit, '0');
  }
  if (leadingSign == '(') {
    AddCells(picture, 1, CellRole::Sign, ' ', ')');
  } else if (trailingSign) {
    AddCells(picture, 1, CellRole::Sign, ' ', '-');
  }
  if (trailingCurrency) {
    AddText(picture, *trailingCurrency, CellRole::Currency);
  }
  return true;
}

// scientific := 'E' width [[grouping] point] [integerDigits]
bool CompileScientific(PictureReader& in, PictureDescriptor& picture) {
  picture.pictureClass = PictureClass::Scientific;
  const int width = in.Number();
  char grouping = '\0';
  char point = '.';
  if (const char first = in.AcceptOneOf(".`_"); first != '\0') {
    // An underscore can group but cannot be the decimal point, so it is missing from this set, and
    // on its own it makes the picture invalid.
    if (const char second = in.AcceptOneOf(".`"); second != '\0') {
      grouping = first;
      point = second;
    } else if (first == '_') {
      return false;
    } else {
      point = first;
    }
  }
  const int integerDigits = std::max(in.Number(), 0);
  if (!in.AtEnd() || width < 7 || width > kMaxWidth || integerDigits > kMaxWidth) {
    return false;
  }
  const char groupShown = grouping != '\0' ? ShownPoint(grouping) : point == '`' ? '.' : ',';
  // One separator for every full three digits to the right of the first: 4 digits give 1, 6 give
  // 1, 7 give 2. This must agree with the loop below, which adds a separator where i - 1 is a
  // multiple of three.
  const int groupings = integerDigits >= 4 ? (integerDigits - 1) / 3 : 0;
  // The seven fixed positions are the sign, the point, the E, the exponent sign and three exponent
  // digits. E15.4 thus has 15 - 7 - 4 - 1 = 3 fraction digits.
  const int fractionDigits = width - 7 - integerDigits - groupings;
  if (fractionDigits < 0) {
    return false;
  }
  picture.width = width;
  picture.integerDigits = integerDigits;
  picture.decimals = fractionDigits;
  AddCells(picture, 1, CellRole::Sign, ' ', '-');
  for (int i = integerDigits; i >= 1; --i) {
    AddCells(picture, 1, i == 1 ? CellRole::Digit : CellRole::DigitBlankIfLeadingZero, ' ', '0');
    if (groupings > 0 && i > 1 && (i - 1) % 3 == 0) {
      AddCells(picture, 1, CellRole::Grouping, ' ', groupShown);
    }
  }
  AddCells(picture, 1, CellRole::DecimalPoint, ' ', ShownPoint(point));
  AddCells(picture, fractionDigits, CellRole::Digit, '0', '0');
  AddCells(picture, 1, CellRole::Literal, ' ', 'E');
  AddCells(picture, 1, CellRole::ExponentSign, ' ', '+');
  AddCells(picture, 3, CellRole::Digit, '0', '0');
  return true;
}

// pattern := 'P' { character } 'P' | 'K' { character | '\' character } 'K'
bool CompilePattern(std::string_view text, PictureDescriptor& picture) {
  // Works on the whole text, because the class letter is also the delimiter. Both ends must match
  // in case too, and at least one character must stand between them.
  if (text.size() < 3 || text.back() != text.front()) {
    return false;
  }
  const bool key = text.front() == 'K' || text.front() == 'k';
  picture.pictureClass = key ? PictureClass::KeyPattern : PictureClass::Pattern;
  const std::string_view inner = text.substr(1, text.size() - 2);
  for (std::size_t i = 0; i < inner.size(); ++i) {
    const char c = inner[i];
    if (c == '#') {
      AddCells(picture, 1, CellRole::Digit, '0', '0');
    } else if (c == '<') {
      AddCells(picture, 1, CellRole::DigitBlankIfLeadingZero, ' ', '0');
    } else if (key && c == '\\') {
      // The escaped character is taken as a literal without looking at its meaning, so \# shows a
      // number sign instead of a digit. A backslash with nothing after it inside the delimiters is
      // an error. In a P pattern the backslash is an ordinary literal.
      if (++i >= inner.size()) {
        return false;
      }
      AddCells(picture, 1, CellRole::Literal, ' ', inner[i]);
    } else if (key && std::strchr("?@^_|", c) != nullptr) {
      // The mark itself is kept in the cell, so the kind of input position can still be told apart
      // later.
      AddCells(picture, 1, CellRole::Input, ' ', c);
    } else {
      AddCells(picture, 1, CellRole::Literal, ' ', c);
    }
  }
  // An escape pair counts once, since it produced one cell.
  picture.width = static_cast<int>(picture.cells.size());
  return ValidWidth(picture.width);
}

// Date and time forms, one character per field:
//   m d  two digits, tens blank when zero   M D  two digits, tens shows 0
//   y    two-digit year                     Y    four-digit year
//   A    three-letter month abbreviation    L    month name (12 positions)
//   h    hour (tens blank when zero)        n s  minutes, seconds
//   a    AM/PM
//   / :  separator (replaceable)            _    separator shown as a blank
//   anything else: a literal
constexpr const char* kDateForms[] = {"m/D/y", "m/D/Y", "A d,Y", "L d, Y", "d/M/y", "d/M/Y",
                                      "d_A_y", "d_A_Y", "y/M/D", "Y/M/D",  "yMD",   "YMD",
                                      "M/y",   "M/Y",   "y/M",   "Y/M"};
// Both tables are indexed by the picture number minus one, so their order is part of the picture
// language and entries must not be moved. The two numbers after the last entry of each table
// belong to the locale's short and long formats.
constexpr const char* kTimeForms[] = {"h:n", "hn", "h:na", "h:n:s", "hns", "h:n:sa"};

void AddForm(PictureDescriptor& picture, std::string_view form, char fill, char separator) {
  // The picture's fill code replaces the default of the first position only; the later ones keep
  // 0. With form 2, D2 leaves the tens of a month below ten blank, while D02 shows a zero there.
  auto field = [&](int count, CellRole role, char defaultFill) {
    AddCells(picture, 1, role, fill != '\0' ? fill : defaultFill, '0');
    AddCells(picture, count - 1, role, '0', '0');
  };
  for (char c : form) {
    switch (c) {
      case 'm':
        field(2, CellRole::MonthDigit, ' ');
        break;
      case 'M':
        field(2, CellRole::MonthDigit, '0');
        break;
      case 'd':
        field(2, CellRole::DayDigit, ' ');
        break;
      case 'D':
        field(2, CellRole::DayDigit, '0');
        break;
      case 'y':
        field(2, CellRole::YearDigit, '0');
        break;
      case 'Y':
        AddCells(picture, 4, CellRole::YearDigit, '0', '0');
        break;
      case 'A':
        AddCells(picture, 3, CellRole::MonthNameLetter, fill != '\0' ? fill : ' ');
        break;
      case 'L':
        AddCells(picture, 12, CellRole::MonthNameLetter, fill != '\0' ? fill : ' ');
        break;
      case 'h':
        field(2, CellRole::HourDigit, ' ');
        break;
      case 'n':
        field(2, CellRole::MinuteDigit, '0');
        break;
      case 's':
        field(2, CellRole::SecondDigit, '0');
        break;
      case 'a':
        AddCells(picture, 2, CellRole::AmPmLetter, ' ');
        break;
      case '/':
      case ':':
      case '_':
        // A separator given in the picture replaces these three characters alone; the commas and
        // blanks of forms such as "A d,Y" are literals and stay.
        AddCells(picture, 1, CellRole::Separator, ' ',
                 separator != '\0' ? separator
                 : c == '_'        ? ' '
                                   : c);
        break;
      default:
        AddCells(picture, 1, CellRole::Literal, ' ', c);
    }
  }
}

// The width of a locale form: its text for a long sample moment.
int LocaleFormWidth(const std::string& format) {
  LocaleMoment sample{2000, 9, 27, 3, 270, 23, 59, 59};
  int width = 1;
  for (int month = 1; month <= 12; ++month) {
    // Month names differ in length, so each month is tried and the longest text counts, with the
    // other sample fields fixed. The result stays within 1 to 255.
    sample.month = month;
    width = std::max(width, static_cast<int>(FormatLocaleMoment(format, sample).size()));
  }
  return std::min(width, kMaxWidth);
}

// date := 'D' ['0' | '_' | '*'] number ['<' [n] | '>' [n]] [separator]
// time := 'T' ['0' | '_' | '*'] number [separator]
bool CompileDateOrTime(PictureReader& in, PictureDescriptor& picture, bool isDate) {
  picture.pictureClass = isDate ? PictureClass::Date : PictureClass::Time;
  const char fillCode = in.AcceptOneOf("0_*");
  const char fill = fillCode == '_' ? ' ' : fillCode;
  const int lastForm = isDate ? 18 : 8;
  // The fill code was taken first, so D02 is form 2 with zero fill, and D0 has no form number
  // left: Number gives -1 and the range test rejects it.
  picture.form = in.Number();
  if (picture.form < 1 || picture.form > lastForm) {
    return false;
  }
  // Only dates read a window, so a < or > in a time picture stays unread and makes it invalid.
  // D2<50 stores a shift of 50 years; without a number the shift is 0.
  if (const char shift = isDate ? in.AcceptOneOf("<>") : '\0'; shift != '\0') {
    picture.windowShift = shift == '<' ? PictureDescriptor::WindowShift::StartBefore
                                       : PictureDescriptor::WindowShift::EndAfter;
    picture.windowYears = std::max(in.Number(), 0);
    if (picture.windowYears > 9999) {
      return false;
    }
  }
  const char separatorCode = in.AcceptOneOf(".-_`");
  if (!in.AtEnd()) {
    return false;
  }
  if (picture.form == lastForm - 1) {
    picture.localeFormat = isDate ? LocaleShortDateFormat() : LocaleShortTimeFormat();
  } else if (picture.form == lastForm) {
    picture.localeFormat = isDate ? LocaleLongDateFormat() : LocaleLongTimeFormat();
  }
  // A locale form is described by its format string and a measured width and has no cells, so a
  // fill or separator code is accepted but changes nothing.
  if (!picture.localeFormat.empty()) {
    picture.width = LocaleFormWidth(picture.localeFormat);
    return true;
  }
  AddForm(picture, isDate ? kDateForms[picture.form - 1] : kTimeForms[picture.form - 1], fill,
          separatorCode ? ShownPoint(separatorCode) : '\0');
  picture.width = static_cast<int>(picture.cells.size());
  return true;
}

}  // namespace

std::optional<PictureDescriptor> CompilePicture(std::string_view text) {
  // Trailing blanks must go first, or a final B followed by blanks would not be recognised below.
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  if (!text.empty() && text.front() == '@') {
    text.remove_prefix(1);
  }
  PictureDescriptor picture;
  // A final B cannot belong to the picture proper: none of the class rules ends in that letter,
  // and a pattern ends in its P or K. At least a class letter and one more character must precede
  // it.
  if (!text.empty() && (text.back() == 'B' || text.back() == 'b')) {
    if (text.size() < 3) {
      return std::nullopt;
    }
    picture.blankWhenZero = true;
    text.remove_suffix(1);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  // The reader starts behind the class letter; patterns take the full text instead.
  PictureReader in(text.substr(1));
  bool valid = false;
  switch (text.front()) {
    case 'S':
    case 's':
      valid = CompileString(in, picture);
      break;
    case 'N':
    case 'n':
      valid = CompileNumber(in, picture);
      break;
    case 'E':
    case 'e':
      valid = CompileScientific(in, picture);
      break;
    case 'D':
    case 'd':
      valid = CompileDateOrTime(in, picture, true);
      break;
    case 'T':
    case 't':
      valid = CompileDateOrTime(in, picture, false);
      break;
    case 'P':
    case 'p':
    case 'K':
    case 'k':
      valid = CompilePattern(text, picture);
      break;
    default:
      break;
  }
  if (!valid) {
    return std::nullopt;
  }
  return picture;
}

namespace {

struct CachedEntry {
  std::string text;
  // Shared ownership keeps a descriptor alive for a caller that still holds it after its entry has
  // been replaced.
  std::shared_ptr<const PictureDescriptor> picture;  // null: invalid
};

// The most recent picture texts of this thread; when full, the oldest entry
// makes room.
struct PictureCache {
  std::vector<CachedEntry> entries;
  std::size_t oldest = 0;
};

PictureCache& ThisThreadsPictureCache() {
  // Each thread has its own cache, so lookups and replacements need no lock.
  thread_local PictureCache cache;
  return cache;
}

}  // namespace

std::shared_ptr<const PictureDescriptor> CompiledPicture(std::string_view picture) {
  PictureCache& cache = ThisThreadsPictureCache();
  // The comparison is on the exact text, so N10 and @N10 take separate entries. A stored null is a
  // hit as well, which spares compiling the same invalid picture again.
  for (const CachedEntry& entry : cache.entries) {
    if (entry.text == picture)
      return entry.picture;
  }
  std::optional<PictureDescriptor> compiled = CompilePicture(picture);
  std::shared_ptr<const PictureDescriptor> shared =
      compiled ? std::make_shared<const PictureDescriptor>(std::move(*compiled)) : nullptr;
  if (shared && !shared->localeFormat.empty())
    return shared;
  CachedEntry entry{std::string(picture), shared};
  if (cache.entries.size() < kPictureCacheCapacity) {
    cache.entries.push_back(std::move(entry));
  } else {
    // Entries are replaced in the order they came in, and a hit does not renew one. With 32 slots,
    // the 33rd text overwrites slot 0 and the 34th slot 1, wrapping round after the last.
    cache.entries[cache.oldest] = std::move(entry);
    cache.oldest = (cache.oldest + 1) % kPictureCacheCapacity;
  }
  return shared;
}

// Counts invalid texts too, but not the locale pictures, which are never stored.
std::size_t PictureCacheSize() {
  return ThisThreadsPictureCache().entries.size();
}

}  // namespace zorv::engine
