#pragma once
// The text built-ins of the formula language. Arguments arrive evaluated:
// texts as Latin-1 bytes, integers as their 32-bit integer form. An argument
// that may be omitted is an optional (nullopt = omitted) and the default is
// applied here. The caller raises the omitted-parameter error for the slots
// marked REQUIRED; for every function the first slot is REQUIRED.
// In these operations a blank is the space character only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorv::engine {

// Length arguments larger than this are cut to it, so no formula can ask for
// gigabytes of padding.
inline constexpr std::int32_t kMaxTextFunctionLength = 65535;

// CLIP(text REQUIRED): trailing blanks removed.
std::string Clip(std::string_view text);
// UPPER(text REQUIRED), LOWER(text REQUIRED): ASCII and Latin-1 letters.
std::string Upper(std::string_view text);
std::string Lower(std::string_view text);
// SUB(text REQUIRED, start, length): start counts from 1 (omitted: 1; 0
// counts as 1), a negative start counts back from the end; a negative or
// omitted length means up to the end.
std::string Sub(std::string_view text, std::optional<std::int32_t> start,
                std::optional<std::int32_t> length);
// LEFT(text REQUIRED, length): leading blanks moved to the end, then cut or
// padded to length (omitted: the text's length).
std::string Left(std::string_view text, std::optional<std::int32_t> length);
// RIGHT(text REQUIRED, length): trailing blanks removed, right-aligned.
std::string Right(std::string_view text, std::optional<std::int32_t> length);
// CENTER(text REQUIRED, length): trimmed and centred.
std::string Center(std::string_view text, std::optional<std::int32_t> length);
// ALL(text REQUIRED, length): the text repeated to length (omitted: 255).
std::string All(std::string_view text, std::optional<std::int32_t> length);
// CHR(code REQUIRED): the character code modulo 256.
std::string Chr(std::int32_t code);
// VAL(text REQUIRED): code of the first character, 0 for an empty text.
std::int32_t Val(std::string_view text);
// NUMERIC(text REQUIRED): 1 when the whole text is a number.
std::int32_t Numeric(std::string_view text);
// INSTRING(sought REQUIRED, searched REQUIRED, step, start).
std::int32_t InString(std::string_view sought, std::string_view searched,
                      std::optional<std::int32_t> step, std::optional<std::int32_t> start);
// MATCH(value REQUIRED, pattern REQUIRED, mode): mode 0 equality, 1 wildcard
// (default), 2 regular expression, 3 Soundex; +16 ignores case.
std::int32_t Match(std::string_view value, std::string_view pattern,
                   std::optional<std::int32_t> mode);
// STRPOS(value REQUIRED, pattern REQUIRED, mode): position of the first
// regular-expression match, 0 when none; mode 16 ignores case.
std::int32_t StrPos(std::string_view value, std::string_view pattern,
                    std::optional<std::int32_t> mode);
// QUOTE(text REQUIRED, mode): 0 (also when omitted) escapes the text, 1
// expands its escapes and doubles the quote marks.
std::string Quote(std::string_view text, std::optional<std::int32_t> mode);
// UNQUOTE(text REQUIRED): reverses QUOTE's escapes.
std::string Unquote(std::string_view text);

// The Soundex code used by MATCH mode 3: first letter and three digits.
std::string SoundexCode(std::string_view text);

}  // namespace zorv::engine
