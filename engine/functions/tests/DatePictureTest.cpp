// Date and time pictures: formatting and reading back. The process runs in
// the "C" locale here, so month names and locale forms are the English ones.
#include <gtest/gtest.h>

#include <locale.h>
#include <array>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "engine/functions/Calendar.h"
#include "engine/functions/LocaleTime.h"
#include "engine/functions/Picture.h"

namespace zorv::engine {
namespace {

// Day numbers and clock times are written as text because the picture functions are given their
// values in that form.
constexpr const char* kFifthJanuary2008 = "75613";
constexpr const char* kThirtiethSeptember2008 = "75882";
constexpr const char* kFivePastOnePm = "4710901";  // 13:05:09

// In the formatting tables `input` is the raw number and `output` the shown text; in the
// deformatting tables it is the other way round.
struct Case {
  const char* input;
  const char* picture;
  const char* output;
};

class DatePictureTest : public ::testing::Test {
 protected:
  void expectFormats(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      // Names the failing row, as one table holds many cases and a failure does not stop the loop.
      SCOPED_TRACE(std::string(c.input) + " through " + c.picture);
      EXPECT_EQ(FormatPicture(c.input, c.picture, clock_), c.output);
    }
  }
  void expectDeformats(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("'") + c.input + "' through " + c.picture);
      EXPECT_EQ(DeformatPicture(c.input, c.picture, clock_), c.output);
    }
  }
  // The year matters here: with 2026 as the current year, two-digit years fall into 1946..2045
  // unless the picture shifts the window.
  FixedClock clock_{LocalDateTime{2026, 12, 22, 10, 30, 0, 0}};
};

TEST_F(DatePictureTest, EveryDateFormShowsFifthJanuary2008) {
  // A leading day or month is padded with a blank in forms such as D1 and D5, but later parts get
  // a zero. D4 is filled to 21 characters whatever the length of the month's name.
  expectFormats({
      {kFifthJanuary2008, "D1", " 1/05/08"},
      {kFifthJanuary2008, "@D2", " 1/05/2008"},
      {kFifthJanuary2008, "D3", "JAN  5,2008"},
      {kFifthJanuary2008, "D4", "January  5, 2008     "},
      {kFifthJanuary2008, "D5", " 5/01/08"},
      {kFifthJanuary2008, "D6", " 5/01/2008"},
      {kFifthJanuary2008, "D7", " 5 JAN 08"},
      {kFifthJanuary2008, "D8", " 5 JAN 2008"},
      {kFifthJanuary2008, "D9", "08/01/05"},
      {kFifthJanuary2008, "D10", "2008/01/05"},
      {kFifthJanuary2008, "D11", "080105"},
      {kFifthJanuary2008, "D12", "20080105"},
      {kFifthJanuary2008, "D13", "01/08"},
      {kFifthJanuary2008, "D14", "01/2008"},
      {kFifthJanuary2008, "D15", "08/01"},
      {kFifthJanuary2008, "D16", "2008/01"},
      {kFifthJanuary2008, "D17", "01/05/08"},
      {kFifthJanuary2008, "D18", "Saturday January  5 2008"},
      {kThirtiethSeptember2008, "D3", "SEP 30,2008"},
      {kThirtiethSeptember2008, "D4", "September 30, 2008   "},
  });
}

TEST_F(DatePictureTest, FillsSeparatorsAndInvalidDays) {
  // A character before the form number is the fill and one after it the separator, so `_` means a
  // blank fill in "D_6" and a blank separator in "D2_". An explicit fill reaches both day and
  // month, unlike the default. An invalid day keeps the separators and width of its picture, or
  // becomes all blanks with a trailing B.
  expectFormats({
      {kFifthJanuary2008, "D02", "01/05/2008"},
      {kFifthJanuary2008, "D2-", " 1-05-2008"},
      {kFifthJanuary2008, "D2.", " 1.05.2008"},
      {kFifthJanuary2008, "D2_", " 1 05 2008"},
      {kFifthJanuary2008, "D2`", " 1,05,2008"},
      {kFifthJanuary2008, "D7-", " 5-JAN-08"},
      {kFifthJanuary2008, "D_6", " 5/ 1/2008"},
      {kFifthJanuary2008, "D*2", "*1/*5/2008"},
      {kFifthJanuary2008, "D2<50>", ""},  // one window only
      {kFifthJanuary2008, "D2>30-", " 1-05-2008"},
      {"75613.9", "D2", " 1/05/2008"},  // a real counts by its integer part
      {"3", "D2", "  /  /    "},
      {"0", "D2", "  /  /    "},
      {"2994627", "D4", "               ,     "},
      {"0", "D2B", "          "},
      {"3", "D2B", "          "},
      {"abc", "D1", "  /  /  "},
      {"(-Infinity)", "D1", "  /  /  "},
  });
}

