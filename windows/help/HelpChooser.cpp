#include "windows/help/HelpChooser.h"

#include <QPushButton>
#include <QToolButton>

#include "settings/Placement.h"
#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"
#include "windows/kit/DialogUnits.h"
#include "windows/kit/Images.h"
#include "windows/kit/OpenInstalledFile.h"
#include "windows/kit/Theme.h"
#include "windows/kit/WindowPlacement.h"

namespace zorv::windows {

namespace {

QPushButton* AddWideButton(QWidget& window, const char* name, const char* text, const char* tooltip,
                           const QRect& place) {
  auto* button = new QPushButton(LoadIcon("Help256.ico"), text, &window);
  button->setObjectName(name);
  button->setToolTip(tooltip);
  button->setGeometry(place);
  button->setIconSize(QSize(place.height(), place.height()) * 3 / 4);
  return button;
}

QToolButton* AddIconButton(QWidget& window, const char* name, const char* icon, const char* text,
                           const char* tooltip, const char* statusTip, const QRect& place) {
  auto* button = new QToolButton(&window);
  button->setObjectName(name);
  // The text gives the Alt key; the button shows only its icon.
  button->setText(text);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setIcon(LoadIcon(icon));
  button->setIconSize(place.size() * 3 / 4);
  button->setToolTip(tooltip);
  button->setStatusTip(statusTip);
  button->setGeometry(place);
  button->setAutoRaise(true);
  return button;
}

}  // namespace

HelpChooser::HelpChooser(settings::ThemeRecord& theme, const settings::SystemDefaults& defaults,
                         std::string directory, DocumentOpener& opener, MessageSink& messages,
                         QWidget* parent)
    : ThemedWindow("Win:MainHelp", parent),
      theme_(theme),
      defaults_(defaults),
      directory_(std::move(directory)),
      opener_(opener),
      messages_(messages) {
  setWindowTitle("Select help style");
  setFont(ThemeFont("Tahoma", 10, 400));
  setIconName("CALC.ICO");

  const QFont& units = font();
  setFixedSize(SizeFromDialogUnits(units, 110, 66));
  xps_ = AddWideButton(*this, "XPSFORMAT", "XPS Format", "Windows Vista supports XPS format",
                       FromDialogUnits(units, 10, 4, 90, 17));
  pdf_ = AddWideButton(*this, "PDFFORMAT", "PDF Format",
                       "PDF format requres a default PDF application",
                       FromDialogUnits(units, 10, 26, 90, 17));
  ok_ = AddIconButton(*this, "OK", "OK.ICO", "&O", "Accept Operation", "Accept operation",
                      FromDialogUnits(units, 54, 48, 14, 14));
  cancel_ = AddIconButton(*this, "CANCEL", "Cancel.ico", "&C", "Cancel Operation",
                          "Cancel Operation", FromDialogUnits(units, 86, 48, 14, 14));

  connect(xps_, &QPushButton::clicked, this, [this] { openManual(kXpsManualName); });
  connect(pdf_, &QPushButton::clicked, this, [this] { openManual(kPdfManualName); });
  connect(ok_, &QToolButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QToolButton::clicked, this, &QDialog::reject);
}

void HelpChooser::Open() {
  ApplyAlternateFont(*this, theme_);
  // The saved place (the frame's, as it is saved) goes on before the window
  // first shows. Moved once shown, before the window manager has framed it,
  // the inside would land there instead, and the chooser would creep by its
  // frame at every opening.
  if (placement_ != nullptr) {
    RestoreWindowPlacement(*this, *placement_, settings::kHelpChooserSection, false);
  }
  // The chooser is shown at once rather than kept hidden while themed.
  ApplyWindowTheme(*this, theme_, defaults_, false);
  ShowThemed();
  MoveOntoDesktop(*this);
  opened_ = true;
}

void HelpChooser::done(int result) {
  if (opened_ && placement_ != nullptr) {
    SaveWindowPlacement(*this, *placement_, settings::kHelpChooserSection, false);
  }
  opened_ = false;
  ThemedWindow::done(result);
}

void HelpChooser::openManual(const char* name) {
  OpenInstalledFile(name, directory_, opener_, messages_);
  accept();
}

}  // namespace zorv::windows
