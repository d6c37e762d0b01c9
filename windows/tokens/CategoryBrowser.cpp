/*
 * Shows the token categories in a sortable list, either to pick one or to maintain them. The
 * store's current category is the link between the parts: a button, key or double-click first
 * fetches the highlighted row into it, then the window copies it as the selection or opens
 * CategoryForm on it. After the form closes, refresh reads the categories again and puts the
 * highlight back by id or by row number. The constructor builds and fills the window, and Open
 * applies fonts and theme before showing it, so Open has to run before the window is used.
 */
#include "windows/tokens/CategoryBrowser.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "settings/Placement.h"
#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"
#include "tokens/TokenStore.h"
#include "windows/kit/controls/BrowseList.h"
#include "windows/kit/controls/ControlTable.h"
#include "windows/kit/services/WindowPlacement.h"
#include "windows/kit/theme/DialogUnits.h"
#include "windows/kit/theme/Images.h"
#include "windows/kit/theme/Theme.h"
#include "windows/tokens/CategoryForm.h"
#include "windows/tokens/CategoryListModel.h"

namespace zorv::windows {

namespace {

// Together the two widths make the columns, and the constructor adds 40 units to them for the
// opening width of the window.
constexpr int kAloneWidth = 24;  // dialog units
constexpr int kCategoryWidth = 128;
constexpr int kButtonHeight = 14;

// Draws a cell in its own colours, the highlighted ones on the current row
// with the row's frame in the highlighted text colour, and the icon of the
// "Alone" cell centred.
class CategoryCellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Does the whole drawing itself and never calls the base class, so anything a cell should show
  // has to be drawn here. The model supplies two sets of colours, and the selected state decides
  // which set is asked for.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool highlighted = (option.state & QStyle::State_Selected) != 0;
    const QVariant background = index.data(
        highlighted ? CategoryListModel::kHighlightedBackgroundRole : int(Qt::BackgroundRole));
    const QVariant text =
        index.data(highlighted ? CategoryListModel::kHighlightedTextRole : int(Qt::ForegroundRole));
    painter->save();
    // A cell without a colour of its own is left unfilled unless it is highlighted; then the
    // palette's highlight stands in, so the current row can still be told apart.
    if (background.isValid()) {
      painter->fillRect(option.rect, background.value<QColor>());
    } else if (highlighted) {
      painter->fillRect(option.rect, option.palette.highlight());
    }
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    if (!icon.isNull()) {
      icon.paint(painter, option.rect.adjusted(1, 1, -1, -1), Qt::AlignCenter);
    }
    const QString shown = index.data(Qt::DisplayRole).toString();
    if (!shown.isEmpty()) {
      // Falls back to the palette just as the background does, with the highlighted text colour on
      // a highlighted row, so that text and background stay a matching pair.
      QColor pen = text.isValid() ? text.value<QColor>()
                                  : option.palette.color(highlighted ? QPalette::HighlightedText
                                                                     : QPalette::Text);
      painter->setPen(pen);
      painter->setFont(option.font);
      painter->drawText(option.rect.adjusted(3, 0, -3, 0),
                        index.data(Qt::TextAlignmentRole).toInt(), shown);
    }
    // Restored before the frame is drawn, so that the pen and font set for this cell do not carry
    // over into it or into the next cell.
    painter->restore();
    // The frame's colour is read from the category column whichever cell is being painted, so the
    // frame has one colour along the whole row, the "Alone" cell included.
    const QVariant frame = index.siblingAtColumn(CategoryListModel::kCategoryColumn)
                               .data(CategoryListModel::kHighlightedTextRole);
    DrawCurrentRowFrame(
        *painter, option, index,
        frame.isValid() ? frame.value<QColor>() : option.palette.color(QPalette::HighlightedText));
  }
};

// The window's font; the buttons carry it as their own, so that a later change
// of the window's font leaves them as they are.
constexpr ControlFont kWindowFont = {.family = "Tahoma", .points = 10, .style = 400};

