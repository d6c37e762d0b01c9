#include "windows/kit/theme/DialogUnits.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <vector>

namespace zorv::windows {

namespace {

struct UnitSize {
  double across = 0;
  double down = 0;
};

// The average width of the letters, as the dialog unit is defined.
double AverageCharWidth(const QFontMetrics& metrics) {
  static const QString kLetters =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return metrics.horizontalAdvance(kLetters) / static_cast<double>(kLetters.size());
}

// Measuring the letters shapes a line of text, and a window places each of
// its controls in the same one or two fonts: each font is measured once per
// thread and screen resolution. The key is the font's description, not the
// font, which would outlive the application in a thread's storage.
UnitSize DialogUnitSize(const QFont& font) {
  struct Measured {
    QString fontKey;
    qreal dotsPerInch;
    UnitSize size;
  };
  constexpr std::size_t kMeasuredFonts = 16;
  thread_local std::vector<Measured> measured;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const qreal dotsPerInch = screen != nullptr ? screen->logicalDotsPerInch() : 0;
  const QString fontKey = font.key();
  for (const Measured& entry : measured) {
    if (entry.dotsPerInch == dotsPerInch && entry.fontKey == fontKey)
      return entry.size;
  }
  const QFontMetrics metrics(font);
  const UnitSize size{AverageCharWidth(metrics) / 4.0, metrics.height() / 8.0};
  if (measured.size() == kMeasuredFonts)
    measured.erase(measured.begin());
  measured.push_back({fontKey, dotsPerInch, size});
  return size;
}

int Scale(int units, double unitSize) {
  return static_cast<int>(std::lround(units * unitSize));
}

}  // namespace

QRect FromDialogUnits(const QFont& font, int x, int y, int width, int height) {
  const UnitSize unit = DialogUnitSize(font);
  return {Scale(x, unit.across), Scale(y, unit.down), Scale(width, unit.across),
          Scale(height, unit.down)};
}

QSize SizeFromDialogUnits(const QFont& font, int width, int height) {
  return FromDialogUnits(font, 0, 0, width, height).size();
}

}  // namespace zorv::windows
