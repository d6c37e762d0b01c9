#include "windows/kit/services/Latin1Text.h"

#include <QList>
#include <QStringView>
#include <algorithm>

#include "common/Latin1.h"

namespace zorv::windows {

QString ToQString(std::string_view latin1) {
  // Most text has no byte from 0x80 to 0x9F and is the same in Latin-1.
  const bool latin1Only = std::none_of(latin1.begin(), latin1.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xE0) == 0x80;
  });
  if (latin1Only)
    return QString::fromLatin1(latin1.data(), static_cast<qsizetype>(latin1.size()));
  QString text(static_cast<qsizetype>(latin1.size()), Qt::Uninitialized);
  QChar* out = text.data();
  for (char c : latin1)
    *out++ = QChar(static_cast<char16_t>(CodePointOfByte(c)));
  return text;
}

std::string ToLatin1(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  // Walks code points, so a character outside the BMP (two UTF-16 units)
  // becomes a single '?'.
  for (const uint codePoint : text.toUcs4()) {
    const int byte = ByteOfCodePoint(codePoint);
    bytes.push_back(byte >= 0 ? static_cast<char>(byte) : '?');
  }
  return bytes;
}

std::optional<char32_t> FirstCharacterOutside8Bit(QStringView text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.unicode() < 0x80 || (c.unicode() >= 0xA0 && c.unicode() <= 0xFF))
      continue;  // the most of it, quickly
    char32_t code = c.unicode();
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
      code = QChar::surrogateToUcs4(c, text[++i]);
    if (!IsEightBitCharacter(code))
      return code;
  }
  return std::nullopt;
}

QString NotTakenMessage(char32_t character) {
  // Short enough for the calculator's status line; a character that shows no
  // glyph (a zero-width space, a control character) is named by its code.
  const QString code = QString::number(static_cast<uint>(character), 16)
                           .toUpper()
                           .rightJustified(4, QLatin1Char('0'));
  const bool shows = QChar::isPrint(character) && !QChar::isSpace(character) &&
                     QChar::category(character) != QChar::Other_Format;
  return QStringLiteral("%1 is not in Windows-1252")
      .arg(shows ? QStringLiteral("\"%1\"").arg(QString::fromUcs4(&character, 1))
                 : QStringLiteral("U+") + code);
}

}  // namespace zorv::windows
