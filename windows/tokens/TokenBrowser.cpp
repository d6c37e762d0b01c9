/*
 * Shows the stored tokens in a list, optionally narrowed to a category, and turns the highlighted
 * one into prepared text kept as the window's result. The constructor builds the controls and
 * loads the rows; Open then applies the theme, loads the rows again and restores the splitter.
 * Filtering and editing run through the callbacks in actions_ and finish with reload, because they
 * change the filter or the store and the model has to catch up. Reloads, sorts and moves in the
 * list all end in showHighlighted, which refills the formula box and, unless a filter category
 * holds it, the category box.
 */
#include "windows/tokens/TokenBrowser.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "settings/Placement.h"
#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"
#include "windows/kit/controls/BrowseList.h"
#include "windows/kit/controls/ControlTable.h"
#include "windows/kit/services/Latin1Text.h"
#include "windows/kit/services/WindowPlacement.h"
#include "windows/kit/theme/DialogUnits.h"
#include "windows/kit/theme/FrameBox.h"
#include "windows/kit/theme/Theme.h"
#include "windows/tokens/CategoryBrowser.h"

namespace zorv::windows {

namespace {

constexpr char kWindowName[] = "Brw:CalcTokens";
constexpr char kTitle[] = "Select a token to add to the clipboard";

// The controls top to bottom: the filter row, the list and the formula box
// on either side of the splitter, then the buttons.
constexpr ControlRow kControls[] = {
    {.name = "?CategoryPrompt", .text = "Category:"},
    {.name = "?FilterDesc", .kind = ControlKind::LineEdit, .flags = kReadOnly | kNoFocus},
    {.name = "?FilterOn",
     .kind = ControlKind::PushButton,
     .text = "&+",
     .tip = {"Select a filter category", "(Alt plus)"},
     .placing = Placing::Fixed,
     .place = {.width = 16}},
    {.name = "?FilterOff",
     .kind = ControlKind::PushButton,
     .text = "&-",
     .tip = {"Filter off", "(Alt minus)"},
     .placing = Placing::Fixed,
     .place = {.width = 16}},
    {.name = "?Splitter", .kind = ControlKind::Splitter},
    {.name = "?List", .kind = ControlKind::List, .parent = "?Splitter", .accessibleName = "Tokens"},
    // A plain holder with a margin, so that the formula box's frame has room.
    {.name = "?FormulaPane", .kind = ControlKind::Panel, .parent = "?Splitter"},
    {.name = "?CAL:Token",
     .kind = ControlKind::PlainTextEdit,
     .parent = "?FormulaPane",
     .accessibleName = "Token formula",
     .maxLength = static_cast<int>(calculator::kTokenTextCapacity),
     .flags = kTabMovesFocus | kNoFrame},
    {.name = "?Select", .kind = ControlKind::PushButton, .text = "Copy &Token to Clipboard"},
    {.name = "?View",
     .kind = ControlKind::ToolButton,
     .text = "&V",
     .tip = {"View Record", "(Alt V)"},
     .image = "~lookup.ico"},
    {.name = "?Insert",
     .kind = ControlKind::ToolButton,
     .text = "&Insert",
     .tip = {"Insert a record", "(Alt I)"},
     .image = "~notepin.ico"},
    {.name = "?Change",
     .kind = ControlKind::ToolButton,
     .text = "Ch&ange",
     .tip = {"Change the record", "(Alt A)"},
     .image = "~toolbar.ico"},
    {.name = "?Delete",
     .kind = ControlKind::ToolButton,
     .text = "&Delete",
     .tip = {"Delete the record", "(Alt D)"},
     .image = "~taskl.ico"},
    // Opened for selection, the close button cancels.
    {.name = "?Close",
     .kind = ControlKind::ToolButton,
     .text = "Cancel",
     .tip = {"Close window", "(Alt C)"},
     .key = Qt::ALT | Qt::Key_C,
     .image = "~cancel.ico"},
};

}  // namespace

// Builds the callbacks that open the real windows; the browser itself knows them only through
// actions_, so other callbacks can be put in their place. The lambdas hold references to the
// store, theme and defaults and a copy of the placement pointer, so these objects must outlive the
// returned actions.
TokenBrowserActions TokenBrowserActions::Windows(tokens::TokenStore& store,
                                                 settings::ThemeRecord& theme,
                                                 const settings::SystemDefaults& defaults,
                                                 platform::IniFile* placement) {
  TokenBrowserActions actions;
  actions.selectCategory = [&store, &theme, &defaults, placement](QWidget& parent) {
    return CategoryBrowser::Select(store, theme, defaults, placement, &parent);
  };
  actions.editToken = [&store, &theme, &defaults, placement](QWidget& parent,
                                                             TokenRequest request) {
    // No SysID is passed: the record to work on reaches the form through the store, which is why
    // editHighlighted primes or fetches it before calling this.
    TokenForm::Perform(store, theme, defaults, placement, request, &parent);
  };
  return actions;
}

// Leaves a complete, loaded but unthemed window. The caller's `result` stays the answer until
// selectHighlighted or cancel replaces it.
TokenBrowser::TokenBrowser(TokenBrowserServices services, std::string result, QWidget* parent)
    : ThemedWindow(kWindowName, parent),
      store_(services.store),
      theme_(services.theme),
      defaults_(services.defaults),
      prompt_(services.prompt),
      messages_(services.messages),
      noCalcPrompts_(services.noCalcPrompts),
      actions_(std::move(services.actions)),
      result_(std::move(result)),
      model_(new TokenListModel(services.defaults.uncatFg, services.defaults.uncatBg, this)) {
  setObjectName(QString::fromLatin1(kWindowName));
  setPlacement({.section = settings::kTokenBrowserSection,
                .resizable = true,
                .placedWhen = PlacedWhen::PositionSaved,
                .unplaced = Unplaced::Centred},
               services.placement);
  setWindowTitle(QString::fromLatin1(kTitle));
  // Given as a full set, these flags replace the ones the window had. Qt hides a visible widget
  // when its flags change, so this belongs here, before Open shows the window.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  // The font must be set before the controls are built, since the name column's width and the
  // window's size are both computed from font().
  setFont(ThemeFont("Tahoma", 10, 400));
  buildControls();
  resize(SizeFromDialogUnits(font(), 260, 200));
  // Needs the finished controls: it moves the list's current row, fills both boxes and switches
  // the filter-off button.
  reload(std::nullopt);
}

TokenBrowser::~TokenBrowser() = default;

void TokenBrowser::buildControls() {
  const BuiltControls built = BuildControls(*this, kControls);
  categoryPrompt_ = built.Get<QLabel>("?CategoryPrompt");
  categoryBox_ = built.Get<QLineEdit>("?FilterDesc");
  filterOn_ = built.Get<QPushButton>("?FilterOn");
  filterOff_ = built.Get<QPushButton>("?FilterOff");
  splitter_ = built.Get<QSplitter>("?Splitter");
  list_ = built.Get<QTableView>("?List");
  formula_ = built.Get<QPlainTextEdit>("?CAL:Token");
  select_ = built.Get<QPushButton>("?Select");
  view_ = built.Get<QToolButton>("?View");
  insert_ = built.Get<QToolButton>("?Insert");
  change_ = built.Get<QToolButton>("?Change");
  delete_ = built.Get<QToolButton>("?Delete");
  close_ = built.Get<QToolButton>("?Close");
  setUpList();
  layOutControls(*built.Get<QWidget>("?FormulaPane"));
  connectControls();
}

// Joins header, model and delegate to the list. The header and the delegate are kept as members
// because Open colours them later.
void TokenBrowser::setUpList() {
  header_ = new BrowseHeader(list_);
  list_->setHorizontalHeader(header_);
  // The view creates its selection model here, so connectControls, which connects to that
  // selection model, has to run afterwards.
  list_->setModel(model_);
  MakeSelectedRowCurrent(*list_);
  rowDelegate_ = new CurrentRowDelegate(list_);
  list_->setItemDelegate(rowDelegate_);
  header_->setSectionResizeMode(QHeaderView::Interactive);
  // The last column takes up the remaining width, so only the name column is given one.
  header_->setStretchLastSection(true);
  header_->setSectionsClickable(true);
  list_->setColumnWidth(TokenListModel::NameColumn, SizeFromDialogUnits(font(), 80, 0).width());
  // Lets eventFilter see the list's key presses before the list handles them.
  list_->installEventFilter(this);
}

void TokenBrowser::layOutControls(QWidget& formulaPane) {
  auto* formulaLayout = new QVBoxLayout(&formulaPane);
  formulaLayout->setContentsMargins(4, 4, 4, 2);
  formulaLayout->addWidget(formula_);
  splitter_->setStretchFactor(0, 3);
  splitter_->setStretchFactor(1, 1);

  auto* top = new QHBoxLayout;
  top->addWidget(categoryPrompt_);
  top->addSpacing(4);
  top->addWidget(categoryBox_, 1);
  top->addSpacing(4);
  top->addWidget(filterOn_);
  top->addWidget(filterOff_);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(select_);
  bottom->addStretch(1);
  for (QToolButton* button : {view_, insert_, change_, delete_, close_})
    bottom->addWidget(button);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 8);
  column->addLayout(top);
  column->addWidget(splitter_, 1);
  column->addLayout(bottom);
}

