#pragma once
// "Frm:CalcTokens": views, adds, changes or deletes the store's current
// token. Protected (standard) tokens are only ever viewed and are never
// deleted; the form, not the store, enforces that.

#include <cstdint>
#include <functional>
#include <optional>

#include "tokens/CategoryRecord.h"
#include "tokens/TokenRecord.h"
#include "windows/kit/services/WindowPlacement.h"
#include "windows/kit/theme/ThemedWindow.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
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

enum class TokenRequest { View, Insert, Change, Delete };

// Chooses a token's category: the chosen category, nullopt when cancelled.
using CategoryPicker = std::function<std::optional<tokens::CategoryRecord>(QWidget* parent)>;

class TokenForm : public ThemedWindow {
  Q_OBJECT

 public:
  static constexpr const char* kViewTitle = "Zorvik token View only";
  static constexpr const char* kInsertTitle = "Zorvik token will be added  (New)";
  static constexpr const char* kChangeTitlePrefix = "Zorvik token will be changed  (";

  // Works on store.CurrentToken(); for an insert the caller primes it first
  // (PrimeToken). A protected token is only viewed. A delete request is not
  // a form: use Perform. `placement` may be null (nothing is restored or
  // saved).
  TokenForm(tokens::TokenStore& store, settings::ThemeRecord& theme,
            const settings::SystemDefaults& defaults, platform::IniFile* placement,
            TokenRequest request, QWidget* parent = nullptr);
  ~TokenForm() override;

  // Carries out a request on the current token: a delete is refused for a
  // protected token and otherwise confirmed and done; every other request
  // runs the form modally. True when completed (a view never is).
  static bool Perform(tokens::TokenStore& store, settings::ThemeRecord& theme,
                      const settings::SystemDefaults& defaults, platform::IniFile* placement,
                      TokenRequest request, QWidget* parent = nullptr);

  // The request after the protection rule (a protected token is viewed).
  static TokenRequest EffectiveRequest(const tokens::TokenRecord& token, TokenRequest request);

  // Replaces the category list used by the category button and by an
  // unknown category id (tests); the default runs the category browser for
  // selection.
  void setCategoryPicker(CategoryPicker picker) { pickCategory_ = std::move(picker); }

  // Themes the window, restores its placement and shows it; does not block.
  void Open() override;

  TokenRequest request() const { return request_; }
  // The working copy the form edits (fields are taken into it on actions).
  const tokens::TokenRecord& record() const { return record_; }
  bool fixedPitch() const { return fixedPitch_; }

  QToolButton* categoryButton() const { return categoryButton_; }
  QLabel* categoryName() const { return categoryName_; }
  FrameBox* categoryBox() const { return categoryBox_; }
  ThemedCheckBox* protectedCheck() const { return protected_; }
  QLineEdit* categoryIdEntry() const { return categoryId_; }
  QLineEdit* nameEntry() const { return name_; }
  QLineEdit* descriptionEntry() const { return description_; }
  QLineEdit* leftArrowEntry() const { return leftArrow_; }
  QPlainTextEdit* formulaBox() const { return formula_; }
  ThemedCheckBox* lrScrollCheck() const { return lrScroll_; }
  ThemedCheckBox* udScrollCheck() const { return udScroll_; }
  ThemedCheckBox* fixedPitchCheck() const { return fixedPitchCheck_; }
  QToolButton* helpButton() const { return help_; }
  QToolButton* okButton() const { return ok_; }
  QToolButton* cancelButton() const { return cancel_; }

  // The actions of the controls.
  void chooseCategory();
  // The category id entry was accepted (Enter or leaving it). False when an
  // unknown id was not replaced by a choice: the focus is back on the entry.
  bool acceptCategoryId();
  void toggleProtected();
  void toggleLrScroll();
  void toggleUdScroll();
  void toggleFixedPitch();
  void acceptForm();

  // The right-button menu of the name, LeftArrow and description entries.
  QMenu* fieldMenu(QLineEdit* field);

  // The token last saved by this form on this thread (Ctrl+H restores a
  // field from it); empty until the first save.
  static std::optional<tokens::TokenRecord>& LastSaved();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void layOutControls(const BuiltControls& built);
  void wireControls();
  void applyRequest();
  void keepFormulaWithinCapacity();
  void loadFields();
  void takeFields();
  void refresh();
  void restoreFromLastSaved(QObject* field);
  std::optional<tokens::CategoryRecord> runCategoryPicker();

  tokens::TokenStore& store_;
  settings::ThemeRecord& theme_;
  const settings::SystemDefaults& defaults_;
  TokenRequest request_;
  tokens::TokenRecord record_;
  std::uint8_t openingProtected_ = 0;
  bool fixedPitch_ = false;
  CategoryPicker pickCategory_;
  QToolButton* categoryButton_ = nullptr;
  QLabel* categoryName_ = nullptr;
  FrameBox* categoryBox_ = nullptr;
  ThemedCheckBox* protected_ = nullptr;
  QLineEdit* categoryId_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* description_ = nullptr;
  QLineEdit* leftArrow_ = nullptr;
  QPlainTextEdit* formula_ = nullptr;
  ThemedCheckBox* lrScroll_ = nullptr;
  ThemedCheckBox* udScroll_ = nullptr;
  ThemedCheckBox* fixedPitchCheck_ = nullptr;
  QToolButton* help_ = nullptr;
  QToolButton* ok_ = nullptr;
  QToolButton* cancel_ = nullptr;
};

}  // namespace zorv::windows
