#include "engine/functions/TextFunctions.h"

#include <gtest/gtest.h>

#include <clocale>

namespace zorv::engine {
namespace {

using std::nullopt;

TEST(TextFunctionsTest, ClipAndCase) {
  EXPECT_EQ(Clip("A  "), "A");
  EXPECT_EQ(Clip(" A\t"), " A\t");  // a blank is the space only
  EXPECT_EQ(Upper("abc\xe9z1"), "ABC\xc9Z1");
  EXPECT_EQ(Lower("ABC\xc9Z1"), "abc\xe9z1");
}

TEST(TextFunctionsTest, SubCountsFromEitherEnd) {
  struct Case {
    std::optional<std::int32_t> start, length;
    const char* part;
  };
  const Case cases[] = {
      {2, 2, "BC"},
      {-2, 5, "BC"},
      {4, 1, ""},
      {nullopt, 2, "AB"},
      {0, 2, "AB"},
      {-5, 2, "AB"},
      {2, -1, "BC"},
      {2, nullopt, "BC"},
      {1, 0, ""},
      {3, 9, "C"},
      {-2147483647 - 1, 1, "A"},
      {2147483647, 2147483647, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    EXPECT_EQ(Sub("ABC", c.start, c.length), c.part);
  }
}

TEST(TextFunctionsTest, JustifyingFunctions) {
  EXPECT_EQ(Left(" A", nullopt), "A ");
  EXPECT_EQ(Left("ABCDEF", 3), "ABC");
  EXPECT_EQ(Left("AB", 4), "AB  ");
  EXPECT_EQ(Left("  AB ", nullopt), "AB   ");
  EXPECT_EQ(Left("AB", -4), "");
  EXPECT_EQ(Right("A ", nullopt), " A");
  EXPECT_EQ(Right("ABCDEF", 3), "DEF");
  EXPECT_EQ(Right("AB", 4), "  AB");
  EXPECT_EQ(Center("AB", 5), "  AB ");
  EXPECT_EQ(Center(" AB ", nullopt), " AB ");
  EXPECT_EQ(Center("ABCDEFG", 4), "CDEF");
  EXPECT_EQ(Center("ABCDEF", 3), "CDE");
  EXPECT_EQ(All("ab", 5), "ababa");
  EXPECT_EQ(All("", 3), "   ");
  EXPECT_EQ(All("xyz", nullopt).size(), 255u);
  // Lengths are bounded, so no formula can ask for gigabytes.
  EXPECT_EQ(All("x", 2147483647).size(), static_cast<std::size_t>(kMaxTextFunctionLength));
  EXPECT_EQ(Left("x", 2147483647).size(), static_cast<std::size_t>(kMaxTextFunctionLength));
}

TEST(TextFunctionsTest, CharacterCodesAndNumbers) {
  EXPECT_EQ(Chr(65), "A");
  EXPECT_EQ(Chr(321), "A");
  EXPECT_EQ(Chr(-1), "\xff");
  EXPECT_EQ(Chr(0), std::string(1, '\0'));
  EXPECT_EQ(Val("A"), 65);
  EXPECT_EQ(Val(""), 0);
  EXPECT_EQ(Val("\xe9"), 233);
  struct Case {
    const char* text;
    std::int32_t numeric;
  };
  const Case cases[] = {
      {"12.5", 1},
      {"1,000", 0},
      {"", 0},
      {"  -1.5e3  ", 1},
      {"1e", 0},
      {".5", 1},
      {".", 0},
      {"abc", 0},
      {"1.", 1},
      {"+3", 1},
      {"12abc", 0},
      {"   ", 0},
      {"1234567890123456789012345678901234567890", 1},  // only 39 characters are read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Numeric(c.text), c.numeric);
  }
}

TEST(TextFunctionsTest, InStringSteps) {
  struct Case {
    const char* sought;
    const char* searched;
    std::optional<std::int32_t> step, start;
    std::int32_t found;
  };
  const Case cases[] = {
      {"B", "ABC", nullopt, nullopt, 2},
      {"BC", "ABCD", nullopt, nullopt, 0},  // examines positions 1 and 3 only
      {"BC", "ABCD", 1, nullopt, 2},
      {"AB", "XXAB", nullopt, nullopt, 2},  // position 3 is the second step
      {"CD", "ABCDEF", 2, nullopt, 2},
      {"C", "ABCABC", 1, 4, 6},
      {"C", "ABCABC", -1, 5, 3},  // backwards from the start
      {"C", "ABCABC", -2, 5, 0},
      {"CA", "ABCABC", -1, 5, 0},
      {"", "ABC", nullopt, nullopt, 0},
      {"ABCD", "ABC", nullopt, nullopt, 0},
      {"B", "ABC", 1, 0, 0},
      {"B", "ABC", 1, 4, 0},
      {"B", "ABC", 0, nullopt, 0},
      {"C", "ABC", 2147483647, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sought) + " in " + c.searched);
    EXPECT_EQ(InString(c.sought, c.searched, c.step, c.start), c.found);
  }
}

TEST(TextFunctionsTest, MatchModes) {
  struct Case {
    const char* value;
    const char* pattern;
    std::optional<std::int32_t> mode;
    std::int32_t matches;
  };
  const Case cases[] = {
      {"abc", "abc", 0, 1},         {"abc  ", "abc", 0, 1},
      {"abc", "ABC", 0, 0},         {"abc", "ABC", 16, 1},
      {"hello", "h*o", nullopt, 1}, {"hello", "h?llo", 1, 1},
      {"hello", "h?lo", 1, 0},      {"HELLO", "h*", 17, 1},
      {"hello", "*", 1, 1},         {"", "*", 1, 1},
      {"abcabd", "*ab?", 1, 1},     {"abc", "a*c*d", 1, 0},
      {"abc", "b", 2, 1},           {"abc", "^b", 2, 0},
      {"ABC", "b", 18, 1},          {"abc", "(", 2, 0},
      {"Robert", "Rupert", 3, 1},   {"Robert", "Rubin", 3, 0},
      {"robert", "RUPERT", 3, 1},   {"abc", "abc", 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " ~ " + c.pattern);
    EXPECT_EQ(Match(c.value, c.pattern, c.mode), c.matches);
  }
  EXPECT_EQ(SoundexCode("Robert"), "R163");
  EXPECT_EQ(SoundexCode("Ashcraft"), "A261");
  EXPECT_EQ(SoundexCode("Pfister"), "P236");
  EXPECT_EQ(SoundexCode("Lee"), "L000");
  EXPECT_EQ(SoundexCode("123"), "");
}

TEST(TextFunctionsTest, StrPosFindsRegularExpressions) {
  EXPECT_EQ(StrPos("hello world", "o w", nullopt), 5);
  EXPECT_EQ(StrPos("hello", "l+", nullopt), 3);
  EXPECT_EQ(StrPos("Hello", "h", 16), 1);
  EXPECT_EQ(StrPos("Hello", "h", nullopt), 0);
  EXPECT_EQ(StrPos("abc", "[", nullopt), 0);                     // does not compile
  EXPECT_EQ(StrPos(std::string("ab\0cd", 5), "c", nullopt), 0);  // NUL ends the text
  // Long texts cost no stack.
  const std::string longText = std::string(200000, 'a') + "x";
  EXPECT_EQ(StrPos(longText, "(a|b)*x$", nullopt), 1);
  EXPECT_EQ(StrPos(longText, "x", nullopt), 200001);
  EXPECT_EQ(Match(longText, "*a?", 1), 1);
}

TEST(TextFunctionsTest, RegularExpressionsTakeLatin1BytesAsCharacters) {
  // The program runs in the user's character set, usually UTF-8, in which a
  // Latin-1 letter is no character at all.
  const std::string saved = std::setlocale(LC_CTYPE, nullptr);
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
    GTEST_SKIP() << "no C.UTF-8 locale";
  }
  EXPECT_EQ(StrPos("caf\xe9!", "caf.!", nullopt), 1);
  EXPECT_EQ(StrPos("x\xe9y", "[\xe0-\xff]y", nullopt), 2);
  EXPECT_EQ(Match("CAF\xc9", "caf\xe9$", 18), 1);
  EXPECT_EQ(Match("CAF\xc9", "caf\xe9$", 2), 0);
  std::setlocale(LC_CTYPE, saved.c_str());
}

// Windows-1252's letter pairs š/Š, œ/Œ, ž/Ž and ÿ/Ÿ are upper and lower case
// in UPPER and LOWER and in every search that ignores case.
TEST(TextFunctionsTest, TheWindows1252LettersHaveTheirCase) {
  EXPECT_EQ(Upper("\x9a\x9c\x9e\xff\x80"), "\x8a\x8c\x8e\x9f\x80");
  EXPECT_EQ(Lower("\x8a\x8c\x8e\x9f\x80"), "\x9a\x9c\x9e\xff\x80");
  const struct {
    const char* value;
    const char* pattern;
    std::int32_t position;
  } cases[] = {
      {"x\x8akoda", "\x9akoda", 2},   // Škoda
      {"\x9akoda", "^\x8aKODA$", 1},  // škoda
      {"c\x9cur", "C\x8cUR", 1},     {"\x9f", "\xff", 1}, {"ab\x8e", "[\x9e]", 3},
      {"\x80", "\x80", 1},           {"\x8a", "s", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(StrPos(c.value, c.pattern, 16), c.position);
  }
  EXPECT_EQ(StrPos("\x8a", "\x9a", nullopt), 0);  // case counts without the flag
}

// The dialect is POSIX extended syntax without what would make a search
// cost more than linear time: what it leaves out does not compile, which
// gives 0 like any bad pattern.
TEST(TextFunctionsTest, RegularExpressionDialect) {
  struct Case {
    const char* value;
    const char* pattern;
    std::int32_t position;
  };
  const Case cases[] = {
      {"x1y22z", "[[:digit:]]{2}", 4},  // classes and bounded repeats
      {"ab\ncd", "^cd", 0},             // ^ and $ hold at the ends of the text only
      {"ab\ncd", "b.c", 2},             // . matches a line break
      {"cat dog", "dog|cat", 1},        // alternation takes the leftmost match
      {"a.b", "\\.", 2},                // an escaped special character
      {"aa", "(a)\\1", 0},              // no back-references
      {"a1", "\\d", 0},                 // no Perl escapes
      {"ab", "a(?=b)", 0},              // no look-ahead
      {"aaa", "a{1001}", 0},            // repeat counts up to 1000
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " ~ " + c.pattern);
    EXPECT_EQ(StrPos(c.value, c.pattern, nullopt), c.position);
    EXPECT_EQ(Match(c.value, c.pattern, 2), c.position > 0 ? 1 : 0);
  }
}

// Patterns that a backtracking or POSIX matcher takes minutes and gigabytes
// over answer at once: they are refused or searched in linear time.
TEST(TextFunctionsTest, HostilePatternsAnswerAtOnce) {
  const std::string as70(70, 'a');
  const std::string as30(30, 'a');
  EXPECT_EQ(Match("a", "()+++++++++++++", 2), 1);
  EXPECT_EQ(Match(as70, "(a*)(a*)(a*)(a*)\\4\\3\\2\\1b", 2), 0);
  EXPECT_EQ(Match(as30, "(a|aa)*(a|aa)*(a|aa)*c", 2), 0);
  EXPECT_EQ(Match(as30 + "!", "^(a+)+$", 2), 0);
  EXPECT_EQ(StrPos(std::string(65535, 'a'), "(((a{100}){100}){100})", nullopt), 0);
  EXPECT_EQ(StrPos(std::string(65535, 'a') + "b", "(a|a?)+b", nullopt), 1);
  EXPECT_EQ(StrPos(std::string(65535, 'a'), "a{1000}a{1000}a{1000}b", nullopt), 0);
}

TEST(TextFunctionsTest, QuoteAndUnquote) {
  struct Case {
    std::string text;
    const char* quoted;
  };
  const Case cases[] = {
      {"it's", "it''s"},
      {"a\x01\x02"
       "b",
       "a<1,2>b"},
      {"<1", "<<1"},
      {"<a", "<a"},
      {"{5}", "{{5}"},
      {"aaaaaaaaaaaa", "a{12}"},
      {"aaaaaaaaa", "aaaaaaaaa"},
      {"x<\x01", "x<<<1>"},
      {"<<<<<<<<<<", "<{10}"},
      {std::string("\0\x7f", 2), "<0,127>"},
      // Windows-1252's characters in 128..159 are printable, but for the five
      // bytes it leaves undefined.
      {"5\x80 \x93q\x94", "5\x80 \x93q\x94"},
      {"\x81\x8d\x8f\x90\x9d", "<129,141,143,144,157>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(Quote(c.text, nullopt), c.quoted);
    EXPECT_EQ(Unquote(c.quoted), c.text);
  }
  EXPECT_EQ(Unquote("ab'cd"), "ab");  // a single quote mark ends the text
  EXPECT_EQ(Unquote("<65>"), "A");
  EXPECT_EQ(Unquote("<12"), "<12");
  EXPECT_EQ(Unquote("{3}a"), "a");
  EXPECT_EQ(Unquote("a{99999999999}").size(), static_cast<std::size_t>(kMaxTextFunctionLength) + 1);
  EXPECT_EQ(Quote("a<65>b''c", 1), "aAb''c");
  EXPECT_EQ(Quote("it's <65>", 1), "it''s A");  // a lone quote mark does not end the text
}

}  // namespace
}  // namespace zorv::engine