void TokenBrowser::connectControls() {
  connect(filterOn_, &QPushButton::clicked, this, &TokenBrowser::chooseFilterCategory);
  connect(filterOff_, &QPushButton::clicked, this, &TokenBrowser::clearFilter);
  connect(select_, &QPushButton::clicked, this, &TokenBrowser::selectHighlighted);
  connect(view_, &QToolButton::clicked, this, [this] { editHighlighted(TokenRequest::View); });
  connect(insert_, &QToolButton::clicked, this, [this] { editHighlighted(TokenRequest::Insert); });
  connect(change_, &QToolButton::clicked, this, [this] { editHighlighted(TokenRequest::Change); });
  connect(delete_, &QToolButton::clicked, this, [this] { editHighlighted(TokenRequest::Delete); });
  connect(close_, &QToolButton::clicked, this, &TokenBrowser::cancel);
  connect(list_, &QTableView::doubleClicked, this, &TokenBrowser::selectHighlighted);
  connect(header_, &QHeaderView::sectionClicked, this, &TokenBrowser::headerClicked);
  connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &TokenBrowser::showHighlighted);
  // After a reset the current selection model is connected again. Qt::UniqueConnection makes this
  // do nothing when the connection still stands; without it every reload would add another call of
  // showHighlighted per row change.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TokenBrowser::showHighlighted, Qt::UniqueConnection);
  });
}

