#pragma once
// Month names and the short and long date and time formats of the process's
// LC_TIME locale, read through the C library and turned into 8-bit text. The
// "C" and English locales give the English names.

#include <array>
#include <string>
#include <vector>

namespace zorv::engine {

// The month names of the time locale. Where the locale's names cannot be
// written in 8-bit text (a Cyrillic or Greek locale), all of them are the
// English ones.
struct MonthNames {
  // In a date ("janvier"; a genitive where the language has one).
  std::array<std::string, 12> full;
  // The names and abbreviations the locale has, in upper case and letters
  // only, that a reader takes for each month ("JUIN", "JUIL", ...).
  std::array<std::vector<std::string>, 12> readable;
  // The upper-case three-letter forms of the abbreviated date pictures, one
  // for each month: the first three letters of the locale's abbreviation,
  // except that months whose first three letters are alike keep the first two
  // and take the next letter of their name that tells them apart, so that
  // French "juin" and "juillet" give "JUN" and "JUL" rather than "JUI" twice.
  // A form is shorter when the abbreviation is ("ME").
  std::array<std::string, 12> forms;
};
MonthNames LocaleMonthNames();

// strftime formats with the composite conversions (%T, %D, %x, ...) spelled
// out, so that readers can find every field.
std::string LocaleShortDateFormat();
std::string LocaleLongDateFormat();
std::string LocaleShortTimeFormat();
std::string LocaleLongTimeFormat();

// strftime of a broken-down date and time in the process's locale, as 8-bit
// text.
struct LocaleMoment {
  int year = 1801;
  int month = 1;
  int day = 1;
  int weekday = 0;  // 0 is Sunday
  int yearDay = 0;  // 0 is 1 January
  int hour = 0;
  int minute = 0;
  int second = 0;
};
std::string FormatLocaleMoment(const std::string& format, const LocaleMoment& moment);

}  // namespace zorv::engine
