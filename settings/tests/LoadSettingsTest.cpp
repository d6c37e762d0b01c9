// Loading and saving the settings file with its first-run case, repairs and
// failures.

#include <signal.h>
#include <sys/resource.h>

#include <functional>
#include <thread>

#include "platform/InstallDirectory.h"
#include "settings/Settings.h"
#include "settings/SettingsXml.h"
#include "settings/tests/TempDirectory.h"

namespace zorv::settings {
namespace {

// The expected names are spelled out here instead of being read from BuiltInThemeAt, so a change
// in that table shows up as a failure. Position p is at index p - 1.
constexpr std::array<std::string_view, 6> kNames = {"Red",   "Yellow", "Orange",
                                                    "Green", "Blue",   "Purple"};

// Each test works on its own path_ and collects what loading and saving say in messages_. The sink
// keeps its messages across load() calls, so a test that counts messages clears it first.
class LoadSettingsTest : public testing::TempDirectoryTest {
 protected:
  void SetUp() override {
    TempDirectoryTest::SetUp();
    path_ = pathOf("Zorv.xml");
  }

  // Loads into a fresh context, as at program start.
  SettingsContext load() {
    // A new context has fileReadWhole true, tooLargeReported false and no current position, so
    // nothing from an earlier load carries over except through the file.
    SettingsContext context;
    LoadSettings(context, path_, messages_);
    return context;
  }
  static ThemeRecord themeAt(const SettingsContext& context, int position) {
    ThemeRecord theme;
    // Get leaves failure to its return value, so a missing position is recorded as a test failure
    // and a blank record is returned. An ASSERT cannot stand here because the function returns a
    // value.
    EXPECT_TRUE(context.themes.Get(position, theme)) << "position " << position;
    return theme;
  }

