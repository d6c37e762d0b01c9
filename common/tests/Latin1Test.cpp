#include "common/Latin1.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

TEST(Latin1, CaseMappingCoversAsciiAndLatin1Letters) {
  EXPECT_EQ(UpperLatin1("abc\xE9\xFE\xF7\xDF"), "ABC\xC9\xDE\xF7\xDF");
  EXPECT_EQ(LowerLatin1("ABC\xC9\xDE\xD7"), "abc\xE9\xFE\xD7");
  EXPECT_EQ(UpperLatin1("1+[x]"), "1+[X]");
}

// š/Š, œ/Œ, ž/Ž and ÿ/Ÿ are pairs; ƒ, ß and µ are letters without a capital;
// the other Windows-1252 characters are no letters.
TEST(Latin1, CaseMappingCoversTheWindows1252Pairs) {
  const struct {
    char small, capital;
  } pairs[] = {{'\x9A', '\x8A'}, {'\x9C', '\x8C'}, {'\x9E', '\x8E'}, {'\xFF', '\x9F'}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(pair.small)));
    EXPECT_EQ(ToUpperLatin1(pair.small), pair.capital);
    EXPECT_EQ(ToLowerLatin1(pair.capital), pair.small);
    EXPECT_EQ(ToUpperLatin1(pair.capital), pair.capital);
    EXPECT_EQ(ToLowerLatin1(pair.small), pair.small);
    EXPECT_TRUE(IsLetterLatin1(pair.small));
    EXPECT_TRUE(IsLetterLatin1(pair.capital));
    EXPECT_TRUE(EqualsNoCase(std::string(1, pair.small), std::string(1, pair.capital)));
  }
  for (char alone : {'\x83', '\xDF'}) {
    EXPECT_EQ(ToUpperLatin1(alone), alone);
    EXPECT_TRUE(IsLetterLatin1(alone));
  }
  for (char sign : {'\x80', '\x85', '\x91', '\x96', '\x99', '\x81'}) {
    EXPECT_EQ(ToUpperLatin1(sign), sign);
    EXPECT_EQ(ToLowerLatin1(sign), sign);
    EXPECT_FALSE(IsLetterLatin1(sign));
  }
  // ÿ keeps the place in the order it always had, after every other byte.
  EXPECT_GT(CompareNoCase("\x9F", "\xFE"), 0);
  EXPECT_GT(CompareNoCase("\xFF", "\xFE"), 0);
}

TEST(Latin1, CompareNoCaseOrdersByUpperCasedBytes) {
  EXPECT_EQ(CompareNoCase("geometry", "GEOMETRY"), 0);
  EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
  EXPECT_LT(CompareNoCase("ab", "abc"), 0);
  EXPECT_TRUE(EqualsNoCase("\xE9t\xE9", "\xC9T\xC9"));
  EXPECT_FALSE(EqualsNoCase("a", "ab"));
}

TEST(Latin1, Utf8RoundTripAndUnmappableCharacters) {
  std::string latin1 = "caf\xE9 \xFF\x80";
  EXPECT_EQ(Utf8ToLatin1(Latin1ToUtf8(latin1)), latin1);
  EXPECT_EQ(Latin1ToUtf8("\xE9"), "\xC3\xA9");
  EXPECT_EQ(Utf8ToLatin1("\xE2\x82\xAC"), "\x80");  // euro sign
  EXPECT_EQ(Utf8ToLatin1("\xCE\xA9"), "?");         // omega
  EXPECT_EQ(Utf8ToLatin1("a\xC3"), "a?");           // truncated sequence
  // Long ASCII runs before, between and after other characters, and a
  // reused buffer that held something longer.
  const std::string ascii = "0123456789abcdefghij";
  std::string out = std::string(100, 'x');
  Latin1ToUtf8(ascii + "\xE9" + ascii + "\xFF" + ascii, out);
  EXPECT_EQ(out, ascii + "\xC3\xA9" + ascii + "\xC3\xBF" + ascii);
  EXPECT_EQ(Utf8ToLatin1(ascii + "\xC3\xA9" + ascii + "\xE2\x84\xA6"),
            ascii + "\xE9" + ascii + "?");
  Utf8ToLatin1(ascii, out);
  EXPECT_EQ(out, ascii);
  EXPECT_EQ(Latin1ToUtf8(""), "");
  // ASCII is the same in both: viewed as it stands, the buffer left alone.
  out = "untouched";
  EXPECT_EQ(Utf8AsLatin1(ascii, out).data(), ascii.data());
  EXPECT_EQ(Latin1AsUtf8(ascii, out).data(), ascii.data());
  EXPECT_EQ(out, "untouched");
  EXPECT_EQ(Utf8AsLatin1("caf\xC3\xA9", out), "caf\xE9");
  EXPECT_EQ(Latin1AsUtf8("caf\xE9", out), "caf\xC3\xA9");
  EXPECT_EQ(Utf8AsLatin1("", out), "");
}

