/*
 * Shows modal Qt dialogs and turns their results into the program's own types, or answers from a
 * script without showing anything. Each dialog function first checks this thread's script. When it
 * is enabled, the request is recorded and a queued answer returned, so the code that opens a Qt
 * dialog is not reached. Otherwise text passes through the Latin-1 conversions both ways, and a
 * cancelled colour, font or file dialog becomes nullopt. ScriptedDialogs brackets the scripted
 * state, and answers must be queued before the call that takes them.
 */
#include "windows/kit/dialogs/Dialogs.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>

#include "windows/kit/controls/ButtonKeys.h"
#include "windows/kit/services/Latin1Text.h"
#include "windows/kit/theme/Theme.h"

namespace zorv::windows {

namespace {

// Moves the front element out before pop_front destroys it, so answers are used up in the order
// they were queued. An empty queue yields the fallback and stays empty.
template <typename T>
T TakeOr(std::deque<T>& queue, T fallback) {
  if (queue.empty()) {
    return fallback;
  }
  T answer = std::move(queue.front());
  queue.pop_front();
  return answer;
}

MessageAnswer FirstAnswerOf(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok:
    case MessageButtons::OkCancel:
      return MessageAnswer::Ok;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
      return MessageAnswer::Yes;
  }
  // Reached only by a value outside the enumeration; the switch has no default.
  return MessageAnswer::Ok;
}

QMessageBox::Icon QtIconOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::None:
      return QMessageBox::NoIcon;
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Warning:
      return QMessageBox::Warning;
    case MessageIcon::Error:
      return QMessageBox::Critical;
    case MessageIcon::Question:
      return QMessageBox::Question;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons QtButtonsOf(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok:
      return QMessageBox::Ok;
    case MessageButtons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

// Takes an int because that is what QMessageBox::exec returns. Whatever is not Ok, Yes or No
// counts as Cancel.
MessageAnswer AnswerOf(int button) {
  switch (button) {
    case QMessageBox::Ok:
      return MessageAnswer::Ok;
    case QMessageBox::Yes:
      return MessageAnswer::Yes;
    case QMessageBox::No:
      return MessageAnswer::No;
    default:
      return MessageAnswer::Cancel;
  }
}

// A font's style as a theme keeps it: weight plus 4096 italic, 8192
// underline, 16384 strikeout.
int ThemeStyleOf(const QFont& font) {
  // The flags lie above the range of Qt's weights, so the sum keeps each part apart: bold italic
  // gives 700 + 4096 = 4796.
  return static_cast<int>(font.weight()) + (font.italic() ? 4096 : 0) +
         (font.underline() ? 8192 : 0) + (font.strikeOut() ? 16384 : 0);
}

bool Scripted() {
  return DialogScript::ForThread().IsEnabled();
}

}  // namespace

QString MessageBoxText(const std::string& text) {
  return ToQString(text).replace('|', '\n');
}

DialogScript& DialogScript::ForThread() {
  // One script per thread, made on first use, so scripting one thread leaves the dialogs of the
  // others real.
  thread_local DialogScript script;
  return script;
}

// Empties the queues and the record but leaves the enabled state as it was.
void DialogScript::Clear() {
  messageAnswers_.clear();
  colourAnswers_.clear();
  fontAnswers_.clear();
  fileAnswers_.clear();
  shown_.clear();
}

MessageAnswer DialogScript::TakeMessageAnswer(MessageButtons buttons) {
  return TakeOr(messageAnswers_, FirstAnswerOf(buttons));
}

// A queued nullopt and an empty queue give the same result, a cancelled dialog. The font and file
// answers work alike.
std::optional<Colour> DialogScript::TakeColourAnswer() {
  return TakeOr(colourAnswers_, std::optional<Colour>());
}

std::optional<FontChoice> DialogScript::TakeFontAnswer() {
  return TakeOr(fontAnswers_, std::optional<FontChoice>());
}

std::optional<std::string> DialogScript::TakeFileAnswer() {
  return TakeOr(fileAnswers_, std::optional<std::string>());
}

// Clears first, so answers left in the thread's script by earlier code cannot reach this scope.
// Nested objects would share one script, and the inner one's end would switch it off for the
// outer.
ScriptedDialogs::ScriptedDialogs() : script_(DialogScript::ForThread()) {
  script_.Clear();
  script_.SetEnabled(true);
}

ScriptedDialogs::~ScriptedDialogs() {
  script_.SetEnabled(false);
  script_.Clear();
}

MessageAnswer ShowMessageBox(QWidget* parent, const Message& message, MessageButtons buttons) {
  if (Scripted()) {
    DialogScript& script = DialogScript::ForThread();
    // Recorded before the answer is taken, with the text as given: its "|" is not yet a line
    // break.
    script.Record({DialogKind::Message, message.title, message.text, message.icon, buttons});
    return script.TakeMessageAnswer(buttons);
  }
  QMessageBox box(QtIconOf(message.icon), ToQString(message.title), MessageBoxText(message.text),
                  QtButtonsOf(buttons), parent);
  // The buttons exist once the box is constructed, and the keys must be set up before exec, which
  // blocks until the box is answered.
  for (QAbstractButton* button : box.buttons())
    ClickAtOnceOnKey(*button, box);
  return AnswerOf(box.exec());
}

std::optional<Colour> ChooseColour(QWidget* parent, Colour initial, const std::string& title) {
  if (Scripted()) {
    DialogScript& script = DialogScript::ForThread();
    script.Record({DialogKind::Colour, title, {}, MessageIcon::None, MessageButtons::OkCancel});
    return script.TakeColourAnswer();
  }
  const QColor chosen = QColorDialog::getColor(ToQColor(initial), parent, ToQString(title));
  // QColorDialog reports Cancel as an invalid colour.
  if (!chosen.isValid()) {
    return std::nullopt;
  }
  return FromQColor(chosen);
}

std::optional<FontChoice> ChooseFont(QWidget* parent, const FontChoice& initial,
                                     const std::string& title) {
  if (Scripted()) {
    DialogScript& script = DialogScript::ForThread();
    // The initial typeface is recorded as the text; its size, style and colour are not.
    script.Record(
        {DialogKind::Font, title, initial.name, MessageIcon::None, MessageButtons::OkCancel});
    return script.TakeFontAnswer();
  }
  QFontDialog dialog(parent);
  // Qt's own dialog under every platform theme: a desktop's dialog tells
  // nothing of the font it shows first, so an untouched font could not be
  // told from a chosen one.
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  dialog.setWindowTitle(ToQString(title));
  dialog.setCurrentFont(ThemeFont(initial.name, initial.size, initial.style));
  // The dialog shows the nearest font its list holds ("Arial" may show as
  // "Liberation Sans"), and OK returns that one. What the user leaves as
  // the dialog showed it keeps the value it came with.
  const QFont shown = dialog.currentFont();
  bool touched = false;
  // Connected after setCurrentFont, so setting the initial font does not count as a change by the
  // user.
  QObject::connect(&dialog, &QFontDialog::currentFontChanged, &dialog,
                   [&touched] { touched = true; });
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  FontChoice choice = initial;  // the dialog has no colour: it stays as given
  if (!touched) {
    return choice;
  }
  // Each part is compared with what the dialog first showed, not with the initial value. If
  // "Arial" 10 showed as "Liberation Sans" 10 and only the size became 12, the result is "Arial"
  // 12. A change that was undone again also keeps the initial value.
  const QFont font = dialog.selectedFont();
  if (font.family() != shown.family())
    choice.name = ToLatin1(font.family());
  if (font.pointSize() != shown.pointSize())
    choice.size = font.pointSize();
  if (ThemeStyleOf(font) != ThemeStyleOf(shown))
    choice.style = ThemeStyleOf(font);
  return choice;
}

std::optional<std::string> ChooseOpenFileName(QWidget* parent, const std::string& title,
                                              const std::string& directory,
                                              const std::string& filter) {
  if (Scripted()) {
    DialogScript& script = DialogScript::ForThread();
    script.Record(
        {DialogKind::OpenFile, title, filter, MessageIcon::None, MessageButtons::OkCancel});
    return script.TakeFileAnswer();
  }
  const QString path = QFileDialog::getOpenFileName(parent, ToQString(title), ToQString(directory),
                                                    ToQString(filter));
  // An empty path is how QFileDialog reports Cancel.
  if (path.isEmpty()) {
    return std::nullopt;
  }
  return ToLatin1(QDir::toNativeSeparators(path));
}

}  // namespace zorv::windows