  std::string path_;
  RecordingMessageSink messages_;
};

TEST_F(LoadSettingsTest, FirstRunWritesDefaultsBeforeNamingThemes) {
  SettingsContext context = load();

  // This compares bytes, so tag order, indents and CR LF all count. A change to the field tables
  // of the writer needs the fixture changed along with it.
  EXPECT_EQ(readFile(path_), readFile(ZORV_SETTINGS_FIXTURES "/FirstRun.xml"));
  EXPECT_TRUE(messages_.messages.empty());
  ASSERT_EQ(context.themes.Count(), kThemeCount);
  for (int p = 1; p <= kUserThemeCount; ++p) {
    SCOPED_TRACE(p);
    ThemeRecord theme = themeAt(context, p);
    // BuiltInThemeAt gives nullptr outside 1..6, so the dereference relies on the loop ending at
    // kUserThemeCount.
    const BuiltInTheme& builtIn = *BuiltInThemeAt(p);
    EXPECT_EQ(theme.nname, kNames[p - 1]);
    EXPECT_EQ(theme.icon, builtIn.icon);
    EXPECT_EQ(theme.wallpaper, builtIn.wallpaper);
    EXPECT_EQ(theme.tileWallpaper, 0);
    EXPECT_EQ(theme.bg, builtIn.background);
    EXPECT_EQ(theme.fg, kBlack);
  }
  EXPECT_EQ(context.defaults.defaultNs, 1);
  EXPECT_EQ(context.currentPosition, 1);
  EXPECT_EQ(context.current, themeAt(context, 1));
  // The colour copies follow the default theme in memory, not the file.
  EXPECT_EQ(context.defaults.nbg, 11908607);
  EXPECT_EQ(context.defaults.uncatBg, kWhite);
  EXPECT_EQ(context.defaults.mouseWheel, 1);
}

TEST_F(LoadSettingsTest, SavedSettingsLoadBackUnchanged) {
  SettingsContext saved = load();
  // Theme 2 is both the edited theme and the default one, so the next load must make it the
  // current record and take the colour copies from it.
  saved.defaults.defaultNs = 2;
  saved.defaults.lazyDisplay = 1;
  // A hex escape takes every hex digit that follows it, so the character after \xE9 must not be
  // one of 0-9 or a-f; the "s" here ends it.
  saved.defaults.lNoteFontName = "Tim\xE9s";
  saved.defaults.mouseWheel = 20;
  // FetchTheme copies theme 2 into current and remembers the position. The edits below touch only
  // that copy until StoreTheme puts it back into the list, which is what SaveSettings writes.
  ASSERT_TRUE(FetchTheme(saved, 2));
  saved.current.nname = "Fish & <Chips> \x80";  // the euro sign
  saved.current.wallpaper = "/home/jos\xE9/caf\xE9 & th\xE9.bmp";
  // With the default flags left on, loading would put the built-in wallpaper and colours over the
  // edited ones. Text and background must also differ, since equal ones turn the built-in colours
  // on again.
  saved.current.defaultWallpaper = 0;
  saved.current.tileWallpaper = 1;
  saved.current.useDefaultColors = 0;
  saved.current.bg = 0x102030;
  saved.current.fg = 0x405060;
  saved.current.border = 0x708090;
  ASSERT_TRUE(StoreTheme(saved));
  SaveSettings(saved, path_, messages_);

  SettingsContext loaded = load();
  EXPECT_TRUE(messages_.messages.empty());
  EXPECT_EQ(loaded.themes, saved.themes);
  EXPECT_EQ(loaded.current, themeAt(saved, 2));
  EXPECT_EQ(loaded.defaults.lNoteFontName, "Tim\xE9s");
  EXPECT_EQ(loaded.defaults.mouseWheel, 20);
  EXPECT_EQ(loaded.defaults.lazyDisplay, 1);
  // These come from theme 2 at load time. The copies in the saved context were taken while theme 1
  // was the default.
  EXPECT_EQ(loaded.defaults.nbg, 0x102030);
  EXPECT_EQ(loaded.defaults.nfg, 0x405060);
  EXPECT_EQ(loaded.defaults.nborder, 0x708090);
  // The byte 0xE9 has a code no higher than 0xFF, so it is written as it is; only the ampersand
  // becomes an entity.
  EXPECT_NE(readFile(path_).find("<wallpaper>/home/jos\xE9/caf\xE9 &amp; th\xE9.bmp</wallpaper>"),
            std::string::npos);
  // Byte 0x80 stands for code point 8364, which is above 0xFF, so AppendEscaped writes a character
  // reference. On reading, CharacterReference takes its 7 characters and the value becomes the
  // single byte 0x80 again.
  EXPECT_NE(readFile(path_).find("<nname>Fish &amp; &lt;Chips&gt; &#8364;</nname>"),
            std::string::npos);
}

TEST_F(LoadSettingsTest, UpperCaseTagsLoadAsWell) {
  SettingsContext saved = load();
  saved.defaults.mouseWheel = 5;
  SaveSettings(saved, path_, messages_);
  std::string text = readFile(path_);
  std::string upper = text;
  // Only the text between "<" and ">" is changed. Values keep their case, because the writer
  // escapes both characters inside them and so a raw "<" starts a tag or the declaration.
  for (std::size_t i = 0; i < upper.size(); ++i) {
    if (upper[i] != '<')
      continue;
    for (std::size_t j = i + 1; j < upper.size() && upper[j] != '>'; ++j) {
      // The cast is needed because toupper is undefined for negative values other than EOF, which
      // a plain char above 0x7F can be.
      upper[j] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[j])));
    }
  }
  // Makes sure the edit took effect; otherwise the test would pass on an unchanged file.
  ASSERT_NE(upper.find("<MOUSEWHEEL>5</MOUSEWHEEL>"), std::string::npos);
  writeFile(path_, upper);

  SettingsContext loaded = load();
  EXPECT_EQ(loaded.defaults.mouseWheel, 5);
  EXPECT_EQ(loaded.themes, saved.themes);
}

// Each case edits a saved default file before it is loaded again.
struct RepairCase {
  const char* name;
  std::function<void(SettingsContext&)> edit;
  // Runs on a second context loaded from the edited file, so the values it sees have gone through
  // the writer, the reader and the repairs.
  std::function<void(const SettingsContext&)> check;
};

// An edit of the theme at `position`.
std::function<void(SettingsContext&)> Edit(int position, void (*change)(ThemeRecord&)) {
  // Both values are captured by copy because the returned function outlives this call. A failed
  // ASSERT_TRUE leaves only this lambda, not the test that calls it.
  return [position, change](SettingsContext& c) {
    ThemeRecord theme;
    ASSERT_TRUE(c.themes.Get(position, theme));
    change(theme);
    // Get handed out a copy, so without Put the change would never reach the list.
    c.themes.Put(position, theme);
  };
}

