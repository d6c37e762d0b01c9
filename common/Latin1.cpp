/*
 * Maps case, compares and trims Latin-1 text, and converts it to and from UTF-8. Comparison goes
 * through ToUpperLatin1, so a change to the case mapping also changes which texts count as equal.
 * Both conversions copy the prefix found by AsciiPrefix in one step and translate only the rest.
 * The forms that fill a caller's string do the work; the others call them.
 */
#include "common/Latin1.h"

#include <cstdint>
#include <cstring>

namespace zorv {

namespace {
// Plain char may be signed, and then é (0xE9) would be negative and fall outside the ranges
// compared below.
unsigned char Byte(char c) {
  return static_cast<unsigned char>(c);
}
}  // namespace

char ToUpperLatin1(char c) {
  unsigned char b = Byte(c);
  if (b >= 'a' && b <= 'z')
    return static_cast<char>(b - 32);
  // à..þ map to À..Þ, except ÷ (0xF7); ß and ÿ have no Latin-1 capital.
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
    return static_cast<char>(b - 32);
  return c;
}

char ToLowerLatin1(char c) {
  unsigned char b = Byte(c);
  if (b >= 'A' && b <= 'Z')
    return static_cast<char>(b + 32);
  // × (0xD7) must stay out, or adding 32 would turn it into ÷ (0xF7).
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7)
    return static_cast<char>(b + 32);
  return c;
}

bool IsLetterLatin1(char c) {
  unsigned char b = Byte(c);
  if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'))
    return true;
  // ß and ÿ count as letters here, although ToUpperLatin1 leaves them unchanged.
  return b >= 0xC0 && b != 0xD7 && b != 0xF7;
}

std::string UpperLatin1(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = ToUpperLatin1(c);
  return out;
}

std::string LowerLatin1(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = ToLowerLatin1(c);
  return out;
}

int CompareNoCase(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = Byte(ToUpperLatin1(a[i]));
    unsigned char y = Byte(ToUpperLatin1(b[i]));
    if (x != y)
      return x < y ? -1 : 1;
  }
  if (a.size() == b.size())
    return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // Case mapping keeps one byte for each character, so texts of different length cannot be equal.
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

std::string_view TrimTrailingSpaces(std::string_view text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view TrimSpaces(std::string_view text) {
  std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos)
    return {};
  std::size_t end = text.find_last_not_of(' ');
  return text.substr(begin, end - begin + 1);
}

namespace {

// The length of the leading run of ASCII bytes, eight at a time: most texts
// are ASCII throughout and then convert by one copy.
std::size_t AsciiPrefix(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    // memcpy reads the word whatever the alignment of the text.
    std::memcpy(&word, text.data() + i, 8);
    // Tests the top bit of eight bytes at once. On a hit the loop below finds the exact byte.
    if ((word & 0x8080808080808080ull) != 0)
      break;
  }
  while (i < text.size() && Byte(text[i]) < 0x80)
    ++i;
  return i;
}

}  // namespace

// `latin1` must not view `out`, which is overwritten before the rest of the input is read.
void Latin1ToUtf8(std::string_view latin1, std::string& out) {
  std::size_t ascii = AsciiPrefix(latin1);
  out.assign(latin1.substr(0, ascii));
  if (ascii == latin1.size())
    return;
  // Room for two bytes for each remaining character, the most it can take, so the loop does not
  // reallocate.
  out.reserve(latin1.size() + (latin1.size() - ascii));
  for (char c : latin1.substr(ascii)) {
    unsigned char b = Byte(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      // é (0xE9) becomes 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
      out.push_back(static_cast<char>(0xC0 | (b >> 6)));
      out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
  }
}

void Utf8ToLatin1(std::string_view utf8, std::string& out) {
  std::size_t i = AsciiPrefix(utf8);
  out.assign(utf8.substr(0, i));
  while (i < utf8.size()) {
    unsigned char b = Byte(utf8[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // The lead byte gives the length; 1 marks a continuation byte with no lead, which is
    // malformed.
    std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    bool wellFormed = length > 1 && i + length <= utf8.size();
    unsigned long code = length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; wellFormed && k < length; ++k) {
      unsigned char next = Byte(utf8[i + k]);
      if ((next & 0xC0) != 0x80)
        wellFormed = false;
      code = (code << 6) | (next & 0x3F);
    }
    // Only the first byte is skipped, so the bytes after it are read afresh: 0xC3 followed by A
    // gives ?A.
    if (!wellFormed) {
      out.push_back('?');
      ++i;
      continue;
    }
    // The euro sign, E2 82 AC, decodes to 0x20AC, above 0xFF, and its three bytes become a single
    // question mark.
    out.push_back(code <= 0xFF ? static_cast<char>(code) : '?');
    i += length;
  }
}

// The result views either the input or `buffer`, so it is good only while that one lives
// unchanged.
std::string_view Latin1AsUtf8(std::string_view latin1, std::string& buffer) {
  if (AsciiPrefix(latin1) == latin1.size())
    return latin1;
  Latin1ToUtf8(latin1, buffer);
  return buffer;
}

std::string_view Utf8AsLatin1(std::string_view utf8, std::string& buffer) {
  if (AsciiPrefix(utf8) == utf8.size())
    return utf8;
  Utf8ToLatin1(utf8, buffer);
  return buffer;
}

std::string Latin1ToUtf8(std::string_view latin1) {
  std::string out;
  Latin1ToUtf8(latin1, out);
  return out;
}

std::string Utf8ToLatin1(std::string_view utf8) {
  std::string out;
  Utf8ToLatin1(utf8, out);
  return out;
}

}  // namespace zorv
