#pragma once
// "Brw:CalcTokens": the list of tokens, coloured by category and filtered to
// one category on request, from which the user picks the token to insert into
// the formula. The chosen token is prepared (comments gone, placeholders asked
// for) and its text handed back; the close button hands back "UserCancel".

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "calculator/TokenPreparation.h"
#include "tokens/TokenStore.h"
#include "windows/kit/services/WindowPlacement.h"
#include "windows/kit/theme/ThemedWindow.h"
#include "windows/tokens/TokenForm.h"
#include "windows/tokens/TokenListModel.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTableView;
class QToolButton;

namespace zorv::settings {
struct SystemDefaults;
struct ThemeRecord;
}  // namespace zorv::settings

namespace zorv::windows {

class BrowseHeader;
class CurrentRowDelegate;
class FrameBox;
class TokenListModel;

// The windows the browser opens, replaceable for tests. Each works on the
// store's current token (or category) record.
struct TokenBrowserActions {
  // Picks a category for the filter; nullopt when the user cancelled.
  std::function<std::optional<tokens::CategoryRecord>(QWidget& parent)> selectCategory;
  // Runs the token form on the store's current token.
  std::function<void(QWidget& parent, TokenRequest request)> editToken;

  // The category browser for selection and the token form.
  static TokenBrowserActions Windows(tokens::TokenStore& store, settings::ThemeRecord& theme,
                                     const settings::SystemDefaults& defaults,
                                     platform::IniFile* placement);
};

// What the browser works with; everything here outlives the window.
struct TokenBrowserServices {
  tokens::TokenStore& store;
  settings::ThemeRecord& theme;
  const settings::SystemDefaults& defaults;
  platform::IniFile* placement;  // may be null: nothing is restored or saved
  calculator::PromptTokenParameter& prompt;
  MessageSink& messages;  // the preparation's "Formula error" messages
  bool noCalcPrompts = false;
  TokenBrowserActions actions;
};

class TokenBrowser : public ThemedWindow {
  Q_OBJECT

 public:
  // `result` is what the caller hands in; leaving by the close box keeps it.
  TokenBrowser(TokenBrowserServices services, std::string result, QWidget* parent = nullptr);
  ~TokenBrowser() override;

  // Themes the window, places it and shows it; does not block.
  void Open() override;

  // The prepared text of the chosen token, or "UserCancel".
  const std::string& result() const { return result_; }
  // The token chosen by the select action, as stored.
  const std::optional<tokens::TokenRecord>& chosen() const { return chosen_; }

  // The highlighted row, -1 when none.
  int currentRow() const;
  void setCurrentRow(int row);
  const TokenFilter& filter() const { return filter_; }
  const std::string& filterDesc() const { return filterDesc_; }

  // The actions of the buttons, for the keys and the tests.
  void selectHighlighted();
  void chooseFilterCategory();
  void clearFilter();
  void editHighlighted(TokenRequest request);
  void cancel();

  TokenListModel& model() const { return *model_; }
  QTableView* list() const { return list_; }
  QLineEdit* categoryBox() const { return categoryBox_; }
  QPlainTextEdit* formulaBox() const { return formula_; }
  QSplitter* splitter() const { return splitter_; }
  QPushButton* filterButton() const { return filterOn_; }
  QPushButton* filterOffButton() const { return filterOff_; }
  QPushButton* selectButton() const { return select_; }
  QToolButton* closeButton() const { return close_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The splitter's position is kept beside the window's placement.
  void placementSaved(platform::IniFile& file) override;

 private:
  void buildControls();
  void setUpList();
  void layOutControls(QWidget& formulaPane);
  void connectControls();
  void reload(std::optional<std::int32_t> keepSysId);
  void showHighlighted();
  void paintCategoryBox(Colour fore, Colour back, Colour frame);
  void headerClicked(int column);
  int splitterPosition() const;

  tokens::TokenStore& store_;
  settings::ThemeRecord& theme_;
  const settings::SystemDefaults& defaults_;
  calculator::PromptTokenParameter& prompt_;
  MessageSink& messages_;
  bool noCalcPrompts_;
  TokenBrowserActions actions_;
  std::string result_;
  std::optional<tokens::TokenRecord> chosen_;
  bool preparing_ = false;  // a select action is asking for placeholders
  TokenFilter filter_;
  std::string filterDesc_;
  int sortColumn_ = -1;
  int sortClicks_ = 0;

  TokenListModel* model_;
  QLabel* categoryPrompt_ = nullptr;
  QLineEdit* categoryBox_ = nullptr;
  QPushButton* filterOn_ = nullptr;
  QPushButton* filterOff_ = nullptr;
  QTableView* list_ = nullptr;
  BrowseHeader* header_ = nullptr;
  CurrentRowDelegate* rowDelegate_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QPlainTextEdit* formula_ = nullptr;
  QPushButton* select_ = nullptr;
  QToolButton* view_ = nullptr;
  QToolButton* insert_ = nullptr;
  QToolButton* change_ = nullptr;
  QToolButton* delete_ = nullptr;
  QToolButton* close_ = nullptr;
  FrameBox* categoryFrame_ = nullptr;
  FrameBox* formulaFrame_ = nullptr;
};

}  // namespace zorv::windows
