#pragma once
// A small JSON reader and the quoting the token files are written with. The
// reader refuses anything outside the JSON grammar (RFC 8259): malformed
// UTF-8, lone surrogates, control characters in strings, text after the
// value. It is a streaming reader: JsonReader hands out one event at a time
// from a JsonSource read in pieces, so a file of any size is read in a fixed
// amount of memory; each event keeps its byte offset, so that a caller can
// name the line and column of a value it does not accept. ParseJson builds a
// whole document from the events, for small texts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::tokens {

// Where the reader takes its bytes from.
class JsonSource {
 public:
  virtual ~JsonSource() = default;
  // Up to `size` bytes from `offset` into `buffer`: the count, 0 at the end,
  // -1 on a read error (errno set).
  virtual std::ptrdiff_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) = 0;
};

class JsonTextSource : public JsonSource {
 public:
  explicit JsonTextSource(std::string_view text) : text_(text) {}
  std::ptrdiff_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override;

 private:
  std::string_view text_;
};

// A regular file, read with pread so that a reader can go back to an offset.
class JsonFileSource : public JsonSource {
 public:
  JsonFileSource() = default;
  ~JsonFileSource() override;
  JsonFileSource(const JsonFileSource&) = delete;
  JsonFileSource& operator=(const JsonFileSource&) = delete;

  // 0, or the errno why the file cannot be read: EISDIR for a directory,
  // EINVAL for a pipe, a device or a socket (they could block or never end).
  int Open(const std::string& path);
  std::ptrdiff_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size) override;

 private:
  int fd_ = -1;
};

struct JsonPosition {
  int line = 1;
  int column = 1;  // counted in characters, not bytes
};

struct JsonError {
  std::size_t offset = 0;
  std::string what;
};

// Arrays and objects nest at most this deep.
inline constexpr int kJsonDepthLimit = 64;

enum class JsonEvent {
  ObjectBegin,
  ObjectEnd,
  ArrayBegin,
  ArrayEnd,
  Key,
  String,
  Number,
  Boolean,
  Null,
  End,    // the document (or the one value asked for) is complete
  Fault,  // the text is not JSON; see the JsonError
};

class JsonReader {
 public:
  // Texts (keys, strings, numbers) are kept up to `textLimit` bytes, cut at a
  // character; the rest is checked and counted but not kept.
  static constexpr std::size_t kWhole = static_cast<std::size_t>(-1);

  // Reads a whole document (a leading byte order mark is allowed).
  JsonReader(JsonSource& source, JsonError& error, std::size_t textLimit = kWhole);
  // Reads the one value that starts at `offset`, `depth` levels deep, and
  // then ends; the text after it is not looked at.
  JsonReader(JsonSource& source, JsonError& error, std::uint64_t offset, int depth,
             std::size_t textLimit);

  JsonEvent Next();
  // Consumes the rest of the value whose first event Next() just gave (an
  // ObjectBegin or ArrayBegin; nothing for a scalar). False on a fault.
  bool SkipValue(JsonEvent first);

  // Of the last event: the offset of its first byte (of a key: its quote).
  std::uint64_t Offset() const { return offset_; }
  // A Key's or String's UTF-8 contents, or a Number as written.
  const std::string& Text() const { return text_; }
  bool TextCut() const { return textCut_; }
  // The highest code point in the whole Key or String; whether it held NUL.
  std::uint32_t HighestCharacter() const { return highest_; }
  // Whether the Key or String held a character the 8-bit set (Windows-1252)
  // has no byte for.
  bool OutsideEightBit() const { return outside_; }
  bool HasNul() const { return hasNul_; }
  bool Boolean() const { return boolean_; }
  // Open arrays and objects around the reader.
  int Depth() const { return static_cast<int>(stack_.size()) + baseDepth_; }

 private:
  enum class Expect {
    Value,
    FirstKeyOrEnd,
    Key,
    Colon,
    CommaOrObjectEnd,
    FirstValueOrEnd,
    CommaOrArrayEnd,
    Done
  };

  bool ensure(std::size_t count);
  int peek();
  void skipSpace();
  bool accept(std::string_view word);
  JsonEvent fail(std::string what);
  JsonEvent failAt(std::uint64_t offset, std::string what);
  JsonEvent readValue();
  JsonEvent afterValue(JsonEvent event);
  JsonEvent readString(JsonEvent event);
  bool readEscape();
  long hex4();
  JsonEvent readNumber();
  void keep(const char* bytes, std::size_t size);
  void keepCode(std::uint32_t code);

  JsonSource& source_;
  JsonError& error_;
  std::size_t textLimit_;
  int baseDepth_ = 0;
  bool single_ = false;

  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;  // the unread part of buffer_
  std::uint64_t bufferOffset_ = 0;   // file offset of buffer_[0]
  bool atEnd_ = false;
  int readError_ = 0;  // errno of a failed read
  bool faulted_ = false;

  std::vector<bool> stack_;  // true for an object
  Expect expect_ = Expect::Value;

  std::uint64_t offset_ = 0;
  std::string text_;
  bool textCut_ = false;
  std::uint32_t highest_ = 0;
  bool outside_ = false;
  bool hasNul_ = false;
  bool boolean_ = false;

  std::uint64_t at() const { return bufferOffset_ + begin_; }
};

struct JsonMember;

struct JsonValue {
  enum class Kind { Null, Boolean, Number, String, Array, Object };
  Kind kind = Kind::Null;
  std::size_t offset = 0;  // of the value's first byte
  bool boolean = false;
  std::string text;  // a String's UTF-8 contents, or a Number as written
  std::vector<JsonValue> items;
  std::vector<JsonMember> members;  // in file order
};

struct JsonMember {
  std::string key;
  std::size_t offset = 0;  // of the key
  JsonValue value;
};

// Parses a whole UTF-8 document; also refuses a key given twice in an object.
std::optional<JsonValue> ParseJson(std::string_view utf8, JsonError& error);

// Line and column of a byte offset, both from 1.
JsonPosition PositionOf(std::string_view utf8, std::size_t offset);
JsonPosition PositionOf(JsonSource& source, std::uint64_t offset);

// `utf8` as a JSON string literal: quotes, backslashes and control characters
// escaped, everything else written as it is.
std::string JsonQuote(std::string_view utf8);
// The same, appended to `out`.
void AppendJsonQuoted(std::string& out, std::string_view utf8);

}  // namespace zorv::tokens
