/*
 * Maps 8-bit Windows-1252 text to Unicode and back, and gives case mapping, comparison and
 * trimming on the same bytes. One 32-entry table serves both directions for the bytes 0x80 to
 * 0x9F, while the other bytes equal their code points. The conversions copy the leading ASCII run
 * whole and go character by character from the first other byte on. Both UTF-8 readers share one
 * decoding loop and differ only in the callback that decides whether to go on after an unmappable
 * character. No state is kept between calls.
 */
#include "common/Latin1.h"

#include <cstdint>
#include <cstring>

namespace zorv {

namespace {

// Plain char may be signed, and 0xE9 would then be negative and fail range tests such as b >=
// 0x80.
unsigned char Byte(char c) {
  return static_cast<unsigned char>(c);
}

// Windows-1252 in the bytes 0x80 to 0x9F; the five it leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) keep their Latin-1 meaning.
constexpr char32_t kHighCodePoints[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

// The capital and small letters among them.
constexpr unsigned char kCapitalS = 0x8A, kSmallS = 0x9A;
constexpr unsigned char kCapitalOe = 0x8C, kSmallOe = 0x9C;
constexpr unsigned char kCapitalZ = 0x8E, kSmallZ = 0x9E;
constexpr unsigned char kCapitalY = 0x9F, kSmallY = 0xFF;
constexpr unsigned char kSmallF = 0x83;

}  // namespace

char32_t CodePointOfByte(char c) {
  const unsigned char b = Byte(c);
  return b >= 0x80 && b < 0xA0 ? kHighCodePoints[b - 0x80] : b;
}

int ByteOfCodePoint(char32_t code) {
  // 0x80 to 0x9F must go through the table: U+0081 is found there and gives 0x81, but U+0080 is
  // not and gives -1, since that byte is the euro sign.
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
    return static_cast<int>(code);
  for (int i = 0; i < 32; ++i) {
    if (kHighCodePoints[i] == code)
      return 0x80 + i;
  }
  return -1;
}

char ToUpperLatin1(char c) {
  unsigned char b = Byte(c);
  if (b >= 'a' && b <= 'z')
    return static_cast<char>(b - 32);
  // à..þ map to À..Þ, except ÷ (0xF7); ß has no capital.
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7)
    return static_cast<char>(b - 32);
  // These small letters lie 0x10 above their capitals (0x9A to 0x8A), not 32. ÿ needs its own
  // case: 0xFF - 32 would be 0xDF, which is ß.
  switch (b) {
    case kSmallS:
    case kSmallOe:
    case kSmallZ:
      return static_cast<char>(b - 0x10);
    case kSmallY:
      return static_cast<char>(kCapitalY);
    default:
      return c;
  }
}

char ToLowerLatin1(char c) {
  unsigned char b = Byte(c);
  if (b >= 'A' && b <= 'Z')
    return static_cast<char>(b + 32);
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7)
    return static_cast<char>(b + 32);
  switch (b) {
    case kCapitalS:
    case kCapitalOe:
    case kCapitalZ:
      return static_cast<char>(b + 0x10);
    case kCapitalY:
      return static_cast<char>(kSmallY);
    default:
      return c;
  }
}

bool IsLetterLatin1(char c) {
  unsigned char b = Byte(c);
  if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'))
    return true;
  // A byte that either case mapping changes is a letter with a partner; ƒ has none and is named
  // here. The return below then adds only ß.
  if (ToUpperLatin1(c) != c || ToLowerLatin1(c) != c || b == kSmallF)
    return true;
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

namespace {
// The comparison key: the upper-case byte, but ÿ's own byte for ÿ and Ÿ.
unsigned char NoCaseKey(char c) {
  // Upper-casing first brings ÿ and Ÿ together at 0x9F, so one test catches both.
  const unsigned char upper = Byte(ToUpperLatin1(c));
  return upper == kCapitalY ? kSmallY : upper;
}
}  // namespace

int CompareNoCase(std::string_view a, std::string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = NoCaseKey(a[i]);
    unsigned char y = NoCaseKey(b[i]);
    if (x != y)
      return x < y ? -1 : 1;
  }
  if (a.size() == b.size())
    return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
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
  // `end` cannot be npos here, as a non-space was found. "  a b  " has begin 2 and end 4, so 3
  // characters remain.
  return text.substr(begin, end - begin + 1);
}

namespace {

// The length of the leading run of ASCII bytes, eight at a time: most texts
// are ASCII throughout and then convert by one copy.
std::size_t AsciiPrefix(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    // The mask picks the top bit of each of the eight bytes, so the machine's byte order does not
    // matter.
    if ((word & 0x8080808080808080ull) != 0)
      break;
  }
  // Finishes byte by byte, either in the word that stopped the loop or in the last seven bytes or
  // fewer.
  while (i < text.size() && Byte(text[i]) < 0x80)
    ++i;
  return i;
}

}  // namespace

namespace {

// Three bytes are the longest form written, enough for codes below 0x10000; the table's largest is
// 0x2122. 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// Converts the UTF-8 after its ASCII prefix into `out`; `unmapped` is called
// for a character outside the 8-bit set or a malformed byte and says whether
// to go on ('?' is written in its place).
template <typename Unmapped>
bool Utf8ToBytes(std::string_view utf8, std::string& out, Unmapped unmapped) {
  std::size_t i = AsciiPrefix(utf8);
  out.assign(utf8.substr(0, i));
  while (i < utf8.size()) {
    unsigned char b = Byte(utf8[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // A continuation byte in lead position (0x80 to 0xBF) gets length 1, which the next line
    // treats as malformed.
    std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    bool wellFormed = length > 1 && i + length <= utf8.size();
    char32_t code = length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; wellFormed && k < length; ++k) {
      unsigned char next = Byte(utf8[i + k]);
      if ((next & 0xC0) != 0x80)
        wellFormed = false;
      code = (code << 6) | (next & 0x3F);
    }
    const int byte = wellFormed ? ByteOfCodePoint(code) : -1;
    if (byte < 0) {
      if (!unmapped())
        return false;
      out.push_back('?');
    } else {
      out.push_back(static_cast<char>(byte));
    }
    // After a malformed sequence only its first byte is skipped, so what follows is read afresh:
    // C3 41 gives "?A", not "?".
    i += wellFormed ? length : 1;
  }
  return true;
}

}  // namespace

// `latin1` must not view `out`, which is overwritten while the input is still being read.
void Latin1ToUtf8(std::string_view latin1, std::string& out) {
  std::size_t ascii = AsciiPrefix(latin1);
  out.assign(latin1.substr(0, ascii));
  if (ascii == latin1.size())
    return;
  // A byte becomes at most three, so this bound spares the appends a reallocation: "caf\xE9"
  // reserves 4 + 1 * 2 = 6 and uses 5.
  out.reserve(latin1.size() + (latin1.size() - ascii) * 2);
  for (char c : latin1.substr(ascii))
    AppendUtf8(out, CodePointOfByte(c));
}

void Utf8ToLatin1(std::string_view utf8, std::string& out) {
  Utf8ToBytes(utf8, out, [] { return true; });
}

bool Utf8ToLatin1Exactly(std::string_view utf8, std::string& out) {
  return Utf8ToBytes(utf8, out, [] { return false; });
}

// The result views either the input or `buffer`, so it holds only while both live and `buffer` is
// not changed.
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
