/*
 * Inserts, changes, views or deletes one calculator token, always the one the store holds as
 * current when the form or the deletion starts. Deletion needs only message boxes; the other
 * requests run a modal form that edits a private copy of the record. Typed text reaches that copy
 * only when it is read back from the entries, and a separate redraw step turns the copy into
 * category colours, check marks and scroll bars, so code that depends on fresh entries must read
 * them first. OK settles the category id, saves through the store and remembers the saved record,
 * from which Ctrl+H can refill single fields in a later form. An insert that ends any other way
 * gives the primed record back to the store.
 */
#include "windows/tokens/TokenForm.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShortcut>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <initializer_list>
#include <limits>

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
#include "windows/tokens/CategoryBrowser.h"

namespace zorv::windows {

namespace {

constexpr char kWindowName[] = "Frm:CalcTokens";
constexpr char kConfirmDeleteTitle[] = "Confirm Delete";
constexpr char kConfirmDeleteText[] = "Are you sure you want to delete the highlighted record?";
constexpr char kProtectedTitle[] = "This token is protected";
constexpr char kProtectedText[] = "Base level Zorvik tokens may not be deleted.";
constexpr char kSaveFailedTitle[] = "Token not saved";
constexpr char kSaveFailedText[] = "The token could not be saved.||";
constexpr char kHelpTitle[] = "Zorvik token";
constexpr char kHelpText[] =
    "Name and Description show in the token list.|Formula is the text inserted into the "
    "calculator; placeholders such as [NRadius] are asked for when it is inserted: [S...] a "
    "text, [N...] a decimal value, [I...] a whole number, [A...] an angle in degrees.||"
    "Ctrl+H in a field brings back its value from the last token saved here.";
// The definition's size in dialog units; the form may be made larger.
constexpr int kDefinitionWidth = 300;
constexpr int kDefinitionHeight = 190;
// The validator pattern in buildControls, the modulo in takeFields and the 0 to 999 check in
// fieldMenu rest on the same three digits, so a change here has to be made there too.
constexpr int kLeftArrowDigits = 3;

// Help, OK and Cancel share this minimum size, so the three stay alike.
constexpr DialogPlace kButtonPlace = {.width = 44, .height = 16};

// The form's controls by line of its definition; Tab visits them in the
// order wireControls sets.
constexpr ControlRow kControls[] = {
    // Top line: category, its name in its colours, " Protected", the id.
    {.name = "?CAL:Category:Prompt", .text = "Cate&gory:", .buddy = "?CallLookup"},
    {.name = "?CallLookup",
     .kind = ControlKind::ToolButton,
     .tip = {"Select category"},
     .placing = Placing::Fixed,
     .place = {.width = 14, .height = 14},
     .image = "~LOOKUP.ICO"},
    {.name = "?CAT:Decription",
     .placing = Placing::Minimum,
     .place = {.width = 100, .height = 12},
     .flags = kPlainText},  // a category description is shown as typed, never as markup
    {.name = "?CAL:Protected",
     .kind = ControlKind::CheckBox,
     .text = " Protected",
     .tip = {"Protected tokens can ", "not be changed. Only", "original Zorvik tokens ",
             "are protected."}},
    {.name = "?CAL:Category",
     .kind = ControlKind::LineEdit,
     .tip = {"Category ID"},
     .placing = Placing::Fixed,
     .place = {.width = 24},
     .maxLength = 11,
     .align = Qt::AlignRight},
    {.name = "?CAL:Name:Prompt", .text = "&Name:", .buddy = "?CAL:Name"},
    {.name = "?CAL:Name",
     .kind = ControlKind::LineEdit,
     .tip = {"Short name"},
     .placing = Placing::Minimum,
     .place = {.width = 130},
     .maxLength = static_cast<int>(tokens::kTokenNameCapacity),
     .flags = kCustomMenu},
    {.name = "?CAL:Description:Prompt", .text = "&Description:", .buddy = "?CAL:Description"},
    {.name = "?CAL:Description",
     .kind = ControlKind::LineEdit,
     .maxLength = static_cast<int>(tokens::kTokenDescriptionCapacity),
     .flags = kCustomMenu},
    {.name = "?CAL:LeftArrow:Prompt",
     .text = "After insert &reposition cursor left:",
     .buddy = "?CAL:LeftArrow"},
    {.name = "?CAL:LeftArrow",
     .kind = ControlKind::LineEdit,
     .placing = Placing::Fixed,
     .place = {.width = 20},
     .maxLength = kLeftArrowDigits,
     .align = Qt::AlignRight,
     .flags = kCustomMenu},
    {.name = "?Spaces", .text = "spaces"},
    {.name = "?CAL:Token:Prompt", .text = "&Formula:", .buddy = "?CAL:Token"},
    {.name = "?CAL:Token",
     .kind = ControlKind::PlainTextEdit,
     .placing = Placing::Minimum,
     .place = {.height = 60},
     .maxLength = static_cast<int>(tokens::kTokenTextCapacity),
     .flags = kTabMovesFocus},
    // At the formula box's lower right corner: its scroll bars.
    {.name = "?CAL:LRScroll",
     .kind = ControlKind::CheckBox,
     .text = " &r",
     .tip = {"Left / Right scrollbar ", "enabled (Alt R)"}},
    {.name = "?CAL:UDScroll",
     .kind = ControlKind::CheckBox,
     .text = " &s",
     .tip = {"Up / Down scrollbar ", "enabled (Alt S)"}},
    // Bottom line.
    {.name = "?FixedFont", .kind = ControlKind::CheckBox, .text = "Fixed pitch font"},
    {.name = "?Help",
     .kind = ControlKind::ToolButton,
     .text = "Help",
     .tip = {"Help window", "(F10 key)"},
     .placing = Placing::Minimum,
     .place = kButtonPlace,
     .image = "~Help256.ico"},
    {.name = "?OK",
     .kind = ControlKind::ToolButton,
     .text = "&OK",
     .tip = {"Accept data and ", "close the window", "(Alt O)"},
     .placing = Placing::Minimum,
     .place = kButtonPlace,
     .image = "~OK.ICO"},
    {.name = "?Cancel",
     .kind = ControlKind::ToolButton,
     .text = "&Cancel",
     .tip = {"Close window", "(Alt C)"},
     .placing = Placing::Minimum,
     .place = kButtonPlace,
     .image = "~CANCEL.ICO"},
};

// The formula keeps the line breaks of the library ("\r\n"); the box shows
// plain "\n".
QString FormulaForBox(const std::string& token) {
  QString text = ToQString(token);
  // Only the pair is replaced. The form compares and edits the plain "\n" text, and FormulaFromBox
  // puts the pairs back.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

// The way back from FormulaForBox: "a\nb" in the box becomes the four bytes "a\r\nb". The cut
// comes after the conversion, because the capacity counts stored bytes, in which each line break
// takes two.
std::string FormulaFromBox(const QString& shown) {
  QString text = shown;
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  std::string token = ToLatin1(text);
  if (token.size() > tokens::kTokenTextCapacity)
    token.resize(tokens::kTokenTextCapacity);
  return token;
}

// The capacity is measured on the converted text, so the limit holds for the bytes that go into
// the record and not for the characters on screen.
std::string CutText(const QString& text, std::size_t capacity) {
  std::string latin1 = ToLatin1(text);
  if (latin1.size() > capacity)
    latin1.resize(capacity);
  return latin1;
}

// An entry's number; what is not one (empty, a lone "-") reads as 0.
std::int64_t NumberOf(const QLineEdit& entry) {
  bool ok = false;
  // A number too large for 64 bits fails to convert as well and so reads as 0. Surrounding blanks
  // do not matter, and "007" gives 7.
  const qlonglong value = entry.text().trimmed().toLongLong(&ok);
  return ok ? value : 0;
}

// The type test has to come first, since the cast is valid for key events only. Control is tested
// as one bit among the modifiers, so Ctrl+Shift+H counts too.
bool IsCtrlH(const QEvent& event) {
  if (event.type() != QEvent::KeyPress)
    return false;
  const auto& key = static_cast<const QKeyEvent&>(event);
  return key.key() == Qt::Key_H && (key.modifiers() & Qt::ControlModifier);
}

}  // namespace

// One record per thread, shared by the forms opened on it and empty until the first successful
// save. It is handed out by reference so that acceptForm can assign it and restoreFromLastSaved
// can read it.
std::optional<tokens::TokenRecord>& TokenForm::LastSaved() {
  thread_local std::optional<tokens::TokenRecord> lastSaved;
  return lastSaved;
}

// A protected token can only be looked at, so Insert and Change turn into View. Delete passes
// unchanged, because Perform answers it with a message of its own and opens no form.
TokenRequest TokenForm::EffectiveRequest(const tokens::TokenRecord& token, TokenRequest request) {
  if (token.protectedFlag != 0 && request != TokenRequest::Delete)
    return TokenRequest::View;
  return request;
}

// Returns true only when the store was changed: a confirmed deletion that succeeded, or a form
// left through a successful save. Viewing, cancelling and refusing all give false.
bool TokenForm::Perform(tokens::TokenStore& store, settings::ThemeRecord& theme,
                        const settings::SystemDefaults& defaults, platform::IniFile* placement,
                        TokenRequest request, QWidget* parent) {
  // A copy, so the record deleted below is the one the user was asked about, even if the store's
  // current token changes while the question is open.
  const tokens::TokenRecord token = store.CurrentToken();
  if (request == TokenRequest::Delete) {
    if (token.protectedFlag != 0) {
      ShowMessageBox(parent, Message{kProtectedTitle, kProtectedText, MessageIcon::Information});
      return false;
    }
    const MessageAnswer answer = ShowMessageBox(
        parent, Message{kConfirmDeleteTitle, kConfirmDeleteText, MessageIcon::Question},
        MessageButtons::YesNo);
    // Any answer but Yes stops before the store is touched; after Yes, the store's own success is
    // the result.
    return answer == MessageAnswer::Yes && store.DeleteToken(token);
  }
  TokenForm form(store, theme, defaults, placement, request, parent);
  const bool completed = form.Run() == QDialog::Accepted && form.request() != TokenRequest::View;
  // This tests the request as it came in, not the form's. An Insert that EffectiveRequest turned
  // into View still holds a primed record that has to be released.
  if (request == TokenRequest::Insert && !completed)
    store.ReleasePrimedToken();
  return completed;
}

// The store's current token must be selected or primed before this runs, since the request and the
// record are both taken from it. The opening protection flag is read from the copied record, so
// record_ has to be declared ahead of it in the class.
TokenForm::TokenForm(tokens::TokenStore& store, settings::ThemeRecord& theme,
                     const settings::SystemDefaults& defaults, platform::IniFile* placement,
                     TokenRequest request, QWidget* parent)
    : ThemedWindow(kWindowName, parent),
      store_(store),
      theme_(theme),
      defaults_(defaults),
      request_(EffectiveRequest(store.CurrentToken(), request)),
      record_(store.CurrentToken()),
      openingProtected_(record_.protectedFlag) {
  setObjectName(QString::fromLatin1(kWindowName));
  setPlacement({.section = settings::kTokenFormSection,
                .resizable = true,
                .placedWhen = PlacedWhen::PositionSaved,
                .unplaced = Unplaced::Centred},
               placement);
  // Set before the controls are built: the layout gaps and the opening size are worked out in
  // dialog units of this font.
  setFont(ThemeFont("Tahoma", 10, 400));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  // The title follows the effective request, so a protected token opened for a change is announced
  // as a view.
  switch (request_) {
    case TokenRequest::View:
      setWindowTitle(QString::fromLatin1(kViewTitle));
      break;
    case TokenRequest::Insert:
      setWindowTitle(QString::fromLatin1(kInsertTitle));
      break;
    case TokenRequest::Change:
    case TokenRequest::Delete:
      setWindowTitle(QString::fromLatin1(kChangeTitlePrefix) + ToQString(record_.description) +
                     QLatin1Char(')'));
      break;
  }
  // Runs only when a category is wanted, and then with the placement file and the parent of that
  // moment. runCategoryPicker also copes with an empty function here.
  pickCategory_ = [this](QWidget* parent) {
    return CategoryBrowser::Select(store_, theme_, defaults_, placementFile(), parent);
  };
  // The order matters: loadFields writes into the widgets made here, and the minimum size is known
  // only once the layout stands. The signals are already connected, so the loaded formula passes
  // through keepFormulaWithinCapacity.
  buildControls();
  loadFields();
  resize(SizeFromDialogUnits(font(), kDefinitionWidth, kDefinitionHeight)
             .expandedTo(minimumSizeHint()));
}

TokenForm::~TokenForm() = default;

// The names looked up here must match the rows of kControls letter for letter, odd spellings
// included. The pointers have to be set before layOutControls, wireControls and applyRequest run,
// as all three use them.
void TokenForm::buildControls() {
  const BuiltControls built = BuildControls(*this, kControls);
  categoryButton_ = built.Get<QToolButton>("?CallLookup");
  categoryName_ = built.Get<QLabel>("?CAT:Decription");
  protected_ = built.Get<ThemedCheckBox>("?CAL:Protected");
  categoryId_ = built.Get<QLineEdit>("?CAL:Category");
  name_ = built.Get<QLineEdit>("?CAL:Name");
  description_ = built.Get<QLineEdit>("?CAL:Description");
  leftArrow_ = built.Get<QLineEdit>("?CAL:LeftArrow");
  formula_ = built.Get<QPlainTextEdit>("?CAL:Token");
  lrScroll_ = built.Get<ThemedCheckBox>("?CAL:LRScroll");
  udScroll_ = built.Get<ThemedCheckBox>("?CAL:UDScroll");
  fixedPitchCheck_ = built.Get<ThemedCheckBox>("?FixedFont");
  help_ = built.Get<QToolButton>("?Help");
  ok_ = built.Get<QToolButton>("?OK");
  cancel_ = built.Get<QToolButton>("?Cancel");

  // However small the font, the lookup button stays big enough to hit.
  const QSize lookup = categoryButton_->minimumSize().expandedTo({24, 24});
  categoryButton_->setFixedSize(lookup);
  // Three quarters of the button, leaving a rim around the picture: a 24 by 24 button gets an 18
  // by 18 icon.
  categoryButton_->setIconSize(lookup * 3 / 4);
  // A label does not fill its background by itself; without this the category's back colour would
  // not show.
  categoryName_->setAutoFillBackground(true);
  categoryName_->setContentsMargins(4, 0, 4, 0);
  categoryBox_ = FrameBox::Around(*categoryName_);
  // Negative ids are allowed. A half-typed entry such as "-" can still stand in the box, so the
  // readers go through NumberOf and do not rely on the validator.
  categoryId_->setValidator(new QIntValidator(std::numeric_limits<std::int32_t>::min(),
                                              std::numeric_limits<std::int32_t>::max(),
                                              categoryId_));
  // No sign is accepted, so the count cannot go below zero; an empty entry is allowed and reads as
  // 0.
  leftArrow_->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[0-9]{0,3}")), leftArrow_));

  layOutControls(built);
  wireControls();
  applyRequest();
}

void TokenForm::layOutControls(const BuiltControls& built) {
  // Room around every entry for its frame box (2 units across, 1 down).
  const QSize gap = SizeFromDialogUnits(font(), 6, 4);
  auto* layout = new QGridLayout(this);
  layout->setHorizontalSpacing(gap.width());
  layout->setVerticalSpacing(gap.height());
  // The outer margin is twice the inner gap, 12 by 8 dialog units.
  layout->setContentsMargins(gap.width() * 2, gap.height() * 2, gap.width() * 2, gap.height() * 2);

  auto* top = new QHBoxLayout;
  top->setSpacing(gap.width());
  top->addWidget(categoryButton_);
  // The name takes the spare width of the line; the button, the check box and the id keep their
  // sizes.
  top->addWidget(categoryName_, 1);
  top->addWidget(protected_);
  top->addWidget(categoryId_);
  layout->addWidget(built.Find("?CAL:Category:Prompt"), 0, 0);
  layout->addLayout(top, 0, 1);

  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(name_);
  // The stretch takes the spare width, while the description below fills the whole column.
  nameRow->addStretch(1);
  layout->addWidget(built.Find("?CAL:Name:Prompt"), 1, 0);
  layout->addLayout(nameRow, 1, 1);
  layout->addWidget(built.Find("?CAL:Description:Prompt"), 2, 0);
  layout->addWidget(description_, 2, 1);

  auto* leftArrowRow = new QHBoxLayout;
  leftArrowRow->setSpacing(gap.width());
  leftArrowRow->addWidget(built.Find("?CAL:LeftArrow:Prompt"));
  leftArrowRow->addWidget(leftArrow_);
  leftArrowRow->addWidget(built.Find("?Spaces"));
  leftArrowRow->addStretch(1);
  layout->addLayout(leftArrowRow, 3, 0, 1, 2);

  layout->addWidget(built.Find("?CAL:Token:Prompt"), 4, 0, 1, 2);
  layout->addWidget(formula_, 5, 0, 1, 2);
  // The only row with a stretch, so the formula box gains the height when the window is enlarged.
  layout->setRowStretch(5, 1);
  auto* scrollRow = new QHBoxLayout;
  scrollRow->setSpacing(gap.width());
  scrollRow->addStretch(1);
  scrollRow->addWidget(lrScroll_);
  scrollRow->addWidget(udScroll_);
  layout->addLayout(scrollRow, 6, 0, 1, 2);

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(gap.width());
  bottom->addWidget(fixedPitchCheck_);
  bottom->addStretch(1);
  bottom->addWidget(help_);
  bottom->addWidget(ok_);
  bottom->addWidget(cancel_);
  layout->addLayout(bottom, 7, 0, 1, 2);
}

void TokenForm::wireControls() {
  // F10 clicks Help at once, as the key always has; a button's own shortcut
  // would wait for its pressed look to pass.
  auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(helpKey, &QShortcut::activated, help_, &QToolButton::click);
  // Tab order is set pair by pair, each control after the one before it in the list. It differs
  // from the layout: the cursor count is visited before the description, although it stands below
  // it.
  QWidget* previous = nullptr;
  for (QWidget* control : std::initializer_list<QWidget*>{
           categoryButton_, categoryId_, name_, protected_, leftArrow_, description_, formula_,
           lrScroll_, udScroll_, fixedPitchCheck_, help_, ok_, cancel_}) {
    if (previous != nullptr)
      setTabOrder(previous, control);
    previous = control;
  }
  for (QLineEdit* field : {name_, leftArrow_, description_}) {
    connect(field, &QWidget::customContextMenuRequested, this, [this, field](const QPoint& at) {
      QMenu* menu = fieldMenu(field);
      // exec returns once the menu is closed. The menu is a child of the form, so without the
      // deletion each right click would leave one behind until the form goes.
      menu->exec(field->mapToGlobal(at));
      menu->deleteLater();
    });
  }
  // These are the fields in which Ctrl+H is caught; the id is also watched for losing the focus. A
  // field added to restoreFromLastSaved must be added here as well.
  for (QObject* field :
       std::initializer_list<QObject*>{categoryId_, name_, protected_, leftArrow_, description_,
                                       formula_, lrScroll_, udScroll_})
    field->installEventFilter(this);

  connect(categoryButton_, &QToolButton::clicked, this, &TokenForm::chooseCategory);
  // The entry sends this signal only when its validator accepts the text, so Enter on an empty id
  // does nothing.
  connect(categoryId_, &QLineEdit::returnPressed, this, [this] { acceptCategoryId(); });
  // The check boxes are connected through clicked and not toggled. refresh sets their state from
  // code, which would otherwise call the toggle handlers again.
  connect(protected_, &QCheckBox::clicked, this, &TokenForm::toggleProtected);
  connect(lrScroll_, &QCheckBox::clicked, this, &TokenForm::toggleLrScroll);
  connect(udScroll_, &QCheckBox::clicked, this, &TokenForm::toggleUdScroll);
  connect(fixedPitchCheck_, &QCheckBox::clicked, this, &TokenForm::toggleFixedPitch);
  connect(formula_, &QPlainTextEdit::textChanged, this, &TokenForm::keepFormulaWithinCapacity);
  connect(help_, &QToolButton::clicked, this, [this] {
    ShowMessageBox(this, Message{kHelpTitle, kHelpText, MessageIcon::Information});
  });
  connect(ok_, &QToolButton::clicked, this, &TokenForm::acceptForm);
  connect(cancel_, &QToolButton::clicked, this, &QDialog::reject);
}

void TokenForm::keepFormulaWithinCapacity() {
  // Typed or pasted past the capacity: the box shows what will be kept.
  const QString text = formula_->toPlainText();
  // The trip to the stored form and back shows what saving would leave. Ten characters of which
  // two are line breaks count as twelve bytes, so the text can be too long although the box shows
  // fewer characters than the capacity.
  const QString kept = FormulaForBox(FormulaFromBox(text));
  if (kept == text)
    return;
  // Read before the text is replaced, because setPlainText sends the caret to the start. It is
  // then limited to the new length, as the old position may lie in the part that was cut.
  const int caret = formula_->textCursor().position();
  formula_->setPlainText(kept);
  QTextCursor cursor = formula_->textCursor();
  cursor.setPosition(qMin(caret, static_cast<int>(kept.size())));
  formula_->setTextCursor(cursor);
}

// In a view the entries are made read-only and not disabled, so their text can still be selected
// and copied. Fixed pitch, Help and Cancel stay usable, since they change nothing in the token.
void TokenForm::applyRequest() {
  if (request_ == TokenRequest::View) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{categoryButton_, ok_, lrScroll_, udScroll_})
      control->setEnabled(false);
    for (QLineEdit* entry : {categoryId_, name_, leftArrow_, description_})
      entry->setReadOnly(true);
    formula_->setReadOnly(true);
  }
  // Shown only for a token that was protected when the form opened; for others there is nothing to
  // tell.
  protected_->setVisible(openingProtected_ != 0);
}

