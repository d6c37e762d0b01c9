#pragma once
// Month names and the short and long date and time formats of the process's
// LC_TIME locale, read through the C library and turned into Latin-1. The
// "C" and English locales give the English names.

#include <string>

namespace zorv::engine {

// month 1..12.
std::string LocaleMonthName(int month);
std::string LocaleMonthAbbreviation(int month);

// strftime formats with the composite conversions (%T, %D, %x, ...) spelled
// out, so that readers can find every field.
std::string LocaleShortDateFormat();
std::string LocaleLongDateFormat();
std::string LocaleShortTimeFormat();
std::string LocaleLongTimeFormat();

// strftime of a broken-down date and time in the process's locale, as Latin-1.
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
