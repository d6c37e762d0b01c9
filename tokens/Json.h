#pragma once
// A small JSON reader and the quoting the token files are written with. The
// reader keeps each value's byte offset, so that a caller can name the line
// and column of a value it does not accept, and it refuses anything outside
// the JSON grammar (RFC 8259): malformed UTF-8, lone surrogates, control
// characters in strings, duplicate keys, text after the value.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::tokens {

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

// Parses a whole UTF-8 document (a leading byte order mark is allowed).
std::optional<JsonValue> ParseJson(std::string_view utf8, JsonError& error);

// Line and column of a byte offset in `utf8`, both from 1.
JsonPosition PositionOf(std::string_view utf8, std::size_t offset);

// `utf8` as a JSON string literal: quotes, backslashes and control characters
// escaped, everything else written as it is.
std::string JsonQuote(std::string_view utf8);

}  // namespace zorv::tokens