// Fills the text entries only. The category name, the check marks and the scroll bars wait for
// refresh, which Open calls.
void TokenForm::loadFields() {
  categoryId_->setText(QString::number(record_.category));
  name_->setText(ToQString(record_.name));
  description_->setText(ToQString(record_.description));
  leftArrow_->setText(QString::number(record_.leftArrow));
  formula_->setPlainText(FormulaForBox(record_.token));
}

// Brings the typed entries into the record. The scroll bar flags are not read here, because their
// handlers change the record directly.
void TokenForm::takeFields() {
  const std::int64_t category = NumberOf(*categoryId_);
  // Checked in 64 bits before narrowing: 2147483648 is one too many for the field and becomes 0,
  // no category, instead of wrapping to a negative id.
  record_.category = category < std::numeric_limits<std::int32_t>::min() ||
                             category > std::numeric_limits<std::int32_t>::max()
                         ? 0
                         : static_cast<std::int32_t>(category);
  record_.name = CutText(name_->text(), tokens::kTokenNameCapacity);
  record_.description = CutText(description_->text(), tokens::kTokenDescriptionCapacity);
  // The remainder keeps at most three digits, which fit 16 bits whatever the entry holds: 1234
  // would be kept as 234.
  record_.leftArrow = static_cast<std::int16_t>(NumberOf(*leftArrow_) % 1000);
  record_.token = FormulaFromBox(formula_->toPlainText());
}

