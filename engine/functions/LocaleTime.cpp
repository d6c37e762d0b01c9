#include "engine/functions/LocaleTime.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <clocale>
#include <cstring>
#include <ctime>
#include <string_view>

#include "common/Latin1.h"

namespace zorv::engine {
namespace {

// Whether the names and formats of the LC_TIME locale come as UTF-8. The
// character set belongs to the time locale itself, which may differ from the
// process's LC_CTYPE.
bool TimeLocaleIsUtf8() {
  const char* name = std::setlocale(LC_TIME, nullptr);  // a query, changes nothing
  if (name == nullptr) {
    return false;
  }
  const locale_t locale = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) {
    return false;
  }
  const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
  freelocale(locale);
  return utf8;
}

std::string ToLatin1(const char* localeText) {
  const std::string text = localeText == nullptr ? "" : localeText;
  return TimeLocaleIsUtf8() ? Utf8ToLatin1(text) : text;
}

std::string LangInfo(nl_item item) {
  return ToLatin1(nl_langinfo(item));
}

// Replaces the composite conversions by their parts, once per level.
std::string Expand(std::string_view format) {
  std::string result;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      result += format[i];
      continue;
    }
    std::size_t conversion = i + 1;
    // Flags and modifiers (%-d, %Ey, %Od) are kept with their conversion.
    std::string modifiers;
    while (conversion < format.size() && std::strchr("-_0^#EO", format[conversion]) != nullptr) {
      modifiers += format[conversion++];
    }
    if (conversion >= format.size()) {
      result.append(format.substr(i));
      break;
    }
    const char c = format[conversion];
    i = conversion;
    switch (c) {
      case 'T':
        result += "%H:%M:%S";
        break;
      case 'R':
        result += "%H:%M";
        break;
      case 'r':
        result += "%I:%M:%S %p";
        break;
      case 'D':
        result += "%m/%d/%y";
        break;
      case 'F':
        result += "%Y-%m-%d";
        break;
      case 'x':
        result += Expand(LangInfo(D_FMT));
        break;
      case 'X':
        result += Expand(LangInfo(T_FMT));
        break;
      default:
        result += '%';
        result += modifiers;
        result += c;
    }
  }
  return result;
}

bool IsTimeConversion(char c) {
  return std::strchr("HIklMSpPZzs", c) != nullptr;
}

// The conversion letter of the `%` at `pos`, past flags and modifiers.
std::size_t ConversionEnd(const std::string& format, std::size_t pos) {
  std::size_t end = pos + 1;
  while (end < format.size() && std::strchr("-_0^#EO", format[end]) != nullptr) {
    ++end;
  }
  return end;
}

// Removes the conversions for which `drop` is true, together with the
// punctuation that joined them to the previous field, and tidies blanks.
template <typename Predicate>
std::string DropFields(const std::string& format, Predicate drop) {
  std::string result;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      const std::size_t end = ConversionEnd(format, i);
      if (end < format.size() && drop(format[end])) {
        while (!result.empty() && result.back() != ' ' && result.back() != '%' &&
               !std::isalnum(static_cast<unsigned char>(result.back()))) {
          result.pop_back();
        }
        i = end;
        continue;
      }
      result.append(format, i, end - i + 1);
      i = end;
      continue;
    }
    if (format[i] == ' ' && (result.empty() || result.back() == ' ')) {
      continue;
    }
    result += format[i];
  }
  while (!result.empty() && (result.back() == ' ' || result.back() == ',')) {
    result.pop_back();
  }
  return result;
}

}  // namespace

std::string LocaleMonthName(int month) {
  static constexpr nl_item kNames[] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                       MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  return month >= 1 && month <= 12 ? LangInfo(kNames[month - 1]) : std::string();
}

std::string LocaleMonthAbbreviation(int month) {
  static constexpr nl_item kNames[] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                       ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  return month >= 1 && month <= 12 ? LangInfo(kNames[month - 1]) : std::string();
}

std::string LocaleShortDateFormat() {
  return Expand(LangInfo(D_FMT));
}

std::string LocaleLongDateFormat() {
  // The C library has no long date format of its own: the date part of the
  // date-and-time format, with names written out in full.
  std::string format = DropFields(Expand(LangInfo(D_T_FMT)), IsTimeConversion);
  for (std::size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] == '%') {
      const std::size_t end = ConversionEnd(format, i);
      if (end < format.size()) {
        if (format[end] == 'a') {
          format[end] = 'A';
        } else if (format[end] == 'b' || format[end] == 'h') {
          format[end] = 'B';
        }
      }
      i = end;
    }
  }
  return format.empty() ? LocaleShortDateFormat() : format;
}

std::string LocaleShortTimeFormat() {
  const std::string format = DropFields(LocaleLongTimeFormat(), [](char c) { return c == 'S'; });
  return format.empty() ? "%H:%M" : format;
}

std::string LocaleLongTimeFormat() {
  const std::string format = Expand(LangInfo(T_FMT));
  return format.empty() ? "%H:%M:%S" : format;
}

std::string FormatLocaleMoment(const std::string& format, const LocaleMoment& moment) {
  std::tm parts{};
  parts.tm_year = moment.year - 1900;
  parts.tm_mon = moment.month - 1;
  parts.tm_mday = moment.day;
  parts.tm_wday = moment.weekday;
  parts.tm_yday = moment.yearDay;
  parts.tm_hour = moment.hour;
  parts.tm_min = moment.minute;
  parts.tm_sec = moment.second;
  char buffer[256];
  const std::size_t length = std::strftime(buffer, sizeof buffer, format.c_str(), &parts);
  return ToLatin1(std::string(buffer, length).c_str());
}

}  // namespace zorv::engine
