#pragma once
// "Win:Zorvik", the calculator: the program's main window. Its opening
// completes the program's start-up (settings, splash window, named values,
// token store, standard tokens) before the window themes, places and shows
// itself; its closing unbinds the names, closes the token store and saves the
// placement.

#include <chrono>
#include <string>
#include <vector>

#include "calculator/CalculatorState.h"
#include "calculator/FormulaCompletion.h"
#include "history/HistoryStore.h"
#include "tokens/TokenStore.h"
#include "windows/help/SplashWindow.h"
#include "windows/kit/dialogs/MessageBoxSink.h"
#include "windows/kit/services/WindowPlacement.h"
#include "windows/kit/theme/ThemedWindow.h"

class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace zorv::calculator {
class PromptTokenParameter;
}

namespace zorv::engine {
class Clock;
class FormulaEngine;
}  // namespace zorv::engine

namespace zorv::settings {
struct SettingsContext;
}

namespace zorv::windows {

class CompletionList;
class DocumentOpener;
class FrameBox;
class ThemedCheckBox;

// What the calculator works with; everything here outlives the window.
struct CalculatorServices {
  settings::SettingsContext& settings;
  platform::IniFile& placement;
  engine::FormulaEngine& engine;
  const engine::Clock& clock;  // dates of the "&D" conversion
  DocumentOpener& documents;   // opens the manual for the help chooser
  std::string installDirectory;
  // The splash window's timer; tests shorten it.
  std::chrono::milliseconds splashCloseAfter = SplashWindow::kDefaultCloseAfter;
  // Asks for the placeholders of an inserted token; null: the parameter
  // prompt window. Tests script the answers.
  calculator::PromptTokenParameter* tokenPrompt = nullptr;
};

class CalculatorWindow : public ThemedWindow {
  Q_OBJECT

 public:
  static constexpr int kResultShown = 45;  // characters the Result box shows
  static constexpr int kMemoryShown = 30;

  explicit CalculatorWindow(CalculatorServices services, QWidget* parent = nullptr);
  ~CalculatorWindow() override;

  // Runs the start-up steps that belong to the window, then themes, shows
  // and places it. Does not block.
  void Open() override;

  // Fetches the theme at DEFAULTNS again and applies it whole, as the
  // opening does; done after the configuration window closed.
  void ReapplyTheme();

  // Inserts a prepared token text at the caret of the formula box, as if
  // typed; with token prompts off, a `leftArrow` of 0..100 then moves the
  // caret left that far. "UserCancel" and the empty text insert nothing.
  void InsertTokenText(const std::string& text, int leftArrow);

  // The formula box's status text while it has the focus: its keys, as
  // many as the status line has room for (Ctrl+J is Ctrl+Space's twin,
  // Ctrl+Up and Ctrl+Down are in the manual).
  static constexpr const char* kFormulaStatus = "Ctrl+H history, Ctrl+J names";

  calculator::CalculatorState& state() { return state_; }
  tokens::TokenStore& tokens() { return tokens_; }
  history::HistoryStore& history() { return history_; }
  // The names fitting the word before the caret (Ctrl+Space, Ctrl+J).
  CompletionList* completionList() const { return completion_; }
  QLabel* statusLine() const { return statusLine_; }
  // The formula box's menu ("Cut|Copy|Paste|Delete|Select All"); null after
  // the window closed.
  QMenu* editMenu() const { return editMenu_; }

  bool lrScroll() const { return lrScroll_; }
  bool udScroll() const { return udScroll_; }
  bool fixedFont() const { return fixedFont_; }
  bool noCalcPrompts() const { return noCalcPrompts_; }

 public slots:
  void done(int result) override;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The controls of the table, then what they do.
  void buildControls();
  void connectControls();
  struct LayoutSteps;
  void buildLayout();
  QLayout* registerRows(const LayoutSteps& steps);
  QLayout* keyRow(const LayoutSteps& steps);
  QLayout* formulaArea(const LayoutSteps& steps);
  void openWindow();
  // Every themed property of the window and its controls from the current
  // theme record: the opening and the return from the configuration window.
  void applyTheme();
  void refresh();
  void showFields();
  void takeFormulaFromBox();

  // Button actions.
  void compute();
  void addResultToMemory();
  void runOperation(void (*operation)(calculator::CalculatorState&));
  void copyResult();
  void openHelp();
  void openConfiguration();
  void insertToken();
  // Ctrl+Up (older) and Ctrl+Down (newer) through the recorded formulas.
  void stepHistory(int older);
  void openHistory();
  void openCompletion();
  void insertCompletion(calculator::CompletionMatch match);
  void flipSwitch(ThemedCheckBox& check, bool& value, bool refreshAfter);

  // Edit menu of the formula box, acting on the whole formula.
  void showEditMenu(const QPoint& position);
  void cutFormula();
  void copyFormula();
  void pasteFormula();
  void deleteFormula();

  // Keys that belong to the whole window: "=" and Alt with keypad plus.
  bool handleWindowKey(const QKeyEvent& event);
  // Keys of the formula box: history steps and completion.
  bool handleFormulaKey(QKeyEvent& event);

  std::vector<QWidget*> alternateTextControls() const;

  settings::SettingsContext& settings_;
  engine::FormulaEngine& engine_;
  const engine::Clock& clock_;
  DocumentOpener& documents_;
  std::string installDirectory_;
  std::chrono::milliseconds splashCloseAfter_;
  calculator::PromptTokenParameter* tokenPrompt_;

  calculator::CalculatorState state_;
  tokens::TokenStore tokens_;
  history::HistoryStore history_;
  // The recorded formula shown by Ctrl+Up/Down, 0 the newest; -1 none, and
  // the formula being typed is kept in historyDraft_ meanwhile.
  bool completionPrepared_ = false;
  int historyStep_ = -1;
  std::string historyDraft_;
  MessageBoxSink messages_;
  bool lrScroll_ = false;
  bool udScroll_ = false;
  bool fixedFont_ = false;
  bool noCalcPrompts_ = false;
  bool namesBound_ = false;
  bool closed_ = false;
  bool showingFields_ = false;

  QLabel* resultPrompt_ = nullptr;
  QLineEdit* result_ = nullptr;
  QPushButton* sto_ = nullptr;
  QPushButton* rPlusM_ = nullptr;
  QPushButton* rcl_ = nullptr;
  QPushButton* clearMemory_ = nullptr;
  QPushButton* help_ = nullptr;
  QLabel* storePrompt_ = nullptr;
  // The status line beside " No token prompts": the status text of the
  // control under the pointer.
  QLabel* statusLine_ = nullptr;
  QLineEdit* store_ = nullptr;
  QPlainTextEdit* formula_ = nullptr;
  QPushButton* dollarFormat_ = nullptr;
  QPushButton* dateFormat_ = nullptr;
  QToolButton* toClipboard_ = nullptr;
  QPushButton* insertToken_ = nullptr;
  QPushButton* ok_ = nullptr;
  ThemedCheckBox* lrScrollCheck_ = nullptr;
  QToolButton* setup_ = nullptr;
  ThemedCheckBox* fixedFontCheck_ = nullptr;
  ThemedCheckBox* udScrollCheck_ = nullptr;
  ThemedCheckBox* noPromptsCheck_ = nullptr;
  QPushButton* clear_ = nullptr;
  QToolButton* cancel_ = nullptr;

  FrameBox* resultFrame_ = nullptr;
  FrameBox* storeFrame_ = nullptr;
  FrameBox* formulaFrame_ = nullptr;
  QMenu* editMenu_ = nullptr;
  CompletionList* completion_ = nullptr;
};

}  // namespace zorv::windows
