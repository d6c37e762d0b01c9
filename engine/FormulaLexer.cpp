/*
 * Splits formula text into tokens, one for each Next() call, overwriting a single current token. A
 * table lookup on the first character settles blanks, operators, digits and parentheses;
 * readOther() tells apart names, strings, pictures and the remaining punctuation. Names are looked
 * up in the binding store while they are read, so word operators come out as operator tokens and
 * an unbound name sets an error at once. The cursor rests just past the current token, and
 * ReadRawArgument relies on that to take the text up to a closing parenthesis unsplit.
 */
#include "engine/FormulaLexer.h"

#include <algorithm>
#include <array>

#include "common/Latin1.h"
#include "engine/NumberText.h"

namespace zorv::engine {

namespace {

constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

constexpr bool IsAsciiAlnum(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A character that continues a number's text: a digit, an ASCII letter or '.'.
constexpr std::array<bool, 256> kNumberContinues = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[static_cast<std::size_t>(c)] = IsAsciiAlnum(static_cast<char>(c)) || c == '.';
  return table;
}();

// The cast matters: where char is signed, an accented Latin-1 letter would give a negative index.
bool ContinuesNumber(char c) {
  return kNumberContinues[static_cast<unsigned char>(c)];
}

// 0-9 and A=10 ... Z=35 in either case.
int DigitValue(char c) {
  if (IsDigit(c))
    return c - '0';
  return ToUpperLatin1(c) - 'A' + 10;
}

bool IsNameStart(std::string_view text, std::size_t at) {
  char c = text[at];
  if (IsLetterLatin1(c) || c == '_')
    return true;
  // A '?' starts a name only in front of a letter; standing alone it ends up in fault().
  return c == '?' && at + 1 < text.size() && IsLetterLatin1(text[at + 1]);
}

bool IsNameChar(char c) {
  // ':' continues a name but cannot start one, so "a:b" is a single name. A slice between two
  // names needs a blank before the colon, as in [a :b], while [1:3] needs none because numbers
  // stop at ':'.
  return IsLetterLatin1(c) || IsDigit(c) || c == '_' || c == ':';
}

// Whether a run of `count` digits (no leading zeros) in `radix` fits a signed
// 32-bit integer by its length alone.
bool FitsByLength(int radix, std::size_t count, char first) {
  switch (radix) {
    case 2:
      return count <= 31;
    case 8:
      return count <= 10 || (count == 11 && first <= '3');
    case 16:
      return count <= 8;
    default:
      return count <= 9 || (count == 10 && first <= '2');
  }
}

// What a token's first character tells by itself; the characters it tells
// nothing about (Other) are read by readOther().
enum class Start : unsigned char { Other, Blank, Operator, Digit, OpenParen, CloseParen };
constexpr std::array<Start, 256> kStarts = [] {
  std::array<Start, 256> table{};
  for (int c = 0; c < 256; ++c) {
    if (IsBlank(static_cast<char>(c)))
      table[static_cast<std::size_t>(c)] = Start::Blank;
  }
  // Each sign is a token of its own, so "<=" arrives as '<' followed by '='.
  for (char c : {'+', '-', '*', '/', '%', '^', '&', '=', '<', '>', '~'})
    table[static_cast<unsigned char>(c)] = Start::Operator;
  for (char c = '0'; c <= '9'; ++c)
    table[static_cast<unsigned char>(c)] = Start::Digit;
  table['('] = Start::OpenParen;
  table[')'] = Start::CloseParen;
  return table;
}();

Start StartOf(char c) {
  return kStarts[static_cast<unsigned char>(c)];
}

// Well beyond the range of a double, so larger exponents need no exact value. Reading stops
// accumulating past this bound, which keeps a long row of exponent digits from overflowing.
constexpr int kLargestExponent = 400;
constexpr double kExponentOverflowValue = 1.797693E+308;

}  // namespace

FormulaLexer::FormulaLexer(std::string_view text, const BindingStore& store, ErrorState& errors)
    : text_(text), store_(store), errors_(errors) {}

void FormulaLexer::Next() {
  // Taken before the blanks are skipped, so it marks the end of the previous token and not the
  // start of this one.
  scanStart_ = cursor_;
  const std::size_t n = text_.size();
  while (cursor_ < n && StartOf(text_[cursor_]) == Start::Blank)
    ++cursor_;
  // Cleared for each token so that no binding lingers from an earlier name. Other fields may keep
  // old contents and are meaningful just for the kinds that set them.
  token_.binding = nullptr;
  if (cursor_ >= n) {
    token_.kind = TokenKind::End;
    return;
  }
  const char c = text_[cursor_];
  switch (StartOf(c)) {
    case Start::Operator:
      ++cursor_;
      token_.kind = TokenKind::Operator;
      token_.op = c;
      return;
    case Start::Digit:
      return readNumber();
    case Start::OpenParen:
      ++cursor_;
      token_.kind = TokenKind::OpenParen;
      return;
    case Start::CloseParen:
      ++cursor_;
      token_.kind = TokenKind::CloseParen;
      return;
    default:
      return readOther(c);
  }
}

void FormulaLexer::readOther(char c) {
  const std::size_t n = text_.size();
  // ".5" is a number, while a '.' without a digit after it falls through to fault().
  if (c == '.' && cursor_ + 1 < n && IsDigit(text_[cursor_ + 1])) {
    readNumber();
  } else if (IsNameStart(text_, cursor_)) {
    readName();
  } else if (c == '\'') {
    readString();
  } else if (c == '@') {
    readPicture();
  } else {
    // Moves on before the character is judged, so even an unknown one is consumed.
    ++cursor_;
    switch (c) {
      case '[':
        token_.kind = TokenKind::OpenBracket;
        break;
      case ']':
        token_.kind = TokenKind::CloseBracket;
        break;
      case ',':
        token_.kind = TokenKind::Comma;
        break;
      case ':':
        token_.kind = TokenKind::Colon;
        break;
      default:
        fault();
    }
  }
}

void FormulaLexer::readName() {
  std::size_t start = cursor_;
  std::size_t p = cursor_ + 1;
  const std::size_t n = text_.size();
  while (p < n && IsNameChar(text_[p]))
    ++p;
  // At most one such suffix belongs to the name, so in "Total$$" the second '$' is left for the
  // next token.
  if (p < n && (text_[p] == '"' || text_[p] == '#' || text_[p] == '$'))
    ++p;
  cursor_ = p;
  // The cursor has passed the whole name, but the lookup sees its first kNameLookupLength
  // characters, so longer names that differ only after them are the same name.
  std::string_view name = text_.substr(start, p - start).substr(0, kNameLookupLength);
  const Binding* binding = store_.Lookup(name);
  if (binding == nullptr) {
    errors_.Set(kNotBound, name);
    fault();
    return;
  }
  if (binding->kind == Binding::Kind::WordOperator) {
    // Indexed by the binding's wordOperator, so the order must follow that enumeration. Not shares
    // '~' with the sign.
    static constexpr char kOps[] = {'A', 'O', 'X', '~'};  // And, Or, Xor, Not
    token_.kind = TokenKind::Operator;
    token_.op = kOps[static_cast<int>(binding->wordOperator)];
    return;
  }
  token_.kind = TokenKind::Name;
  token_.binding = binding;
}

// number ::= digits [H|O|B] | digits '.' [digits] [exponent] | '.' digits [exponent]
// The whole run of letters and digits is read first, then validated once.
void FormulaLexer::readNumber() {
  const std::size_t n = text_.size();
  const std::size_t start = cursor_;
  std::size_t p = cursor_;
  // Most numbers are a few decimal digits standing alone: at most nine always
  // fit a signed 32-bit integer. Their value is gathered as they are read.
  std::uint64_t digits = 0;
  // Reads up to ten digits, one more than the short form accepts, so that a tenth digit is noticed
  // and the number goes to readLongNumber().
  const std::size_t limit = std::min(n, start + 10);
  while (p < limit && IsDigit(text_[p])) {
    digits = digits * 10 + static_cast<std::uint64_t>(text_[p] - '0');
    ++p;
  }
  if (p - start <= 9 && (p == n || !ContinuesNumber(text_[p]))) {
    cursor_ = p;
    token_.kind = TokenKind::Literal;
    token_.literalKind = ValueKind::Integer;
    token_.integer = static_cast<std::int32_t>(digits);
    return;
  }
  // And decimals with a point and no exponent.
  if (p < n && text_[p] == '.' && p - start <= 9) {
    std::size_t q = p + 1;
    while (q < n && IsDigit(text_[q])) {
      // A long fraction can wrap this sum, which is well defined for an unsigned type; the count
      // test below then ignores it and converts from the text. "12.50" gives digits 1250 and
      // fraction 2, hence 12.5.
      digits = digits * 10 + static_cast<std::uint64_t>(text_[q] - '0');  // used when short
      ++q;
    }
    if (q == n || !ContinuesNumber(text_[q])) {
      cursor_ = q;
      token_.kind = TokenKind::Literal;
      token_.literalKind = ValueKind::Real;
      const std::size_t fraction = q - p - 1;
      token_.real = p - start + fraction <= kShortDecimalDigits
                        ? ShortDecimalToReal(digits, static_cast<int>(fraction))
                        : DecimalToReal(text_.substr(start, q - start));
      return;
    }
  }
  // cursor_ is still at the first character, so the number is scanned again from the start.
  readLongNumber();
}

// Every other number: a radix suffix, an exponent, or too many digits for
// the short forms.
void FormulaLexer::readLongNumber() {
  const std::size_t n = text_.size();
  const std::size_t start = cursor_;
  std::size_t p = cursor_;
  // Leading zeros are dropped so that the length tests count significant digits. They also let a
  // hexadecimal number begin with a letter: 0FFH is 255, while FFH would be read as a name.
  while (p < n && text_[p] == '0')
    ++p;
  const std::size_t runStart = p;
  while (p < n && IsAsciiAlnum(text_[p]))
    ++p;
  std::size_t digitsEnd = p;
  cursor_ = p;
  int radix = 10;
  if (p > runStart) {
    char last = ToUpperLatin1(text_[p - 1]);
    int largest = 0;
    // Leaves out the last character, which may be the suffix: "1FH" has largest digit 15 and is
    // 31, and "1B" is binary 1. "12B" fits no radix and faults on its letter, as does "1E5", since
    // an exponent needs a point before it.
    for (std::size_t q = runStart; q + 1 < p; ++q)
      largest = std::max(largest, DigitValue(text_[q]));
    if (last == 'H' && largest < 16) {
      radix = 16;
    } else if (last == 'O' && largest < 8) {
      radix = 8;
    } else if (last == 'B' && largest < 2) {
      radix = 2;
    } else {
      for (std::size_t q = runStart; q < p; ++q) {
        if (!IsDigit(text_[q]))
          return fault();
      }
    }
    if (radix != 10)
      --digitsEnd;
  }
  const std::size_t digitCount = digitsEnd - runStart;

  token_.kind = TokenKind::Literal;
  if (p < n && text_[p] == '.') {
    if (radix != 10)
      return fault();
    ++p;
    while (p < n && IsDigit(text_[p]))
      ++p;
    const std::size_t mantissaEnd = p;
    long long exponent = 0;
    if (p < n && (text_[p] == 'e' || text_[p] == 'E')) {
      ++p;
      bool negative = false;
      if (p < n && (text_[p] == '+' || text_[p] == '-'))
        negative = text_[p++] == '-';
      if (p >= n || !IsDigit(text_[p])) {
        cursor_ = p;
        return fault();
      }
      for (; p < n && IsDigit(text_[p]); ++p) {
        // The loop still consumes every digit after the value stops growing: "1.0e99999" stops at
        // 999, which is enough to count as too large.
        if (exponent <= kLargestExponent)
          exponent = exponent * 10 + (text_[p] - '0');
      }
      if (negative)
        exponent = -exponent;
    }
    cursor_ = p;
    token_.literalKind = ValueKind::Real;
    // Settled without a conversion: "2.0e-999" and "0.0e999" give 0, and "2.0e999" gives the fixed
    // overflow value.
    if (exponent > kLargestExponent || exponent < -kLargestExponent) {
      std::string_view mantissa = text_.substr(start, mantissaEnd - start);
      bool zero = mantissa.find_first_of("123456789") == std::string_view::npos;
      token_.real = exponent < 0 || zero ? 0.0 : kExponentOverflowValue;
    } else {
      token_.real = DecimalToReal(text_.substr(start, p - start));
    }
    return;
  }

  // With no digits left after the zeros, as in "0B" or "000", '0' stands in for the first digit
  // and the value is 0.
  if (FitsByLength(radix, digitCount, digitCount ? text_[runStart] : '0')) {
    std::uint32_t value = 0;
    for (std::size_t q = runStart; q < digitsEnd; ++q) {
      value = value * static_cast<std::uint32_t>(radix) +
              static_cast<std::uint32_t>(DigitValue(text_[q]));
    }
    // 2147483648 passes the length test but not this one, and becomes a real, as 0FFFFFFFFH does.
    if (value <= 0x7FFFFFFFu) {
      token_.literalKind = ValueKind::Integer;
      token_.integer = static_cast<std::int32_t>(value);
      return;
    }
  }
  token_.literalKind = ValueKind::Real;
  if (radix == 10) {
    token_.real = DecimalToReal(text_.substr(runStart, digitCount));
  } else {
    double value = 0.0;
    for (std::size_t q = runStart; q < digitsEnd; ++q)
      value = value * radix + DigitValue(text_[q]);
    token_.real = value;
  }
}

// string ::= "'" { char | "''" } "'"
void FormulaLexer::readString() {
  std::size_t p = cursor_ + 1;
  token_.text.clear();
  for (;;) {
    std::size_t quote = text_.find('\'', p);
    // Without a closing quote the rest of the formula is consumed before the fault.
    if (quote == std::string_view::npos) {
      cursor_ = text_.size();
      return fault();
    }
    token_.text.append(text_.substr(p, quote - p));
    // A doubled quote stands for one quote and the string goes on: 'it''s' yields it's, and ''
    // alone is the empty string.
    if (quote + 1 < text_.size() && text_[quote + 1] == '\'') {
      token_.text += '\'';
      p = quote + 2;
    } else {
      cursor_ = quote + 1;
      break;
    }
  }
  token_.kind = TokenKind::Literal;
  token_.literalKind = ValueKind::Text;
}

// picture ::= '@' ( P ... P [B] | K ... K [B] | chars up to a blank, ',' or ')', or through B )
void FormulaLexer::readPicture() {
  const std::size_t n = text_.size();
  const std::size_t begin = cursor_ + 1;
  if (begin >= n) {
    cursor_ = n;
    return fault();
  }
  char first = text_[begin];
  std::size_t end;
  if (first == 'P' || first == 'p' || first == 'K' || first == 'k') {
    // The closing letter must match the opening one in case as well. Without it the picture takes
    // the rest of the formula.
    std::size_t close = text_.find(first, begin + 1);
    end = close == std::string_view::npos ? n : close + 1;
    if (end < n && (text_[end] == 'B' || text_[end] == 'b'))
      ++end;
  } else {
    // In numeric pictures a part inside ~...~ or (...) may hold blanks, commas, parentheses and
    // the letter B without ending the picture, as in @n9~, each~.
    const bool numeric = first == 'N' || first == 'n';
    char closing = 0;  // inside ~...~ or (...) of a numeric picture
    end = begin;
    while (end < n) {
      char c = text_[end];
      if (closing != 0) {
        if (c == closing)
          closing = 0;
        ++end;
        continue;
      }
      if (numeric && (c == '~' || c == '(')) {
        closing = c == '~' ? '~' : ')';
        ++end;
        continue;
      }
      // The ending character is not consumed, so a comma or parenthesis becomes the next token.
      if (IsBlank(c) || c == ',' || c == ')')
        break;
      ++end;
      if (c == 'B' || c == 'b')
        break;
    }
  }
  cursor_ = end;
  token_.kind = TokenKind::Literal;
  token_.literalKind = ValueKind::Picture;
  token_.text.assign(text_.substr(begin, end - begin));
}

bool FormulaLexer::ReadRawArgument(std::string& raw) {
  const std::size_t n = text_.size();
  std::size_t p = cursor_;
  while (p < n && IsBlank(text_[p]))
    ++p;
  const std::size_t rawStart = p;
  // Counts an opening parenthesis already taken by the caller, so cursor_ must stand just after
  // it. For "a, (b)) + 1" the raw text is "a, (b)" and the current token becomes '+'.
  int depth = 1;
  bool quoted = false;
  for (; p < n; ++p) {
    char c = text_[p];
    if (c == '\'') {
      // A doubled quote flips this twice and so leaves the state unchanged, which is why it needs
      // no case of its own.
      quoted = !quoted;
    } else if (!quoted && c == '(') {
      ++depth;
    } else if (!quoted && c == ')' && --depth == 0) {
      raw.assign(text_.substr(rawStart, p - rawStart));
      cursor_ = p + 1;
      Next();
      return true;
    }
  }
  // No closing parenthesis: `raw` is left untouched and the lexer stands at the end of the text.
  cursor_ = scanStart_ = n;
  token_.kind = TokenKind::End;
  return false;
}

}  // namespace zorv::engine
