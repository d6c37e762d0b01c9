#pragma once
// "Win:History": the calculator's history of computed formulas, newest
// first, narrowed by a filter as the user types. Enter or a double-click
// hands the highlighted formula back to the calculator and closes; the
// buttons copy a result, delete a record, clear the history, save a formula
// as a new token, and the check box switches recording on and off.

#include <functional>
#include <optional>
#include <string>

#include "windows/kit/services/WindowPlacement.h"
#include "windows/kit/theme/ThemedWindow.h"

class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;

namespace zorv::history {
class HistoryStore;
}

namespace zorv::settings {
struct SystemDefaults;
struct ThemeRecord;
}  // namespace zorv::settings

namespace zorv::tokens {
class TokenStore;
}

namespace zorv::windows {

class BrowseHeader;
class CurrentRowDelegate;
class HistoryListModel;
class ThemedCheckBox;

inline constexpr std::string_view kHistorySection = "Win:History";

// Opens the token form on a new token holding `formula`.
using SaveAsToken = std::function<void(QWidget& parent, const std::string& formula)>;

// What the window works with; everything here outlives it.
struct HistoryWindowServices {
  history::HistoryStore& history;
  settings::ThemeRecord& theme;
  const settings::SystemDefaults& defaults;
  platform::IniFile* placement;  // may be null: nothing is restored or saved
  SaveAsToken saveAsToken;       // may be empty: the button does nothing
};

class HistoryWindow : public ThemedWindow {
  Q_OBJECT

 public:
  static constexpr const char* kTitle = "Zorvik history";
  static constexpr const char* kConfirmClearTitle = "Confirm Clear";
  static constexpr const char* kConfirmClearText = "Delete every record of the history?";

  explicit HistoryWindow(HistoryWindowServices services, QWidget* parent = nullptr);
  ~HistoryWindow() override;

  // The token form for an insert, its formula filled in.
  static SaveAsToken TokenFormSaver(tokens::TokenStore& store, settings::ThemeRecord& theme,
                                    const settings::SystemDefaults& defaults,
                                    platform::IniFile* placement);

  // Themes the window, places it and shows it; does not block.
  void Open() override;

  // The formula chosen with Enter or a double-click; nullopt otherwise.
  const std::optional<std::string>& chosenFormula() const { return chosen_; }

  int currentRow() const;
  void setCurrentRow(int row);

  // The actions of the keys and buttons.
  void chooseHighlighted();
  void copyResult();
  void deleteHighlighted();
  void clearAll();
  void saveAsToken();
  void toggleRecording();

  HistoryListModel& model() const { return *model_; }
  QLineEdit* filterEntry() const { return filter_; }
  QTableView* list() const { return list_; }
  ThemedCheckBox* recordingCheck() const { return recording_; }
  QToolButton* copyResultButton() const { return copyResult_; }
  QToolButton* deleteButton() const { return delete_; }
  QToolButton* clearAllButton() const { return clearAll_; }
  QToolButton* saveAsTokenButton() const { return saveAsToken_; }
  QToolButton* closeButton() const { return close_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void layOutControls();
  void connectControls();
  void reload(int keepRow);
  void updateButtons();

  history::HistoryStore& history_;
  settings::ThemeRecord& theme_;
  const settings::SystemDefaults& defaults_;
  SaveAsToken saveAsTokenAction_;
  std::optional<std::string> chosen_;

  HistoryListModel* model_;
  QLabel* filterPrompt_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QTableView* list_ = nullptr;
  BrowseHeader* header_ = nullptr;
  CurrentRowDelegate* rowDelegate_ = nullptr;
  ThemedCheckBox* recording_ = nullptr;
  QToolButton* copyResult_ = nullptr;
  QToolButton* delete_ = nullptr;
  QToolButton* clearAll_ = nullptr;
  QToolButton* saveAsToken_ = nullptr;
  QToolButton* close_ = nullptr;
};

}  // namespace zorv::windows
