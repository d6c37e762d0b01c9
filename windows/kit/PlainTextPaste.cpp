/*
 * Filters the application's key presses and handles the paste key itself for multi-line text
 * boxes.
 */
#include "windows/kit/PlainTextPaste.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>

namespace zorv::windows {

void PlainTextPaste::InstallFor(QObject& application) {
  // The filter is a direct child of the application, so finding one means it is already installed.
  if (application.findChild<PlainTextPaste*>(QString(), Qt::FindDirectChildrenOnly) == nullptr)
    application.installEventFilter(new PlainTextPaste(&application));
}

bool PlainTextPaste::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress ||
      !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
    return false;
  auto* box = qobject_cast<QPlainTextEdit*>(watched);
  if (box == nullptr)
    return false;
  if (!box->isReadOnly())
    box->insertPlainText(QGuiApplication::clipboard()->text());
  // A read-only box swallows the key too.
  return true;
}

}  // namespace zorv::windows
