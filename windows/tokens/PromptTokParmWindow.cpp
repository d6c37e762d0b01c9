#include "windows/tokens/PromptTokParmWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "common/Latin1.h"
#include "settings/Placement.h"
#include "windows/kit/controls/ControlTable.h"
#include "windows/kit/controls/PlainTextPaste.h"
#include "windows/kit/services/Latin1Text.h"
#include "windows/kit/services/WindowPlacement.h"
#include "windows/kit/theme/DialogUnits.h"
#include "windows/kit/theme/FrameBox.h"
#include "windows/kit/theme/Theme.h"

namespace zorv::windows {

namespace {

constexpr char kWindowName[] = "Win:PromptTokParm";

constexpr DialogPlace kTextPlace(int y, int height) {
  return {.x = 6, .y = y, .width = 218, .height = height};
}

// The window's controls in the order of its definition. The description and
// the prompt come from the token: they are filled in later and, like every
// text here, never read as markup.
constexpr ControlRow kControls[] = {
    {.name = "?PROMPTDOCS",
     .placing = Placing::Geometry,
     .place = kTextPlace(4, 10),
     .flags = kPlainText},
    {.name = "?PROMPT1",
     .placing = Placing::Geometry,
     .place = kTextPlace(15, 10),
     .flags = kPlainText},
    {.name = "?THERESULT",
     .kind = ControlKind::LineEdit,
     .placing = Placing::Geometry,
     .place = {8, 28, 214, 11},
     .maxLength = PromptTokParmWindow::kValueCapacity,
     .flags = kCustomMenu},
    {.name = "?STRING1",
     .text = "Enter a value then select OK",
     .placing = Placing::Geometry,
     .place = kTextPlace(44, 9),
     .flags = kPlainText},
    {.name = "?STRING2",
     .text = "OR leave blank to allow an expression to be entered later",
     .placing = Placing::Geometry,
     .place = kTextPlace(53, 9),
     .flags = kPlainText},
    {.name = "?STRING2:2",
     .text = "OR select cancel to abort this formula",
     .placing = Placing::Geometry,
     .place = kTextPlace(62, 9),
     .flags = kPlainText},
    // The icons are two thirds of the buttons' height, both ways.
    {.name = "?OK",
     .kind = ControlKind::PushButton,
     .text = "&OK",
     .tip = {"Accept Operation", "(Alt O)"},
     .statusTip = "Accept operation",
     .placing = Placing::Geometry,
     .place = {132, 74, 44, 14},
     .image = "~OK.ICO",
     .iconShare = 67,
     .flags = kSquareIcon | kDefaultButton},
    {.name = "?CANCEL",
     .kind = ControlKind::PushButton,
     .text = "&Cancel",
     .tip = {"Cancel Operation", "(Alt C)"},
     .statusTip = "Cancel Operation",
     .placing = Placing::Geometry,
     .place = {180, 74, 44, 14},
     .image = "~CLOSE.ICO",
     .iconShare = 67,
     .flags = kSquareIcon},
};

}  // namespace

PromptTokParmWindow::PromptTokParmWindow(settings::ThemeRecord& theme,
                                         const settings::SystemDefaults& defaults,
                                         platform::IniFile* placement, std::string_view description,
                                         std::string_view placeholder, std::string_view title,
                                         QWidget* parent)
    : ThemedWindow(kWindowName, parent), theme_(theme), defaults_(defaults) {
  setObjectName(QString::fromLatin1(kWindowName));
  setPlacement({.section = settings::kPromptSection, .unplaced = Unplaced::BroughtOntoDesktop},
               placement);
  // The type letter decides the title; a letter without a title of its own
  // leaves it empty.
  setWindowTitle(ToQString(title));
  setFont(ThemeFont("Tahoma", 10, 400));

  setFixedSize(SizeFromDialogUnits(font(), 230, 92));
  const BuiltControls built = BuildControls(*this, kControls);
  description_ = built.Get<QLabel>("?PROMPTDOCS");
  prompt_ = built.Get<QLabel>("?PROMPT1");
  entry_ = built.Get<QLineEdit>("?THERESULT");
  ok_ = built.Get<QPushButton>("?OK");
  cancel_ = built.Get<QPushButton>("?CANCEL");
  description_->setText(ToQString(description));
  prompt_->setText(ToQString(calculator::PlaceholderPromptText(placeholder)) + QLatin1Char(':'));
  // Not a buddy: an "&" in the token's prompt must show as it is.
  entry_->setAccessibleName(prompt_->text());
  showDescriptionWhole();
  connect(ok_, &QPushButton::clicked, this, &PromptTokParmWindow::accept);
  connect(cancel_, &QPushButton::clicked, this, &PromptTokParmWindow::cancel);
  buildEditMenu();
}

void PromptTokParmWindow::buildEditMenu() {
  // The menu acts on the whole entry, as the calculator's does on the formula.
  editMenu_ = new QMenu(this);
  editMenu_->setObjectName(QStringLiteral("EditMenu"));
  editMenu_->addAction(QStringLiteral("Cut"), this, [this] {
    QApplication::clipboard()->setText(entry_->text());
    entry_->clear();
  });
  editMenu_->addAction(QStringLiteral("Copy"), this,
                       [this] { QApplication::clipboard()->setText(entry_->text()); });
  editMenu_->addAction(QStringLiteral("Paste"), this, [this] {
    if (const std::optional<QString> pasted = ClipboardTextFor(*entry_, kValueCapacity))
      entry_->setText(*pasted);
  });
  editMenu_->addAction(QStringLiteral("Delete"), entry_, &QLineEdit::clear);
  editMenu_->addAction(QStringLiteral("Select All"), entry_, &QLineEdit::selectAll);
  connect(entry_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
    editMenu_->exec(entry_->mapToGlobal(position));
    entry_->setFocus();
  });
}

void PromptTokParmWindow::showDescriptionWhole() {
  // A description of up to 100 characters is wrapped; the lines it needs
  // beyond the first push everything below down and make the window taller.
  description_->setWordWrap(true);
  const int needed = description_->heightForWidth(description_->width());
  const int extra = needed - description_->height();
  if (extra <= 0)
    return;
  const int below = description_->geometry().bottom();
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->y() > below)
      child->move(child->x(), child->y() + extra);
  }
  description_->resize(description_->width(), needed);
  setFixedSize(width(), height() + extra);
}

void PromptTokParmWindow::Open() {
  ApplyAlternateFont(*this, theme_);
  ApplyWindowTheme(*this, theme_, defaults_, true);
  FrameOptions frame;
  frame.transparent = true;
  frame.flat = true;
  frame.keepBorder = true;
  AddFrameBox(*entry_, frame, theme_);
  showPlaced();
  entry_->setFocus();
}

void PromptTokParmWindow::accept() {
  answer_ = std::string(TrimSpaces(ToLatin1(entry_->text()))).substr(0, kValueCapacity);
  ThemedWindow::accept();
}

void PromptTokParmWindow::cancel() {
  answer_ = std::string(calculator::kUserCancel);
  reject();
}

std::string WindowParameterPrompt::Ask(std::string_view description, std::string_view placeholder,
                                       std::string_view title) {
  PromptTokParmWindow window(theme_, defaults_, placement_, description, placeholder, title,
                             parent_);
  // A second prompt while one is open cancels the preparation that asked.
  if (window.Run() == ThemedWindow::kRefused)
    return std::string(calculator::kUserCancel);
  return window.answer();
}

}  // namespace zorv::windows