TEST_F(LoadSettingsTest, LoadRepairsWhatTheFileGetsWrong) {
  const RepairCase cases[] = {
      {"text colour equal to background means built-in colours",
       Edit(3,
            [](ThemeRecord& t) {
              t.useDefaultColors = 0;
              // Only the equality matters here, not the colour itself.
              t.bg = t.fg = 0x123456;
              t.browseTransparent = 1;
            }),
       [](const SettingsContext& c) {
         ThemeRecord t = themeAt(c, 3);
         EXPECT_EQ(t.useDefaultColors, 1);
         EXPECT_EQ(t.bg, BuiltInThemeAt(3)->background);
         EXPECT_EQ(t.fg, kBlack);
         EXPECT_EQ(t.browseTransparent, 0);
       }},
      {"zero font sizes and styles, blank typefaces",
       Edit(4,
            [](ThemeRecord& t) {
              t.fontSize = t.ffontSize = t.fontStyle = t.ffontStyle = 0;
              // The writer trims trailing spaces, so two blanks reach the file as an empty
              // element, just like the cleared name below.
              t.fontName = "  ";
              t.ffontName.clear();
            }),
       [](const SettingsContext& c) {
         ThemeRecord t = themeAt(c, 4);
         EXPECT_EQ(t.fontSize, 8);
         EXPECT_EQ(t.ffontSize, 8);
         EXPECT_EQ(t.fontStyle, 400);
         EXPECT_EQ(t.ffontStyle, 400);
         EXPECT_EQ(t.fontName, "Arial");
         EXPECT_EQ(t.ffontName, "Courier New");
       }},
      {"mouse wheel 0", [](SettingsContext& c) { c.defaults.mouseWheel = 0; },
       [](const SettingsContext& c) { EXPECT_EQ(c.defaults.mouseWheel, 1); }},
      {"mouse wheel 21", [](SettingsContext& c) { c.defaults.mouseWheel = 21; },
       [](const SettingsContext& c) { EXPECT_EQ(c.defaults.mouseWheel, 1); }},
      {"mouse wheel 20 stays", [](SettingsContext& c) { c.defaults.mouseWheel = 20; },
       [](const SettingsContext& c) { EXPECT_EQ(c.defaults.mouseWheel, 20); }},
      {"default theme 0 loads as 1", [](SettingsContext& c) { c.defaults.defaultNs = 0; },
       [](const SettingsContext& c) {
         EXPECT_EQ(c.defaults.defaultNs, 1);
         EXPECT_EQ(c.current.nname, "Red");
       }},
      {"default theme beyond the user themes loads as 1",
       [](SettingsContext& c) { c.defaults.defaultNs = 8; },
       [](const SettingsContext& c) {
         EXPECT_EQ(c.defaults.defaultNs, 1);
         EXPECT_EQ(c.currentPosition, 1);
       }},
      {"blank list font and zero uncategorised background",
       [](SettingsContext& c) {
         c.defaults.lNoteFontName.clear();
         c.defaults.lNoteFontSize = c.defaults.lNoteFontStyle = 0;
         c.defaults.uncatBg = 0;
       },
       [](const SettingsContext& c) {
         EXPECT_EQ(c.defaults.lNoteFontName, "Arial");
         EXPECT_EQ(c.defaults.lNoteFontSize, 8);
         EXPECT_EQ(c.defaults.lNoteFontStyle, 400);
         EXPECT_EQ(c.defaults.uncatBg, kWhite);
       }},
      {"built-in wallpaper named by hand is marked default and not tiled",
       Edit(5,
            [](ThemeRecord& t) {
              // The flag is off although the name is the built-in one for position 5, so the load
              // has to recognise it by comparing. The icon differs from the built-in one, which
              // shows that the two are judged separately.
              t.defaultWallpaper = 0;
              t.tileWallpaper = 1;
              t.wallpaper = "~Blue.bmp";
              t.defaultIcon = 0;
              t.icon = "/icons/own.ico";
            }),
       [](const SettingsContext& c) {
         ThemeRecord t = themeAt(c, 5);
         EXPECT_EQ(t.defaultWallpaper, 1);
         EXPECT_EQ(t.tileWallpaper, 0);
         EXPECT_EQ(t.defaultIcon, 0);
         EXPECT_EQ(t.icon, "/icons/own.ico");
       }},
      {"wrong theme ids are renumbered", Edit(2, [](ThemeRecord& t) { t.id = 7; }),
       [](const SettingsContext& c) { EXPECT_EQ(themeAt(c, 2).id, 2); }},
  };
  for (const RepairCase& c : cases) {
    SCOPED_TRACE(c.name);
    // With the file gone, load() writes fresh defaults. Otherwise one case's edits, such as the
    // own icon of theme 5, would still be there in the next.
    std::filesystem::remove(path_);
    SettingsContext saved = load();
    c.edit(saved);
    SaveSettings(saved, path_, messages_);
    SettingsContext loaded = load();
    c.check(loaded);
    // Holds after every repair: the current record equals the list entry that defaultNs names,
    // also when defaultNs itself was corrected.
    EXPECT_EQ(loaded.current, themeAt(loaded, loaded.defaults.defaultNs));
    EXPECT_TRUE(messages_.messages.empty());
  }
}

