#include "windows/help/HelpChooser.h"

#include <QPushButton>
#include <QToolButton>

#include "settings/Placement.h"
#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"
#include "windows/kit/controls/ControlTable.h"
#include "windows/kit/services/OpenInstalledFile.h"
#include "windows/kit/services/WindowPlacement.h"
#include "windows/kit/theme/DialogUnits.h"
#include "windows/kit/theme/Theme.h"

namespace zorv::windows {

namespace {

constexpr unsigned kWideButton = kSquareIcon | kAutoDefault;
constexpr unsigned kIconButton = kIconOnly | kTabFocusOnly | kAutoRaise;

// The two wide buttons one above the other, the two icon buttons side by side
// below them. An icon button's text gives its Alt key; a screen reader names
// it by its tooltip, as in every other window.
constexpr ControlRow kControls[] = {
    {.number = 1,
     .name = "XPSFORMAT",
     .kind = ControlKind::PushButton,
     .text = "XPS Format",
     .tip = {"Windows Vista supports XPS format"},
     .placing = Placing::Geometry,
     .place = {10, 4, 90, 17},
     .image = "Help256.ico",
     .iconShare = 75,
     .flags = kWideButton},
    {.number = 2,
     .name = "PDFFORMAT",
     .kind = ControlKind::PushButton,
     .text = "PDF Format",
     .tip = {"PDF format requres a default PDF application"},
     .placing = Placing::Geometry,
     .place = {10, 26, 90, 17},
     .image = "Help256.ico",
     .iconShare = 75,
     .flags = kWideButton},
    {.number = 3,
     .name = "OK",
     .kind = ControlKind::ToolButton,
     .text = "&O",
     .tip = {"Accept Operation"},
     .statusTip = "Accept operation",
     .placing = Placing::Geometry,
     .place = {54, 48, 14, 14},
     .image = "OK.ICO",
     .iconShare = 75,
     .flags = kIconButton},
    {.number = 4,
     .name = "CANCEL",
     .kind = ControlKind::ToolButton,
     .text = "&C",
     .tip = {"Cancel Operation"},
     .statusTip = "Cancel Operation",
     .placing = Placing::Geometry,
     .place = {86, 48, 14, 14},
     .image = "Cancel.ico",
     .iconShare = 75,
     .flags = kIconButton},
};

// The chooser keeps its position, not its size; without a saved one it
// opens where Qt puts it, brought onto the desktop.
constexpr PlacementRules kPlacementRules = {.section = settings::kHelpChooserSection,
                                            .unplaced = Unplaced::BroughtOntoDesktop};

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
  setPlacement(kPlacementRules);
  setWindowTitle("Select help style");
  setFont(ThemeFont("Tahoma", 10, 400));
  setIconName("CALC.ICO");
  setFixedSize(SizeFromDialogUnits(font(), 110, 66));

  const BuiltControls built = BuildControls(*this, kControls);
  xps_ = built.Get<QPushButton>("XPSFORMAT");
  pdf_ = built.Get<QPushButton>("PDFFORMAT");
  ok_ = built.Get<QToolButton>("OK");
  cancel_ = built.Get<QToolButton>("CANCEL");
  connectControls();
}

void HelpChooser::connectControls() {
  connect(xps_, &QPushButton::clicked, this, [this] { openManual(kXpsManualName); });
  connect(pdf_, &QPushButton::clicked, this, [this] { openManual(kPdfManualName); });
  connect(ok_, &QToolButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QToolButton::clicked, this, &QDialog::reject);
}

void HelpChooser::setPlacementFile(platform::IniFile* file) {
  setPlacement(kPlacementRules, file);
}

void HelpChooser::Open() {
  ApplyAlternateFont(*this, theme_);
  // The saved place (the frame's, as it is saved) goes on before the window
  // first shows: the theme keeps it hidden until showPlaced().
  ApplyWindowTheme(*this, theme_, defaults_, true);
  showPlaced();
}

void HelpChooser::openManual(const char* name) {
  OpenInstalledFile(name, directory_, opener_, messages_);
  accept();
}

}  // namespace zorv::windows
