/*
 * Shows the history in a filtered list and lets the user take a formula back, copy a result,
 * delete records, or pass a formula on as a token. The constructor builds, lays out and connects
 * the controls and fills the model; Open() applies the theme and shows the window. Actions find
 * their record through currentRow() and the model. Those that remove records change the store
 * first and then call reload(), because the model holds indices into the store's own records. The
 * event filter adds the keyboard's way to the same actions.
 */
#include "windows/history/HistoryWindow.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/Latin1.h"
#include "history/HistoryStore.h"
#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"
#include "tokens/TokenStore.h"
#include "windows/history/HistoryListModel.h"
#include "windows/kit/controls/BrowseList.h"
#include "windows/kit/controls/ControlTable.h"
#include "windows/kit/dialogs/Dialogs.h"
#include "windows/kit/services/Latin1Text.h"
#include "windows/kit/theme/DialogUnits.h"
#include "windows/kit/theme/Theme.h"
#include "windows/kit/theme/ThemedCheckBox.h"
#include "windows/tokens/TokenForm.h"

namespace zorv::windows {

namespace {

constexpr int kButtonHeight = 14;
constexpr int kTimeWidth = 70;  // dialog units
// The result column has no width of its own: it is the last section and stretches over what the
// other two leave.
constexpr int kFormulaWidth = 120;
constexpr ControlFont kWindowFont = {.family = "Tahoma", .points = 10, .style = 400};

// buildControls looks the controls up by these names, so a name changed here must change there as
// well. The prompt's buddy is also given by name.
constexpr ControlRow kControls[] = {
    {.name = "?FILTER:PROMPT", .text = "&Filter:", .buddy = "?FILTER"},
    {.name = "?FILTER",
     .kind = ControlKind::LineEdit,
     .tip = {"Shows the records whose formula", "or result contains this text"},
     .maxLength = 100},
    {.name = "?LIST",
     .kind = ControlKind::List,
     .tip = {"Enter or a double-click", "puts the formula into the calculator"},
     .accessibleName = "History"},
    {.name = "?RECORDING",
     .kind = ControlKind::CheckBox,
     .text = " &Record computed formulas",
     .tip = {"Keep each computed formula", "in the history (Alt R)"}},
    {.name = "?COPYRESULT",
     .kind = ControlKind::ToolButton,
     .text = "Cop&y result",
     .tip = {"Copy the result", "to the clipboard", "(Alt Y)"},
     .placing = Placing::Minimum,
     .place = {.height = kButtonHeight},
     .font = kWindowFont,
     .image = "~lookup.ico",
     .iconShare = 75,
     .flags = kSquareIcon},
    {.name = "?DELETE",
     .kind = ControlKind::ToolButton,
     .text = "&Delete",
     .tip = {"Delete the record", "(Alt D)"},
     .placing = Placing::Minimum,
     .place = {.height = kButtonHeight},
     .font = kWindowFont,
     .image = "~taskl.ico",
     .iconShare = 75,
     .flags = kSquareIcon},
    {.name = "?CLEARALL",
     .kind = ControlKind::ToolButton,
     .text = "Clear &all",
     .tip = {"Delete every record", "(Alt A)"},
     .placing = Placing::Minimum,
     .place = {.height = kButtonHeight},
     .font = kWindowFont,
     .image = "~toolbar.ico",
     .iconShare = 75,
     .flags = kSquareIcon},
    {.name = "?SAVEASTOKEN",
     .kind = ControlKind::ToolButton,
     .text = "Save as &token\x85",  // \x85: the ellipsis of Windows-1252
     .tip = {"Save the formula", "as a new token", "(Alt T)"},
     .placing = Placing::Minimum,
     .place = {.height = kButtonHeight},
     .font = kWindowFont,
     .image = "~notepin.ico",
     .iconShare = 75,
     .flags = kSquareIcon},
    {.name = "?CLOSE",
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

// The order matters. The font comes before the controls and the size, since dialog units are
// converted with font(); the controls must exist before they are laid out and connected; and the
// records go in before a row is made current and the buttons are set from the row count.
HistoryWindow::HistoryWindow(HistoryWindowServices services, QWidget* parent)
    : ThemedWindow(std::string(kHistorySection), parent),
      history_(services.history),
      theme_(services.theme),
      defaults_(services.defaults),
      saveAsTokenAction_(std::move(services.saveAsToken)),
      model_(new HistoryListModel(this)) {
  setObjectName(QString::fromLatin1(kHistorySection));
  setPlacement({.section = kHistorySection,
                .resizable = true,
                .placedWhen = PlacedWhen::PositionSaved,
                .unplaced = Unplaced::Centred},
               services.placement);
  setWindowTitle(QString::fromLatin1(kTitle));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setFont(ThemeFont(kWindowFont.family, kWindowFont.points, kWindowFont.style));
  buildControls();
  layOutControls();
  connectControls();
  resize(SizeFromDialogUnits(font(), 300, 180));
  model_->setRecords(history_.Records());
  setCurrentRow(0);
  updateButtons();
}

HistoryWindow::~HistoryWindow() = default;

// The returned function keeps references to the store, theme and defaults and a plain copy of the
// placement pointer, so all of them must outlive it. Each call primes a token, fills in its text,
// runs the form in insert mode and releases the token.
SaveAsToken HistoryWindow::TokenFormSaver(tokens::TokenStore& store, settings::ThemeRecord& theme,
                                          const settings::SystemDefaults& defaults,
                                          platform::IniFile* placement) {
  return [&store, &theme, &defaults, placement](QWidget& parent, const std::string& formula) {
    if (!store.PrimeToken())
      return;
    // The text must be in the primed token before the form opens on it. A formula longer than the
    // token's capacity loses its end here.
    store.CurrentToken().token = CutTo(formula, tokens::kTokenTextCapacity);
    TokenForm::Perform(store, theme, defaults, placement, TokenRequest::Insert, &parent);
    // The form's outcome is not looked at: the primed token is released whether the user saved or
    // cancelled.
    store.ReleasePrimedToken();
  };
}

void HistoryWindow::buildControls() {
  const BuiltControls built = BuildControls(*this, kControls);
  filterPrompt_ = built.Get<QLabel>("?FILTER:PROMPT");
  filter_ = built.Get<QLineEdit>("?FILTER");
  list_ = built.Get<QTableView>("?LIST");
  recording_ = built.Get<ThemedCheckBox>("?RECORDING");
  copyResult_ = built.Get<QToolButton>("?COPYRESULT");
  delete_ = built.Get<QToolButton>("?DELETE");
  clearAll_ = built.Get<QToolButton>("?CLEARALL");
  saveAsToken_ = built.Get<QToolButton>("?SAVEASTOKEN");
  close_ = built.Get<QToolButton>("?CLOSE");

  header_ = new BrowseHeader(list_);
  list_->setHorizontalHeader(header_);
  // The model has to be attached before the widths are set further down: a header has no sections
  // without a model, and resizing a section it does not have does nothing.
  list_->setModel(model_);
  rowDelegate_ = new CurrentRowDelegate(list_);
  list_->setItemDelegate(rowDelegate_);
  list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  list_->setWordWrap(false);
  header_->setSectionResizeMode(QHeaderView::Interactive);
  header_->setStretchLastSection(true);
  header_->resizeSection(HistoryListModel::kTimeColumn,
                         SizeFromDialogUnits(font(), kTimeWidth, 0).width());
  header_->resizeSection(HistoryListModel::kFormulaColumn,
                         SizeFromDialogUnits(font(), kFormulaWidth, 0).width());
  // Both the list and the filter entry report their keys to eventFilter, so Enter works from
  // either of them.
  list_->installEventFilter(this);
  filter_->installEventFilter(this);
}

void HistoryWindow::layOutControls() {
  auto* filterRow = new QHBoxLayout;
  filterRow->addWidget(filterPrompt_);
  filterRow->addWidget(filter_, 1);
  auto* buttons = new QHBoxLayout;
  for (QToolButton* button : {copyResult_, delete_, clearAll_, saveAsToken_})
    buttons->addWidget(button);
  buttons->addStretch(1);
  buttons->addWidget(close_);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(filterRow);
  outer->addWidget(list_, 1);
  outer->addWidget(recording_);
  outer->addLayout(buttons);
}

void HistoryWindow::connectControls() {
  // textEdited reports the user's typing, not text set by the program. A new filter resets the
  // model, which drops the view's current row, so the first row is made current again before the
  // buttons are updated.
  connect(filter_, &QLineEdit::textEdited, this, [this](const QString& text) {
    model_->setFilter(ToLatin1(text));
    setCurrentRow(0);
    updateButtons();
  });
  connect(list_, &QTableView::doubleClicked, this, &HistoryWindow::chooseHighlighted);
  connect(recording_, &QCheckBox::clicked, this, &HistoryWindow::toggleRecording);
  connect(copyResult_, &QToolButton::clicked, this, &HistoryWindow::copyResult);
  connect(delete_, &QToolButton::clicked, this, &HistoryWindow::deleteHighlighted);
  connect(clearAll_, &QToolButton::clicked, this, &HistoryWindow::clearAll);
  connect(saveAsToken_, &QToolButton::clicked, this, &HistoryWindow::saveAsToken);
  connect(close_, &QToolButton::clicked, this, &QDialog::reject);
}

void HistoryWindow::Open() {
  ApplyAlternateFont(*this, theme_);
  ApplyWindowTheme(*this, theme_, defaults_, true);
  FrameOptions entryFrame;
  entryFrame.transparent = true;
  entryFrame.flat = true;
  entryFrame.keepBorder = true;
  AddFrameBox(*filter_, entryFrame, theme_);
  ApplyListTheme(*list_, defaults_, theme_);
  // The row height comes from the list's font, so it is set after the list's theme. A font 16
  // pixels high gives rows of 22.
  list_->verticalHeader()->setDefaultSectionSize(QFontMetrics(list_->font()).height() + 6);
  const BrowseHighlight highlight =
      ApplyBrowseHighlight(*list_, *rowDelegate_, theme_.browseGrid, theme_.browseGridF);
  // The header takes the fill and text colours returned for the current row's highlight, so the
  // two match.
  header_->setColours(highlight.fill, highlight.text);
  recording_->setChecked(history_.RecordingOn());
  // After the text colour: a ticked box shows NS:FG.
  ApplyAlternateTextColour({filterPrompt_, recording_}, theme_);
  SetCheckIcon(*recording_, history_.RecordingOn(), false, theme_);
  showPlaced();
  filter_->setFocus();
}

int HistoryWindow::currentRow() const {
  const QModelIndex current = list_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

// Any row number is accepted: it is clamped to the rows there are, and an empty list is left
// without a current row. After the last of five rows (row 4) is deleted, asking for row 4 again
// gives row 3.
void HistoryWindow::setCurrentRow(int row) {
  if (model_->rowCount() == 0)
    return;
  row = std::clamp(row, 0, model_->rowCount() - 1);
  list_->setCurrentIndex(model_->index(row, HistoryListModel::kFormulaColumn));
  list_->selectRow(row);
}

// Must follow each change to the store made here, because the model's rows and search text
// describe the records as they were. keepRow is a position, not a record, so after a deletion the
// record that moved up becomes current.
void HistoryWindow::reload(int keepRow) {
  model_->setRecords(history_.Records());
  setCurrentRow(keepRow);
  updateButtons();
}

void HistoryWindow::updateButtons() {
  const bool any = model_->rowCount() > 0;
  for (QToolButton* button : {copyResult_, delete_, saveAsToken_})
    button->setEnabled(any);
  // Clearing concerns the whole history, not the rows the filter leaves: with a filter that
  // matches nothing this button stays enabled while the other three are off.
  clearAll_->setEnabled(!history_.Records().empty());
}

void HistoryWindow::chooseHighlighted() {
  const int row = currentRow();
  if (row < 0)
    return;
  // The formula is copied before the window closes, so the choice no longer depends on the model
  // or the store.
  chosen_ = model_->record(row).formula;
  accept();
}

void HistoryWindow::copyResult() {
  const int row = currentRow();
  if (row < 0)
    return;
  QGuiApplication::clipboard()->setText(ToQString(TrimSpaces(model_->record(row).result)));
}

void HistoryWindow::deleteHighlighted() {
  const int row = currentRow();
  if (row < 0)
    return;
  // The row number is taken before the deletion and the record is named by its id, since rows
  // follow the filter and the newest-first order, not the store's order.
  history_.Delete(model_->record(row).id);
  reload(row);
}

void HistoryWindow::clearAll() {
  if (history_.Records().empty())
    return;
  // Any answer but Yes, including closing the box, leaves the history as it is.
  if (ShowMessageBox(this, Message{kConfirmClearTitle, kConfirmClearText, MessageIcon::Question},
                     MessageButtons::YesNo) != MessageAnswer::Yes)
    return;
  history_.Clear();
  reload(0);
}

void HistoryWindow::saveAsToken() {
  const int row = currentRow();
  if (row < 0 || !saveAsTokenAction_)
    return;
  // A copy, so that the text stays valid for the whole action even if the records or the model's
  // rows change meanwhile.
  const std::string formula = model_->record(row).formula;
  saveAsTokenAction_(*this, formula);
  list_->setFocus();
}

void HistoryWindow::toggleRecording() {
  // The store decides the state: the box and its icon are set from what the store reports
  // afterwards, not from the tick the click itself made.
  history_.SetRecording(!history_.RecordingOn());
  recording_->setChecked(history_.RecordingOn());
  SetCheckIcon(*recording_, history_.RecordingOn(), false, theme_);
}

// Returning true keeps the key from the control it was meant for. Enter with Shift, Ctrl or Alt is
// not taken and goes on to the base class.
bool HistoryWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto& key = static_cast<const QKeyEvent&>(*event);
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    if (enter && key.modifiers() == Qt::NoModifier) {
      chooseHighlighted();
      return true;
    }
    // Delete removes a record only when the list has the key; in the filter entry it goes on
    // editing the text.
    if (watched == list_ && key.key() == Qt::Key_Delete) {
      deleteHighlighted();
      return true;
    }
    // The filter entry hands the list's moving keys to the list.
    if (watched == filter_) {
      switch (key.key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
          // sendEvent delivers before it returns, so a copy on the stack is enough. The copy
          // passes through this filter again with the list as its target, matches none of the
          // cases above, and reaches the list, while the focus stays in the filter entry.
          QKeyEvent copy(key.type(), key.key(), key.modifiers(), key.text());
          QCoreApplication::sendEvent(list_, &copy);
          return true;
        }
        default:
          break;
      }
    }
  }
  return ThemedWindow::eventFilter(watched, event);
}

}  // namespace zorv::windows