TEST_F(LoadSettingsTest, WrongNumberOfThemesGivesNineDefaultThemes) {
  // Nine is the only accepted count, so the cases lie on both sides of it. From the second round
  // on, the first load() already reads the wrong list of the round before and gets nine themes
  // back.
  for (int count : {0, 1, 8, 10}) {
    SCOPED_TRACE(count);
    SettingsContext saved = load();
    ThemeList themes;
    for (int p = 1; p <= count; ++p) {
      // There is no position 10 to copy from, so the tenth record is made from theme 1.
      ThemeRecord t = themeAt(saved, p > kThemeCount ? 1 : p);
      t.nname = "Mine";
      // With built-in colours off, a kept record would hold on to its text colour 1. Finding
      // kBlack afterwards therefore means the record was replaced, not merely repaired.
      t.useDefaultColors = 0;
      t.fg = 1;
      themes.Append(t);
    }
    saved.themes = themes;
    SaveSettings(saved, path_, messages_);

    SettingsContext loaded = load();
    ASSERT_EQ(loaded.themes.Count(), kThemeCount);
    for (int p = 1; p <= kUserThemeCount; ++p) {
      EXPECT_EQ(themeAt(loaded, p).nname, kNames[p - 1]);
      EXPECT_EQ(themeAt(loaded, p).fg, kBlack);
    }
    EXPECT_TRUE(messages_.messages.empty()) << "no \"NSettings Error\"";
  }

  // A file without a list at all.
  writeFile(path_,
            "<ZorvSettings >\r\n<group>\r\n<data>\r\n  <defaultns>3</defaultns>\r\n"
            "</data>\r\n</group>\r\n</ZorvSettings>\r\n");
  // A missing "queue" section counts as status 0 with an empty body, so the list is rebuilt
  // without a message, while defaultns 3 is still honoured and selects "Orange".
  SettingsContext loaded = load();
  EXPECT_EQ(loaded.themes.Count(), kThemeCount);
  EXPECT_EQ(loaded.current.nname, "Orange");
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(LoadSettingsTest, DamagedFilesLoadWhatCanBeRead) {
  SettingsContext saved = load();
  saved.defaults.lazyDisplay = 1;
  saved.defaults.mouseWheel = 9;
  SaveSettings(saved, path_, messages_);
  const std::string text = readFile(path_);

  // Cut inside the list: the defaults are read, the themes rebuilt.
  writeFile(path_, text.substr(0, text.find("<nname>", text.find("<queue>")) + 3));
  // The text ends in "<nn" within the first theme. No "</data>" follows "<queue>", so
  // ReadThemesSection appends nothing.
  SettingsContext truncated = load();
  EXPECT_EQ(truncated.defaults.lazyDisplay, 1);
  EXPECT_EQ(truncated.defaults.mouseWheel, 9);
  EXPECT_EQ(truncated.themes.Count(), kThemeCount);

  // Cut inside the defaults: those before the cut are read.
  writeFile(path_, text.substr(0, text.find("<mousewheel>") + 14));
  // "<mousewheel>" is 12 characters long, so the text ends in "9<". CutAfterLastEndTag goes back
  // to the last complete end tag, which drops the visible 9, and the wheel keeps its initial 1.
  SettingsContext cut = load();
  EXPECT_EQ(cut.defaults.lazyDisplay, 1);
  EXPECT_EQ(cut.defaults.mouseWheel, 1);

  // Far more records than kThemeReadLimit: the reader stops appending at 64, which is enough to
  // see that the count is not nine.
  std::string manyRecords = "<queue>";
  for (int i = 0; i < 100000; ++i)
    manyRecords += "<data><id>1</id></data>";
  // The second text needs its explicit length because it contains NUL bytes; 23 stops just before
  // the last ">". Its literal is split after \x7F since "E" would otherwise be read as another hex
  // digit.
  for (const std::string& foreign :
       {std::string(),
        std::string("\x7F"
                    "ELF\x02\x01\x01\0\0\0<group>\0<data>",
                    23),
        std::string(3u << 20, '<'), manyRecords, std::string("<group><data><data><data>") + text}) {
    writeFile(path_, foreign);
    SettingsContext loaded = load();
    EXPECT_EQ(loaded.themes.Count(), kThemeCount);
    EXPECT_GE(loaded.defaults.defaultNs, 1);
  }
  // The 25 is the prefix of the last text in the loop, "<group>" with 7 characters and three
  // "<data>" with 6 each, so that text has to stay last.
  EXPECT_EQ(readFile(path_).size(), 25 + text.size()) << "a load never writes an existing file";
}

TEST_F(LoadSettingsTest, ReadFailuresAreReportedAndDefaultsUsed) {
  // The "group" start tag is found but no ">" follows it, which gives -1. The absent "queue"
  // section is no error, hence a single message.
  writeFile(path_, "<ZorvSettings ><group");
  SettingsContext missingBracket = load();
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0].text, "MyXML.Load 1 Error = -1");
  EXPECT_EQ(missingBracket.defaults.lNoteFontName, "Arial");
  EXPECT_EQ(missingBracket.themes.Count(), kThemeCount);

  messages_.messages.clear();
  std::filesystem::remove(path_);
  std::filesystem::create_directory(path_);  // exists, but cannot be read
  SettingsContext unreadable = load();
  // Both sections report the failed read, each with 21, which is EISDIR on Linux.
  ASSERT_EQ(messages_.messages.size(), 2u);
  EXPECT_EQ(messages_.messages[0].text, "MyXML.Load 1 Error = 21");
  EXPECT_EQ(messages_.messages[1].text, "MyXML.Load 2 Error = 21");
  EXPECT_EQ(unreadable.themes.Count(), kThemeCount);
  EXPECT_EQ(unreadable.current.nname, "Red");
}

