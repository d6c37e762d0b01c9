#include "engine/functions/LocaleTime.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <string_view>

#include "common/Latin1.h"

namespace zorv::engine {
namespace {

// Whether the names and formats of the LC_TIME locale come as UTF-8. The
// character set belongs to the time locale itself, which may differ from the
// process's LC_CTYPE; like the names, it follows a thread's own locale.
bool TimeLocaleIsUtf8() {
  const char* codeset = nl_langinfo(_NL_TIME_CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

std::string ToLatin1(const char* localeText) {
  const std::string text = localeText == nullptr ? "" : localeText;
  return TimeLocaleIsUtf8() ? Utf8ToLatin1(text) : text;
}

std::string LangInfo(nl_item item) {
  return ToLatin1(nl_langinfo(item));
}

// The text of `item` in 8-bit text; false when it has a character that the
// 8-bit set lacks.
bool LangInfoExactly(nl_item item, bool utf8, std::string& out) {
  const char* text = nl_langinfo(item);
  out = text == nullptr ? "" : text;
  return !utf8 || Utf8ToLatin1Exactly(std::string(out), out);
}

std::string UpperLetters(std::string_view text) {
  std::string letters;
  for (char c : text) {
    if (IsLetterLatin1(c))
      letters += ToUpperLatin1(c);
  }
  return letters;
}

constexpr std::array<const char*, 12> kEnglishFull = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Makes the forms distinct: each month of a group that shares a form keeps
// the form's first two letters and takes the first later letter of its name
// that gives a form no month has (the shared one excluded). False when that
// does not part them all.
bool PartAlikeForms(std::array<std::string, 12>& forms, const std::array<std::string, 12>& names) {
  auto taken = [&forms](const std::string& form) {
    return std::find(forms.begin(), forms.end(), form) != forms.end();
  };
  for (std::size_t month = 0; month < 12; ++month) {
    const std::string shared = forms[month];
    if (std::count(forms.begin(), forms.end(), shared) < 2)
      continue;
    for (std::size_t other = month; other < 12; ++other) {
      if (forms[other] != shared || shared.size() < 2)
        continue;
      for (std::size_t i = 2; i < names[other].size(); ++i) {
        const std::string candidate = shared.substr(0, 2) + names[other][i];
        if (candidate != shared && !taken(candidate)) {
          forms[other] = candidate;
          break;
        }
      }
    }
  }
  for (const std::string& form : forms) {
    if (form.empty() || std::count(forms.begin(), forms.end(), form) > 1)
      return false;
  }
  return true;
}

MonthNames EnglishMonthNames() {
  MonthNames names;
  for (std::size_t month = 0; month < 12; ++month) {
    names.full[month] = kEnglishFull[month];
    names.forms[month] = UpperLetters(names.full[month]).substr(0, 3);
    names.readable[month] = {UpperLetters(names.full[month]), names.forms[month]};
  }
  return names;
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

MonthNames LocaleMonthNames() {
  // The nominative forms (ALTMON) name the month alone; MON and ABMON may be
  // genitives made for a date ("de gener", "stycznia").
  static constexpr nl_item kFull[] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                      MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  static constexpr nl_item kShort[] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                       ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  static constexpr nl_item kFullAlone[] = {ALTMON_1, ALTMON_2,  ALTMON_3,  ALTMON_4,
                                           ALTMON_5, ALTMON_6,  ALTMON_7,  ALTMON_8,
                                           ALTMON_9, ALTMON_10, ALTMON_11, ALTMON_12};
  static constexpr nl_item kShortAlone[] = {_NL_ABALTMON_1,  _NL_ABALTMON_2,  _NL_ABALTMON_3,
                                            _NL_ABALTMON_4,  _NL_ABALTMON_5,  _NL_ABALTMON_6,
                                            _NL_ABALTMON_7,  _NL_ABALTMON_8,  _NL_ABALTMON_9,
                                            _NL_ABALTMON_10, _NL_ABALTMON_11, _NL_ABALTMON_12};
  const bool utf8 = TimeLocaleIsUtf8();
  MonthNames names;
  std::array<std::string, 12> aloneLetters;
  for (std::size_t month = 0; month < 12; ++month) {
    std::string full, abbreviated, fullAlone, abbreviatedAlone;
    if (!LangInfoExactly(kFull[month], utf8, full) ||
        !LangInfoExactly(kShort[month], utf8, abbreviated) ||
        !LangInfoExactly(kFullAlone[month], utf8, fullAlone) ||
        !LangInfoExactly(kShortAlone[month], utf8, abbreviatedAlone))
      return EnglishMonthNames();
    if (fullAlone.empty())
      fullAlone = full;
    if (abbreviatedAlone.empty())
      abbreviatedAlone = abbreviated;
    names.full[month] = full;
    aloneLetters[month] = UpperLetters(fullAlone);
    std::string form = UpperLetters(abbreviatedAlone).substr(0, 3);
    // "ag." of "agost" is "AGO".
    if (form.size() < 3 && aloneLetters[month].starts_with(form))
      form = aloneLetters[month].substr(0, 3);
    names.forms[month] = form;
    for (const std::string& readable : {UpperLetters(full), UpperLetters(abbreviated),
                                        aloneLetters[month], UpperLetters(abbreviatedAlone)}) {
      std::vector<std::string>& list = names.readable[month];
      if (!readable.empty() && std::find(list.begin(), list.end(), readable) == list.end())
        list.push_back(readable);
    }
  }
  if (!PartAlikeForms(names.forms, aloneLetters))
    names.forms = EnglishMonthNames().forms;
  return names;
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
