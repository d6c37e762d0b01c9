#include "windows/kit/services/KeyboardReturn.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace zorv::windows {

namespace {

constexpr char kInstalledProperty[] = "zorvKeyboardReturn";

// The window that should take the keyboard once `closed` has gone.
QWidget* WindowBeneath(QWidget* closed) {
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal != closed)
    return modal;
  QWidget* parent = closed->parentWidget();
  return parent != nullptr ? parent->window() : nullptr;
}

}  // namespace

void KeyboardReturn::InstallFor(QObject& application) {
  if (application.property(kInstalledProperty).toBool())
    return;
  application.setProperty(kInstalledProperty, true);
  application.installEventFilter(new KeyboardReturn(&application));
}

bool KeyboardReturn::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Hide || !watched->isWidgetType())
    return false;
  auto* closed = static_cast<QWidget*>(watched);
  if (!closed->isWindow() || closed->windowModality() == Qt::NonModal)
    return false;
  QPointer<QWidget> beneath = WindowBeneath(closed);
  if (beneath == nullptr)
    return false;
  // After the hide has run its course: a window manager that gives the
  // keyboard back itself has done so by then, and nothing is taken from it.
  QTimer::singleShot(0, beneath, [beneath] {
    if (beneath == nullptr || !beneath->isVisible())
      return;
    QWidget* active = QApplication::activeWindow();
    if (active != nullptr && active->isVisible())
      return;
    beneath->activateWindow();
  });
  return false;
}

}  // namespace zorv::windows
