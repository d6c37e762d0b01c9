/*
 * Implements the formula language's text built-ins, from cutting, aligning and searching to
 * matching and quoting. Each function works on bytes, one per character, and returns a fresh text
 * or an integer, so no state is held here between calls. Positions count from 1 for the caller and
 * from 0 inside, so they are converted on the way in and out. Match chooses between plain
 * comparison, the wildcard matcher, RegexSearch and Soundex codes, while StrPos relies on
 * RegexSearch alone. Quote writes escapes that ExpandEscapes reads back for Unquote, so a change
 * to the escape syntax has to be made on both sides.
 */
#include "engine/functions/TextFunctions.h"

#include <algorithm>
#include <vector>

#include "common/Latin1.h"
#include "engine/functions/DecimalNumber.h"
#include "engine/functions/RegexSearch.h"

namespace zorv::engine {
namespace {

// Turns an optional length into a usable size: a negative one becomes 0, and both a given length
// and the fallback are held to kMaxTextFunctionLength.
std::size_t LengthArgument(std::optional<std::int32_t> length, std::size_t fallback) {
  if (!length) {
    return std::min<std::size_t>(fallback, kMaxTextFunctionLength);
  }
  return static_cast<std::size_t>(std::clamp<std::int32_t>(*length, 0, kMaxTextFunctionLength));
}

std::string_view TrimLeadingSpaces(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Printable characters of the 8-bit set: the ASCII graphics and blank,
// 160..255, and Windows-1252's characters in 128..159 (€, quotes, dashes, ...;
// the five bytes it leaves undefined are Latin-1's control characters).
bool IsPrintable(char c) {
  // Where char is signed, bytes from 128 up are negative; without the cast they would fail the
  // range tests below.
  const auto code = static_cast<unsigned char>(c);
  return (code >= 32 && code < 127) || code >= 160 || CodePointOfByte(c) > 0xFF;
}

// `*` matches any run, `?` any one character. Iterative, with one
// backtracking point at the last `*`, so long texts cost no stack.
bool WildcardMatch(std::string_view value, std::string_view pattern, bool ignoreCase) {
  auto same = [ignoreCase](char a, char b) {
    return ignoreCase ? ToUpperLatin1(a) == ToUpperLatin1(b) : a == b;
  };
  std::size_t v = 0;
  std::size_t p = 0;
  // starPattern is the place of the last `*` seen, npos before the first; starValue is where the
  // text after that star's run is currently assumed to begin.
  std::size_t starPattern = std::string_view::npos;
  std::size_t starValue = 0;
  while (v < value.size()) {
    // The test against `*` comes before the comparison, since a `*` in the value would otherwise
    // use up the pattern's `*` as an ordinary character.
    if (p < pattern.size() &&
        (pattern[p] == '?' || (pattern[p] != '*' && same(pattern[p], value[v])))) {
      ++v;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starPattern = p++;
      starValue = v;
    } else if (starPattern != std::string_view::npos) {
      // On a mismatch the last `*` takes one more character and the rest of the pattern is tried
      // again. With `a*bd` on `abcbd`, the star first takes nothing and fails at `c`, then grows
      // to `bc`, after which `bd` fits. Earlier stars need no retry, because the last one can
      // absorb whatever they would have taken.
      p = starPattern + 1;
      v = ++starValue;
    } else {
      return false;
    }
  }
  // The value is used up, so what remains of the pattern may only be stars, each matching an empty
  // run.
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

// Expects a capital letter. '\0' means that the letter has no digit, as for vowels, H, W, Y and
// accented letters.
char SoundexDigit(char upper) {
  switch (upper) {
    case 'B':
    case 'F':
    case 'P':
    case 'V':
      return '1';
    case 'C':
    case 'G':
    case 'J':
    case 'K':
    case 'Q':
    case 'S':
    case 'X':
    case 'Z':
      return '2';
    case 'D':
    case 'T':
      return '3';
    case 'L':
      return '4';
    case 'M':
    case 'N':
      return '5';
    case 'R':
      return '6';
    default:
      return '\0';
  }
}

std::string DoubleQuoteMarks(std::string_view text) {
  std::string result;
  for (char c : text) {
    result += c;
    if (c == '\'') {
      result += c;
    }
  }
  return result;
}

// Reads a decimal count at `pos`; advances past it. Saturates.
std::int64_t ReadCount(std::string_view text, std::size_t& pos) {
  std::int64_t value = 0;
  while (pos < text.size() && IsDigit(text[pos])) {
    // The cap is applied at every digit, so the product stays far inside 64 bits however long the
    // number is, and the remaining digits are still consumed.
    value = std::min<std::int64_t>(value * 10 + (text[pos++] - '0'), 1000000000);
  }
  return value;
}

// The escapes of UNQUOTE expanded; `singleQuoteEnds` makes a lone quote mark
// end the text, otherwise it is kept as a character.
std::string ExpandEscapes(std::string_view text, bool singleQuoteEnds) {
  std::string result;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    // '\0' stands in for the character after the last one; it matches none of the escape tests, so
    // a final `<` or `{` stays literal.
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == '\'') {
      if (next != '\'') {
        if (singleQuoteEnds) {
          break;
        }
        result += c;
        ++i;
        continue;
      }
      result += c;
      i += 2;
    } else if ((c == '<' || c == '{') && next == c) {
      result += c;
      i += 2;
    } else if (c == '<' && IsDigit(next)) {
      // <n,n,...> gives the characters with those codes; anything else is literal.
      std::size_t pos = i + 1;
      // The codes are collected apart from the result and added only once the closing `>` is
      // found. `<65,66>` gives `AB`, while `<65,>` ends its loop unclosed and stays as written.
      // Codes are taken modulo 256.
      std::string codes;
      bool closed = false;
      while (pos < text.size() && IsDigit(text[pos])) {
        codes += static_cast<char>(ReadCount(text, pos) & 0xFF);
        if (pos < text.size() && text[pos] == ',') {
          ++pos;
        } else {
          closed = pos < text.size() && text[pos] == '>';
          break;
        }
      }
      if (closed) {
        result += codes;
        i = pos + 1;
      } else {
        result += c;
        ++i;
      }
    } else if (c == '{' && IsDigit(next)) {
      std::size_t pos = i + 1;
      const std::int64_t count = ReadCount(text, pos);
      if (pos < text.size() && text[pos] == '}') {
        // The character being repeated is already in the result, so only count - 1 copies are
        // added: `A{5}` appends four. A count of 0 or 1 adds nothing, and a repeat with no
        // character before it is dropped. The cap limits the memory that one short escape can
        // claim.
        if (!result.empty() && count > 1) {
          const std::size_t copies =
              static_cast<std::size_t>(std::min<std::int64_t>(count - 1, kMaxTextFunctionLength));
          result.append(copies, result.back());
        }
        i = pos + 1;
      } else {
        result += c;
        ++i;
      }
    } else {
      result += c;
      ++i;
    }
  }
  return result;
}

}  // namespace

std::string Clip(std::string_view text) {
  return std::string(TrimTrailingSpaces(text));
}

std::string Upper(std::string_view text) {
  return UpperLatin1(text);
}

std::string Lower(std::string_view text) {
  return LowerLatin1(text);
}

std::string Sub(std::string_view text, std::optional<std::int32_t> start,
                std::optional<std::int32_t> length) {
  // The arithmetic is done in 64 bits, so even the most negative start cannot overflow.
  const auto size = static_cast<std::int64_t>(text.size());
  std::int64_t first = start.value_or(1);
  if (first < 0) {
    // For a text of 5, start -2 becomes 5 - 2 + 1 = 4, giving the last two characters. A start
    // reaching back past the beginning is held at 1.
    first = std::max<std::int64_t>(size + first + 1, 1);
  } else if (first == 0) {
    first = 1;
  }
  if (first > size) {
    return std::string();
  }
  const std::int64_t available = size - first + 1;
  const std::int64_t count =
      !length || *length < 0 ? available : std::min<std::int64_t>(*length, available);
  return std::string(
      text.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(count)));
}

