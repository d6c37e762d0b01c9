#include "windows/kit/controls/PlainTextPaste.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStatusTipEvent>
#include <QToolTip>

#include "windows/kit/services/Latin1Text.h"

namespace zorv::windows {

namespace {

constexpr char kCapacityProperty[] = "zorvTextCapacity";

// The characters `box` can still take in place of its selection; -1 when it
// has no capacity.
qsizetype RoomIn(const QPlainTextEdit& box) {
  const int capacity = box.property(kCapacityProperty).toInt();
  if (capacity <= 0)
    return -1;
  const qsizetype held = box.document()->characterCount() - 1;  // less the final paragraph mark
  const qsizetype selected = box.textCursor().selectedText().size();
  return qMax<qsizetype>(0, capacity - (held - selected));
}

qsizetype RoomIn(const QLineEdit& box) {
  return qMax<qsizetype>(0, box.maxLength() - (box.text().size() - box.selectedText().size()));
}

// True when `text` may go into `box`; otherwise says why it may not.
bool TakesText(QWidget& box, const QString& text) {
  if (const std::optional<char32_t> outside = FirstCharacterOutside8Bit(text)) {
    ReportCharacterNotTaken(box, *outside);
    return false;
  }
  return true;
}

bool IsPaste(const QKeyEvent& key) {
  return key.matches(QKeySequence::Paste);
}

// The middle button pastes the selection, where the system has one (X11),
// at the place it is released, as Qt's boxes do; here cut and checked.
bool IsSelectionPaste(const QEvent& event) {
  return event.type() == QEvent::MouseButtonRelease &&
         static_cast<const QMouseEvent&>(event).button() == Qt::MiddleButton &&
         QGuiApplication::clipboard()->supportsSelection();
}

void PasteSelection(QPlainTextEdit& box, const QMouseEvent& release) {
  QTextCursor cursor = box.cursorForPosition(release.position().toPoint());
  box.setTextCursor(cursor);  // no selection left to replace
  if (const std::optional<QString> text =
          ClipboardTextFor(box, RoomIn(box), QClipboard::Selection)) {
    cursor.insertText(*text);
    box.setTextCursor(cursor);
  }
}

void PasteSelection(QLineEdit& box, const QMouseEvent& release) {
  box.deselect();
  box.setCursorPosition(box.cursorPositionAt(release.position().toPoint()));
  if (const std::optional<QString> text = ClipboardTextFor(box, RoomIn(box), QClipboard::Selection))
    box.insert(*text);
}

}  // namespace

void PlainTextPaste::InstallFor(QObject& application) {
  if (application.findChild<PlainTextPaste*>(QString(), Qt::FindDirectChildrenOnly) == nullptr)
    application.installEventFilter(new PlainTextPaste(&application));
}

bool PlainTextPaste::eventFilter(QObject* watched, QEvent* event) {
  const bool selectionPaste = IsSelectionPaste(*event);
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::InputMethod && !selectionPaste)
    return false;
  // A multi-line box takes mouse clicks on its viewport.
  QObject* target = watched;
  if (selectionPaste && watched->parent() != nullptr &&
      qobject_cast<QPlainTextEdit*>(watched->parent()) != nullptr)
    target = watched->parent();
  auto* multiLine = qobject_cast<QPlainTextEdit*>(target);
  auto* line = multiLine == nullptr ? qobject_cast<QLineEdit*>(target) : nullptr;
  if (multiLine == nullptr && line == nullptr)
    return false;
  QWidget& box = multiLine != nullptr ? static_cast<QWidget&>(*multiLine) : *line;
  const bool readOnly = multiLine != nullptr ? multiLine->isReadOnly() : line->isReadOnly();

  if (selectionPaste) {
    if (readOnly)
      return false;
    const auto& release = *static_cast<QMouseEvent*>(event);
    if (multiLine != nullptr)
      PasteSelection(*multiLine, release);
    else
      PasteSelection(*line, release);
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (IsPaste(key)) {
      if (readOnly)
        return multiLine != nullptr;  // Qt's paste of a multi-line box is never reached
      if (const std::optional<QString> text =
              ClipboardTextFor(box, multiLine != nullptr ? RoomIn(*multiLine) : RoomIn(*line))) {
        if (multiLine != nullptr)
          multiLine->insertPlainText(*text);
        else
          line->insert(*text);
      }
      return true;
    }
    // A typed character: the box keeps what it had.
    return !readOnly && !key.text().isEmpty() && !TakesText(box, key.text());
  }
  if (event->type() == QEvent::InputMethod && !readOnly) {
    // A composed character: the composition ends, nothing is inserted.
    auto& input = *static_cast<QInputMethodEvent*>(event);
    if (!TakesText(box, input.commitString()))
      input.setCommitString(QString());
  }
  return false;
}

std::optional<QString> ClipboardTextFor(QWidget& box, qsizetype room, QClipboard::Mode mode) {
  QString text = QGuiApplication::clipboard()->text(mode);
  if (room >= 0 && text.size() > room) {
    // Never between the two halves of a character outside the BMP.
    if (room > 0 && text[room - 1].isHighSurrogate())
      --room;
    text.truncate(room);
  }
  if (!TakesText(box, text))
    return std::nullopt;
  return text;
}

void SetTextCapacity(QPlainTextEdit& box, int capacity) {
  box.setProperty(kCapacityProperty, capacity);
}

void ReportCharacterNotTaken(QWidget& box, char32_t character) {
  const QString message = NotTakenMessage(character);
  QStatusTipEvent tip(message);
  if (!QCoreApplication::sendEvent(&box, &tip))
    QToolTip::showText(box.mapToGlobal(QPoint(0, box.height())), message, &box);
}

}  // namespace zorv::windows
