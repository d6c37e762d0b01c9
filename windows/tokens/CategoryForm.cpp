/*
 * Edits a copy of the store's current category in a window and writes it back when OK is accepted.
 * Perform is the way in: it settles a delete with a message box, and for other requests builds the
 * form, runs it and releases the primed record when an insert is given up. Inside the form,
 * record_ holds the colours and the Hidden value at all times, while the name lives in its entry
 * until takeFields copies it over. The handlers change record_ and then call refresh, which
 * repaints the controls from it. The form itself writes to the store in acceptForm alone.
 */
#include "windows/tokens/CategoryForm.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <string_view>

#include "common/Latin1.h"
#include "settings/Placement.h"
#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"
#include "tokens/TokenStore.h"
#include "windows/kit/controls/ControlTable.h"
#include "windows/kit/controls/PlainTextPaste.h"
#include "windows/kit/dialogs/Dialogs.h"
#include "windows/kit/services/Latin1Text.h"
#include "windows/kit/services/WindowPlacement.h"
#include "windows/kit/theme/DialogUnits.h"
#include "windows/kit/theme/FrameBox.h"
#include "windows/kit/theme/Theme.h"
#include "windows/kit/theme/ThemedCheckBox.h"

namespace zorv::windows {

namespace {

// What a title bar needs beside the title, in dialog units: icon and buttons.
constexpr int kTitleBarButtonsWidth = 60;

constexpr int kColourButtonSide = 20;  // dialog units
constexpr int kButtonSide = 14;

// The name, the two colours with their sample, "Display alone", then OK and
// Cancel. The colour buttons carry their Alt keys themselves; their labels
// only name them (a label without a buddy would show its "&", so the letter
// is underlined, and screen readers get the plain word).
constexpr ControlRow kControls[] = {
    {.name = "DescriptionPrompt", .text = "&Description:", .buddy = "CAT:Decription"},
    {.name = "CAT:Decription",
     .kind = ControlKind::LineEdit,
     .maxLength = static_cast<int>(tokens::kCategoryNameCapacity)},
    {.name = "ForegroundPrompt", .text = "<u>F</u>oreground", .accessibleName = "Foreground"},
    {.name = "ForeColor",
     .kind = ControlKind::ToolButton,
     .tip = {"Select foreground]", "color", "(Alt F)"},
     .accessibleName = "Foreground",
     .key = Qt::ALT | Qt::Key_F,
     .placing = Placing::Fixed,
     .place = {.width = kColourButtonSide, .height = kColourButtonSide}},
    {.name = "BackgroundPrompt", .text = "<u>B</u>ackground", .accessibleName = "Background"},
    {.name = "BackColor",
     .kind = ControlKind::ToolButton,
     .tip = {"Select background color", "(Alt B)", "", "NOTE: transparent titles and browses ",
             "ignore this background color!"},
     .accessibleName = "Background",
     .key = Qt::ALT | Qt::Key_B,
     .placing = Placing::Fixed,
     .place = {.width = kColourButtonSide, .height = kColourButtonSide}},
    {.name = "SampleBox", .kind = ControlKind::FrameBox},
    {.name = "Sample", .parent = "SampleBox", .text = "Color  test", .align = Qt::AlignCenter},
    {.name = "CAT:Hidden",
     .kind = ControlKind::CheckBox,
     .text = " &Display alone",
     .tip = {"This category only will", "display when the filter", "is set to this category."}},
    {.name = "OK",
     .kind = ControlKind::ToolButton,
     .text = "&OK",
     .tip = {"Accept data and close the window", "(Alt O)"},
     .placing = Placing::Minimum,
     .place = {.height = kButtonSide},
     .image = "~OK.ICO",
     .iconShare = 75,
     .flags = kSquareIcon},
    {.name = "Cancel",
     .kind = ControlKind::ToolButton,
     .text = "&Cancel",
     .tip = {"Cancel operation", "(Alt C)"},
     .placing = Placing::Minimum,
     .place = {.height = kButtonSide},
     .image = "~Cancel.ico",
     .iconShare = 75,
     .flags = kSquareIcon},
};

void SetFace(QToolButton& button, Colour colour) {
  // An unset property reads as 0, which would match colour 0 on the first call; the test for a
  // null icon makes sure that first face is painted anyway.
  if (button.property("faceColour").toInt() == colour && !button.icon().isNull()) {
    return;
  }
  QPixmap face(button.iconSize());
  face.fill(ToQColor(colour));
  {
    // The painter has its own block so that it has finished with the pixmap before the icon takes
    // it.
    QPainter painter(&face);
    painter.setPen(Qt::darkGray);
    // drawRect with a one-pixel pen covers one pixel more than the rectangle each way, so a 32 by
    // 32 face needs a 31 by 31 rectangle to keep its right and bottom edges visible.
    painter.drawRect(face.rect().adjusted(0, 0, -1, -1));
  }
  button.setIcon(QIcon(face));
  button.setProperty("faceColour", colour);
}

}  // namespace

// Copies the current category into record_, so edits stay out of the store until they are
// accepted. The steps depend on their order: takeControls fills the pointers that the layout, the
// menu and the connections use.
CategoryForm::CategoryForm(tokens::TokenStore& store, settings::ThemeRecord& theme,
                           const settings::SystemDefaults& defaults, platform::IniFile* placement,
                           CategoryRequest request, QWidget* parent)
    : ThemedWindow(std::string(settings::kCategoryFormSection), parent),
      store_(store),
      theme_(theme),
      defaults_(defaults),
      request_(EffectiveRequest(store.CurrentCategory(), request)),
      record_(store.CurrentCategory()) {
  setObjectName(QString::fromLatin1(settings::kCategoryFormSection));
  setPlacement({.section = settings::kCategoryFormSection}, placement);
  setFont(ThemeFont("Tahoma", 10, 400));
  setIconName("~CALC.ICO");
  // A new category starts as black on white whatever colours the primed record carries; its other
  // fields are kept.
  if (request_ == CategoryRequest::Insert) {
    record_.foreColor = kBlack;
    record_.backColor = kWhite;
  }
  switch (request_) {
    case CategoryRequest::Insert:
      setWindowTitle(QString::fromLatin1(kInsertTitle));
      break;
    case CategoryRequest::Change:
      setWindowTitle(QString::fromLatin1(kChangeTitle));
      break;
    default:
      setWindowTitle(QString::fromLatin1(kViewTitle));
      break;
  }

  const BuiltControls built = BuildControls(*this, kControls);
  takeControls(built);
  layOutControls(built);
  buildNameMenu();
  connectControls();
  if (request_ == CategoryRequest::View) {
    name_->setReadOnly(true);
    // Every control but Cancel; the sample goes with its box.
    for (const ControlRow& row : kControls) {
      if (row.parent == nullptr && std::string_view(row.name) != "Cancel")
        built.Get<QWidget>(row.name)->setEnabled(false);
    }
  }
  // Wide enough for the title too (the view's is the longest), with room for
  // the window manager's icon and buttons beside it.
  const QFont titleFont = QApplication::font("QWorkspaceTitleBar");
  const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(windowTitle()) +
                         SizeFromDialogUnits(font(), kTitleBarButtonsWidth, 0).width();
  // The width is the largest of the layout's hint, 160 dialog units and the title: with 300, 320
  // and 350 pixels the form is 350 wide. The height of 0 leaves the hint's height in force.
  setFixedSize(sizeHint().expandedTo(
      QSize(std::max(SizeFromDialogUnits(font(), 160, 0).width(), titleWidth), 0)));
}

// Loads record_ into the name entry and the check box. refresh does not write the name, so typed
// text survives a change of colour.
void CategoryForm::takeControls(const BuiltControls& built) {
  name_ = built.Get<QLineEdit>("CAT:Decription");
  name_->setText(ToQString(record_.decription));
  foreground_ = built.Get<QToolButton>("ForeColor");
  background_ = built.Get<QToolButton>("BackColor");
  // The face is one colour, inside a border of the button's own.
  for (QToolButton* button : {foreground_, background_})
    button->setIconSize(button->size() - QSize(8, 8));
  for (const char* label : {"ForegroundPrompt", "BackgroundPrompt"})
    built.Get<QLabel>(label)->setTextFormat(Qt::RichText);
  sampleBox_ = built.Get<FrameBox>("SampleBox");
  sample_ = built.Get<QLabel>("Sample");
  sample_->setAutoFillBackground(true);
  alone_ = built.Get<ThemedCheckBox>("CAT:Hidden");
  alone_->setChecked(record_.hidden != 0);
  ok_ = built.Get<QToolButton>("OK");
  cancel_ = built.Get<QToolButton>("Cancel");
}

// The sample box stands beside both colour prompts and their buttons, over rows 1 and 2 and
// columns 2 and 3. A further row or column means changing the spans as well.
void CategoryForm::layOutControls(const BuiltControls& built) {
  auto* sampleLayout = new QVBoxLayout(sampleBox_);
  sampleLayout->setContentsMargins(6, 4, 6, 4);
  sampleLayout->addWidget(sample_);
  auto* grid = new QGridLayout;
  grid->addWidget(built.Get<QLabel>("DescriptionPrompt"), 0, 0);
  grid->addWidget(name_, 0, 1, 1, 3);
  grid->addWidget(built.Get<QLabel>("ForegroundPrompt"), 1, 0, Qt::AlignHCenter | Qt::AlignBottom);
  grid->addWidget(built.Get<QLabel>("BackgroundPrompt"), 1, 1, Qt::AlignHCenter | Qt::AlignBottom);
  grid->addWidget(foreground_, 2, 0, Qt::AlignHCenter);
  grid->addWidget(background_, 2, 1, Qt::AlignHCenter);
  grid->addWidget(sampleBox_, 1, 2, 2, 2);
  grid->addWidget(alone_, 3, 0, 1, 4, Qt::AlignLeft);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(grid);
  outer->addLayout(buttons);
}

// The filter goes on the four editable fields because Ctrl+H acts on the field that receives the
// key. The check box is connected by clicked, which setChecked does not emit, so refresh can set
// the box without toggling Hidden again.
void CategoryForm::connectControls() {
  for (QWidget* field : std::initializer_list<QWidget*>{name_, foreground_, background_, alone_}) {
    field->installEventFilter(this);
  }
  connect(foreground_, &QToolButton::clicked, this, &CategoryForm::chooseForeground);
  connect(background_, &QToolButton::clicked, this, &CategoryForm::chooseBackground);
  // The form keeps Hidden itself; the box only shows it.
  connect(alone_, &QCheckBox::clicked, this, [this] { toggleAlone(); });
  connect(ok_, &QToolButton::clicked, this, &CategoryForm::acceptForm);
  connect(cancel_, &QToolButton::clicked, this, &QDialog::reject);
}

CategoryForm::~CategoryForm() = default;

// The match is by name, so a category bearing that name is viewed whatever its id. Applying the
// rule twice changes nothing, which lets both Perform and the constructor call it.
CategoryRequest CategoryForm::EffectiveRequest(const tokens::CategoryRecord& category,
                                               CategoryRequest request) {
  return category.decription == tokens::kNoCategoryName ? CategoryRequest::View : request;
}

// The request is settled before a path is chosen, so a delete of the no-category entry opens the
// view, not the confirmation. A view returns false, since acceptForm does nothing for it and
// Cancel rejects.
bool CategoryForm::Perform(tokens::TokenStore& store, settings::ThemeRecord& theme,
                           const settings::SystemDefaults& defaults, platform::IniFile* placement,
                           CategoryRequest request, QWidget* parent) {
  const CategoryRequest effective = EffectiveRequest(store.CurrentCategory(), request);
  if (effective == CategoryRequest::Delete) {
    const Message confirm{"Confirm Delete",
                          "Are you sure you want to delete the highlighted record?",
                          MessageIcon::Question};
    if (ShowMessageBox(parent, confirm, MessageButtons::YesNo) != MessageAnswer::Yes) {
      return false;
    }
    return store.DeleteCategory();
  }
  CategoryForm form(store, theme, defaults, placement, effective, parent);
  const bool completed = form.Run() == QDialog::Accepted;
  // The caller primed a record for the insert; when the form is not accepted, that record has to
  // be released here or it would stay behind.
  if (!completed && effective == CategoryRequest::Insert) {
    store.ReleasePrimedCategory();
  }
  return completed;
}

// Kept outside the form object, so it outlives each form: after one category is saved, Ctrl+H in
// the next form can copy its colours.
std::optional<tokens::CategoryRecord>& CategoryForm::LastSaved() {
  thread_local std::optional<tokens::CategoryRecord> lastSaved;
  return lastSaved;
}

// The window's theme goes on first and refresh follows, so that the category's own colours are
// applied over the theme's and not the other way round.
void CategoryForm::Open() {
  ApplyAlternateFont(*this, theme_);
  ApplyWindowTheme(*this, theme_, defaults_, true);
  AddFrameBox(*name_, FrameOptions{}, theme_);
  refresh();
  showPlaced();
  (request_ == CategoryRequest::View ? static_cast<QWidget*>(cancel_) : name_)->setFocus();
}

void CategoryForm::buildNameMenu() {
  nameMenu_ = new QMenu(this);
  nameMenu_->setObjectName("NameMenu");
  // Cut captures this by value, because the local is gone by the time the action runs.
  const auto copy = [this] { QApplication::clipboard()->setText(name_->text()); };
  nameMenu_->addAction(QStringLiteral("Cut"), this, [this, copy] {
    copy();
    name_->clear();
  });
  nameMenu_->addAction(QStringLiteral("Copy"), this, copy);
  nameMenu_->addAction(QStringLiteral("Paste"), this, [this] {
    // The entry cuts the clipboard text to the name's capacity.
    if (const std::optional<QString> pasted = ClipboardTextFor(*name_))
      name_->setText(*pasted);
  });
  nameMenu_->addAction(QStringLiteral("Delete"), name_, &QLineEdit::clear);
  nameMenu_->addAction(QStringLiteral("Select All"), name_, &QLineEdit::selectAll);
}

// Only the name needs fetching, as the other fields are changed in record_ directly. The text is
// converted first and cut afterwards, so the capacity counts Latin-1 characters.
void CategoryForm::takeFields() {
  record_.decription = zorv::CutTo(ToLatin1(name_->text()), tokens::kCategoryNameCapacity);
}

void CategoryForm::refresh() {
  ApplyCategoryColours(*sample_, record_.foreColor, record_.backColor);
  FillCategoryBox(*sampleBox_, record_.backColor, theme_);
  SetFace(*foreground_, record_.foreColor);
  SetFace(*background_, record_.backColor);
  alone_->setChecked(record_.hidden != 0);
  SetCheckIcon(*alone_, record_.hidden != 0, false, theme_);
}

// takeFields brings the name in record_ up to date with the entry. When the colour dialog returns
// no colour, the foreground becomes black, not the earlier colour.
void CategoryForm::chooseForeground() {
  takeFields();
  record_.foreColor =
      ChooseColour(this, record_.foreColor, "Select Foreground Color").value_or(kBlack);
  refresh();
}

// Works as chooseForeground does, with white as the colour used when the dialog returns none.
void CategoryForm::chooseBackground() {
  takeFields();
  record_.backColor =
      ChooseColour(this, record_.backColor, "Select background Color").value_or(kWhite);
  refresh();
}

// Turns any nonzero value into 0, and 0 into 1: a stored 2 shows as ticked and becomes 0 on the
// first click.
void CategoryForm::toggleAlone() {
  if (request_ == CategoryRequest::View) {
    return;
  }
  record_.hidden = record_.hidden != 0 ? 0 : 1;
  refresh();
}

void CategoryForm::acceptForm() {
  if (request_ == CategoryRequest::View) {
    return;
  }
  takeFields();
  // A category without a name would be saved but skipped at the next load,
  // and its tokens would lose their category.
  if (record_.decription.find_first_not_of(" \t") == std::string::npos) {
    ShowMessageBox(
        this, Message{"Category not saved", "A category needs a name.", MessageIcon::Information});
    name_->setFocus();
    return;
  }
  const bool written = request_ == CategoryRequest::Insert ? store_.InsertCategory(record_)
                                                           : store_.UpdateCategory(record_);
  if (!written) {
    // The form stays open with the user's input.
    ShowMessageBox(this, Message{"Category not saved",
                                 "The category could not be saved.||" + store_.LastError(),
                                 MessageIcon::Warning});
    return;
  }
  // The record is read back so that record_ and LastSaved hold what the store has as current after
  // the write. Both are set before accept ends the run.
  record_ = store_.CurrentCategory();
  LastSaved() = record_;
  accept();
}

// Copies only the field the key was pressed in and leaves the rest as edited. Before the first
// save, and in a view, it does nothing.
void CategoryForm::restoreFromLastSaved(QObject* field) {
  const std::optional<tokens::CategoryRecord>& last = LastSaved();
  if (!last || request_ == CategoryRequest::View) {
    return;
  }
  if (field == name_) {
    name_->setText(ToQString(last->decription));
    return;
  }
  takeFields();
  if (field == foreground_) {
    record_.foreColor = last->foreColor;
  } else if (field == background_) {
    record_.backColor = last->backColor;
  } else if (field == alone_) {
    record_.hidden = last->hidden;
  }
  refresh();
}

// Ctrl+H is consumed even when there is nothing to restore, so the field does not act on it
// itself.
bool CategoryForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // The keypad flag is masked out and the rest must be Ctrl exactly, so Ctrl+Shift+H passes
    // through.
    if (key.key() == Qt::Key_H && (key.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
      restoreFromLastSaved(watched);
      return true;
    }
  }
  // Returning true keeps the line edit from opening its own standard menu as well.
  if (watched == name_ && event->type() == QEvent::ContextMenu &&
      request_ != CategoryRequest::View) {
    nameMenu_->popup(static_cast<QContextMenuEvent&>(*event).globalPos());
    return true;
  }
  return ThemedWindow::eventFilter(watched, event);
}

}  // namespace zorv::windows