// Every byte is a character of Windows-1252 (the five it leaves undefined
// keep their Latin-1 meaning) and comes back from UTF-8 as the same byte.
TEST(Latin1, EveryByteIsAWindows1252Character) {
  const struct {
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xE2\x82\xAC"},  // €
      {0x81, "\xC2\x81"},      // undefined: Latin-1's control character
      {0x82, "\xE2\x80\x9A"},  // ‚
      {0x83, "\xC6\x92"},      // ƒ
      {0x84, "\xE2\x80\x9E"},  // „
      {0x85, "\xE2\x80\xA6"},  // …
      {0x86, "\xE2\x80\xA0"},  // †
      {0x87, "\xE2\x80\xA1"},  // ‡
      {0x88, "\xCB\x86"},      // ˆ
      {0x89, "\xE2\x80\xB0"},  // ‰
      {0x8A, "\xC5\xA0"},      // Š
      {0x8B, "\xE2\x80\xB9"},  // ‹
      {0x8C, "\xC5\x92"},      // Œ
      {0x8D, "\xC2\x8D"},
      {0x8E, "\xC5\xBD"},  // Ž
      {0x8F, "\xC2\x8F"},
      {0x90, "\xC2\x90"},
      {0x91, "\xE2\x80\x98"},  // ‘
      {0x92, "\xE2\x80\x99"},  // ’
      {0x93, "\xE2\x80\x9C"},  // “
      {0x94, "\xE2\x80\x9D"},  // ”
      {0x95, "\xE2\x80\xA2"},  // •
      {0x96, "\xE2\x80\x93"},  // –
      {0x97, "\xE2\x80\x94"},  // —
      {0x98, "\xCB\x9C"},      // ˜
      {0x99, "\xE2\x84\xA2"},  // ™
      {0x9A, "\xC5\xA1"},      // š
      {0x9B, "\xE2\x80\xBA"},  // ›
      {0x9C, "\xC5\x93"},      // œ
      {0x9D, "\xC2\x9D"},
      {0x9E, "\xC5\xBE"},  // ž
      {0x9F, "\xC5\xB8"},  // Ÿ
      {0xA0, "\xC2\xA0"},
      {0xE9, "\xC3\xA9"},
      {0xFF, "\xC3\xBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    const std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(Latin1ToUtf8(byte), c.utf8);
    EXPECT_EQ(Utf8ToLatin1(c.utf8), byte);
    std::string exactly;
    EXPECT_TRUE(Utf8ToLatin1Exactly(c.utf8, exactly));
    EXPECT_EQ(exactly, byte);
  }
  std::string all;
  for (int b = 0; b < 256; ++b)
    all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToLatin1(Latin1ToUtf8(all)), all);
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(ByteOfCodePoint(CodePointOfByte(static_cast<char>(b))), b);
}

// The control characters whose bytes Windows-1252 gives to other characters,
// characters past it, and malformed UTF-8 are refused by the exact conversion
// and become '?' in the other.
TEST(Latin1, TheExactConversionRefusesWhatTheOtherChanges) {
  const struct {
    const char* name;
    std::string utf8;
  } cases[] = {
      {"U+0080", "a\xC2\x80"},       {"U+009F", "\xC2\x9F"}, {"omega", "\xCE\xA9"},
      {"emoji", "\xF0\x9F\x98\x80"}, {"truncated", "x\xC3"}, {"stray continuation", "\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    EXPECT_FALSE(Utf8ToLatin1Exactly(c.utf8, out));
    EXPECT_NE(Utf8ToLatin1(c.utf8).find('?'), std::string::npos);
  }
  std::string out = "old";
  EXPECT_TRUE(Utf8ToLatin1Exactly("x\xE2\x82\xACy", out));
  EXPECT_EQ(out, "x\x80y");
}

TEST(Latin1, TrimmingTouchesSpacesOnly) {
  EXPECT_EQ(TrimTrailingSpaces(" a b  "), " a b");
  EXPECT_EQ(TrimSpaces("  a b  "), "a b");
  EXPECT_EQ(TrimSpaces("\ta\t"), "\ta\t");
  EXPECT_EQ(TrimSpaces("   "), "");
}

}  // namespace
}  // namespace zorv
