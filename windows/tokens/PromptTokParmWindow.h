#pragma once
// "Win:PromptTokParm": asks the user for the value of one typed placeholder
// while a token is prepared for the formula. WindowParameterPrompt opens it
// modally once per placeholder for PrepareTokenText.

#include <string>
#include <string_view>

#include "calculator/TokenPreparation.h"
#include "windows/kit/services/WindowPlacement.h"
#include "windows/kit/theme/ThemedWindow.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace zorv::settings {
struct SystemDefaults;
struct ThemeRecord;
}  // namespace zorv::settings

namespace zorv::windows {

class FrameBox;

class PromptTokParmWindow : public ThemedWindow {
  Q_OBJECT

 public:
  static constexpr int kValueCapacity = 199;

  // `title` is the one chosen by the placeholder's type letter; a letter
  // without one gives the window an empty title. `placement` may be null: nothing is then
  // restored or saved.
  PromptTokParmWindow(settings::ThemeRecord& theme, const settings::SystemDefaults& defaults,
                      platform::IniFile* placement, std::string_view description,
                      std::string_view placeholder, std::string_view title,
                      QWidget* parent = nullptr);

  // Themes the window, places it and shows it; does not block.
  void Open() override;
  // OK: the entry's text without its outer spaces becomes the answer.
  void accept() override;

  // The answer: the entry without its outer spaces after OK, "UserCancel"
  // after Cancel, empty when the window was closed any other way.
  const std::string& answer() const { return answer_; }

  QLineEdit* entry() const { return entry_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }
  QMenu* editMenu() const { return editMenu_; }

 private:
  void buildEditMenu();
  void showDescriptionWhole();
  void cancel();

  settings::ThemeRecord& theme_;
  const settings::SystemDefaults& defaults_;
  std::string answer_;
  QLabel* description_;
  QLabel* prompt_;
  QLineEdit* entry_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QMenu* editMenu_;
};

// The prompt operation of the token preparation, shown as the window above.
class WindowParameterPrompt : public calculator::PromptTokenParameter {
 public:
  WindowParameterPrompt(settings::ThemeRecord& theme, const settings::SystemDefaults& defaults,
                        platform::IniFile* placement, QWidget* parent)
      : theme_(theme), defaults_(defaults), placement_(placement), parent_(parent) {}

  std::string Ask(std::string_view description, std::string_view placeholder,
                  std::string_view title) override;

 private:
  settings::ThemeRecord& theme_;
  const settings::SystemDefaults& defaults_;
  platform::IniFile* placement_;
  QWidget* parent_;
};

}  // namespace zorv::windows