// The list, then the row of buttons below it.
constexpr ControlRow kControls[] = {
    {.name = "List",
     .kind = ControlKind::List,
     .tip = {"Browsing the Categories file"},
     .accessibleName = "Categories"},
    {.name = "Select",
     .kind = ControlKind::ToolButton,
     .text = "&Select",
     .tip = {"Select the record", "(Alt S)"},
     .placing = Placing::Minimum,
     .place = {.height = kButtonHeight},
     .font = kWindowFont,
     .image = "~OK.ICO",
     .iconShare = 75,
     .flags = kSquareIcon},
    {.name = "Insert",
     .kind = ControlKind::ToolButton,
     .text = "&Insert ",
     .tip = {"Insert a record", "(Alt I)"},
     .placing = Placing::Minimum,
     .place = {.height = kButtonHeight},
     .font = kWindowFont,
     .image = "~notepin.ico",
     .iconShare = 75,
     .flags = kSquareIcon},
    // Alt+C belongs to the close button; the change button takes Alt+A, as
    // its tooltip says.
    {.name = "Change",
     .kind = ControlKind::ToolButton,
     .text = "Ch&ange",
     .tip = {"Change the record", "(Alt A)"},
     .placing = Placing::Minimum,
     .place = {.height = kButtonHeight},
     .font = kWindowFont,
     .image = "~toolbar.ico",
     .iconShare = 75,
     .flags = kSquareIcon},
    {.name = "Delete",
     .kind = ControlKind::ToolButton,
     .text = "&Delete",
     .tip = {"Delete the record", "(Alt D)"},
     .placing = Placing::Minimum,
     .place = {.height = kButtonHeight},
     .font = kWindowFont,
     .image = "~taskl.ico",
     .iconShare = 75,
     .flags = kSquareIcon},
    // Opened for selection, it shows the cancel icon instead.
    {.name = "Close",
     .kind = ControlKind::ToolButton,
     .text = "&Close",
     .tip = {"Close window", "(Alt C)"},
     .placing = Placing::Minimum,
     .place = {.height = kButtonHeight},
     .font = kWindowFont,
     .image = "~Close.ico",
     .iconShare = 75,
     .flags = kSquareIcon},
};

}  // namespace

// The order of the steps counts: the font is set before anything is measured with it, the controls
// are built before they are set up, laid out and connected, and the list is filled last.
// References to the store, the theme and the defaults are kept, so these must outlive the window.
CategoryBrowser::CategoryBrowser(tokens::TokenStore& store, settings::ThemeRecord& theme,
                                 const settings::SystemDefaults& defaults,
                                 platform::IniFile* placement, CategoryBrowseMode mode,
                                 QWidget* parent)
    : ThemedWindow(std::string(kCategoryBrowserSection), parent),
      store_(store),
      theme_(theme),
      defaults_(defaults),
      mode_(mode),
      model_(new CategoryListModel(this)) {
  setObjectName(QString::fromLatin1(kCategoryBrowserSection));
  // The browser's place is restored, never saved; without a saved place it
  // opens centred on the screen, not over the window that opened it.
  setPlacement({.section = kCategoryBrowserSection,
                .resizable = true,
                .unplaced = Unplaced::Centred,
                .savedOnClose = false},
               placement);
  setWindowTitle(QStringLiteral("Categories"));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // Dialog units are measured in this font, both for the column widths in setUpList and for the
  // window's size below, so it has to be set first.
  setFont(ThemeFont(kWindowFont.family, kWindowFont.points, kWindowFont.style));
  setIconName("~CALC.ICO");

  // The controls are found again by the names in kControls, so renaming a row there means changing
  // its name here too.
  const BuiltControls built = BuildControls(*this, kControls);
  list_ = built.Get<QTableView>("List");
  select_ = built.Get<QToolButton>("Select");
  insert_ = built.Get<QToolButton>("Insert");
  change_ = built.Get<QToolButton>("Change");
  delete_ = built.Get<QToolButton>("Delete");
  close_ = built.Get<QToolButton>("Close");
  if (mode == CategoryBrowseMode::Select)
    close_->setIcon(LoadIcon("~Cancel.ico"));
  // The button is built in both modes and merely hidden when browsing, so the layout and the
  // connections need no second version.
  select_->setVisible(mode == CategoryBrowseMode::Select);
  setUpList();
  layOutControls();
  connectControls();

  // The size before any saved placement is applied: 24 + 128 + 40 = 192 by 160 dialog units.
  const QSize units = SizeFromDialogUnits(font(), kAloneWidth + kCategoryWidth + 40, 160);
  resize(units);
  refresh(std::nullopt);
}

