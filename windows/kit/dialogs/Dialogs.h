#pragma once
// Message boxes and the colour, font and file dialogs, behind one seam: a test
// (or the screenshot program) scripts the answers of this thread's dialogs,
// so that nothing modal is ever shown, and reads back what was asked.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "common/Colour.h"
#include "common/Messages.h"

class QString;
class QWidget;

namespace zorv::windows {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct FontChoice {
  std::string name;  // Latin-1 typeface
  int size = 0;      // points
  int style = 400;   // weight plus 4096 italic, 8192 underline, 16384 strikeout
  Colour colour = kBlack;

  bool operator==(const FontChoice&) const = default;
};

enum class DialogKind { Message, Colour, Font, OpenFile };

// What a dialog showed: its kind, title, text (messages; "|" line breaks as
// given), icon and buttons.
struct ShownDialog {
  DialogKind kind = DialogKind::Message;
  std::string title;
  std::string text;
  MessageIcon icon = MessageIcon::None;
  MessageButtons buttons = MessageButtons::Ok;
};

// While enabled, the dialogs of this thread show nothing: each takes the next
// queued answer of its kind (a message its first button, the others Cancel
// when none is queued) and is recorded in Shown().
class DialogScript {
 public:
  static DialogScript& ForThread();

  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool on) { enabled_ = on; }

  void AnswerNextMessage(MessageAnswer answer) { messageAnswers_.push_back(answer); }
  void AnswerNextColour(std::optional<Colour> colour) { colourAnswers_.push_back(colour); }
  void AnswerNextFont(std::optional<FontChoice> font) { fontAnswers_.push_back(font); }
  void AnswerNextFile(std::optional<std::string> path) { fileAnswers_.push_back(path); }

  const std::vector<ShownDialog>& Shown() const { return shown_; }
  void Clear();

  // Used by the dialog functions below.
  void Record(ShownDialog dialog) { shown_.push_back(std::move(dialog)); }
  MessageAnswer TakeMessageAnswer(MessageButtons buttons);
  std::optional<Colour> TakeColourAnswer();
  std::optional<FontChoice> TakeFontAnswer();
  std::optional<std::string> TakeFileAnswer();

 private:
  bool enabled_ = false;
  std::deque<MessageAnswer> messageAnswers_;
  std::deque<std::optional<Colour>> colourAnswers_;
  std::deque<std::optional<FontChoice>> fontAnswers_;
  std::deque<std::optional<std::string>> fileAnswers_;
  std::vector<ShownDialog> shown_;
};

// Enables this thread's script for its lifetime, starting empty; for tests.
class ScriptedDialogs {
 public:
  ScriptedDialogs();
  ~ScriptedDialogs();
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;
  DialogScript& Script() { return script_; }
  const std::vector<ShownDialog>& Shown() const { return script_.Shown(); }

 private:
  DialogScript& script_;
};

// The text a message box shows: Latin-1 with "|" as the line break.
QString MessageBoxText(const std::string& text);

// A modal message box; "|" in the text is a line break.
MessageAnswer ShowMessageBox(QWidget* parent, const Message& message,
                             MessageButtons buttons = MessageButtons::Ok);

// The colour dialog; nullopt when cancelled.
std::optional<Colour> ChooseColour(QWidget* parent, Colour initial, const std::string& title = {});

// The font dialog (typeface, size, style and colour); nullopt when cancelled.
std::optional<FontChoice> ChooseFont(QWidget* parent, const FontChoice& initial,
                                     const std::string& title = {});

// The file chooser for an existing file; `filter` in Qt's form
// ("Images (*.bmp *.png)"); nullopt when cancelled.
std::optional<std::string> ChooseOpenFileName(QWidget* parent, const std::string& title,
                                              const std::string& directory,
                                              const std::string& filter);

}  // namespace zorv::windows
