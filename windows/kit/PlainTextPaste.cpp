#include "windows/kit/PlainTextPaste.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStatusTipEvent>
#include <QToolTip>

#include "windows/kit/Latin1Text.h"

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

}  // namespace

void PlainTextPaste::InstallFor(QObject& application) {
  // The filter is a direct child of the application, so finding one means it is already installed.
  if (application.findChild<PlainTextPaste*>(QString(), Qt::FindDirectChildrenOnly) == nullptr)
    application.installEventFilter(new PlainTextPaste(&application));
}

bool PlainTextPaste::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::InputMethod)
    return false;
  auto* multiLine = qobject_cast<QPlainTextEdit*>(watched);
  auto* line = multiLine == nullptr ? qobject_cast<QLineEdit*>(watched) : nullptr;
  if (multiLine == nullptr && line == nullptr)
    return false;
  QWidget& box = multiLine != nullptr ? static_cast<QWidget&>(*multiLine) : *line;
  const bool readOnly = multiLine != nullptr ? multiLine->isReadOnly() : line->isReadOnly();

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

std::optional<QString> ClipboardTextFor(QWidget& box, qsizetype room) {
  QString text = QGuiApplication::clipboard()->text();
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