void CategoryBrowser::setUpList() {
  // Open casts the list's header back to BrowseHeader to colour it, so no other header class may
  // be installed here.
  auto* header = new BrowseHeader(list_);
  list_->setHorizontalHeader(header);
  list_->setModel(model_);
  // Comes after setModel, because setModel gives the view a new selection model and would leave
  // behind anything tied to the old one.
  MakeSelectedRowCurrent(*list_);
  list_->setItemDelegate(new CategoryCellDelegate(list_));
  list_->setShowGrid(true);
  list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Qt's own sorting only switches between ascending and descending. It stays off so that
  // sortByColumn can add the third step, back to the store's order.
  list_->setSortingEnabled(false);
  // A header put in by hand does not react to clicks by default, and without this sectionClicked
  // would not be sent and the list could not be sorted.
  header->setSectionsClickable(true);
  // Sections exist only once the model has supplied its columns, so modes and widths are set after
  // setModel.
  header->setSectionResizeMode(CategoryListModel::kAloneColumn, QHeaderView::Fixed);
  header->setSectionResizeMode(CategoryListModel::kCategoryColumn, QHeaderView::Interactive);
  header->setStretchLastSection(true);
  header->resizeSection(CategoryListModel::kAloneColumn,
                        SizeFromDialogUnits(font(), kAloneWidth, 0).width());
  header->resizeSection(CategoryListModel::kCategoryColumn,
                        SizeFromDialogUnits(font(), kCategoryWidth, 0).width());
  list_->installEventFilter(this);
}

// The equal stretches on both sides keep Insert, Change and Delete between Select at the left edge
// and Close at the right. The list has the only stretch in the outer layout, so it takes the extra
// height when the window grows.
void CategoryBrowser::layOutControls() {
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(select_);
  buttons->addStretch(1);
  for (QToolButton* button : {insert_, change_, delete_}) {
    buttons->addWidget(button);
  }
  buttons->addStretch(1);
  buttons->addWidget(close_);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(list_, 1);
  outer->addLayout(buttons);
}

void CategoryBrowser::connectControls() {
  connect(select_, &QToolButton::clicked, this, &CategoryBrowser::selectHighlighted);
  connect(insert_, &QToolButton::clicked, this, &CategoryBrowser::insertCategory);
  connect(change_, &QToolButton::clicked, this, &CategoryBrowser::changeHighlighted);
  connect(delete_, &QToolButton::clicked, this, &CategoryBrowser::deleteHighlighted);
  // Closing counts as a rejection, which is how Select tells it from a choice and answers with no
  // category.
  connect(close_, &QToolButton::clicked, this, &QDialog::reject);
  connect(list_, &QTableView::doubleClicked, this, [this] {
    if (mode_ == CategoryBrowseMode::Select) {
      selectHighlighted();
    } else {
      changeHighlighted();
    }
  });
  connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this,
          &CategoryBrowser::sortByColumn);
}

CategoryBrowser::~CategoryBrowser() = default;

