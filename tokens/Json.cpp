/*
 * Reads JSON as a stream of events from a source of bytes, builds a value tree from them, and
 * writes quoted strings. JsonReader keeps a sliding buffer over the source; Next uses expect_ and
 * the stack of open containers to decide what may come, and the read methods consume it and set
 * the next state. Offsets are absolute byte positions in the source, which PositionOf turns into
 * line and column when a message needs them. The first fault is final: it fills the caller's
 * JsonError and Next repeats Fault from then on. ParseJson runs Build over these events and adds
 * the check for duplicate keys.
 */
#include "tokens/Json.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "common/Latin1.h"
#include "platform/RegularFile.h"

namespace zorv::tokens {

namespace {

// Bytes read from the source at a time.
constexpr std::size_t kChunk = std::size_t{64} * 1024;

// Takes an int so that the -1 peek gives at the end of the source can be passed straight in.
bool IsDigit(int c) {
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

// `out` needs room for four bytes. The code is not checked here: readEscape has already joined
// surrogate pairs and refused lone ones. U+00E9 becomes C3 A9, from 0xC0 | 3 and 0x80 | 0x29.
std::size_t EncodeUtf8(std::uint32_t code, char* out) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0;
// `code` receives its code point.
std::size_t Utf8SequenceLength(std::string_view text, std::uint32_t& code) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Needs at least one byte in `text`; readString has made sure of it.
  unsigned char lead = byte(0);
  std::size_t length;
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  // C0 and C1 could only begin overlong forms, and F5 and above only values past U+10FFFF, so they
  // fall through to the refusal below.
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
  if (length > text.size())
    return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80)
      return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
  if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
      (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
    return 0;
  return length;
}

}  // namespace

std::ptrdiff_t JsonTextSource::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) {
  // Zero bytes mean the end. The test also keeps the subtraction below from wrapping around.
  if (offset >= text_.size())
    return 0;
  std::size_t count = std::min<std::size_t>(size, text_.size() - offset);
  std::memcpy(buffer, text_.data() + offset, count);
  return static_cast<std::ptrdiff_t>(count);
}

JsonFileSource::~JsonFileSource() {
  if (fd_ >= 0)
    ::close(fd_);
}

int JsonFileSource::Open(const std::string& path) {
  if (fd_ >= 0)
    ::close(fd_);
  return platform::OpenRegularFile(path, fd_);
}

// pread takes its own offset and leaves the file position alone, so several readers can share one
// source. It may return fewer bytes than asked for, which is why ensure loops.
std::ptrdiff_t JsonFileSource::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) {
  if (fd_ < 0) {
    // ensure records errno after a negative result, so it has to be set here too.
    errno = EBADF;
    return -1;
  }
  while (true) {
    ssize_t got = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR)
      continue;
    return got;
  }
}

JsonReader::JsonReader(JsonSource& source, JsonError& error, std::size_t textLimit)
    : source_(source), error_(error), textLimit_(textLimit), buffer_(kChunk) {
  // A byte order mark is skipped if present, but still counts in the offsets. When it is missing,
  // accept consumes nothing.
  accept("\xEF\xBB\xBF");
}

// Reads a single value that starts at `offset` inside a larger document. `depth` is the nesting
// around it, so that the depth limit still applies to the whole; what follows the value, such as
// the comma of an enclosing array, is not looked at.
JsonReader::JsonReader(JsonSource& source, JsonError& error, std::uint64_t offset, int depth,
                       std::size_t textLimit)
    : source_(source),
      error_(error),
      textLimit_(textLimit),
      baseDepth_(depth),
      single_(true),
      buffer_(kChunk),
      bufferOffset_(offset) {}

// Makes at least `count` unread bytes available, unless the source ends
// first; false then.
bool JsonReader::ensure(std::size_t count) {
  // `count` must not exceed the buffer's size, or the read below would be asked for zero bytes and
  // take that for the end.
  while (end_ - begin_ < count) {
    if (atEnd_)
      return false;
    // The unread bytes move to the front to make room. Indices into the buffer taken before a call
    // to ensure are stale after it, while absolute offsets stay right because bufferOffset_ grows
    // by the same amount.
    if (begin_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      bufferOffset_ += begin_;
      end_ -= begin_;
      begin_ = 0;
    }
    std::ptrdiff_t got =
        source_.ReadAt(bufferOffset_ + end_, buffer_.data() + end_, buffer_.size() - end_);
    if (got <= 0) {
      // A read error looks like the end of the source to the parser; remembering it lets failAt
      // name the real cause instead of a syntax error.
      if (got < 0)
        readError_ = errno;
      atEnd_ = true;
      return false;
    }
    end_ += static_cast<std::size_t>(got);
  }
  return true;
}

