// The settings file's text: exact writing and tolerant reading.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "settings/SettingsXml.h"

namespace zorv::settings {
namespace {

// A theme that uses every field with a value that differs from the blank one.
ThemeRecord SampleTheme(int id) {
  ThemeRecord t;
  // The id goes into the file with the record, so a test that reads one back can rebuild its
  // expected value with SampleTheme(theme.id).
  t.id = id;
  t.browseTitlesTrans = 1;
  t.browseGrid = 123456;
  t.browseGridF = 654321;
  t.browseTransparent = 1;
  t.useDefaultColors = 0;
  t.defaultWallpaper = 0;
  t.tileWallpaper = 1;
  t.wallpaper = "/home/jos\xE9/Fond & <\"nuit\">.bmp";
  t.reverseText = 1;
  t.revText = -1;
  // Control characters sit inside the text rather than at its end. The dot also ends the hex
  // escape, which would otherwise take in a following hex digit.
  t.icon = "/usr/share/\xC4\xD6\xDC\xFF\t\r\x01.ico";
  t.defaultIcon = 0;
  t.nname = "Fish & Chips <" + std::to_string(id) + ">";
  t.bg = 11;
  t.fg = 22;
  t.border = 33;
  t.fontName = "DejaVu Sans";
  t.fontStyle = 700 + 4096;
  t.fontSize = 11;
  t.ffontName = "Liberation Mono";
  t.ffontStyle = 400 + 8192;
  t.ffontSize = 9;
  return t;
}

// The colour fields hold different numbers, 1 to 6, so a reader or writer that swaps two of them
// fails the comparison.
SystemDefaults SampleDefaults() {
  SystemDefaults d;
  d.defaultNs = 3;
  d.xpsInstead = 1;
  d.noHelpOnStart = 1;
  d.nVersion = -7;
  d.lazyDisplay = 1;
  d.lNoteFontName = "Tim\xE9s & <Co>";
  d.lNoteFontStyle = 100;
  d.lNoteFontSize = 14;
  d.nbg = 1;
  d.nfg = 2;
  d.nborder = 3;
  d.gbg = 4;
  d.noColorSelector = 1;
  d.uncatBg = 5;
  d.uncatFg = 6;
  d.mouseWheel = 20;
  return d;
}

// The order matters: the defaults part leaves the root element open and the themes part closes it.
std::string SampleFile(int themeCount = kThemeCount) {
  ThemeList themes;
  // Ids start at 1 to match the 1-based index of ThemeList::Get, so record i equals
  // SampleTheme(i).
  for (int i = 1; i <= themeCount; ++i)
    themes.Append(SampleTheme(i));
  return FormatDefaultsPart(SampleDefaults()) + FormatThemesPart(themes);
}

// Wraps field elements the way the writer does.
std::string GroupWith(const std::string& elements) {
  return "<?xml version=\"1.0\"?>\r\n<ZorvSettings >\r\n<group>\r\n<data>\r\n" + elements +
         "</data>\r\n</group>\r\n</ZorvSettings>\r\n";
}
// Unlike GroupWith, this adds no data tags; the caller passes whole records, closed or
// deliberately cut.
std::string QueueWith(const std::string& records) {
  return "<ZorvSettings >\r\n<queue>\r\n" + records + "</queue>\r\n</ZorvSettings>\r\n";
}

TEST(SettingsFileTest, WritesEscapesAndBytesAsTheFormatSays) {
  ThemeList themes;
  ThemeRecord theme;
  // The three trailing spaces are there to be trimmed: the expected element closes right after
  // \xE9, while the spaces inside the name stay.
  theme.nname = "A&B <c> \xE9   ";
  themes.Append(theme);
  std::string text = FormatThemesPart(themes);
  EXPECT_NE(text.find("\r\n  <nname>A&amp;B &lt;c&gt; \xE9</nname>\r\n"), std::string::npos);
  // Empty text must be written as a tag pair. The reader skips a self-closing tag and would keep
  // the field's old value, but an empty pair clears it.
  EXPECT_NE(text.find("\r\n  <wallpaper></wallpaper>\r\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("</data>\r\n</queue>\r\n</ZorvSettings>\r\n"));

  SystemDefaults defaults;
  defaults.gbg = -1;
  std::string group = FormatDefaultsPart(defaults);
  EXPECT_NE(group.find("\r\n  <gbg>-1</gbg>\r\n"), std::string::npos);
  EXPECT_TRUE(group.ends_with("</data>\r\n</group>\r\n"));
}

// The file is ISO-8859-1: the characters Windows-1252 keeps in the bytes
// 0x80 to 0x9F go as character references, the five bytes it leaves undefined
// (Latin-1's control characters there) as themselves.
TEST(SettingsFileTest, WritesWindows1252CharactersAsCharacterReferences) {
  ThemeList themes;
  ThemeRecord theme;
  // Bytes 80, 93, 94, 8A and 9F become references, for example 80 to 8364. Byte 81 has no
  // Windows-1252 character and E9 lies above the range, so both stay raw.
  theme.nname = "5 \x80 \x93ok\x94 \x8A\x9F \x81\xE9";
  themes.Append(theme);
  const std::string text = FormatThemesPart(themes);
  EXPECT_NE(text.find("<nname>5 &#8364; &#8220;ok&#8221; &#352;&#376; \x81\xE9</nname>"),
            std::string::npos)
      << text;
  for (char c : text) {
    // Plain char may be signed; without the cast, byte 0x80 would be -128 and the range check
    // would not catch it.
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_FALSE(byte >= 0x80 && byte < 0xA0 && byte != 0x81) << static_cast<int>(byte);
  }
}

// Every byte but the line ends, which the reader keeps but the writer's
// trimming does not touch either, in a text field.
TEST(SettingsFileTest, EveryByteOfATextReadsBackUnchanged) {
  std::string everyByte;
  for (int b = 1; b < 256; ++b) {
    // Zero and space are left out, which leaves 254 bytes. The writer trims trailing spaces, so a
    // piece that ended in one would not read back equal.
    if (b != ' ')
      everyByte += static_cast<char>(b);
  }
  // A text field holds at most its capacity less one, so the bytes go through in pieces of that
  // size; a longer piece would be cut.
  for (std::size_t from = 0; from < everyByte.size(); from += kPathCapacity - 1) {
    ThemeList themes;
    ThemeRecord theme;
    theme.wallpaper = everyByte.substr(from, kPathCapacity - 1);
    themes.Append(theme);
    ThemeList read;
    ASSERT_EQ(ReadThemesSection(FormatThemesPart(themes), read), 0);
    ThemeRecord back;
    ASSERT_TRUE(read.Get(1, back));
    EXPECT_EQ(back.wallpaper, theme.wallpaper);
  }
}

TEST(SettingsFileTest, CharacterReferencesToAn8BitCharacterAreTurnedBack) {
  // A reference is converted whole or left as written. 8364 is hex 20AC and gives byte 80, with x
  // and the digits in either case; a bad digit, a missing semicolon, zero or a number too large
  // leaves the text alone.
  const struct {
    const char* written;
    std::string read;
  } cases[] = {
      {"&#8364;", "\x80"},
      {"&#x20AC;&#X20ac;", "\x80\x80"},
      {"caf&#233;", "caf\xE9"},
      {"&#376;&#38;&#60;", "\x9F&<"},
      {"&#937;", "&#937;"},  // omega: not an 8-bit character
      {"&#128;", "&#128;"},  // a control character Windows-1252 lacks
      {"&#0;&#;&#x;&#12a;&#99999999999;", "&#0;&#;&#x;&#12a;&#99999999999;"},
      {"&#8364", "&#8364"},
      {"&amp;#8364;", "&#8364;"},  // a reference typed as text stays text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    SystemDefaults defaults;
    EXPECT_EQ(ReadDefaultsSection(
                  GroupWith(std::string("  <lnotefontname>") + c.written + "</lnotefontname>\r\n"),
                  defaults),
              0);
    // The text is decoded only once: the &amp; in "&amp;#8364;" becomes &, and the reference this
    // forms is not decoded again.
    EXPECT_EQ(defaults.lNoteFontName, c.read);
  }
}

TEST(SettingsFileTest, WhatIsWrittenReadsBackUnchanged) {
  std::string text = SampleFile();
  SystemDefaults defaults;
  ThemeList themes;
  // Both readers take the whole file, and each picks out its own section.
  ASSERT_EQ(ReadDefaultsSection(text, defaults), 0);
  ASSERT_EQ(ReadThemesSection(text, themes), 0);
  EXPECT_EQ(defaults, SampleDefaults());
  ASSERT_EQ(themes.Count(), kThemeCount);
  for (int i = 1; i <= kThemeCount; ++i) {
    ThemeRecord theme;
    ASSERT_TRUE(themes.Get(i, theme));
    EXPECT_EQ(theme, SampleTheme(i)) << "theme " << i;
  }
}

TEST(SettingsFileTest, ReadingRulesForDefaults) {
  struct Case {
    const char* name;
    std::string text;
    SystemDefaults expected;
  };
  SystemDefaults initial;  // the values that fields the file does not name keep
  // With a name already set, a skipped element leaves "Keep" and an empty one clears it, so the
  // two cases can be told apart.
  initial.lNoteFontName = "Keep";
  initial.defaultNs = 4;
  // Copies the starting values and applies one change, so each case names just the fields its text
  // should alter.
  auto with = [&](auto change) {
    SystemDefaults d = initial;
    change(d);
    return d;
  };
  const Case cases[] = {
      {"upper-case tags",
       "<?XML?><GROUP><DATA><DEFAULTNS>2</DEFAULTNS><MouseWheel>7</MouseWheel>"
       "</DATA></GROUP>",
       with([](SystemDefaults& d) {
         d.defaultNs = 2;
         d.mouseWheel = 7;
       })},
      {"self-closing and unknown tags are skipped",
       GroupWith("  <lnotefontname/>\r\n  <colour>9</colour>\r\n  <defaultns>5</defaultns>\r\n"),
       with([](SystemDefaults& d) { d.defaultNs = 5; })},
      {"an empty element clears", GroupWith("  <lnotefontname></lnotefontname>\r\n"),
       with([](SystemDefaults& d) { d.lNoteFontName.clear(); })},
      {"CDATA is unwrapped, other entities stay",
       GroupWith("  <lnotefontname><![CDATA[a<b&amp;]]>&quot;&gt;</lnotefontname>\r\n"),
       with([](SystemDefaults& d) { d.lNoteFontName = "a<b&amp;&quot;>"; })},
      {"non-numbers read as 0",
       GroupWith("  <defaultns>two</defaultns>\r\n  <nbg>12x</nbg>\r\n  <nfg>99999999999</nfg>\r\n"
                 "  <gbg> -5 </gbg>\r\n  <nborder>+7</nborder>\r\n  "
                 "<lnotefontsize>+-8</lnotefontsize>\r\n"),
       with([](SystemDefaults& d) {
         // The whole text must be a number that fits: "12x" gives 0, not 12, and 99999999999
         // overflows to 0. Surrounding spaces and a single sign are accepted, but "+-8" is not.
         d.defaultNs = 0;
         d.nbg = 0;
         d.nfg = 0;
         d.gbg = -5;
         d.nborder = 7;
         d.lNoteFontSize = 0;
       })},
      {"text is cut to capacity less one",
       GroupWith("  <lnotefontname>" + std::string(40, 'x') + "</lnotefontname>\r\n"),
       with([](SystemDefaults& d) { d.lNoteFontName = std::string(31, 'x'); })},
      {"section found anywhere, root ignored",
       "junk <other><group attr=\"1\"><data><defaultns>6</defaultns></data></group></other>",
       with([](SystemDefaults& d) { d.defaultNs = 6; })},
      {"fields outside a record are ignored", "<group><defaultns>6</defaultns></group>", initial},
      {"missing section loads nothing", QueueWith(""), initial},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SystemDefaults defaults = initial;
    // A missing section also returns 0, so 0 means that reading did not fail, not that anything
    // was loaded.
    EXPECT_EQ(ReadDefaultsSection(c.text, defaults), 0);
    EXPECT_EQ(defaults, c.expected);
  }
}

TEST(SettingsFileTest, ThemeRecordsStartBlankAndCountOnlyWhenClosed) {
  ThemeList themes;
  ASSERT_EQ(ReadThemesSection(QueueWith("<data><nname>One</nname><ID>1</ID></data>\r\n"
                                        "<DATA><FontSize>9</FontSize></DATA>\r\n"
                                        "<data><nname>cut"),
                              themes),
            0);
  // The third record has no closing data tag, so it is dropped without an error and two remain.
  ASSERT_EQ(themes.Count(), 2);
  ThemeRecord first, second, expectedSecond;
  themes.Get(1, first);
  themes.Get(2, second);
  EXPECT_EQ(first.nname, "One");
  EXPECT_EQ(first.id, 1);
  // Only the size is set: the name "One" from the record before must not carry over.
  expectedSecond.fontSize = 9;
  EXPECT_EQ(second, expectedSecond);
}

TEST(SettingsFileTest, StartTagWithoutClosingBracketFails) {
  SystemDefaults defaults;
  ThemeList themes;
  // Here the text ends inside the section's own start tag, which is an error, whereas text cut
  // inside a field's content still returns 0.
  EXPECT_EQ(ReadDefaultsSection("<ZorvSettings><group", defaults), -1);
  EXPECT_EQ(ReadThemesSection("<queue", themes), -1);
  EXPECT_EQ(defaults, SystemDefaults());
  EXPECT_TRUE(themes.Empty());
}

TEST(SettingsFileTest, UtfEightFileIsReadAsSuch) {
  SystemDefaults defaults;
  ReadDefaultsSection(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<group><data>"
      "<lnotefontname>Caf\xC3\xA9</lnotefontname></data></group>",
      defaults);
  // The two bytes C3 A9 encode character E9 and must arrive as that single byte, the form the
  // fields hold.
  EXPECT_EQ(defaults.lNoteFontName, "Caf\xE9");
}

// Every prefix of a valid file (a save cut short at any byte) and random
// bytes must read without fault; a cut-off record or element is not taken.
TEST(SettingsFileTest, DamagedTextNeverBreaksTheReader) {
  const std::string text = SampleFile();
  // Lengths rise in steps of seven, so the cuts fall at varying places in tags, text and
  // references.
  for (std::size_t length = 0; length <= text.size(); length += 7) {
    SystemDefaults defaults;
    ThemeList themes;
    // The results are ignored because a cut inside a start tag may rightly return -1.
    ReadDefaultsSection(text.substr(0, length), defaults);
    ReadThemesSection(text.substr(0, length), themes);
    for (const ThemeRecord& theme : themes.Records()) {
      ASSERT_EQ(theme, SampleTheme(theme.id)) << "cut at " << length;
    }
    // Fields come in file order, so a cut file holds a prefix of them.
    if (defaults.lNoteFontName != SystemDefaults().lNoteFontName) {
      // The name is either still the default or complete; a half-read name would fail here.
      ASSERT_EQ(defaults.lNoteFontName, SampleDefaults().lNoteFontName) << "cut at " << length;
    }
  }

  // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
  std::mt19937 random(12345);
  for (int round = 0; round < 200; ++round) {
    std::string noise(static_cast<std::size_t>(random() % 4000), '\0');
    for (char& c : noise)
      c = static_cast<char>(random());
    // Mix in markup so that the parser gets past the section search.
    std::string damaged = text;
    // The position is below the text's size, as replace requires, and a count that runs past the
    // end is clamped. With 1000 noise bytes, up to 500 bytes of the file give way to all 1000.
    damaged.replace(random() % damaged.size(), noise.size() / 2, noise);
    SystemDefaults defaults;
    ThemeList themes;
    ReadDefaultsSection(noise, defaults);
    ReadThemesSection(damaged, themes);
    // Damaged text may still hold valid records, so only their number is bounded, not their
    // content.
    EXPECT_LE(themes.Count(), 64);
  }
}

}  // namespace
}  // namespace zorv::settings