std::optional<tokens::CategoryRecord> CategoryBrowser::Select(
    tokens::TokenStore& store, settings::ThemeRecord& theme,
    const settings::SystemDefaults& defaults, platform::IniFile* placement, QWidget* parent) {
  // The window lives only for this call, so the caller gets the chosen record itself and nothing
  // that points into the window.
  CategoryBrowser browser(store, theme, defaults, placement, CategoryBrowseMode::Select, parent);
  if (browser.Run() != QDialog::Accepted) {
    return std::nullopt;
  }
  return browser.selected();
}

void CategoryBrowser::Browse(tokens::TokenStore& store, settings::ThemeRecord& theme,
                             const settings::SystemDefaults& defaults, platform::IniFile* placement,
                             QWidget* parent) {
  CategoryBrowser browser(store, theme, defaults, placement, CategoryBrowseMode::Browse, parent);
  browser.Run();
}

// Fonts and theme come first, since the row height is measured in the list's final font. The
// refresh then hands the theme's colours to the model and picks up changes made in the store since
// construction, and the window is shown last, already in its final look.
void CategoryBrowser::Open() {
  ApplyAlternateFont(*this, theme_);
  ApplyWindowTheme(*this, theme_, defaults_, true);
  ApplyListTheme(*list_, defaults_, theme_);
  // One line of the list's font per row.
  list_->verticalHeader()->setDefaultSectionSize(QFontMetrics(list_->font()).height() + 4);
  static_cast<BrowseHeader*>(list_->horizontalHeader())
      ->setColours(HeadingColour(theme_.browseGrid, palette().color(QPalette::Button)),
                   HeadingColour(theme_.browseGridF, palette().color(QPalette::ButtonText)));
  refresh(std::nullopt);
  showPlaced();
  list_->setFocus();
}

