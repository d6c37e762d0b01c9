#pragma once
// The application's filter of text entry in boxes (line edits and multi-line
// boxes):
// - The paste key takes the clipboard's plain text, and the middle button the
//   selection's. Qt's own paste of a QPlainTextEdit reads the clipboard's data
//   formats, and on X11 with no clipboard owner (nothing copied yet, or the
//   copying program gone) Qt 6.4 crashes in it; every box of ours holds plain
//   text anyway.
// - A paste is cut to the room the box's capacity leaves before it reaches the
//   box, so that a huge clipboard is never laid out only to be cut.
// - A typed or pasted character outside the 8-bit set (Windows-1252) is not
//   taken: the box keeps what it had and the window says why (below).

#include <QClipboard>
#include <QObject>
#include <QString>
#include <optional>

class QPlainTextEdit;
class QWidget;

namespace zorv::windows {

class PlainTextPaste : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Installs the handling for every widget of the application (once, however
  // often it is called).
  static void InstallFor(QObject& application);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The clipboard's text for a paste into `box` that puts at most `room`
// characters (-1: any number) in place of its content or selection, for the
// Paste of a window's own edit menu; nothing, with the reason shown as
// ReportCharacterNotTaken does, when that text holds a character outside the
// 8-bit set.
std::optional<QString> ClipboardTextFor(QWidget& box, qsizetype room = -1,
                                        QClipboard::Mode mode = QClipboard::Clipboard);

// The number of characters a multi-line box may hold; a paste is cut to the
// room it leaves. A line edit's maxLength is its capacity.
void SetTextCapacity(QPlainTextEdit& box, int capacity);

// Says why `box` did not take `character`: as a status tip sent to the box,
// which its window shows in its status line if it has one, and otherwise as a
// tooltip at the box.
void ReportCharacterNotTaken(QWidget& box, char32_t character);

}  // namespace zorv::windows