// refresh follows the theming, so the category colours and check icons it sets are applied last.
// The focus is set once the window is shown.
void TokenForm::Open() {
  ApplyAlternateFont(*this, theme_);
  ApplyWindowTheme(*this, theme_, defaults_, true);
  FrameOptions entryFrame;
  entryFrame.transparent = true;
  entryFrame.flat = true;
  entryFrame.keepBorder = true;
  for (QLineEdit* entry : {name_, description_, leftArrow_, categoryId_})
    AddFrameBox(*entry, entryFrame, theme_);
  FrameOptions formulaFrame;
  formulaFrame.flat = true;
  AddFrameBox(*formula_, formulaFrame, theme_);
  ApplyNoteFont(*formula_, fixedPitch_, theme_);
  showPlaced();
  refresh();
  name_->setFocus();
}

// Draws everything that depends on the record and can be repeated at will. It reads no text entry,
// so a newly typed category id shows its name only if takeFields ran before. The protection flag
// is put back to its opening value each time.
void TokenForm::refresh() {
  record_.protectedFlag = openingProtected_;
  protected_->setChecked(openingProtected_ != 0);
  SetCheckIcon(*protected_, openingProtected_ != 0, false, theme_);

  ApplyNoteFont(*formula_, fixedPitch_, theme_);
  // With the left/right bar on, long lines run on and are scrolled; with it off they wrap at the
  // box width, as there would be no bar to reach them. Neither bar is left to appear by itself.
  formula_->setLineWrapMode(record_.lrScroll != 0 ? QPlainTextEdit::NoWrap
                                                  : QPlainTextEdit::WidgetWidth);
  formula_->setHorizontalScrollBarPolicy(record_.lrScroll != 0 ? Qt::ScrollBarAlwaysOn
                                                               : Qt::ScrollBarAlwaysOff);
  formula_->setVerticalScrollBarPolicy(record_.udScroll != 0 ? Qt::ScrollBarAlwaysOn
                                                             : Qt::ScrollBarAlwaysOff);
  // Only the first entry names the pair type; the type of the whole list is deduced from it.
  for (auto [check, on] : {std::pair{lrScroll_, record_.lrScroll != 0},
                           {udScroll_, record_.udScroll != 0},
                           {fixedPitchCheck_, fixedPitch_}}) {
    check->setChecked(on);
    SetCheckIcon(*check, on, false, theme_);
  }

  // An id the store does not find gets the uncategorised name and the default colours. Both
  // branches set text, label and surrounding box, so nothing of the previous category stays
  // behind.
  const std::optional<tokens::CategoryRecord> category = store_.FindCategory(record_.category);
  if (category) {
    categoryName_->setText(ToQString(category->decription));
    ApplyCategoryColours(*categoryName_, category->foreColor, category->backColor);
    FillCategoryBox(*categoryBox_, category->backColor, theme_);
  } else {
    categoryName_->setText(ToQString(tokens::kNoCategoryName));
    ApplyCategoryColours(*categoryName_, defaults_.uncatFg, defaults_.uncatBg);
    FillUncategorisedBox(*categoryBox_, defaults_, theme_);
  }
}