std::string Left(std::string_view text, std::optional<std::int32_t> length) {
  const std::size_t size = LengthArgument(length, text.size());
  const std::string_view rest = TrimLeadingSpaces(text);
  std::string shifted(rest);
  shifted.resize(text.size(), ' ');
  shifted.resize(size, ' ');
  return shifted;
}

std::string Right(std::string_view text, std::optional<std::int32_t> length) {
  const std::size_t size = LengthArgument(length, text.size());
  const std::string_view body = TrimTrailingSpaces(text);
  if (body.size() >= size) {
    // A text that is too long loses characters at its left, so its right end stays aligned.
    return std::string(body.substr(body.size() - size));
  }
  return std::string(size - body.size(), ' ') + std::string(body);
}

std::string Center(std::string_view text, std::optional<std::int32_t> length) {
  const std::size_t size = LengthArgument(length, text.size());
  const std::string_view body = TrimSpaces(text);
  if (body.size() >= size) {
    // When the excess is odd, the extra character is dropped on the left: `abcde` cut to 2 has an
    // excess of 3, skips 2 and gives `cd`.
    const std::size_t excess = body.size() - size;
    return std::string(body.substr((excess + 1) / 2, size));
  }
  const std::size_t padding = size - body.size();
  // An odd blank goes to the left: `ab` in a width of 5 gets two blanks before it and one after.
  const std::size_t left = (padding + 1) / 2;
  return std::string(left, ' ') + std::string(body) + std::string(padding - left, ' ');
}

