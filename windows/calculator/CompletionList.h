#pragma once
// The list under the formula box's caret of the names that fit the word
// before it. It never takes the focus: the formula box keeps it, so typing
// goes on into the formula and narrows the list, while the box hands the
// list its moving keys, Enter, Tab and Escape.

#include <QTableView>
#include <optional>

#include "calculator/FormulaCompletion.h"
#include "common/Colour.h"

class QPlainTextEdit;

namespace zorv::settings {
struct SystemDefaults;
struct ThemeRecord;
}  // namespace zorv::settings

namespace zorv::tokens {
class TokenRowList;
}

namespace zorv::windows {

class CompletionListModel;
class CurrentRowDelegate;

class CompletionList : public QTableView {
  Q_OBJECT

 public:
  static constexpr int kRowsShown = 8;

  // Lies over `window`, under the caret of `formula`.
  CompletionList(QPlainTextEdit& formula, QWidget& window,
                 const settings::SystemDefaults& defaults);
  ~CompletionList() override;

  // Makes the index of the names ahead of the first Ctrl+Space (the calculator
  // does so once it shows), so that the first list is as quick as the next.
  void Prepare(const tokens::TokenRowList* tokens);

  // Shows the names that fit the word before the caret; false (and nothing
  // shown) when none does. `tokens` may be null: no token library.
  bool OpenAtCaret(const tokens::TokenRowList* tokens, const settings::ThemeRecord& theme);
  void Close();
  bool IsOpen() const { return isVisible(); }

  // The formula box's position where the word being completed starts.
  int wordStart() const { return wordStart_; }
  // The highlighted name; nullopt when the list is empty.
  std::optional<calculator::CompletionMatch> highlighted() const;

  // Follows a change of the formula or its caret: the word from its start to
  // the caret narrows the list; a caret before the start or on another line
  // closes it.
  void Narrow();
  // A key pressed in the formula box while the list is open: true when the
  // list took it.
  bool TakeKey(QKeyEvent& event);

  CompletionListModel& completionModel() const { return *model_; }

 protected:
  // The window's size changed: the list's place under the caret is gone.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // When the list itself has the focus (a click, a test), its keys are
  // those it takes from the formula box.
  void keyPressEvent(QKeyEvent* event) override;

 signals:
  // Enter, Tab or a click chose the highlighted name.
  void chosen(calculator::CompletionMatch match);

 private:
  void showMatches(std::vector<calculator::CompletionMatch> matches);
  void place();

  QPlainTextEdit& formula_;
  QWidget& window_;
  const settings::SystemDefaults& defaults_;
  CompletionListModel* model_;
  CurrentRowDelegate* rowDelegate_;
  std::optional<calculator::CompletionIndex> index_;
  int wordStart_ = 0;
};

}  // namespace zorv::windows