// Gives -1 when no row is current, as in an empty list; callers test for this before they ask the
// model for a row.
int CategoryBrowser::currentRow() const {
  const QModelIndex current = list_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

// Takes any number and brings it into range: with 5 rows, 7 becomes 4 and -1 becomes 0. The other
// methods rely on this and pass a row that may be gone or not found. An empty list has to be
// caught first, because clamp requires its lower bound not to exceed the upper one.
void CategoryBrowser::setCurrentRow(int row) {
  if (model_->rowCount() == 0) {
    return;
  }
  row = std::clamp(row, 0, model_->rowCount() - 1);
  list_->setCurrentIndex(model_->index(row, CategoryListModel::kCategoryColumn));
  list_->selectRow(row);
}

void CategoryBrowser::refresh(std::optional<std::int32_t> keepSysId) {
  // Read before the model gets its new rows, as the view's current index may not survive that.
  const int previousRow = currentRow();
  model_->setCategories(store_.ListedCategories(), theme_, defaults_);
  int row = keepSysId ? model_->rowOf(*keepSysId) : -1;
  // Without an id, or with one no longer listed, the highlight stays at its old row number. After
  // the last of 5 rows is deleted, 4 is brought down to 3; a list with no row current starts at 0.
  if (row < 0) {
    row = previousRow < 0 ? 0 : previousRow;
  }
  setCurrentRow(row);
}

void CategoryBrowser::sortByColumn(int column) {
  // A first click sorts ascending, a second descending, a third returns to
  // the store's order.
  int sortColumn = column;
  Qt::SortOrder order = Qt::AscendingOrder;
  if (model_->sortColumn() == column) {
    if (model_->sortOrder() == Qt::AscendingOrder) {
      order = Qt::DescendingOrder;
    } else {
      // Column -1 stands for no sorting. Clicking one heading repeatedly gives ascending,
      // descending, unsorted, then ascending again, while a click on another heading starts that
      // one ascending.
      sortColumn = -1;
    }
  }
  const int row = currentRow();
  // The category is remembered by its id, since sorting moves it to another row; the highlight
  // follows the category and not the position.
  const std::optional<std::int32_t> keep =
      row >= 0 ? std::optional(model_->row(row).category.sysId) : std::nullopt;
  model_->sort(sortColumn, order);
  setCurrentRow(keep ? model_->rowOf(*keep) : 0);
}

// Makes the highlighted category the store's current record, which the form and the selection then
// read. The row is tested first, so the model is never asked for row -1; false means an empty list
// or a record the store could not fetch.
bool CategoryBrowser::fetchHighlighted() {
  const int row = currentRow();
  return row >= 0 && store_.FetchCategoryById(model_->row(row).category.sysId);
}

void CategoryBrowser::selectHighlighted() {
  // Double-click and the button both lead here, and the mode is checked again so that a browsing
  // window can never be accepted. If the fetch fails, the window stays open.
  if (mode_ != CategoryBrowseMode::Select || !fetchHighlighted()) {
    return;
  }
  // Copied before accept, because the store's current record can be replaced by any later fetch.
  selected_ = store_.CurrentCategory();
  accept();
}

void CategoryBrowser::insertCategory() {
  if (!store_.PrimeCategory()) {
    return;
  }
  // The new id is noted before the form runs, since the form works on the same current record. If
  // that id is not listed afterwards, refresh falls back to the row highlighted before.
  const std::int32_t primed = store_.CurrentCategory().sysId;
  CategoryForm::Perform(store_, theme_, defaults_, placementFile(), CategoryRequest::Insert, this);
  refresh(primed);
}

void CategoryBrowser::changeHighlighted() {
  if (!fetchHighlighted()) {
    return;
  }
  const std::int32_t sysId = store_.CurrentCategory().sysId;
  CategoryForm::Perform(store_, theme_, defaults_, placementFile(), CategoryRequest::Change, this);
  // Runs whatever the outcome of the form. Going by id keeps the highlight on the category even if
  // the change moved it to another place in the list.
  refresh(sysId);
}

void CategoryBrowser::deleteHighlighted() {
  if (!fetchHighlighted()) {
    return;
  }
  CategoryForm::Perform(store_, theme_, defaults_, placementFile(), CategoryRequest::Delete, this);
  // No id is passed, as the category may be gone; the highlight keeps its row number and so lands
  // on the one that followed.
  refresh(std::nullopt);
}

bool CategoryBrowser::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees a key before the table does. Answering true ends its handling there; keys not
  // used here go on to the base class and then to the table.
  if (watched == list_ && event->type() == QEvent::KeyPress &&
      handleListKey(static_cast<QKeyEvent&>(*event))) {
    return true;
  }
  return ThemedWindow::eventFilter(watched, event);
}

bool CategoryBrowser::handleListKey(QKeyEvent& event) {
  // Keys of the number pad arrive with a modifier of their own. Without removing it, Ctrl with the
  // pad's Enter would fail the exact comparison with Ctrl below.
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  switch (event.key()) {
    case Qt::Key_Insert:
      insertCategory();
      return true;
    case Qt::Key_Delete:
      deleteHighlighted();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (modifiers == Qt::ControlModifier) {
        changeHighlighted();
        return true;
      }
      // Enter without Ctrl, or with a further modifier, is left to the table and the window.
      return false;
    default:
      break;
  }
  const QString text = event.text();
  // Accepts one printable character up to 0xFF, the range that fits the unsigned char passed on.
  // Shift is allowed for capitals, while Ctrl and Alt combinations pass through, so that shortcuts
  // such as Alt+S still reach their buttons.
  if (text.size() == 1 && text.front().isPrint() && text.front().unicode() <= 0xFF &&
      (modifiers & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
    const int row = model_->rowStartingWith(static_cast<unsigned char>(text.front().unicode()));
    if (row >= 0) {
      setCurrentRow(row);
    }
    // The character is used up even when no category starts with it, which keeps the table's own
    // keyboard search from moving the highlight.
    return true;
  }
  return false;
}

}  // namespace zorv::windows
