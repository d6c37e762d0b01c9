#pragma once
// The application's return of the keyboard when a modal window closes: the
// window beneath it (the next modal window, else the closed window's parent)
// is activated again. A window manager that gives the keyboard only to the
// window the pointer enters (twm, focus-follows-mouse desktops) would
// otherwise leave it nowhere until the pointer moves, and the calculator's
// keys would do nothing after Escape closed a window over it.

#include <QObject>

namespace zorv::windows {

class KeyboardReturn : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Installs the handling for every window of the application (once,
  // however often it is called).
  static void InstallFor(QObject& application);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace zorv::windows
