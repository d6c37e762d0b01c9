#pragma once
// "Brw:Categories": the list of the token library's categories, opened to
// pick one (for the token filter or a token's category) or to add, change
// and delete categories through the category form.

#include <optional>
#include <string_view>

#include "tokens/CategoryRecord.h"
#include "windows/kit/services/WindowPlacement.h"
#include "windows/kit/theme/ThemedWindow.h"

class QKeyEvent;
class QTableView;
class QToolButton;

namespace zorv::settings {
struct SystemDefaults;
struct ThemeRecord;
}  // namespace zorv::settings

namespace zorv::tokens {
class TokenStore;
}

namespace zorv::windows {

class CategoryListModel;

// The browser's section in the placement file: read only, never written.
inline constexpr std::string_view kCategoryBrowserSection = "Brw:Categories";

enum class CategoryBrowseMode { Browse, Select };

class CategoryBrowser : public ThemedWindow {
  Q_OBJECT

 public:
  // `placement` may be null: the window then opens centred.
  CategoryBrowser(tokens::TokenStore& store, settings::ThemeRecord& theme,
                  const settings::SystemDefaults& defaults, platform::IniFile* placement,
                  CategoryBrowseMode mode, QWidget* parent = nullptr);
  ~CategoryBrowser() override;

  // Runs the browser modally for selection. The chosen category, which is
  // also left as the store's current category; nullopt when cancelled.
  static std::optional<tokens::CategoryRecord> Select(tokens::TokenStore& store,
                                                      settings::ThemeRecord& theme,
                                                      const settings::SystemDefaults& defaults,
                                                      platform::IniFile* placement,
                                                      QWidget* parent = nullptr);
  // Runs the browser modally to add, change and delete categories.
  static void Browse(tokens::TokenStore& store, settings::ThemeRecord& theme,
                     const settings::SystemDefaults& defaults, platform::IniFile* placement,
                     QWidget* parent = nullptr);

  // Themes the window, places it and shows it; does not block.
  void Open() override;

  CategoryBrowseMode mode() const { return mode_; }
  // The chosen category after an accepted selection.
  const std::optional<tokens::CategoryRecord>& selected() const { return selected_; }

  CategoryListModel& model() const { return *model_; }
  QTableView* list() const { return list_; }
  QToolButton* selectButton() const { return select_; }
  QToolButton* insertButton() const { return insert_; }
  QToolButton* changeButton() const { return change_; }
  QToolButton* deleteButton() const { return delete_; }
  QToolButton* closeButton() const { return close_; }

  // The highlighted row, -1 when none.
  int currentRow() const;
  void setCurrentRow(int row);

  // The actions of the buttons, for the keys and the tests.
  void selectHighlighted();
  void insertCategory();
  void changeHighlighted();
  void deleteHighlighted();
  // A click on a column heading.
  void sortByColumn(int column);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setUpList();
  void layOutControls();
  void connectControls();
  void refresh(std::optional<std::int32_t> keepSysId);
  bool fetchHighlighted();
  bool handleListKey(QKeyEvent& event);

  tokens::TokenStore& store_;
  settings::ThemeRecord& theme_;
  const settings::SystemDefaults& defaults_;
  CategoryBrowseMode mode_;
  std::optional<tokens::CategoryRecord> selected_;
  CategoryListModel* model_;
  QTableView* list_;
  QToolButton* select_;
  QToolButton* insert_;
  QToolButton* change_;
  QToolButton* delete_;
  QToolButton* close_;
};

}  // namespace zorv::windows