// A missing picker and a cancelled one look the same to the callers: no category was chosen.
std::optional<tokens::CategoryRecord> TokenForm::runCategoryPicker() {
  if (!pickCategory_)
    return std::nullopt;
  return pickCategory_(this);
}

void TokenForm::chooseCategory() {
  if (request_ == TokenRequest::View)
    return;
  // Taken before the picker opens, so that after a cancel refresh names the id now in the entry.
  // Such an id is not checked here; that is left to acceptCategoryId.
  takeFields();
  if (const std::optional<tokens::CategoryRecord> chosen = runCategoryPicker()) {
    record_.category = chosen->sysId;
    categoryId_->setText(QString::number(record_.category));
  }
  refresh();
}

// Tells whether the id may stand. An unknown one opens the picker: if 12 is not in the store and
// the user picks category 7, both record and entry become 7. A cancelled pick returns false with
// the id selected for retyping, which keeps acceptForm from saving.
bool TokenForm::acceptCategoryId() {
  if (request_ == TokenRequest::View)
    return true;
  takeFields();
  // 0 stands for no category and needs no lookup.
  if (record_.category != 0 && !store_.FindCategory(record_.category)) {
    const std::optional<tokens::CategoryRecord> chosen = runCategoryPicker();
    // The record keeps the refused id. Leaving the entry again with the same number therefore does
    // not ask a second time, but Enter and OK do.
    if (!chosen) {
      // The name box shows what the typed id stands for: no category.
      refresh();
      categoryId_->setFocus();
      categoryId_->selectAll();
      return false;
    }
    record_.category = chosen->sysId;
    categoryId_->setText(QString::number(record_.category));
  }
  refresh();
  return true;
}

