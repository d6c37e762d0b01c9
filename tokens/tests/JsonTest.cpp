/*
 * Tests JSON handling from three sides: texts parsed into a tree of values, an event reader
 * stepped over a source, and quoting that has to parse back. A failed parse leaves a byte offset
 * and a message in its JsonError, and PositionOf turns that offset into a line and column, so it
 * needs the same text again. Events flattens a reader's run into strings, which lets two runs over
 * different sources, or a run and a written list, be compared in one step.
 */
#include "tokens/Json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorv::tokens {
namespace {

TEST(Json, ReadsValuesWithTheirOffsetsAndDecodesEscapes) {
  JsonError error;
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
  // Numbers keep their spelling from the document, so the exponent form is compared as text.
  EXPECT_EQ(list.items[1].text, "-2.5e3");
  EXPECT_TRUE(list.items[2].boolean);
  EXPECT_EQ(list.items[3].kind, JsonValue::Kind::Null);
  EXPECT_EQ(value->members[1].value.text, "x\n\xC3\xA9\xF0\x9F\x98\x80\"\\/");
  EXPECT_EQ(value->members[2].value.text, "\xC3\xA9");
  // A member's offset is that of its key's opening quote. The prefix given here matches the parsed
  // text up to that key, byte order mark included, so the offset still fits; after the newline and
  // one space the quote is at column 2.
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
  // Columns count characters, not bytes: in the first UTF-8 case the stray byte is at offset 3 but
  // column 3, since é before it fills two bytes. A bad escape is reported at its backslash, a text
  // that ends early one past its last character. "01" reads as a complete 0 followed by extra
  // text, and the depth case fails at the first bracket beyond the limit.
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

// Gives the text one byte per read, so that every escape, character and
// number of it straddles the reader's pieces.
class TrickleSource : public JsonSource {
 public:
  explicit TrickleSource(std::string_view text) : text_(text) {}
  std::ptrdiff_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override {
    // A request for zero bytes stays zero, since asking for one would overrun the caller's buffer.
    return text_.ReadAt(offset, buffer, size == 0 ? 0 : 1);
  }

 private:
  JsonTextSource text_;
};

// Every event of a document as "kind@offset:text", and the fault if any.
std::vector<std::string> Events(JsonSource& source, std::size_t textLimit = JsonReader::kWhole) {
  JsonError error;
  JsonReader reader(source, error, textLimit);
  std::vector<std::string> events;
  // The loop has no condition of its own; it ends only through the return on End or Fault.
  for (JsonEvent event = reader.Next();; event = reader.Next()) {
    std::string line =
        std::to_string(static_cast<int>(event)) + "@" + std::to_string(reader.Offset());
    if (event == JsonEvent::Key || event == JsonEvent::String || event == JsonEvent::Number)
      line.append(":").append(reader.Text()).append(reader.TextCut() ? "~" : "");
    if (event == JsonEvent::Key || event == JsonEvent::String)
      line.append("^")
          .append(std::to_string(reader.HighestCharacter()))
          .append(reader.HasNul() ? " NUL" : "");
    // A fault replaces the line built so far, taking its offset from the error instead of the
    // reader.
    if (event == JsonEvent::Fault)
      line = "fault@" + std::to_string(error.offset) + ":" + error.what;
    events.push_back(line);
    if (event == JsonEvent::End || event == JsonEvent::Fault)
      return events;
  }
}

TEST(Json, ReadInPiecesReadsTheSame) {
  const std::string document =
      std::string("\xEF\xBB\xBF{\"a\": [1, -2.5e+3, true, false, null], ") +
      "\"b\": \"x\\n\\u00e9\\ud83d\\ude00\\\"\", " +
      "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\": {}, \"c\": [[], {\"d\": \"\\u0000\"}]}";
  const std::string texts[] = {
      document, "[1, 2", "\"\xC3\xA9\xC3\"", "\"\\ud800\\u0041\"", "{\"a\": 1} x", "  12e",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    JsonTextSource whole(text);
    TrickleSource pieces(text);
    EXPECT_EQ(Events(pieces), Events(whole));
  }
}

TEST(Json, TextsAreKeptUpToTheLimitAndCheckedWhole) {
  // "é" takes two bytes: a limit of 4 keeps "aé" of "aééb€", never half a character.
  const std::string text =
      "[\"a\xC3\xA9\xC3\xA9"
      "b\xE2\x82\xAC\", \"\\u0000x\", \"ab\", 123456]";
  JsonTextSource source(text);
  // The leading digits are JsonEvent values. 8364 is €, which lies beyond the cut, so the highest
  // character covers the whole string and not just the kept part. The NUL entry gives its length,
  // 15, because a plain literal would stop at the NUL.
  EXPECT_EQ(Events(source, 4), (std::vector<std::string>{
                                   "2@0",
                                   "5@1:a\xC3\xA9~^8364",
                                   std::string("5@14:\0x^120 NUL", 15),
                                   "5@25:ab^98",
                                   "6@31:1234~",
                                   "3@37",
                                   "9@37",
                               }));
}

TEST(Json, QuotedTextReadsBackUnchanged) {
  const std::string text = "tab\t \"q\" \\ \r\n \x01 \x7F \xC3\xA9 end";
  std::string quoted = JsonQuote(text);
  EXPECT_EQ(quoted, std::string("\"tab\\t \\\"q\\\" \\\\ \\r\\n \\u0001 \x7F \xC3\xA9 end\""));
  JsonError error;
  std::optional<JsonValue> back = ParseJson(quoted, error);
  ASSERT_TRUE(back) << error.what;
  EXPECT_EQ(back->text, text);
}

}  // namespace
}  // namespace zorv::tokens