std::string All(std::string_view text, std::optional<std::int32_t> length) {
  const std::size_t size = LengthArgument(length, 255);
  // An empty text would add nothing in the loop below, which would then never end.
  if (text.empty()) {
    return std::string(size, ' ');
  }
  std::string result;
  result.reserve(size);
  while (result.size() < size) {
    result.append(text.substr(0, size - result.size()));
  }
  return result;
}

std::string Chr(std::int32_t code) {
  // The mask also brings negative codes into range: -1 gives character 255.
  return std::string(1, static_cast<char>(static_cast<unsigned char>(code & 0xFF)));
}

std::int32_t Val(std::string_view text) {
  return text.empty() ? 0 : static_cast<unsigned char>(text.front());
}

std::int32_t Numeric(std::string_view text) {
  text = TrimTrailingSpaces(text).substr(0, 39);
  if (text.empty()) {
    return 0;
  }
  const DecimalReading reading = ReadDecimalNumber(text);
  return reading.found && reading.consumed == text.size() ? 1 : 0;
}

// Going forward, the result is the number of the step on which the text was found, counted from
// position 1 even when start is later. It equals the character position only when step is 1. An
// omitted step is the length of the sought text.
std::int32_t InString(std::string_view sought, std::string_view searched,
                      std::optional<std::int32_t> step, std::optional<std::int32_t> start) {
  const auto soughtSize = static_cast<std::int64_t>(sought.size());
  const auto searchedSize = static_cast<std::int64_t>(searched.size());
  const std::int64_t stride =
      step.value_or(static_cast<std::int32_t>(std::min<std::size_t>(sought.size(), 0x7FFFFFFF)));
  const std::int64_t from = start.value_or(1);
  // These tests keep the indexes below in range, and a stride of 0 would keep the forward loop
  // from advancing.
  if (soughtSize == 0 || soughtSize > searchedSize || from < 1 || from > searchedSize ||
      stride == 0) {
    return 0;
  }
  if (stride < 0) {
    // Backward search exists only for a single character with step -1; it returns the character
    // position itself.
    if (stride != -1 || soughtSize != 1) {
      return 0;
    }
    for (std::int64_t pos = from; pos >= 1; --pos) {
      if (searched[static_cast<std::size_t>(pos - 1)] == sought.front()) {
        return static_cast<std::int32_t>(pos);
      }
    }
    return 0;
  }
  for (std::int64_t pos = from; pos + soughtSize - 1 <= searchedSize; pos += stride) {
    if (searched.substr(static_cast<std::size_t>(pos - 1), sought.size()) == sought) {
      // Seeking `cd` in `abcdef` with step 2 finds it at position 3, so the result is (3 - 1) / 2
      // + 1 = 2.
      return static_cast<std::int32_t>((pos - 1) / stride + 1);
    }
  }
  return 0;
}