// The order matters: the theme goes on first, then the rows are loaded, then the window is placed
// and shown, and only then is the splitter set, because its position depends on the final size.
void TokenBrowser::Open() {
  ApplyAlternateFont(*this, theme_);
  ApplyWindowTheme(*this, theme_, defaults_, true);
  FrameOptions formulaFrame;
  formulaFrame.flat = true;
  formulaFrame_ = &AddFrameBox(*formula_, formulaFrame, theme_);
  FillBox(*formulaFrame_, theme_);
  FrameOptions categoryFrame;
  categoryFrame.transparent = true;
  categoryFrame.flat = true;
  categoryFrame.keepBorder = true;
  categoryFrame_ = &AddFrameBox(*categoryBox_, categoryFrame, theme_);
  ApplyListTheme(*list_, defaults_, theme_);
  // The row height goes on while the list is empty: on a full list the
  // header would resize each row on its own, a second at a million rows.
  model_->Clear();
  list_->verticalHeader()->setDefaultSectionSize(QFontMetrics(list_->font()).height() + 6);
  // Brings back the rows cleared above, now that the row height is fixed.
  reload(std::nullopt);

  // Highlighted rows and the headings in the theme's browse colours; the
  // current row framed in the highlighted text colour.
  const BrowseHighlight highlight =
      ApplyBrowseHighlight(*list_, *rowDelegate_, theme_.browseGrid, theme_.browseGridF);
  header_->setColours(highlight.fill, highlight.text);

  showPlaced();
  // Zero stands for no saved position, and also covers a window without a placement file; the
  // splitter then keeps the division its stretch factors give.
  const int savedSplit =
      placementFile() == nullptr
          ? 0
          : settings::ReadSplitterPosition(*placementFile(), settings::kTokenBrowserSection, 0);
  if (savedSplit > 0) {
    // Forces pending layout work through, so that the splitter's offset and height measured next
    // are the real ones.
    layout()->activate();
    const int top = splitter_->mapTo(this, QPoint(0, 0)).y();
    const int total = splitter_->height() - splitter_->handleWidth();
    // The saved value is the handle's distance from the window's top, so the splitter's own offset
    // comes off first. With a saved 200, a top of 40 and a total of 295, the list gets 160 and the
    // formula box 135. A saved 400 would give 360 and is cut to 295; a saved 30 would give -10 and
    // becomes 0.
    const int listHeight = std::clamp(savedSplit - top, 0, total);
    splitter_->setSizes({listHeight, total - listHeight});
  }
  setCurrentRow(model_->rowCount() > 0 ? 0 : -1);
  showHighlighted();
  list_->setFocus();
}

void TokenBrowser::placementSaved(platform::IniFile& file) {
  settings::SaveSplitterPosition(file, settings::kTokenBrowserSection, splitterPosition());
}

