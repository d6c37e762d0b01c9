/*
 * Checks that ParseJson builds the right values, that it refuses malformed text at the exact
 * place, and that the result of JsonQuote parses back to the same text. A refusal leaves an offset
 * in JsonError, which PositionOf turns into a line and a column, both counted from 1.
 */
#include "tokens/Json.h"

#include <gtest/gtest.h>

#include <string>

namespace zorv::tokens {
namespace {

TEST(Json, ReadsValuesWithTheirOffsetsAndDecodesEscapes) {
  JsonError error;
  // The text opens with a UTF-8 byte order mark, which must not count as a value. The escape for
  // U+00E9 becomes the bytes C3 A9, and the surrogate pair joins into one character, U+1F600, of
  // four bytes.
  std::optional<JsonValue> value = ParseJson(
      "\xEF\xBB\xBF{\"a\": [1, -2.5e3, true, null],\n \"b\": "
      "\"x\\n\\u00e9\\ud83d\\ude00\\\"\\\\/\","
      " \"c\": \"\xC3\xA9\"}",
      error);
  ASSERT_TRUE(value) << error.what;
  ASSERT_EQ(value->kind, JsonValue::Kind::Object);
  ASSERT_EQ(value->members.size(), 3u);
  const JsonValue& list = value->members[0].value;
  ASSERT_EQ(list.items.size(), 4u);
  EXPECT_EQ(list.items[1].text, "-2.5e3");
  EXPECT_TRUE(list.items[2].boolean);
  EXPECT_EQ(list.items[3].kind, JsonValue::Kind::Null);
  EXPECT_EQ(value->members[1].value.text, "x\n\xC3\xA9\xF0\x9F\x98\x80\"\\/");
  EXPECT_EQ(value->members[2].value.text, "\xC3\xA9");
  // The member's offset points at the opening quote of its key. After the line break a blank fills
  // column 1, so the quote stands in column 2.
  JsonPosition b =
      PositionOf("\xEF\xBB\xBF{\"a\": [1, -2.5e3, true, null],\n \"b\"", value->members[1].offset);
  EXPECT_EQ(b.line, 2);
  EXPECT_EQ(b.column, 2);
}

TEST(Json, RefusesMalformedTextAtTheRightLineAndColumn) {
  struct Case {
    std::string text;
    int line, column;
    std::string what;
  };
  // Columns count characters, not bytes: where a stray C3 is expected in column 3, the quote is
  // column 1 and the two-byte character C3 A9 is column 2.
  const Case cases[] = {
      {"", 1, 1, "unexpected end of the file"},
      {"{\"a\": 1,}", 1, 9, "a key in double quotes was expected"},
      {"{\"a\": 1\n \"b\": 2}", 2, 2, "',' or '}' was expected"},
      {"[1, 2", 1, 6, "',' or ']' was expected"},
      {"{\"a\": 1, \"a\": 2}", 1, 10, "the key \"a\" is given twice"},
      {"{\"a\": tru}", 1, 7, "a value was expected"},
      {"\"\xC3\xA9\xC3\"", 1, 3, "not valid UTF-8"},
      {"\"\xC0\xAF\"", 1, 2, "not valid UTF-8"},
      {"\"\xED\xA0\x80\"", 1, 2, "not valid UTF-8"},
      {"\"a\nb\"", 1, 3, "control character"},
      {"\"\\ud800x\"", 1, 2, "high surrogate"},
      {"\"\\udc00\"", 1, 2, "low surrogate"},
      {"\"\\x\"", 1, 2, "unknown escape"},
      {"\"\\u12\"", 1, 2, "four hexadecimal digits"},
      {"\"open", 1, 6, "no closing double quote"},
      {"01", 1, 2, "unexpected text after the end"},
      {"-", 1, 2, "a digit was expected"},
      {"1.", 1, 3, "after the decimal point"},
      {"{} {}", 1, 4, "unexpected text after the end"},
      {std::string(kJsonDepthLimit + 1, '['), 1, kJsonDepthLimit + 1, "nest too deep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    JsonError error;
    EXPECT_FALSE(ParseJson(c.text, error));
    JsonPosition at = PositionOf(c.text, error.offset);
    EXPECT_EQ(at.line, c.line);
    EXPECT_EQ(at.column, c.column);
    EXPECT_NE(error.what.find(c.what), std::string::npos) << error.what;
  }
}

TEST(Json, QuotedTextReadsBackUnchanged) {
  const std::string text = "tab\t \"q\" \\ \r\n \x01 \x7F \xC3\xA9 end";
  std::string quoted = JsonQuote(text);
  // The control character 01 has no short escape and takes the four-digit form, while 7F and the
  // UTF-8 bytes pass through unchanged.
  EXPECT_EQ(quoted, std::string("\"tab\\t \\\"q\\\" \\\\ \\r\\n \\u0001 \x7F \xC3\xA9 end\""));
  JsonError error;
  std::optional<JsonValue> back = ParseJson(quoted, error);
  ASSERT_TRUE(back) << error.what;
  EXPECT_EQ(back->text, text);
}

}  // namespace
}  // namespace zorv::tokens
