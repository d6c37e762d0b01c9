#include "windows/kit/Latin1Text.h"

#include <QList>

namespace zorv::windows {

QString ToQString(std::string_view latin1) {
  return QString::fromLatin1(latin1.data(), static_cast<qsizetype>(latin1.size()));
}

std::string ToLatin1(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  // Walks code points, so a character outside the BMP (two UTF-16 units)
  // becomes a single '?'.
  for (const uint codePoint : text.toUcs4()) {
    bytes.push_back(codePoint <= 0xFF ? static_cast<char>(codePoint) : '?');
  }
  return bytes;
}

}  // namespace zorv::windows