TEST_F(LoadSettingsTest, FailedSaveKeepsTheOldFile) {
  SettingsContext saved = load();
  const std::string before = readFile(path_);
  saved.defaults.mouseWheel = 7;

  // A file size limit makes the writes fail part way, as a full disk would.
  struct sigaction ignore {
  }, previous{};
  // Writing past the file size limit raises SIGXFSZ, which by default ends the process. Once it is
  // ignored, the write fails with EFBIG instead.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit limit{}, old{};
  getrlimit(RLIMIT_FSIZE, &old);
  limit = old;
  // The defaults part fits with 100 bytes to spare and the themes part does not, so the failure is
  // reported for part 2 alone. Only the soft limit is lowered, which lets the process raise it
  // again without privileges.
  limit.rlim_cur = FormatDefaultsPart(saved.defaults).size() + 100;
  setrlimit(RLIMIT_FSIZE, &limit);
  SaveSettings(saved, path_, messages_);
  // The limit applies to the whole process, so it is lifted before anything else is written, and
  // the signal's old handling returns only after that.
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &previous, nullptr);

  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0].text, "MyXML.Save 2 Error = " + std::to_string(EFBIG));
  EXPECT_EQ(readFile(path_), before);
  EXPECT_EQ(fileCount(), 1u) << "the temporary file is removed";

  messages_.messages.clear();
  // The directory does not exist, so neither part can be written and both are reported.
  SaveSettings(saved, pathOf("missing/Zorv.xml"), messages_);
  ASSERT_EQ(messages_.messages.size(), 2u);
  EXPECT_EQ(messages_.messages[0].text, "MyXML.Save 1 Error = " + std::to_string(ENOENT));
  EXPECT_EQ(messages_.messages[1].text, "MyXML.Save 2 Error = " + std::to_string(ENOENT));
}