TEST_F(DatePictureTest, TimeForms) {
  // 9:05 is 9 * 360000 + 5 * 6000 + 1 = 3270001. The half hours after midnight and noon check that
  // both show hour 12 and differ in AM and PM alone. Values 0 and 8640001 lie just outside the day
  // and leave the separators standing.
  expectFormats({
      {kFivePastOnePm, "T1", "13:05"},
      {kFivePastOnePm, "T2", "1305"},
      {kFivePastOnePm, "T3", " 1:05PM"},
      {kFivePastOnePm, "T4", "13:05:09"},
      {kFivePastOnePm, "T5", "130509"},
      {kFivePastOnePm, "T6", " 1:05:09PM"},
      {kFivePastOnePm, "T7", "13:05"},
      {kFivePastOnePm, "T8", "13:05:09"},
      {kFivePastOnePm, "T1.", "13.05"},
      {kFivePastOnePm, "T4_", "13 05 09"},
      {"3270001", "T1", " 9:05"},  // 09:05
      {"3270001", "T01", "09:05"},
      {"3270001", "T*4", "*9:*5:*0"},
      {"180001", "T3", "12:30AM"},   // 00:30
      {"4500001", "T3", "12:30PM"},  // 12:30
      {"8640000", "T4", "23:59:59"},
      {"0", "T1", "  :  "},
      {"0", "T1B", "     "},
      {"8640001", "T3", "  :    "},
  });
}

TEST_F(DatePictureTest, DeformatReadsDatesByField) {
  // Reading is more lenient than formatting: padding may be missing, month names may be in any
  // case, and a two-digit year is accepted by a four-digit form. Text that yields no date gives
  // -1, while an empty text gives 0. Month 13 with day 45 of 2008 becomes 14 February 2009, day
  // 76019. For the year 50, `>30` ends the window at 2056 and `<10` starts it at 2016, so both
  // give 2050, while `<90` starts it at 1936 and gives 1950.
  expectDeformats({
      {" 1/05/2008", "D2", kFifthJanuary2008},
      {"1/5/2008", "D2", kFifthJanuary2008},
      {"01/05/08", "D1", kFifthJanuary2008},
      {" 1/05/08", "D2", kFifthJanuary2008},
      {" 1/05/0008", "D2", kFifthJanuary2008},  // a year below 100 is completed as DATE does
      {" 1/05/", "D2", "-1"},                   // no year read
      {"JAN  5,2008", "D3", kFifthJanuary2008},
      {"january 5, 2008", "D4", kFifthJanuary2008},
      {" 5 jan 08", "D7", kFifthJanuary2008},
      {" 5-JAN-08", "D7-", kFifthJanuary2008},
      {"080105", "D11", kFifthJanuary2008},
      {"20080105", "D12", kFifthJanuary2008},
      {"01/08", "D13", "75609"},  // forms without a day read day 1
      {"01/05/08", "D17", kFifthJanuary2008},
      {"Saturday January  5 2008", "D18", kFifthJanuary2008},
      // Two-digit years: default window 1946..2045 around 2026, or shifted.
      {"01/05/50", "D1", "54429"},
      {"01/05/50", "D1>30", "90954"},
      {"01/05/50", "D1<10", "90954"},
      {"01/05/50", "D1<90", "54429"},
      {"13/45/2008", "D2", "76019"},  // carried as DATE carries
      {"FOO 5,2008", "D3", "-1"},
      {"2/5/1700", "D2", "-1"},
      {"", "D2", "0"},
  });
}