void TokenForm::toggleProtected() {
  // The box always shows the value the token had when the form opened.
  refresh();
}

void TokenForm::toggleLrScroll() {
  if (request_ == TokenRequest::View)
    return;
  // Flipped in the record and not read from the box; refresh then sets the box to match. Any
  // non-zero stored value counts as on and goes to 0.
  record_.lrScroll = record_.lrScroll != 0 ? 0 : 1;
  refresh();
}

void TokenForm::toggleUdScroll() {
  if (request_ == TokenRequest::View)
    return;
  record_.udScroll = record_.udScroll != 0 ? 0 : 1;
  refresh();
}

// Allowed in a view too, because it changes only how the formula is displayed and is no part of
// the record.
void TokenForm::toggleFixedPitch() {
  fixedPitch_ = !fixedPitch_;
  refresh();
}

void TokenForm::acceptForm() {
  if (request_ == TokenRequest::View)
    return;
  if (!acceptCategoryId())
    return;
  // Reading again does not undo a category picked just before, as acceptCategoryId wrote the same
  // number into the entry.
  takeFields();
  record_.protectedFlag = openingProtected_;
  const bool saved =
      request_ == TokenRequest::Insert ? store_.InsertToken(record_) : store_.UpdateToken(record_);
  // A failed save leaves the form open with all entries in place, so the user can correct them and
  // press OK again or cancel.
  if (!saved) {
    ShowMessageBox(this, Message{kSaveFailedTitle, kSaveFailedText + store_.LastError(),
                                 MessageIcon::Warning});
    return;
  }
  // The store gives a new token its id and cuts the texts; keep what it wrote.
  record_ = store_.CurrentToken();
  LastSaved() = record_;
  // Reached only after a successful save; Perform takes this result as the sign that the primed
  // record was used.
  accept();
}

