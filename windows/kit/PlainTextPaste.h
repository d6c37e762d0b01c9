#pragma once
// The paste key in multi-line text boxes takes the clipboard's plain text.
// Qt's own paste of a QPlainTextEdit reads the clipboard's data formats, and
// on X11 with no clipboard owner (nothing copied yet, or the copying program
// gone) Qt 6.4 crashes in it; every box of ours holds plain text anyway.

#include <QObject>

namespace zorv::windows {

class PlainTextPaste : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Installs the paste key's handling for every widget of the application
  // (once, however often it is called).
  static void InstallFor(QObject& application);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace zorv::windows