// The cast keeps bytes from 0x80 up positive, so -1 can only mean that nothing is left.
int JsonReader::peek() {
  return ensure(1) ? static_cast<unsigned char>(buffer_[begin_]) : -1;
}

void JsonReader::skipSpace() {
  while (true) {
    while (begin_ < end_) {
      char c = buffer_[begin_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
        return;
      ++begin_;
    }
    if (!ensure(1))
      return;
  }
}

// Consumes the whole word or nothing, so callers can try one alternative after another.
bool JsonReader::accept(std::string_view word) {
  if (!ensure(word.size()) || std::string_view(buffer_.data() + begin_, word.size()) != word)
    return false;
  begin_ += word.size();
  return true;
}

JsonEvent JsonReader::fail(std::string what) {
  return failAt(at(), std::move(what));
}

JsonEvent JsonReader::failAt(std::uint64_t offset, std::string what) {
  if (readError_ != 0)
    what = std::string("the file could not be read to its end: ") + std::strerror(readError_);
  error_.offset = static_cast<std::size_t>(offset);
  error_.what = std::move(what);
  faulted_ = true;
  return JsonEvent::Fault;
}

// A true entry on the stack is an object, a false one an array. At the end of a container its own
// entry must be popped first, since the state comes from what encloses it.
JsonEvent JsonReader::afterValue(JsonEvent event) {
  if (stack_.empty())
    expect_ = Expect::Done;
  else
    expect_ = stack_.back() ? Expect::CommaOrObjectEnd : Expect::CommaOrArrayEnd;
  return event;
}

// One call gives one event. For {"a":1} the states run Value, FirstKeyOrEnd, Colon,
// CommaOrObjectEnd, Done, and the events are ObjectBegin, Key, Number, ObjectEnd and End.
JsonEvent JsonReader::Next() {
  if (faulted_)
    return JsonEvent::Fault;
  switch (expect_) {
    case Expect::Done:
      if (!single_) {
        skipSpace();
        // A failed read also makes peek return -1, so without the second test a broken file could
        // pass for a finished document.
        if (peek() >= 0 || readError_ != 0)
          return fail("unexpected text after the end of the document");
      }
      return JsonEvent::End;
    case Expect::Value:
      return readValue();
    case Expect::FirstKeyOrEnd:
    case Expect::Key:
      skipSpace();
      offset_ = at();
      // The closing brace is accepted only right after the opening one; after a comma the state is
      // Key, so {"a":1,} fails.
      if (expect_ == Expect::FirstKeyOrEnd && accept("}")) {
        stack_.pop_back();
        return afterValue(JsonEvent::ObjectEnd);
      }
      if (peek() != '"')
        return fail("a key in double quotes was expected");
      expect_ = Expect::Colon;
      return readString(JsonEvent::Key);
    case Expect::Colon:
      skipSpace();
      if (!accept(":"))
        return fail("':' was expected after the key");
      return readValue();
    case Expect::CommaOrObjectEnd:
      skipSpace();
      offset_ = at();
      if (accept(",")) {
        expect_ = Expect::Key;
        // Recurses just once, because the Key state returns without calling Next.
        return Next();
      }
      if (accept("}")) {
        stack_.pop_back();
        return afterValue(JsonEvent::ObjectEnd);
      }
      return fail("',' or '}' was expected");
    case Expect::FirstValueOrEnd:
      skipSpace();
      offset_ = at();
      if (accept("]")) {
        stack_.pop_back();
        return afterValue(JsonEvent::ArrayEnd);
      }
      return readValue();
    case Expect::CommaOrArrayEnd:
      skipSpace();
      offset_ = at();
      // Goes to readValue rather than back to FirstValueOrEnd, so that [1,] fails at the bracket.
      if (accept(","))
        return readValue();
      if (accept("]")) {
        stack_.pop_back();
        return afterValue(JsonEvent::ArrayEnd);
      }
      return fail("',' or ']' was expected");
  }
  return fail("unexpected state");
}

bool JsonReader::SkipValue(JsonEvent first) {
  if (first == JsonEvent::Fault)
    return false;
  if (first != JsonEvent::ObjectBegin && first != JsonEvent::ArrayBegin)
    return true;
  // Next has already counted the container that `first` opened, so its end is the one that brings
  // the depth back to one less. Ends of inner containers leave a greater depth and are passed
  // over.
  const int outside = Depth() - 1;
  while (true) {
    JsonEvent event = Next();
    if (event == JsonEvent::Fault)
      return false;
    if ((event == JsonEvent::ObjectEnd || event == JsonEvent::ArrayEnd) && Depth() == outside)
      return true;
  }
}

JsonEvent JsonReader::readValue() {
  skipSpace();
  offset_ = at();
  int c = peek();
  if (c < 0)
    return fail("unexpected end of the file, a value was expected");
  if (c == '{' || c == '[') {
    // Tested before the push; the limit also bounds the recursion of Build.
    if (Depth() >= kJsonDepthLimit)
      return fail("arrays and objects nest too deep");
    ++begin_;
    stack_.push_back(c == '{');
    expect_ = c == '{' ? Expect::FirstKeyOrEnd : Expect::FirstValueOrEnd;
    return c == '{' ? JsonEvent::ObjectBegin : JsonEvent::ArrayBegin;
  }
  if (c == '"')
    return readString(JsonEvent::String);
  if (c == '-' || IsDigit(c))
    return readNumber();
  // What follows the word is left to the next call: in [truex] the x fails there as a missing
  // comma or bracket.
  if (accept("true") || accept("false")) {
    boolean_ = c == 't';
    return afterValue(JsonEvent::Boolean);
  }
  if (accept("null"))
    return afterValue(JsonEvent::Null);
  return fail("a value was expected");
}

// Keeps a piece whole or not at all, so that no character is split, and once cut adds nothing
// more. With a limit of 4 and "abc" kept, a two-byte character would make 5: the text stays "abc",
// even if a single byte follows.
void JsonReader::keep(const char* bytes, std::size_t size) {
  if (textCut_)
    return;
  if (textLimit_ != kWhole && text_.size() + size > textLimit_) {
    textCut_ = true;
    return;
  }
  text_.append(bytes, size);
}

void JsonReader::keepCode(std::uint32_t code) {
  highest_ = std::max(highest_, code);
  outside_ = outside_ || !IsEightBitCharacter(code);
  // A NUL can come only from an escape, since readString refuses raw control characters.
  hasNul_ = hasNul_ || code == 0;
  char bytes[4];
  keep(bytes, EncodeUtf8(code, bytes));
}

// Expects the opening quote at begin_. Reading goes on past the text limit, so the string is still
// checked to its end and highest_, outside_ and hasNul_ describe all of it, not just the part
// kept.
JsonEvent JsonReader::readString(JsonEvent event) {
  offset_ = at();
  ++begin_;
  text_.clear();
  textCut_ = false;
  highest_ = 0;
  outside_ = false;
  hasNul_ = false;
  while (true) {
    if (!ensure(1))
      return fail("the string has no closing double quote");
    unsigned char c = static_cast<unsigned char>(buffer_[begin_]);
    if (c == '"') {
      ++begin_;
      // For a key, Next has already set the state to Colon, which afterValue would overwrite.
      return event == JsonEvent::Key ? JsonEvent::Key : afterValue(JsonEvent::String);
    }
    if (c < 0x20)
      return fail("a control character must be written as an escape such as \\n");
    if (c == '\\') {
      if (!readEscape())
        return JsonEvent::Fault;
      continue;
    }
    if (c < 0x80) {
      // A run of plain ASCII, kept at once.
      std::size_t run = begin_;
      unsigned char highest = 0;
      while (run < end_) {
        unsigned char b = static_cast<unsigned char>(buffer_[run]);
        if (b == '"' || b == '\\' || b < 0x20 || b >= 0x80)
          break;
        highest = std::max(highest, b);
        ++run;
      }
      highest_ = std::max<std::uint32_t>(highest_, highest);
      std::size_t size = run - begin_;
      // ASCII can be cut at any byte, so the run fills the text up to the limit: with a limit of
      // 5, "abc" kept and "defg" to come, "de" is added. The call to keep below then does nothing,
      // as textCut_ is set.
      if (!textCut_ && textLimit_ != kWhole && text_.size() + size > textLimit_) {
        text_.append(buffer_.data() + begin_, textLimit_ - text_.size());
        textCut_ = true;
      }
      keep(buffer_.data() + begin_, size);
      begin_ = run;
      continue;
    }
    // The result is ignored on purpose: near the end of the source fewer than four bytes may be
    // left and still hold a whole character, so the view is cut to what is there.
    ensure(4);
    std::uint32_t code = 0;
    std::size_t length = Utf8SequenceLength(
        std::string_view(buffer_.data() + begin_, std::min<std::size_t>(4, end_ - begin_)), code);
    if (length == 0)
      return fail("the text is not valid UTF-8");
    highest_ = std::max(highest_, code);
    outside_ = outside_ || !IsEightBitCharacter(code);
    keep(buffer_.data() + begin_, length);
    begin_ += length;
  }
}

// Returns -1 and consumes nothing unless four hexadecimal digits follow.
long JsonReader::hex4() {
  if (!ensure(4))
    return -1;
  long code = 0;
  for (int i = 0; i < 4; ++i) {
    int digit = HexValue(buffer_[begin_ + static_cast<std::size_t>(i)]);
    if (digit < 0)
      return -1;
    code = code * 16 + digit;
  }
  begin_ += 4;
  return code;
}

bool JsonReader::readEscape() {
  // The backslash's offset, where a bad escape is reported rather than at the character that gave
  // it away.
  const std::uint64_t start = at();
  ++begin_;
  if (!ensure(1)) {
    fail("the string has no closing double quote");
    return false;
  }
  char c = buffer_[begin_++];
  switch (c) {
    case '"':
    case '\\':
    case '/':
      keepCode(static_cast<unsigned char>(c));
      return true;
    case 'b':
      keepCode('\b');
      return true;
    case 'f':
      keepCode('\f');
      return true;
    case 'n':
      keepCode('\n');
      return true;
    case 'r':
      keepCode('\r');
      return true;
    case 't':
      keepCode('\t');
      return true;
    case 'u':
      break;
    default:
      failAt(start, "unknown escape");
      return false;
  }
  long code = hex4();
  if (code < 0) {
    failAt(start, "\\u must be followed by four hexadecimal digits");
    return false;
  }
  if (code >= 0xDC00 && code <= 0xDFFF) {
    failAt(start, "a low surrogate without a high surrogate before it");
    return false;
  }
  if (code >= 0xD800 && code <= 0xDBFF) {
    long low = accept("\\u") ? hex4() : -1;
    if (low < 0xDC00 || low > 0xDFFF) {
      failAt(start, "a high surrogate without a low surrogate after it");
      return false;
    }
    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
  }
  keepCode(static_cast<std::uint32_t>(code));
  return true;
}

// Checks the form and keeps the digits as text, without converting them, so no precision or range
// is lost here.
JsonEvent JsonReader::readNumber() {
  offset_ = at();
  text_.clear();
  textCut_ = false;
  auto take = [&] {
    keep(buffer_.data() + begin_, 1);
    ++begin_;
  };
  auto digits = [&] {
    bool any = false;
    while (IsDigit(peek())) {
      take();
      any = true;
    }
    return any;
  };
  if (peek() == '-')
    take();
  // A leading zero stands alone: in [01] the number is 0, and the 1 then fails where a comma or
  // bracket was expected.
  if (peek() == '0')
    take();
  else if (!digits())
    return fail("a digit was expected");
  if (peek() == '.') {
    take();
    if (!digits())
      return fail("a digit was expected after the decimal point");
  }
  if (peek() == 'e' || peek() == 'E') {
    take();
    if (peek() == '+' || peek() == '-')
      take();
    if (!digits())
      return fail("a digit was expected in the exponent");
  }
  return afterValue(JsonEvent::Number);
}

namespace {

// Builds the value that `event` begins, calling itself for members and items. False means that
// `error` is filled, by the reader or by the duplicate check. `value` must be newly made, as a
// null leaves its kind untouched.
bool Build(JsonReader& reader, JsonEvent event, JsonValue& value, JsonError& error) {
  value.offset = static_cast<std::size_t>(reader.Offset());
  switch (event) {
    case JsonEvent::ObjectBegin: {
      value.kind = JsonValue::Kind::Object;
      std::unordered_set<std::string> keys;
      while (true) {
        event = reader.Next();
        if (event == JsonEvent::ObjectEnd)
          return true;
        if (event != JsonEvent::Key)
          return false;
        JsonMember member;
        // Copied before the value is read, because the reader has one text that the next string or
        // number replaces.
        member.key = reader.Text();
        member.offset = static_cast<std::size_t>(reader.Offset());
        if (!keys.insert(member.key).second) {
          error.offset = member.offset;
          error.what = "the key \"" + member.key + "\" is given twice";
          return false;
        }
        if (!Build(reader, reader.Next(), member.value, error))
          return false;
        value.members.push_back(std::move(member));
      }
    }
    case JsonEvent::ArrayBegin:
      value.kind = JsonValue::Kind::Array;
      while (true) {
        event = reader.Next();
        if (event == JsonEvent::ArrayEnd)
          return true;
        JsonValue item;
        // A Fault is not tested for in the loop: it is passed on as an event and ends in the
        // default case.
        if (!Build(reader, event, item, error))
          return false;
        value.items.push_back(std::move(item));
      }
    case JsonEvent::String:
    case JsonEvent::Number:
      value.kind = event == JsonEvent::String ? JsonValue::Kind::String : JsonValue::Kind::Number;
      value.text = reader.Text();
      return true;
    case JsonEvent::Boolean:
      value.kind = JsonValue::Kind::Boolean;
      value.boolean = reader.Boolean();
      return true;
    case JsonEvent::Null:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<JsonValue> ParseJson(std::string_view utf8, JsonError& error) {
  JsonTextSource source(utf8);
  JsonReader reader(source, error);
  JsonValue value;
  // The last Next must give End, which turns text after the document into a failure.
  if (!Build(reader, reader.Next(), value, error) || reader.Next() != JsonEvent::End)
    return std::nullopt;
  return value;
}

// Rereads the source from its start up to `offset`, so it suits an occasional message rather than
// frequent use. If the source ends early, the position reached so far is returned.
JsonPosition PositionOf(JsonSource& source, std::uint64_t offset) {
  JsonPosition position;
  std::vector<char> chunk(kChunk);
  bool bom = false;
  for (std::uint64_t at = 0; at < offset;) {
    std::ptrdiff_t got =
        source.ReadAt(at, chunk.data(), std::min<std::uint64_t>(chunk.size(), offset - at));
    if (got <= 0)
      break;
    if (at == 0 && got >= 3 && std::string_view(chunk.data(), 3) == "\xEF\xBB\xBF")
      bom = true;
    for (std::ptrdiff_t i = 0; i < got; ++i) {
      unsigned char c = static_cast<unsigned char>(chunk[static_cast<std::size_t>(i)]);
      if (c == '\n') {
        ++position.line;
        // Columns count characters, not bytes: continuation bytes and a byte order mark add
        // nothing. In the six bytes C3 A9 3D 0A 61 62, offset 5 is column 2 of the second line.
        position.column = 1;
      } else if ((c & 0xC0) != 0x80 && !(bom && at + static_cast<std::uint64_t>(i) < 3)) {
        ++position.column;
      }
    }
    at += static_cast<std::uint64_t>(got);
  }
  return position;
}

JsonPosition PositionOf(std::string_view utf8, std::size_t offset) {
  JsonTextSource source(utf8);
  return PositionOf(source, offset);
}

// Copies stretches that need no escape in one go; `plain` marks where the current one starts. The
// input must already be UTF-8, since bytes from 0x80 up pass through unchecked.
void AppendJsonQuoted(std::string& out, std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    char c = utf8[i];
    const char* escape = nullptr;
    switch (c) {
      case '"':
        escape = "\\\"";
        break;
      case '\\':
        escape = "\\\\";
        break;
      case '\n':
        escape = "\\n";
        break;
      case '\r':
        escape = "\\r";
        break;
      case '\t':
        escape = "\\t";
        break;
      default:
        // The continue belongs to the loop and leaves the stretch open. Without the cast, bytes
        // from 0x80 up would be negative where char is signed and be taken for control characters.
        if (static_cast<unsigned char>(c) >= 0x20)
          continue;
    }
    out.append(utf8.data() + plain, i - plain);
    plain = i + 1;
    if (escape != nullptr) {
      out += escape;
    } else {
      out += "\\u00";
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    }
  }
  // Adds the stretch after the last escape, or the whole text if there was none.
  out.append(utf8.data() + plain, utf8.size() - plain);
  out += '"';
}

std::string JsonQuote(std::string_view utf8) {
  std::string out;
  AppendJsonQuoted(out, utf8);
  return out;
}

}  // namespace zorv::tokens