// Builds a new menu for one entry; the caller shows it and disposes of it. The actions hold their
// field by value, because they run after this function has returned. In a read-only entry only
// Copy and Select All can be used.
QMenu* TokenForm::fieldMenu(QLineEdit* field) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("FieldMenu"));
  const bool editable = !field->isReadOnly();
  // The left-arrow entry is a number: an empty entry copies as 0, "007" as 7.
  auto copy = [this, field] {
    QGuiApplication::clipboard()->setText(field == leftArrow_ ? QString::number(NumberOf(*field))
                                                              : field->text());
  };
  menu->addAction(QStringLiteral("Cut"), this,
                  [field, copy] {
                    copy();
                    field->clear();
                  })
      ->setEnabled(editable);
  menu->addAction(QStringLiteral("Copy"), this, copy);
  menu->addAction(QStringLiteral("Paste"), this,
                  [this, field] {
                    // The clipboard is read when Paste is chosen, not when the menu is built. The
                    // pasted text replaces the whole entry, wherever the caret stands.
                    const QString pasted = QGuiApplication::clipboard()->text();
                    if (field == leftArrow_) {
                      // A number of up to three digits, or 0 when the text is none.
                      bool ok = false;
                      const int value = pasted.trimmed().toInt(&ok);
                      // " 42 " gives 42, while "1234", "-5" and "abc" all give 0.
                      field->setText(QString::number(ok && value >= 0 && value <= 999 ? value : 0));
                    } else if (!FirstCharacterOutside8Bit(pasted)) {
                      // The entry has one line, so line breaks become blanks: "a\r\nb" arrives as
                      // "a b".
                      field->setText(
                          ToQString(ToLatin1(pasted)).remove(QLatin1Char('\r')).replace('\n', ' '));
                    } else {
                      // One character that does not fit 8 bits refuses the whole paste: the entry
                      // keeps its text and the first such character is reported.
                      ReportCharacterNotTaken(*field, *FirstCharacterOutside8Bit(pasted));
                    }
                  })
      ->setEnabled(editable);
  menu->addAction(QStringLiteral("Delete"), field, &QLineEdit::clear)->setEnabled(editable);
  menu->addAction(QStringLiteral("Select All"), field, &QLineEdit::selectAll);
  return menu;
}

