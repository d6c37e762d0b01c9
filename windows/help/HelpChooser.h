#pragma once
// "Win:MainHelp": asks whether to open the manual as an XPS or a PDF document
// from the installation directory, opens it, and closes.

#include <string>

#include "common/Messages.h"
#include "windows/kit/theme/ThemedWindow.h"

class QPushButton;
class QToolButton;

namespace zorv::settings {
struct SystemDefaults;
struct ThemeRecord;
}  // namespace zorv::settings

namespace zorv::windows {

class DocumentOpener;

class HelpChooser : public ThemedWindow {
  Q_OBJECT

 public:
  // `directory` is where the manuals are looked for (the current working
  // directory); `messages` shows the missing-manual message.
  HelpChooser(settings::ThemeRecord& theme, const settings::SystemDefaults& defaults,
              std::string directory, DocumentOpener& opener, MessageSink& messages,
              QWidget* parent = nullptr);

  // The placement file; without one the window opens where Qt puts it and
  // nothing is saved.
  void setPlacementFile(platform::IniFile* file);

  // Themes the window, restores its placement and shows it; does not block.
  void Open() override;

  QPushButton* xpsButton() const { return xps_; }
  QPushButton* pdfButton() const { return pdf_; }
  QToolButton* okButton() const { return ok_; }
  QToolButton* cancelButton() const { return cancel_; }

 private:
  void connectControls();
  void openManual(const char* name);

  settings::ThemeRecord& theme_;
  const settings::SystemDefaults& defaults_;
  std::string directory_;
  DocumentOpener& opener_;
  MessageSink& messages_;
  QPushButton* xps_;
  QPushButton* pdf_;
  QToolButton* ok_;
  QToolButton* cancel_;
};

}  // namespace zorv::windows