// Measured from the window's top, the same base Open subtracts from. Handle 1 is the one between
// the list and the formula pane; without it the 0 returned reads as "nothing saved" in Open.
int TokenBrowser::splitterPosition() const {
  const QWidget* handle = splitter_->handle(1);
  return handle == nullptr ? 0 : handle->mapTo(this, QPoint(0, 0)).y();
}

int TokenBrowser::currentRow() const {
  const QModelIndex current = list_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

// Any row outside the list, -1 included, clears the highlight, so callers may pass 0 for an empty
// list.
void TokenBrowser::setCurrentRow(int row) {
  if (row < 0 || row >= model_->rowCount()) {
    list_->setCurrentIndex({});
    // Called directly because no change signal comes when there was no current row before, and the
    // boxes would keep their old contents.
    showHighlighted();
    return;
  }
  list_->setCurrentIndex(model_->index(row, 0));
  list_->selectRow(row);
}

// Loads the rows that pass filter_ and highlights the token with SysID `keepSysId`. When none is
// given or it is no longer listed, as after a deletion, the first row is taken; an empty list gets
// no highlight.
void TokenBrowser::reload(std::optional<std::int32_t> keepSysId) {
  model_->Reload(store_, filter_);
  int row = keepSysId ? model_->rowOf(*keepSysId) : -1;
  if (row < 0 && model_->rowCount() > 0)
    row = 0;
  setCurrentRow(row);
  // A model reset drops the current row without a change signal, so the boxes are refreshed
  // explicitly rather than left to the connection.
  showHighlighted();
  filterOff_->setEnabled(filter_.IsOn());
}

// Copies the current row into the formula box and the category box. It often runs more than once
// for a single change, so repeating it must do no harm.
void TokenBrowser::showHighlighted() {
  const int row = currentRow();
  const tokens::TokenListRow current = model_->row(row);
  const tokens::TokenRecord* shown = row >= 0 ? &current.token : nullptr;
  const QString text = shown ? ToQString(shown->token) : QString();
  // Setting the text resets the cursor and the undo history, so equal text is left alone. Edits
  // typed into the box differ from the record and are replaced by its text here.
  if (formula_->toPlainText() != text)
    formula_->setPlainText(text);
  const bool lr = shown && shown->lrScroll != 0;
  const bool ud = shown && shown->udScroll != 0;
  // A token with lrScroll set keeps its long lines whole and scrolls sideways; otherwise lines
  // wrap at the box's width and need no horizontal bar.
  formula_->setLineWrapMode(lr ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
  formula_->setHorizontalScrollBarPolicy(lr ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  formula_->setVerticalScrollBarPolicy(ud ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);

  // With a filter category the box keeps showing it.
  if (filter_.category != 0)
    return;
  const tokens::CategoryRecord* category = row >= 0 ? current.category : nullptr;
  if (category != nullptr)
    store_.FetchCategoryById(category->sysId);
  if (category != nullptr && !category->decription.empty()) {
    const CategoryColours colours = model_->coloursOf(row);
    categoryBox_->setText(ToQString(category->decription));
    paintCategoryBox(colours.fore, colours.back, colours.back);
    return;
  }
  // A row without a named category shows the "no category" name only if its token has a
  // description; with neither, or with no row at all, the box is blank. The colours are the
  // uncategorised ones in both cases.
  const bool described = shown && !shown->description.empty();
  categoryBox_->setText(described ? ToQString(tokens::kNoCategoryName) : QString());
  paintCategoryBox(defaults_.uncatFg, defaults_.uncatBg, defaults_.uncatBg);
}

void TokenBrowser::paintCategoryBox(Colour fore, Colour back, Colour frame) {
  ApplyCategoryColours(*categoryBox_, fore, back);
  // The frame is made in Open, but the constructor's reload already paints the box, so there may
  // be no frame yet.
  if (categoryFrame_ != nullptr)
    FillCategoryBox(*categoryFrame_, frame, theme_);
}

void TokenBrowser::chooseFilterCategory() {
  std::optional<tokens::CategoryRecord> chosen;
  if (actions_.selectCategory)
    chosen = actions_.selectCategory(*this);
  if (chosen) {
    // The entry for tokens without a category is recognised by its name. It sets noCategory and
    // leaves the category at 0, the value that means no category is filtered on, so the two
    // filters are never on together after a choice.
    if (chosen->decription != tokens::kNoCategoryName) {
      filter_.category = chosen->sysId;
      filterDesc_ = chosen->decription;
      filter_.noCategory = false;
    } else {
      filter_.noCategory = true;
      filter_.category = 0;
    }
    categoryBox_->setText(ToQString(filterDesc_));
    paintCategoryBox(chosen->foreColor, chosen->backColor, chosen->backColor);
  } else {
    filter_.noCategory = false;
  }
  reload(std::nullopt);
}

void TokenBrowser::clearFilter() {
  // Must come before reload, which reads filter_ to choose the rows and to disable the filter-off
  // button. With the category back at 0, showHighlighted lets the box follow the current row
  // again.
  filter_ = {};
  filterDesc_.clear();
  categoryBox_->clear();
  paintCategoryBox(kBlack, kWhite, kWhite);
  reload(std::nullopt);
}

void TokenBrowser::selectHighlighted() {
  const int row = currentRow();
  // A second select while the first one prompts would prepare the token
  // twice.
  if (row < 0 || preparing_)
    return;
  preparing_ = true;
  // The text now in the formula box, with any edits, is what is prepared;
  // the stored token stays as it was.
  chosen_ = model_->row(row).token;
  calculator::TokenText token;
  // The text is cut after conversion to Latin-1, so the capacity counts single-byte characters.
  token.token = ToLatin1(formula_->toPlainText()).substr(0, calculator::kTokenTextCapacity);
  token.description = chosen_->description;
  token.protectedFlag = chosen_->protectedFlag;
  result_ = calculator::PrepareTokenText(std::move(token), noCalcPrompts_, prompt_, messages_);
  preparing_ = false;
  // The window is accepted whatever text the preparation returned; nothing here inspects it.
  accept();
}

// Runs the editor for one request and reloads. Insert works on an empty list too, while the other
// requests need a current row.
void TokenBrowser::editHighlighted(TokenRequest request) {
  const int row = currentRow();
  std::optional<std::int32_t> keep;
  if (request == TokenRequest::Insert) {
    // The new record is primed before the form opens, and its SysID noted so that reload can
    // highlight it. If priming fails, no form opens. If the insert is abandoned, the SysID is not
    // found and the first row is highlighted.
    if (!store_.PrimeToken())
      return;
    keep = store_.CurrentToken().sysId;
  } else {
    if (row < 0 || !store_.FetchToken(model_->row(row).token.sysId))
      return;
    keep = model_->row(row).token.sysId;
  }
  if (actions_.editToken)
    actions_.editToken(*this, request);
  // Pairs with PrimeToken above and runs whether or not an editor was set.
  if (request == TokenRequest::Insert)
    store_.ReleasePrimedToken();
  reload(keep);
}

void TokenBrowser::cancel() {
  result_ = std::string(calculator::kUserCancel);
  reject();
}

void TokenBrowser::headerClicked(int column) {
  // Each click on the same heading goes ascending, descending, then back to
  // the standard order.
  sortClicks_ = column == sortColumn_ ? (sortClicks_ + 1) % 3 : 1;
  // The third click gives (2 + 1) % 3 = 0 and sets the column to -1, which matches no heading, so
  // the next click on any heading starts at 1, ascending. Clicking a different heading also
  // restarts at 1.
  sortColumn_ = sortClicks_ == 0 ? -1 : column;
  // The SysID is read before the sort, since row numbers mean something else afterwards; it lets
  // the same token stay highlighted.
  const std::optional<std::int32_t> keep =
      currentRow() >= 0 ? std::optional(model_->row(currentRow()).token.sysId) : std::nullopt;
  model_->sort(sortColumn_, sortClicks_ == 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
  list_->horizontalHeader()->setSortIndicatorShown(sortColumn_ >= 0);
  if (sortColumn_ >= 0) {
    list_->horizontalHeader()->setSortIndicator(
        sortColumn_, sortClicks_ == 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
  }
  setCurrentRow(keep ? model_->rowOf(*keep) : 0);
  showHighlighted();
}

// Insert, Delete and Ctrl+Enter on the list act like the matching buttons, and returning true
// keeps the list from handling them as well. Enter without Ctrl goes on to the base class.
bool TokenBrowser::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (key.key() == Qt::Key_Insert) {
      editHighlighted(TokenRequest::Insert);
      return true;
    }
    if (key.key() == Qt::Key_Delete) {
      editHighlighted(TokenRequest::Delete);
      return true;
    }
    // Testing for the Ctrl flag alone, rather than comparing all modifiers, also accepts the
    // keypad's Enter, which carries a keypad modifier of its own.
    if ((key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
        key.modifiers().testFlag(Qt::ControlModifier)) {
      editHighlighted(TokenRequest::Change);
      return true;
    }
  }
  return ThemedWindow::eventFilter(watched, event);
}

}  // namespace zorv::windows
