/*
 * Paints a check box as a text-high icon followed by its label. The image follows showsOn_, not
 * the checked state of QCheckBox, so a click alone leaves it unchanged. Sizing and painting share
 * iconExtent and kSpacing and must stay in step.
 */
#include "windows/kit/theme/ThemedCheckBox.h"

#include <QPainter>
#include <QStyle>

#include "windows/kit/theme/Images.h"

namespace zorv::windows {

namespace {
constexpr int kSpacing = 4;  // between the icon and the text
}

ThemedCheckBox::ThemedCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
  // paintEvent draws no background, so Qt has to fill it beforehand.
  setAutoFillBackground(true);
}

bool ThemedCheckBox::setShowsOnIcon(bool on) {
  if (showsOn_ == on) {
    return false;
  }
  showsOn_ = on;
  update();
  return true;
}

int ThemedCheckBox::iconExtent() const {
  return fontMetrics().height();
}

QSize ThemedCheckBox::sizeHint() const {
  const QString label = text();
  int width = iconExtent() + 2;
  if (!label.isEmpty()) {
    // Text height 16 and a label 50 wide give 18 + 4 + 50 = 72; the shortcut's '&' is not drawn.
    width += kSpacing + fontMetrics().horizontalAdvance(QString(label).remove('&'));
  }
  return {width, iconExtent() + 2};
}

QSize ThemedCheckBox::minimumSizeHint() const {
  return sizeHint();
}

bool ThemedCheckBox::hitButton(const QPoint& pos) const {
  return rect().contains(pos);
}

void ThemedCheckBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int extent = iconExtent();
  const QRect iconRect(1, (height() - extent) / 2, extent, extent);
  const qreal ratio = devicePixelRatioF();
  // Requested in device pixels: extent 16 at ratio 2 asks for 32.
  const QPixmap image =
      LoadPixmap(showsOn_ ? "~CheckOn.ico" : "~CheckOff.ico", QSize(extent, extent) * ratio);
  if (!image.isNull()) {
    painter.drawPixmap(iconRect, image);
  }
  const QRect textRect = rect().adjusted(iconRect.right() + 1 + kSpacing, 0, 0, 0);
  style()->drawItemText(&painter, textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                        palette(), isEnabled(), text(), foregroundRole());
  if (hasFocus()) {
    painter.setPen(QPen(palette().color(foregroundRole()), 1, Qt::DotLine));
    // A one-pixel outline reaches one past the rectangle's size, hence the shrinking.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

}  // namespace zorv::windows
