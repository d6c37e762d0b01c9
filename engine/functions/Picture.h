#pragma once
// Display pictures: a short text that says how a value is shown (a number
// with width, decimals, sign, currency and grouping; a date; a time; a padded
// text; a character pattern). A picture is compiled once into a descriptor
// whose cells, one per output position, drive formatting and de-formatting.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/functions/Clock.h"

namespace zorv::engine {

enum class PictureClass { String, Number, Scientific, Date, Time, Pattern, KeyPattern };

enum class CellRole {
  Digit,  // digit always shown
  DigitBlankIfLeadingZero,
  Grouping,  // grouping separator (or a digit when the number needs it)
  DecimalPoint,
  ImpliedDecimalPoint,  // takes no output position
  Sign,
  Currency,
  MonthDigit,
  DayDigit,
  YearDigit,
  MonthNameLetter,
  HourDigit,
  MinuteDigit,
  SecondDigit,
  AmPmLetter,
  ExponentSign,
  Separator,
  Literal,
  Input,  // a `?`, `@`, `^`, `_` or `|` position of a K pattern
};

inline bool IsDigitRole(CellRole role) {
  return role == CellRole::Digit || role == CellRole::DigitBlankIfLeadingZero;
}

struct PictureCell {
  CellRole role = CellRole::Literal;
  char fill = ' ';   // shown when the position carries no digit or letter
  char shown = ' ';  // the character of a literal, separator, point, grouping, sign or currency
};

struct PictureDescriptor {
  PictureClass pictureClass = PictureClass::String;
  bool blankWhenZero = false;
  int width = 0;  // 1..255 output characters
  std::vector<PictureCell> cells;

  // Numbers: decimals shown after the point; whether the leading currency
  // and sign float before the first digit (blank fill).
  int decimals = 0;
  bool floating = false;
  // Scientific: integer digits of the mantissa.
  int integerDigits = 0;
  // Dates and times: the picture number (D1..D18, T1..T8).
  int form = 0;
  // Dates: the century window used when reading a two-digit year back.
  enum class WindowShift { Default, StartBefore, EndAfter } windowShift = WindowShift::Default;
  int windowYears = 0;
  // D17, D18, T7, T8: the locale's strftime format.
  std::string localeFormat;
};

// nullopt for an invalid picture. An optional leading `@` is ignored.
std::optional<PictureDescriptor> CompilePicture(std::string_view picture);

// As CompilePicture (null for an invalid picture), through a cache of this
// thread's most recent picture texts: formulas run line after line use the
// same few pictures. The pictures of the locale's formats (D17, D18, T7, T8)
// are compiled every time, so that they follow the locale.
std::shared_ptr<const PictureDescriptor> CompiledPicture(std::string_view picture);
inline constexpr std::size_t kPictureCacheCapacity = 32;
// The number of picture texts this thread's cache holds.
std::size_t PictureCacheSize();

// The value, given as its text form (`1234.5`, `0.333333333333333`, `1.e+20`,
// a day number, a clock time, any text), shown through the picture. An
// invalid picture gives the empty text.
std::string FormatPicture(std::string_view valueText, std::string_view picture, const Clock& clock);

// The picture's formatting removed from a text: a plain number text, a day
// number or a clock time as text. An invalid picture gives the empty text.
std::string DeformatPicture(std::string_view text, std::string_view picture, const Clock& clock);

}  // namespace zorv::engine
