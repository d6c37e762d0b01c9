#pragma once
// Text in the core is Latin-1 bytes held in std::string. These helpers give
// case mapping for ASCII and the Latin-1 letters, case-insensitive comparison,
// trimming, and conversion to and from UTF-8 for storage that wants UTF-8.

#include <string>
#include <string_view>

namespace zorv {

char ToUpperLatin1(char c);
char ToLowerLatin1(char c);
bool IsLetterLatin1(char c);
std::string UpperLatin1(std::string_view text);
std::string LowerLatin1(std::string_view text);

// Three-way comparison of the upper-cased texts by byte value.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);

// The space character only.
std::string_view TrimTrailingSpaces(std::string_view text);
std::string_view TrimSpaces(std::string_view text);

// Space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string Latin1ToUtf8(std::string_view latin1);
// Characters outside Latin-1 (and malformed UTF-8) become '?'.
std::string Utf8ToLatin1(std::string_view utf8);
// The same into `out`, replacing its content and keeping its capacity, for
// callers that convert line after line.
void Latin1ToUtf8(std::string_view latin1, std::string& out);
void Utf8ToLatin1(std::string_view utf8, std::string& out);
// The text in the other encoding without a copy when it is all ASCII (then
// the same in both), else converted into `buffer`.
std::string_view Latin1AsUtf8(std::string_view latin1, std::string& buffer);
std::string_view Utf8AsLatin1(std::string_view utf8, std::string& buffer);

// Cuts a text to at most `capacity` characters.
inline std::string CutTo(std::string_view text, std::size_t capacity) {
  return std::string(text.substr(0, capacity));
}

}  // namespace zorv
