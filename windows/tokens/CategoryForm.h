#pragma once
// "Frm:Categories": views, adds, changes or deletes the store's current
// category: its name, its two colours and "Display alone".

#include <optional>

#include "tokens/CategoryRecord.h"
#include "windows/kit/services/WindowPlacement.h"
#include "windows/kit/theme/ThemedWindow.h"

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace zorv::settings {
struct SystemDefaults;
struct ThemeRecord;
}  // namespace zorv::settings

namespace zorv::tokens {
class TokenStore;
}

namespace zorv::windows {

class BuiltControls;
class FrameBox;
class ThemedCheckBox;

enum class CategoryRequest { View, Insert, Change, Delete };

class CategoryForm : public ThemedWindow {
  Q_OBJECT

 public:
  static constexpr const char* kViewTitle = "Category may not be changed or deleted";
  static constexpr const char* kInsertTitle = "Category may be added";
  static constexpr const char* kChangeTitle = "Category may be changed";

  // Works on store.CurrentCategory(); for an insert the caller primes it
  // first. The no-category entry is always only viewed. A delete request is
  // not a form: use Perform.
  CategoryForm(tokens::TokenStore& store, settings::ThemeRecord& theme,
               const settings::SystemDefaults& defaults, platform::IniFile* placement,
               CategoryRequest request, QWidget* parent = nullptr);
  ~CategoryForm() override;

  // Carries out a request on the current category: a delete of a category
  // other than the no-category entry asks for confirmation and deletes it;
  // every other request runs the form modally. True when completed.
  static bool Perform(tokens::TokenStore& store, settings::ThemeRecord& theme,
                      const settings::SystemDefaults& defaults, platform::IniFile* placement,
                      CategoryRequest request, QWidget* parent = nullptr);

  // The request after the no-category rule (which turns any request into
  // View).
  static CategoryRequest EffectiveRequest(const tokens::CategoryRecord& category,
                                          CategoryRequest request);

  // Themes the window, restores its placement and shows it; does not block.
  void Open() override;

  CategoryRequest request() const { return request_; }
  // The working copy the form edits.
  const tokens::CategoryRecord& record() const { return record_; }

  QLineEdit* nameEntry() const { return name_; }
  QToolButton* foregroundButton() const { return foreground_; }
  QToolButton* backgroundButton() const { return background_; }
  QLabel* sample() const { return sample_; }
  FrameBox* sampleBox() const { return sampleBox_; }
  ThemedCheckBox* aloneCheck() const { return alone_; }
  QToolButton* okButton() const { return ok_; }
  QToolButton* cancelButton() const { return cancel_; }
  // The name entry's right-button menu ("Cut", "Copy", "Paste", "Delete",
  // "Select All"), each acting on the whole field.
  QMenu* nameMenu() const { return nameMenu_; }

  // The actions of the controls.
  void chooseForeground();
  void chooseBackground();
  void toggleAlone();
  void acceptForm();

  // The category last saved by this form on this thread (Ctrl+H restores
  // a field from it); empty until the first save.
  static std::optional<tokens::CategoryRecord>& LastSaved();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void takeControls(const BuiltControls& built);
  void layOutControls(const BuiltControls& built);
  void connectControls();
  void takeFields();
  void refresh();
  void restoreFromLastSaved(QObject* field);
  void buildNameMenu();

  tokens::TokenStore& store_;
  settings::ThemeRecord& theme_;
  const settings::SystemDefaults& defaults_;
  CategoryRequest request_;
  tokens::CategoryRecord record_;
  QLineEdit* name_;
  QToolButton* foreground_;
  QToolButton* background_;
  QLabel* sample_;
  FrameBox* sampleBox_;
  ThemedCheckBox* alone_;
  QToolButton* ok_;
  QToolButton* cancel_;
  QMenu* nameMenu_;
};

}  // namespace zorv::windows