TEST_F(DatePictureTest, DeformatReadsTimes) {
  // Without separators the last two digits are the minutes, so "905" is 9:05. Unlike days and
  // months, hours and minutes do not carry: 25:00 and 10:60 give -1. The blank form shown for a
  // missing time reads back as 0.
  expectDeformats({
      {"13:05", "T1", "4710001"},
      {" 1:05PM", "T3", "4710001"},
      {"1:05pm", "T3", "4710001"},
      {"12:30AM", "T3", "180001"},
      {"12:30PM", "T3", "4500001"},
      {"1305", "T2", "4710001"},
      {"905", "T2", "3270001"},
      {"13:05:09", "T4", kFivePastOnePm},
      {"130509", "T5", kFivePastOnePm},
      {" 1:05:09PM", "T6", kFivePastOnePm},
      {"13:05:09", "T8", kFivePastOnePm},
      {"13.05", "T1.", "4710001"},
      {"25:00", "T1", "-1"},
      {"10:60", "T1", "-1"},
      {"", "T1", "0"},
      {"  :  ", "T1", "0"},
  });
}

TEST_F(DatePictureTest, FormattedDatesReadBackToTheSameDay) {
  // D13 to D16 are left out because they show no day and would read back as the first of the
  // month.
  for (const char* picture : {"D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8", "D9", "D10", "D11",
                              "D12", "D02", "D_6", "D*2", "D7-", "D17", "D18"}) {
    // The days are the first valid one, 1 March 1900, 29 February 2000, 5 January 2008 and 22
    // December 2026.
    for (const char* day : {"4", "36222", "72746", kFifthJanuary2008, "82539"}) {
      SCOPED_TRACE(std::string(day) + " through " + picture);
      const std::string shown = FormatPicture(day, picture, clock_);
      const std::string back = DeformatPicture(shown, picture, clock_);
      // Two-digit years come back within the window around 2026.
      if (std::string(picture) == "D1" || std::string(picture) == "D5" ||
          std::string(picture) == "D7" || std::string(picture) == "D9" ||
          std::string(picture) == "D11" || std::string(picture) == "D7-" ||
          std::string(picture) == "D17") {
        // The century is lost in these forms: day 4 is in 1801, is shown with year 01 and comes
        // back in 2001. The day number may therefore differ, and the test compares the text shown
        // for it instead.
        EXPECT_EQ(FormatPicture(back, picture, clock_), shown);
      } else {
        EXPECT_EQ(back, day);
      }
    }
  }
}

}  // namespace
}  // namespace zorv::engine

// The C library's newlocale loses the few bytes of its copy of LOCPATH each
// time it reads a locale from there (the tests' own German and French ones);
// the leak checker of the sanitizer builds is told so.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer's own hook
extern "C" const char* __lsan_default_suppressions() {
  return "leak:__argz_add_sep\n";
}

namespace zorv::engine {
namespace {

// The thread's LC_TIME for the life of the object; `from` is a directory of
// locales to take it from instead of the installed ones. A thread locale, not
// setlocale: the C library keeps memory for every name setlocale was given.
class TimeLocale {
 public:
  explicit TimeLocale(const char* name, const char* from = nullptr) {
    if (from != nullptr)
      ::setenv("LOCPATH", from, 1);
    locale_ = ::newlocale(LC_TIME_MASK, name, static_cast<locale_t>(nullptr));
    if (locale_ != static_cast<locale_t>(nullptr))
      previous_ = ::uselocale(locale_);
  }
  ~TimeLocale() {
    if (locale_ != static_cast<locale_t>(nullptr)) {
      ::uselocale(previous_);
      ::freelocale(locale_);
    }
    ::unsetenv("LOCPATH");
  }
  TimeLocale(const TimeLocale&) = delete;
  TimeLocale& operator=(const TimeLocale&) = delete;
  bool active() const { return locale_ != static_cast<locale_t>(nullptr); }

