/*
 * Reads strict JSON from UTF-8 text into a tree of JsonValue, turns byte offsets into line and
 * column, and quotes strings for output. The parser descends recursively: Document reads one
 * value, and objects and arrays call readValue again for their contents. Its methods share the
 * cursor at_, which only moves forward. The first failure fills the caller's JsonError and returns
 * false through every level, so parsing stops there.
 */
#include "tokens/Json.h"

#include <cstdint>

namespace zorv::tokens {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Expects a code up to 0x10FFFF that is no surrogate; readEscape ensures both. For 0xE9 the
// two-byte branch gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  std::size_t length;
  std::uint32_t code;
  if (lead < 0x80)
    return 1;
  // C0 and C1 are left out because they could only start overlong forms of ASCII, so two-byte
  // sequences need no overlong check below. Stray continuation bytes and F5 upwards end in the
  // last branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  // Must come before the loop, which would otherwise read past the end of a cut-off sequence.
  if (at + length > text.size())
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80)
      return 0;
    // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
      (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
    return 0;
  return length;
}

// Good for one document, since at_ is never reset. The text and the error object are only
// referenced and must outlive the parser.
class Parser {
 public:
  Parser(std::string_view text, JsonError& error) : text_(text), error_(error) {}

  std::optional<JsonValue> Document() {
    // A byte order mark is skipped but still counts in offsets, which PositionOf allows for.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF")
      at_ = 3;
    JsonValue value;
    if (!readValue(value, 0))
      return std::nullopt;
    skipSpace();
    if (at_ < text_.size()) {
      fail("unexpected text after the end of the document");
      return std::nullopt;
    }
    return value;
  }

 private:
  // Returns false so that a caller can report and leave in one statement.
  bool fail(std::string what) { return failAt(at_, std::move(what)); }
  bool failAt(std::size_t offset, std::string what) {
    error_.offset = offset;
    error_.what = std::move(what);
    return false;
  }