// A file over 16 MiB is read only up to that size: the themes past the cut
// load as defaults, so writing it back would put those over the user's
// themes. It is left as it is, and that is said once. A file of exactly
// 16 MiB is read whole and saved as usual.
TEST_F(LoadSettingsTest, FileThatWasNotReadWholeIsNeverRewritten) {
  load();
  const std::string saved = readFile(path_);
  const std::size_t limit = 16u << 20;
  const std::size_t queue = saved.find("<queue>");
  ASSERT_NE(queue, std::string::npos);
  struct Case {
    const char* label;
    std::size_t size;
    bool rewritten;
  };
  for (const Case& c :
       {Case{"exactly 16 MiB", limit, true}, Case{"one byte more", limit + 1, false}}) {
    SCOPED_TRACE(c.label);
    // A comment before the themes pushes them past the cut.
    std::string big = saved.substr(0, queue) + "<!--";
    // The filler is what remains after the text so far, the tail from "<queue>" on and the 3
    // characters of "-->". If the queue began at 900 in a file of 7000 bytes, 16 MiB would need
    // 16777216 - 904 - 6100 - 3 = 16770209.
    big += std::string(c.size - big.size() - (saved.size() - queue) - 3, 'x');
    big += "-->" + saved.substr(queue);
    ASSERT_EQ(big.size(), c.size);
    writeFile(path_, big);
    messages_.messages.clear();

    SettingsContext context = load();
    context.defaults.mouseWheel = 9;
    // Two saves and another load go through the same context, because tooLargeReported lives
    // there; a fresh context from load() would report the file again.
    SaveSettings(context, path_, messages_);
    SaveSettings(context, path_, messages_);
    LoadSettings(context, path_, messages_);
    if (c.rewritten) {
      EXPECT_TRUE(messages_.messages.empty());
      // The writer puts out only the known fields, so the huge comment is gone and the small size
      // proves that the file was rewritten.
      EXPECT_LT(readFile(path_).size(), 10000u);
      continue;
    }
    EXPECT_EQ(readFile(path_), big);
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_EQ(messages_.messages[0].text,
              "The file " + path_ +
                  " is larger than 16 MiB, so it was not read whole.|It is left as it is, and "
                  "settings are not saved in it.");
  }
}

TEST_F(LoadSettingsTest, ThemeNamesAreCheckedOnAnyList) {
  SettingsContext context;
  CheckThemeNames(context, messages_);
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0].text, "NSettings Error");

  // Two records are still not nine, so the message comes again, yet the blank name at position 1
  // is filled in and the given one at position 2 is kept.
  context.themes.Append(ThemeRecord{});
  ThemeRecord named;
  named.nname = "Mine";
  context.themes.Append(named);
  messages_.messages.clear();
  CheckThemeNames(context, messages_);
  EXPECT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(themeAt(context, 1).nname, "Red");
  EXPECT_EQ(themeAt(context, 2).nname, "Mine");
}

TEST(SettingsPathTest, InstallDirectoryGivesTheSettingsFile) {
  // SettingsFilePath adds "/Zorv.xml" itself, so the root directory has to come back as an empty
  // string to avoid a double slash.
  EXPECT_EQ(SettingsFilePath(platform::InstallDirectoryFrom("/")), "/Zorv.xml");
  EXPECT_EQ(SettingsFilePath(platform::InstallDirectoryFrom("/opt/zorvik/")),
            "/opt/zorvik/Zorv.xml");
  EXPECT_EQ(SettingsFilePath(platform::InstallDirectoryFrom("/opt/zorvik")),
            "/opt/zorvik/Zorv.xml");
}

TEST(SettingsContextTest, EachThreadStartsWithInitialValues) {
  ThreadSettings().defaults.mouseWheel = 9;
  ThreadSettings().themes.Append(ThemeRecord{});
  SettingsContext other;
  // The copy is made inside the new thread because ThreadSettings answers for its caller. join()
  // makes sure it is finished before the checks read it.
  std::thread([&other] { other = ThreadSettings(); }).join();
  EXPECT_EQ(other.defaults, SystemDefaults());
  EXPECT_EQ(other.defaults.uncatBg, kWhite);
  EXPECT_EQ(other.defaults.mouseWheel, 1);
  EXPECT_TRUE(other.themes.Empty());
  EXPECT_EQ(ThreadSettings().defaults.mouseWheel, 9);
}

}  // namespace
}  // namespace zorv::settings