 private:
  locale_t locale_ = static_cast<locale_t>(nullptr);
  locale_t previous_ = static_cast<locale_t>(nullptr);
};

// Shows the fifth of every month of 2008 through the abbreviated date
// pictures and reads it back; the forms are checked against `forms` when
// given.
void ExpectEveryMonthReadsBack(const std::array<std::string, 12>* forms, bool fullNames) {
  FixedClock clock{LocalDateTime{2026, 12, 22, 10, 30, 0, 0}};
  std::set<std::string> seen;
  for (int month = 1; month <= 12; ++month) {
    SCOPED_TRACE("month " + std::to_string(month));
    const std::string day = std::to_string(DayNumberOf(2008, month, 5));
    const std::string shown = FormatPicture(day, "D8", clock);
    if (forms != nullptr) {
      EXPECT_EQ(shown, " 5 " + (*forms)[static_cast<std::size_t>(month - 1)] + " 2008");
    }
    EXPECT_TRUE(seen.insert(shown).second) << shown << " twice";
    EXPECT_EQ(DeformatPicture(shown, "D8", clock), day) << shown;
    for (const char* picture : {"D3", "D7"})
      EXPECT_EQ(DeformatPicture(FormatPicture(day, picture, clock), picture, clock), day)
          << picture << " " << FormatPicture(day, picture, clock);
    if (fullNames) {
      for (const char* picture : {"D4", "D18"})
        EXPECT_EQ(DeformatPicture(FormatPicture(day, picture, clock), picture, clock), day)
            << picture << " " << FormatPicture(day, picture, clock);
    }
  }
}

TEST(DateMonthNamesTest, EveryMonthReadsBackInEnglishGermanAndFrench) {
  const struct {
    const char* locale;
    std::array<std::string, 12> forms;
  } cases[] = {
      {"C", {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"}},
      {"de_DE.UTF-8",
       {"JAN", "FEB", "M\xC4R", "APR", "MAI", "JUN", "JUL", "AUG", "SEP", "OKT", "NOV", "DEZ"}},
      // "juin" and "juil." share JUI: June takes its N, July its L.
      {"fr_FR.UTF-8",
       {"JAN", "F\xC9V", "MAR", "AVR", "MAI", "JUN", "JUL", "AO\xDB", "SEP", "OCT", "NOV",
        "D\xC9"
        "C"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    TimeLocale locale(c.locale, ZORV_TEST_LOCALE_DIR);
    ASSERT_TRUE(locale.active());
    ExpectEveryMonthReadsBack(&c.forms, true);
  }
}

TEST(DateMonthNamesTest, ThePartedFormsAndTheLocaleNamesReadAsTheirMonth) {
  TimeLocale locale("fr_FR.UTF-8", ZORV_TEST_LOCALE_DIR);
  ASSERT_TRUE(locale.active());
  FixedClock clock{LocalDateTime{2026, 12, 22, 10, 30, 0, 0}};
  const struct {
    const char* text;
    int month;
  } cases[] = {{"5 jun 2008", 6},  {"5 Jul 2008", 7},     {"5 juin 2008", 6},
               {"5 juil 2008", 7}, {"5 JUILLET 2008", 7}, {"5 f\xE9vrier 2008", 2},
               {"5 feb 2008", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DeformatPicture(c.text, "D8", clock), std::to_string(DayNumberOf(2008, c.month, 5)));
  }
}

// Every locale the machine has: its abbreviated months are twelve distinct
// forms that read back as the month that wrote them.
TEST(DateMonthNamesTest, EveryInstalledLocaleReadsItsMonthsBack) {
  std::vector<std::string> names;
  if (FILE* list = ::popen("locale -a 2>/dev/null", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, list) != nullptr) {
      std::string name(line);
      while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
      names.push_back(name);
    }
    ::pclose(list);
  }
  if (names.empty())
    GTEST_SKIP() << "no locale list";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    TimeLocale locale(name.c_str());
    if (!locale.active())
      continue;
    ExpectEveryMonthReadsBack(nullptr, false);
    const MonthNames months = LocaleMonthNames();
    EXPECT_EQ(std::set<std::string>(months.forms.begin(), months.forms.end()).size(), 12u);
  }
}

}  // namespace
}  // namespace zorv::engine
