#include "common/Latin1.h"

#include <gtest/gtest.h>

namespace zorv {
namespace {

TEST(Latin1, CaseMappingCoversAsciiAndLatin1Letters) {
  EXPECT_EQ(UpperLatin1("abc\xE9\xFE\xF7\xDF\xFF"), "ABC\xC9\xDE\xF7\xDF\xFF");
  EXPECT_EQ(LowerLatin1("ABC\xC9\xDE\xD7"), "abc\xE9\xFE\xD7");
  EXPECT_EQ(UpperLatin1("1+[x]"), "1+[X]");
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
  EXPECT_EQ(Utf8ToLatin1("\xE2\x82\xAC"), "?");  // euro sign
  EXPECT_EQ(Utf8ToLatin1("a\xC3"), "a?");        // truncated sequence
  // Long ASCII runs before, between and after other characters, and a
  // reused buffer that held something longer.
  const std::string ascii = "0123456789abcdefghij";
  std::string out = std::string(100, 'x');
  Latin1ToUtf8(ascii + "\xE9" + ascii + "\xFF" + ascii, out);
  EXPECT_EQ(out, ascii + "\xC3\xA9" + ascii + "\xC3\xBF" + ascii);
  EXPECT_EQ(Utf8ToLatin1(ascii + "\xC3\xA9" + ascii + "\xE2\x82\xAC"),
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

TEST(Latin1, TrimmingTouchesSpacesOnly) {
  EXPECT_EQ(TrimTrailingSpaces(" a b  "), " a b");
  EXPECT_EQ(TrimSpaces("  a b  "), "a b");
  EXPECT_EQ(TrimSpaces("\ta\t"), "\ta\t");
  EXPECT_EQ(TrimSpaces("   "), "");
}

}  // namespace
}  // namespace zorv