// Restores just the field that had the focus; without an earlier save, or in a view, nothing
// happens. Text goes into the entries and the scroll bar flags straight into the record.
// takeFields must then run before refresh, so that a restored category id is shown with its own
// name.
void TokenForm::restoreFromLastSaved(QObject* field) {
  const std::optional<tokens::TokenRecord>& last = LastSaved();
  if (!last || request_ == TokenRequest::View)
    return;
  if (field == categoryId_)
    categoryId_->setText(QString::number(last->category));
  else if (field == name_)
    name_->setText(ToQString(last->name));
  else if (field == leftArrow_)
    leftArrow_->setText(QString::number(last->leftArrow));
  else if (field == description_)
    description_->setText(ToQString(last->description));
  else if (field == formula_)
    formula_->setPlainText(FormulaForBox(last->token));
  else if (field == lrScroll_)
    record_.lrScroll = last->lrScroll;
  else if (field == udScroll_)
    record_.udScroll = last->udScroll;
  // " Protected" goes back to the opening value in refresh, whatever was saved.
  takeFields();
  refresh();
}

bool TokenForm::eventFilter(QObject* watched, QEvent* event) {
  if (IsCtrlH(*event)) {
    restoreFromLastSaved(watched);
    // The key is used up even when there was nothing to restore, so the field never handles Ctrl+H
    // itself.
    return true;
  }
  if (watched == categoryId_ && event->type() == QEvent::FocusOut) {
    // Leaving the id for another field of the form accepts it; Cancel, a
    // menu or another window do not.
    const auto* focus = static_cast<QFocusEvent*>(event);
    // Qt has already moved the focus when this event arrives, so this is the control being
    // entered.
    const QWidget* next = QApplication::focusWidget();
    // Opening a menu or switching to another window gives other reasons, and these must not bring
    // up the picker.
    const bool withinForm =
        focus->reason() == Qt::TabFocusReason || focus->reason() == Qt::BacktabFocusReason ||
        focus->reason() == Qt::MouseFocusReason || focus->reason() == Qt::ShortcutFocusReason;
    // The numbers are compared, not the texts, so changing "7" to "007" asks nothing. The
    // visibility test keeps a form that is being hidden from opening the picker.
    if (withinForm && next != cancel_ && next != help_ && isVisible() &&
        NumberOf(*categoryId_) != record_.category) {
      // The answer is not needed here, since acceptForm checks the id again before saving.
      acceptCategoryId();
    }
  }
  // The event is passed on after the check as well, so the entry still does its own work on losing
  // the focus.
  return ThemedWindow::eventFilter(watched, event);
}

}  // namespace zorv::windows