  void skipSpace() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }

  // Moves past `word` when the text goes on with it.
  bool accept(std::string_view word) {
    // Near the end substr just gives fewer characters, so the comparison fails without a length
    // check. This needs at_ to be no greater than the text size.
    if (text_.substr(at_, word.size()) != word)
      return false;
    at_ += word.size();
    return true;
  }

  bool readValue(JsonValue& value, int depth) {
    skipSpace();
    value.offset = at_;
    if (at_ >= text_.size())
      return fail("unexpected end of the file, a value was expected");
    char c = text_[at_];
    if (c == '{' || c == '[') {
      // Bounds the recursion, so deeply nested input can't exhaust the stack. The outermost value
      // has depth 0; with a limit of 2, [[1]] would pass and [[[1]]] would fail.
      if (depth >= kJsonDepthLimit)
        return fail("arrays and objects nest too deep");
      return c == '{' ? readObject(value, depth + 1) : readArray(value, depth + 1);
    }
    if (c == '"') {
      value.kind = JsonValue::Kind::String;
      return readString(value.text);
    }
    if (c == '-' || IsDigit(c)) {
      value.kind = JsonValue::Kind::Number;
      return readNumber(value.text);
    }
    // No word end is checked: "truex" passes here and fails at the 'x', where the caller expects a
    // separator, a bracket or the end.
    if (accept("true") || accept("false")) {
      value.kind = JsonValue::Kind::Boolean;
      value.boolean = c == 't';
      return true;
    }
    // Nothing is set for null, so the value keeps the kind it was constructed with.
    if (accept("null"))
      return true;
    return fail("a value was expected");
  }

  bool readObject(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::Object;
    ++at_;
    skipSpace();
    if (accept("}"))
      return true;
    while (true) {
      skipSpace();
      if (at_ >= text_.size() || text_[at_] != '"')
        return fail("a key in double quotes was expected");
      JsonMember member;
      member.offset = at_;
      if (!readString(member.key))
        return false;
      for (const JsonMember& earlier : value.members)
        if (earlier.key == member.key)
          return failAt(member.offset, "the key \"" + member.key + "\" is given twice");
      skipSpace();
      if (!accept(":"))
        return fail("':' was expected after the key");
      if (!readValue(member.value, depth))
        return false;
      value.members.push_back(std::move(member));
      skipSpace();
      // After a comma the loop demands another key, so a trailing comma as in {"a":1,} is refused;
      // readArray does the same by demanding a value.
      if (accept(","))
        continue;
      if (accept("}"))
        return true;
      return fail("',' or '}' was expected");
    }
  }

  bool readArray(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::Array;
    ++at_;
    skipSpace();
    if (accept("]"))
      return true;
    while (true) {
      JsonValue item;
      if (!readValue(item, depth))
        return false;
      value.items.push_back(std::move(item));
      skipSpace();
      if (accept(","))
        continue;
      if (accept("]"))
        return true;
      return fail("',' or ']' was expected");
    }
  }

  bool readNumber(std::string& out) {
    std::size_t start = at_;
    if (text_[at_] == '-')
      ++at_;
    auto digits = [&] {
      std::size_t first = at_;
      while (at_ < text_.size() && IsDigit(text_[at_]))
        ++at_;
      return at_ > first;
    };
    // A leading zero ends the whole part at once: for "012" only "0" is read, and the caller then
    // refuses the "12".
    if (!accept("0") && !digits())
      return fail("a digit was expected");
    if (accept(".")) {
      if (!digits())
        return fail("a digit was expected after the decimal point");
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-'))
        ++at_;
      if (!digits())
        return fail("a digit was expected in the exponent");
    }
    // The number is kept as its source text, so no digits are lost to rounding or overflow here.
    out.assign(text_.substr(start, at_ - start));
    return true;
  }

  // Four hex digits after "\u"; -1 when they are not.
  long hex4() {
    if (at_ + 4 > text_.size())
      return -1;
    long code = 0;
    for (int i = 0; i < 4; ++i) {
      int digit = HexValue(text_[at_ + i]);
      if (digit < 0)
        return -1;
      code = code * 16 + digit;
    }
    // The cursor moves only after all four digits have proved valid.
    at_ += 4;
    return code;
  }

  bool readString(std::string& out) {
    ++at_;
    out.clear();
    while (true) {
      if (at_ >= text_.size())
        return fail("the string has no closing double quote");
      // Where char is signed, bytes from 0x80 up would be negative and pass for control characters
      // without this cast.
      unsigned char c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20)
        return fail("a control character must be written as an escape such as \\n");
      if (c == '\\') {
        if (!readEscape(out))
          return false;
        continue;
      }
      std::size_t length = Utf8SequenceLength(text_, at_);
      if (length == 0)
        return fail("the text is not valid UTF-8");
      // Copies a checked sequence whole, so raw text enters the result only as well-formed UTF-8.
      out.append(text_.substr(at_, length));
      at_ += length;
    }
  }

  bool readEscape(std::string& out) {
    // Remembers the backslash, so errors point at the start of the escape and not at the spot
    // where reading stopped.
    std::size_t start = at_;
    ++at_;
    if (at_ >= text_.size())
      return fail("the string has no closing double quote");
    char c = text_[at_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out += c;
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        break;
      default:
        return failAt(start, "unknown escape");
    }
    long code = hex4();
    if (code < 0)
      return failAt(start, "\\u must be followed by four hexadecimal digits");
    if (code >= 0xDC00 && code <= 0xDFFF)
      return failAt(start, "a low surrogate without a high surrogate before it");
    if (code >= 0xD800 && code <= 0xDBFF) {
      long low = accept("\\u") ? hex4() : -1;
      if (low < 0xDC00 || low > 0xDFFF)
        return failAt(start, "a high surrogate without a low surrogate after it");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUtf8(out, static_cast<std::uint32_t>(code));
    return true;
  }

  std::string_view text_;
  JsonError& error_;
  std::size_t at_ = 0;
};

}  // namespace

// The tree holds its own copies of keys and texts, so the input may go away afterwards. On success
// the error object is left untouched.
std::optional<JsonValue> ParseJson(std::string_view utf8, JsonError& error) {
  return Parser(utf8, error).Document();
}

JsonPosition PositionOf(std::string_view utf8, std::size_t offset) {
  JsonPosition position;
  // Columns count characters, not bytes: continuation bytes and a leading byte order mark add
  // nothing. In "a\néx" the 'x' at offset 4 is in column 2 of its line. An offset past the end
  // gives the end position.
  for (std::size_t i = 0; i < offset && i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c == '\n') {
      ++position.line;
      position.column = 1;
    } else if ((c & 0xC0) != 0x80 && !(i < 3 && utf8.substr(0, 3) == "\xEF\xBB\xBF")) {
      ++position.column;
    }
  }
  return position;
}

// Bytes from 0x80 up are copied unchecked, so the output is valid UTF-8 only when the input is.
std::string JsonQuote(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += kHex[(c >> 4) & 0xF];
          out += kHex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace zorv::tokens
