#pragma once
// The one place where core text (Latin-1 bytes in std::string) meets Qt text.
// Every widget boundary converts through these two functions.

#include <QString>
#include <string>
#include <string_view>

namespace zorv::windows {

// Each byte becomes the character with that code.
QString ToQString(std::string_view latin1);

// Characters outside Latin-1 become '?'.
std::string ToLatin1(const QString& text);

}  // namespace zorv::windows
