/*
 * Draws a rounded box as a sibling widget behind a control and keeps it in step through an event
 * filter. Around makes the box and records it in a dynamic property of the control, where Of looks
 * it up again. Moves, resizes, shows and hides of the control lead to followControl, while the
 * colour setters just schedule a repaint that paintEvent carries out.
 */
#include "windows/kit/theme/FrameBox.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "windows/kit/theme/DialogUnits.h"

namespace zorv::windows {

namespace {
constexpr const char* kFrameProperty = "zorvFrameBox";
constexpr qreal kCornerRadius = 4.0;
}  // namespace

FrameBox::FrameBox(QWidget* parent) : QWidget(parent) {
  // Clicks on the margin that sticks out around the control go to whatever lies beneath the box.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

FrameBox* FrameBox::Around(QWidget& control) {
  if (FrameBox* existing = Of(control)) {
    return existing;
  }
  auto* box = new FrameBox(control.parentWidget());
  box->control_ = &control;
  control.setProperty(kFrameProperty, QVariant::fromValue(static_cast<QObject*>(box)));
  control.installEventFilter(box);
  // The box is a child of the control's parent, not of the control, so it would otherwise outlive
  // a control deleted on its own.
  QObject::connect(&control, &QObject::destroyed, box, &QObject::deleteLater);
  box->followControl();
  return box;
}

FrameBox* FrameBox::Of(const QWidget& control) {
  return qobject_cast<FrameBox*>(control.property(kFrameProperty).value<QObject*>());
}

bool FrameBox::setFillColour(const QColor& colour) {
  if (fill_ == colour) {
    return false;
  }
  fill_ = colour;
  update();
  return true;
}

bool FrameBox::setBorderColour(const QColor& colour) {
  if (border_ == colour) {
    return false;
  }
  border_ = colour;
  update();
  return true;
}

QMargins FrameBox::margins() const {
  const QWidget* window = parentWidget() != nullptr ? parentWidget() : this;
  const QSize unit = SizeFromDialogUnits(window->font(), 2, 1);
  return {unit.width(), unit.height(), unit.width(), unit.height()};
}

void FrameBox::followControl() {
  // A control without a parent has no window to draw the box in.
  if (control_ == nullptr || parentWidget() == nullptr) {
    return;
  }
  setGeometry(control_->geometry().marginsAdded(margins()));
  // isVisibleTo ignores whether the window itself is showing yet, so the box is ready before the
  // window opens.
  setVisible(control_->isVisibleTo(parentWidget()));
  stackUnder(control_);
}

bool FrameBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == control_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        followControl();
        break;
      default:
        break;
    }
  }
  // The base class lets the event through, so the control still handles it.
  return QWidget::eventFilter(watched, event);
}

void FrameBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in, so the one-pixel border lies on whole pixels.
  const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(outline, kCornerRadius, kCornerRadius);
  painter.fillPath(path, fill_.isValid() ? fill_ : QColor(Qt::white));
  painter.setPen(QPen(border_.isValid() ? border_ : QColor(192, 192, 192), 1.0));
  painter.drawPath(path);
}

}  // namespace zorv::windows
