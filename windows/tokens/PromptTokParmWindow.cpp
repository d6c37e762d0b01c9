#include "windows/tokens/PromptTokParmWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "common/Latin1.h"
#include "settings/Placement.h"
#include "windows/kit/DialogUnits.h"
#include "windows/kit/FrameBox.h"
#include "windows/kit/Images.h"
#include "windows/kit/Latin1Text.h"
#include "windows/kit/Theme.h"
#include "windows/kit/WindowPlacement.h"

namespace zorv::windows {

namespace {

constexpr char kWindowName[] = "Win:PromptTokParm";

QLabel* AddText(QWidget& window, const char* name, const QString& text, const QRect& place) {
  auto* label = new QLabel(text, &window);
  // The description and the prompt come from the token: never read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(place);
  return label;
}

QPushButton* AddButton(QWidget& window, const char* name, const char* icon, const char* text,
                       const char* toolTip, const char* statusTip, const QRect& place) {
  auto* button = new QPushButton(LoadIcon(icon), QString::fromLatin1(text), &window);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(QString::fromLatin1(toolTip));
  button->setStatusTip(QString::fromLatin1(statusTip));
  button->setGeometry(place);
  button->setIconSize(QSize(place.height(), place.height()) * 2 / 3);
  return button;
}

}  // namespace

PromptTokParmWindow::PromptTokParmWindow(settings::ThemeRecord& theme,
                                         const settings::SystemDefaults& defaults,
                                         platform::IniFile* placement, std::string_view description,
                                         std::string_view placeholder, std::string_view title,
                                         QWidget* parent)
    : ThemedWindow(kWindowName, parent), theme_(theme), defaults_(defaults), placement_(placement) {
  setObjectName(QString::fromLatin1(kWindowName));
  // The type letter decides the title; a letter without a title of its own
  // leaves it empty.
  setWindowTitle(ToQString(title));
  setFont(ThemeFont("Tahoma", 10, 400));

  const QFont& units = font();
  setFixedSize(SizeFromDialogUnits(units, 230, 92));
  description_ =
      AddText(*this, "?PROMPTDOCS", ToQString(description), FromDialogUnits(units, 6, 4, 218, 10));
  prompt_ = AddText(*this, "?PROMPT1",
                    ToQString(calculator::PlaceholderPromptText(placeholder)) + QLatin1Char(':'),
                    FromDialogUnits(units, 6, 15, 218, 10));
  entry_ = new QLineEdit(this);
  entry_->setObjectName(QStringLiteral("?THERESULT"));
  entry_->setMaxLength(kValueCapacity);
  // Not a buddy: an "&" in the token's prompt must show as it is.
  entry_->setAccessibleName(prompt_->text());
  entry_->setGeometry(FromDialogUnits(units, 8, 28, 214, 11));
  entry_->setContextMenuPolicy(Qt::CustomContextMenu);
  AddText(*this, "?STRING1", QStringLiteral("Enter a value then select OK"),
          FromDialogUnits(units, 6, 44, 218, 9));
  AddText(*this, "?STRING2",
          QStringLiteral("OR leave blank to allow an expression to be entered later"),
          FromDialogUnits(units, 6, 53, 218, 9));
  AddText(*this, "?STRING2:2", QStringLiteral("OR select cancel to abort this formula"),
          FromDialogUnits(units, 6, 62, 218, 9));
  ok_ = AddButton(*this, "?OK", "~OK.ICO", "&OK", "Accept Operation\n(Alt O)", "Accept operation",
                  FromDialogUnits(units, 132, 74, 44, 14));
  cancel_ = AddButton(*this, "?CANCEL", "~CLOSE.ICO", "&Cancel", "Cancel Operation\n(Alt C)",
                      "Cancel Operation", FromDialogUnits(units, 180, 74, 44, 14));
  showDescriptionWhole();
  ok_->setDefault(true);
  cancel_->setAutoDefault(false);
  connect(ok_, &QPushButton::clicked, this, &PromptTokParmWindow::accept);
  connect(cancel_, &QPushButton::clicked, this, &PromptTokParmWindow::cancel);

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
    entry_->setText(ToQString(ToLatin1(QApplication::clipboard()->text())).left(kValueCapacity));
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
  // The saved place goes on before the window shows, so that a window
  // manager does not shift it by its frame at every opening.
  if (placement_ != nullptr)
    RestoreWindowPlacement(*this, *placement_, settings::kPromptSection, false);
  ShowThemed();
  MoveOntoDesktop(*this);
  opened_ = true;
  entry_->setFocus();
}

void PromptTokParmWindow::done(int result) {
  if (opened_ && placement_ != nullptr)
    SaveWindowPlacement(*this, *placement_, settings::kPromptSection, false);
  opened_ = false;
  ThemedWindow::done(result);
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
