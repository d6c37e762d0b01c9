#include "windows/kit/theme/DialogUnits.h"

#include <QFontMetrics>

#include <cmath>

namespace zorv::windows {

namespace {

// The average width of the letters, as the dialog unit is defined.
double AverageCharWidth(const QFontMetrics& metrics) {
  static const QString kLetters =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return metrics.horizontalAdvance(kLetters) / static_cast<double>(kLetters.size());
}

int Scale(int units, double unitSize) {
  return static_cast<int>(std::lround(units * unitSize));
}

}  // namespace

QRect FromDialogUnits(const QFont& font, int x, int y, int width, int height) {
  const QFontMetrics metrics(font);
  const double unitX = AverageCharWidth(metrics) / 4.0;
  const double unitY = metrics.height() / 8.0;
  return {Scale(x, unitX), Scale(y, unitY), Scale(width, unitX), Scale(height, unitY)};
}

QSize SizeFromDialogUnits(const QFont& font, int width, int height) {
  return FromDialogUnits(font, 0, 0, width, height).size();
}

}  // namespace zorv::windows