std::int32_t Match(std::string_view value, std::string_view pattern,
                   std::optional<std::int32_t> mode) {
  value = TrimTrailingSpaces(value);
  pattern = TrimTrailingSpaces(pattern);
  const std::int32_t flags = mode.value_or(1);
  const bool ignoreCase = (flags & 16) != 0;
  // The 16 flag is removed before the mode is chosen, so 18 is a regular expression ignoring case.
  // Unknown modes give 0.
  switch (flags & ~16) {
    case 0:
      return (ignoreCase ? EqualsNoCase(value, pattern) : value == pattern) ? 1 : 0;
    case 1:
      return WildcardMatch(value, pattern, ignoreCase) ? 1 : 0;
    case 2:
      // This tests whether a position is present, not its value, so a match at offset 0 counts.
      return RegexSearch(value, pattern, ignoreCase) ? 1 : 0;
    case 3:
      // Soundex codes are built from capitals, so the 16 flag makes no difference here.
      return SoundexCode(value) == SoundexCode(pattern) ? 1 : 0;
    default:
      return 0;
  }
}

std::int32_t StrPos(std::string_view value, std::string_view pattern,
                    std::optional<std::int32_t> mode) {
  // Only the 16 flag is looked at. Unlike in Match, trailing blanks are kept in both texts and
  // take part in the search.
  const bool ignoreCase = (mode.value_or(0) & 16) != 0;
  const std::optional<std::size_t> found = RegexSearch(value, pattern, ignoreCase);
  return found ? static_cast<std::int32_t>(*found + 1) : 0;
}

std::string SoundexCode(std::string_view text) {
  std::string code;
  char previous = '\0';
  for (char c : text) {
    if (!IsLetterLatin1(c)) {
      continue;
    }
    const char upper = ToUpperLatin1(c);
    const char digit = SoundexDigit(upper);
    if (code.empty()) {
      code += upper;
      // The first letter is stored as itself, but its digit is remembered, so a following letter
      // of the same group adds nothing: `Pfister` gives `P236`, with no digit for the `f`.
      previous = digit;
      continue;
    }
    if (digit == '\0') {
      continue;
    }
    if (digit != previous) {
      code += digit;
      if (code.size() == 4) {
        break;
      }
    }
    previous = digit;
  }
  // Short codes are filled with zeros, `Lee` giving `L000`; a text without letters keeps an empty
  // code.
  if (!code.empty()) {
    code.resize(4, '0');
  }
  return code;
}

std::string Quote(std::string_view text, std::optional<std::int32_t> mode) {
  if (mode.value_or(0) == 1) {
    // The text is not yet quoted: a lone quote mark is a character of it.
    return DoubleQuoteMarks(ExpandEscapes(text, false));
  }
  // First the escaped pieces, then the doubling of a `<` or `{` that the
  // piece after it would turn into an escape.
  std::vector<std::string> pieces;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (!IsPrintable(c)) {
      std::string codes = "<";
      // Neighbouring unprintable characters share one escape, so a carriage return and line feed
      // become `<13,10>`.
      for (; i < text.size() && !IsPrintable(text[i]); ++i) {
        if (codes.size() > 1) {
          codes += ',';
        }
        codes += std::to_string(static_cast<unsigned char>(text[i]));
      }
      pieces.push_back(codes + ">");
      continue;
    }
    std::size_t run = 1;
    while (i + run < text.size() && text[i + run] == c) {
      ++run;
    }
    const std::string shown = c == '\'' ? "''" : std::string(1, c);
    // A run of ten or more becomes the character and its count, so twelve `x` give `x{12}`.
    // Shorter runs are written out one character per pass.
    if (run >= 10) {
      pieces.push_back(shown);
      pieces.push_back(std::string("{").append(std::to_string(run)).append("}"));
      i += run;
    } else {
      pieces.push_back(shown);
      ++i;
    }
  }
  std::string result;
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    result += pieces[p];
    const std::string& piece = pieces[p];
    // Only a piece that is a lone `<` or `{` is examined; the escapes built above are longer and
    // pass unchanged. `<5` becomes `<<5`, while `<a` needs no doubling because ExpandEscapes
    // already reads it literally.
    if (piece == "<" || piece == "{") {
      const char next = p + 1 < pieces.size() ? pieces[p + 1].front() : '\0';
      if (IsDigit(next) || next == piece.front()) {
        result += piece;
      }
    }
  }
  return result;
}

std::string Unquote(std::string_view text) {
  return ExpandEscapes(text, true);
}

}  // namespace zorv::engine
