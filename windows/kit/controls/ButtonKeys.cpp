#include "windows/kit/controls/ButtonKeys.h"

#include <QAbstractButton>
#include <QEvent>
#include <QShortcutEvent>
#include <QWidget>

namespace zorv::windows {

namespace {

// An ambiguous key is left to Qt, which moves the focus between the buttons
// that share it.
class KeyClicksAtOnce : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Shortcut || static_cast<QShortcutEvent*>(event)->isAmbiguous())
      return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (button == nullptr || !button->isEnabled())
      return false;
    // As a click by the key would: a check box takes the focus.
    if (button->isCheckable() && (button->focusPolicy() & Qt::ClickFocus))
      button->setFocus(Qt::ShortcutFocusReason);
    button->click();
    return true;
  }
};

KeyClicksAtOnce& KeyFilterOf(QWidget& window) {
  for (QObject* child : window.children()) {
    if (auto* filter = dynamic_cast<KeyClicksAtOnce*>(child))
      return *filter;
  }
  return *new KeyClicksAtOnce(&window);
}

}  // namespace

void ClickAtOnceOnKey(QAbstractButton& button, QWidget& window) {
  button.installEventFilter(&KeyFilterOf(window));
}

}  // namespace zorv::windows
