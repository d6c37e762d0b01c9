#pragma once
// A button's key (its own or the Alt key of its text) clicks it at once. Qt
// would animate the click first and act only when the pressed look ends, a
// tenth of a second later.

class QAbstractButton;
class QWidget;

namespace zorv::windows {

// `button`'s keys click it at once from now on; `window` holds the one
// watcher that all its buttons share.
void ClickAtOnceOnKey(QAbstractButton& button, QWidget& window);

}  // namespace zorv::windows
