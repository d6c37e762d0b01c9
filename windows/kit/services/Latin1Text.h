#pragma once
// The one place where core text (8-bit Windows-1252 bytes in std::string, see
// common/Latin1.h) meets Qt text. Every widget boundary converts through these
// functions.

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace zorv::windows {

// Each byte becomes its Windows-1252 character.
QString ToQString(std::string_view latin1);

// Characters outside the 8-bit set become '?'.
std::string ToLatin1(const QString& text);

// The first character of `text` that the 8-bit set lacks (a lone surrogate
// counts as one), or nothing when every character has its byte.
std::optional<char32_t> FirstCharacterOutside8Bit(QStringView text);

// The line a window shows when it did not take a typed or pasted text for
// that character: "\"Ω\" is not in Windows-1252".
QString NotTakenMessage(char32_t character);

}  // namespace zorv::windows
