#pragma once
// Text in the core is 8-bit bytes held in std::string, in the Windows-1252
// character set: Latin-1's printable characters plus, in the bytes 0x80 to
// 0x9F, the euro sign, typographic quotes and dashes and a few letters (the
// five bytes Windows-1252 leaves undefined keep their Latin-1 meaning). The
// names below still say "Latin1" for that 8-bit text. These helpers give case
// mapping, case-insensitive comparison, trimming, and conversion to and from
// Unicode for storage and windows that want it.

#include <string>
#include <string_view>

namespace zorv {

// The Unicode character of a byte, and the byte of a Unicode character (-1
// when the 8-bit set has no such character).
char32_t CodePointOfByte(char c);
int ByteOfCodePoint(char32_t code);
inline bool IsEightBitCharacter(char32_t code) {
  return ByteOfCodePoint(code) >= 0;
}

// Letters with a partner of the other case map to it: ASCII, the Latin-1
// letters and the Windows-1252 pairs š/Š, œ/Œ, ž/Ž and ÿ/Ÿ. ß, ƒ and µ have
// no capital here.
char ToUpperLatin1(char c);
char ToLowerLatin1(char c);
bool IsLetterLatin1(char c);
std::string UpperLatin1(std::string_view text);
std::string LowerLatin1(std::string_view text);

// Three-way comparison of the upper-cased texts by byte value, except that
// ÿ and Ÿ both count as the byte of ÿ, as they did before Ÿ could be stored
// (stored indexes keep their order).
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
// Characters outside the 8-bit set (and malformed UTF-8) become '?'.
std::string Utf8ToLatin1(std::string_view utf8);
// The 8-bit text of well-formed UTF-8; false, with `out` unspecified, when a
// character is outside the 8-bit set or the UTF-8 is malformed. For readers
// that refuse such text instead of changing it (an import).
bool Utf8ToLatin1Exactly(std::string_view utf8, std::string& out);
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
