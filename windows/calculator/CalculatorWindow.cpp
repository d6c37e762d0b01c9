/*
 * Runs the calculator's main window: it builds the controls from a table, lays them out, and keeps
 * the boxes, the calculator state and the engine in step. Edits in a box go straight into state_;
 * keys and menu entries change state_ first, and showFields then copies it back to the boxes, with
 * showingFields_ keeping the formula box from reporting that copy as typing. Open must run before
 * the window is used, since it loads the settings, binds the engine's names and opens the token
 * and history stores; done releases them once. Tokens, completions and history entries all end in
 * the formula box, and historyStep_ remembers how far back the user has walked.
 */
#include "windows/calculator/CalculatorWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <ctime>
#include <initializer_list>

#include "calculator/BuiltinSummaries.h"
#include "calculator/TokenPreparation.h"
#include "platform/InstallDirectory.h"
#include "settings/Placement.h"
#include "settings/Settings.h"
#include "settings/SettingsContext.h"
#include "tokens/StandardTokens.h"
#include "tokens/TokenRowList.h"
#include "windows/calculator/CompletionList.h"
#include "windows/calculator/CompletionListModel.h"
#include "windows/config/ConfigWindow.h"
#include "windows/help/HelpChooser.h"
#include "windows/history/HistoryWindow.h"
#include "windows/kit/controls/ControlTable.h"
#include "windows/kit/controls/PlainTextPaste.h"
#include "windows/kit/services/Latin1Text.h"
#include "windows/kit/services/WindowPlacement.h"
#include "windows/kit/theme/DialogUnits.h"
#include "windows/kit/theme/FrameBox.h"
#include "windows/kit/theme/Images.h"
#include "windows/kit/theme/Theme.h"
#include "windows/kit/theme/ThemedCheckBox.h"
#include "windows/tokens/PromptTokParmWindow.h"
#include "windows/tokens/TokenBrowser.h"

namespace zorv::windows {

namespace {

constexpr char kWindowName[] = "Win:Zorvik";
constexpr char kTitle[] = "Zorvik - Brevantis special edition";
constexpr char kWindowFontName[] = "Tahoma";
constexpr int kWindowFontSize = 10;
// The furthest an inserted token may move the caret back. A larger leftArrow is ignored, not cut
// down: 100 moves the caret, 101 leaves it behind the text.
constexpr int kMaxLeftArrow = 100;

// The window's width as its definition gives it, in dialog units. Its height
// is the least the layout needs: the button column then starts level with the
// formula box, as in the definition, whatever the fonts make of the rows.
constexpr int kDefinitionWidth = 210;

constexpr ControlFont kBold12 = {.points = 12, .style = 700};
constexpr ControlFont kBold14 = {.points = 14, .style = 700};
// A function because the keys of this row share the height 19 but not the width: 28 units for
// S&TO, 42 for R + M.
constexpr DialogPlace kRegisterKey(int width) {
  return {.width = width, .height = 19};
}
// One size for the six buttons left of the formula box, so that the column has straight edges.
// Fixed placing with kGrowsToText still lets a button grow for its text.
constexpr DialogPlace kColumnKey = {.width = 25, .height = 14};

// The buttons keep the size of their definition, or more when their text
// needs it (Qt's styles would otherwise widen every text button to their
// default); Enter in the Result or Memory box presses none of them. The
// Result and Memory boxes may shrink to half their definition's width, and
// are never lower than their text needs, so the window at its least height
// shows them whole.
constexpr ControlRow kControls[] = {
    {.number = 1, .name = "?RESULT:PROMPT", .text = "Result", .buddy = "?RESULT", .font = kBold12},
    {.number = 2,
     .name = "?RESULT",
     .kind = ControlKind::LineEdit,
     .placing = Placing::Minimum,
     .place = {.width = 147, .height = 10},
     .maxLength = CalculatorWindow::kResultShown,
     .flags = kGrowsToText,
     .leastWidthShare = 50},
    {.number = 3,
     .name = "?STO",
     .kind = ControlKind::PushButton,
     .text = "S&TO",
     .tip = {"Move result", "to memory", "(Alt T)"},
     .placing = Placing::Fixed,
     .place = kRegisterKey(28),
     .font = kBold12,
     .flags = kGrowsToText},
    {.number = 4,
     .name = "?RPLUSS",
     .kind = ControlKind::PushButton,
     .text = "R + M",
     .tip = {"Add result", "to memory", "(Alt plus)"},
     .placing = Placing::Fixed,
     .place = kRegisterKey(42),
     .font = kBold12,
     .flags = kGrowsToText},
    {.number = 5,
     .name = "?RCL",
     .kind = ControlKind::PushButton,
     .text = "RC&L",
     .tip = {"Move memory", "to result", "(Alt L)"},
     .placing = Placing::Fixed,
     .place = kRegisterKey(27),
     .font = kBold12,
     .flags = kGrowsToText},
    {.number = 6,
     .name = "?SCLEAR",
     .kind = ControlKind::PushButton,
     .text = "C&M",
     .tip = {"Clear memory", "(Alt M)"},
     .placing = Placing::Fixed,
     .place = kRegisterKey(25),
     .font = kBold12,
     .flags = kGrowsToText},
    {.number = 7,
     .name = "?HELP",
     .kind = ControlKind::PushButton,
     .text = "&H",
     .tip = {"Zorvik help", "(Alt H)"},
     .placing = Placing::Fixed,
     .place = kRegisterKey(25),
     .font = kBold12,
     .image = "~Help256.ico",
     .flags = kGrowsToText},
    {.number = 8, .name = "?STORE:PROMPT", .text = "Memory", .buddy = "?STORE", .font = kBold12},
    {.number = 9,
     .name = "?STORE",
     .kind = ControlKind::LineEdit,
     .placing = Placing::Minimum,
     .place = {.width = 147, .height = 10},
     .maxLength = CalculatorWindow::kMemoryShown,
     .flags = kGrowsToText,
     .leastWidthShare = 50},
    {.number = 10,
     .name = "?FORMULA",
     .kind = ControlKind::PlainTextEdit,
     .accessibleName = "Formula",
     .placing = Placing::Minimum,
     .place = {.width = 100, .height = 60},
     .maxLength = static_cast<int>(calculator::CalculatorState::kFormulaCapacity),
     .flags = kTabMovesFocus | kCustomMenu},
    {.number = 11,
     .name = "?DOLLARFORMAT",
     .kind = ControlKind::PushButton,
     .text = "&$",
     .tip = {"Format output", "as dollars and cents", "(Alt - $)"},
     .placing = Placing::Fixed,
     .place = kColumnKey,
     .font = kBold12,
     .flags = kGrowsToText},
    {.number = 12,
     .name = "?DATEFORMAT",
     .kind = ControlKind::PushButton,
     .text = "&D",
     .tip = {"Format result", "as a date instead of ", "a number", "(Alt - D)"},
     .placing = Placing::Fixed,
     .place = kColumnKey,
     .font = kBold12,
     .flags = kGrowsToText},
    {.number = 13,
     .name = "?TOCLIPBOARD",
     .kind = ControlKind::ToolButton,
     .tip = {"Copy Result ", "To Clipboard"},
     .placing = Placing::Fixed,
     .place = kColumnKey,
     .image = "~TASKL.ICO",
     .flags = kGrowsToText},
    {.number = 14,
     .name = "?INSERTTOKEN",
     .kind = ControlKind::PushButton,
     .text = "&Ins",
     .tip = {"Add a token to the clipboard", "(Alt I)"},
     .placing = Placing::Fixed,
     .place = kColumnKey,
     .font = kBold12,
     .flags = kGrowsToText},
    {.number = 15,
     .name = "?OK",
     .kind = ControlKind::PushButton,
     .text = "=",
     .tip = {"Compute Formula", "Display Result", "(= Key)"},
     .placing = Placing::Fixed,
     .place = kColumnKey,
     .font = kBold14,
     .flags = kGrowsToText},
    {.number = 16,
     .name = "?LRSCROLL",
     .kind = ControlKind::CheckBox,
     .text = "&R",
     .tip = {"Left / Right scrollbar ", "enabled (Alt R) "},
     .statusTip = "Left / Right scrollbar enabled"},
    {.number = 17,
     .name = "?SETUP",
     .kind = ControlKind::ToolButton,
     .tip = {"Settings and configurations", "(F2)"},
     .key = Qt::Key_F2,
     .placing = Placing::Fixed,
     .place = kRegisterKey(20),
     .font = kBold14,
     .image = "~Toolbox.ico",
     .flags = kGrowsToText},
    {.number = 18,
     .name = "?FIXEDFONT",
     .kind = ControlKind::CheckBox,
     .text = " Fi&xed Pitch Font"},
    {.number = 19,
     .name = "?UDSCROLL",
     .kind = ControlKind::CheckBox,
     .text = "&S",
     .tip = {"Up / Down scrollbar ", "enabled  (Alt S)"},
     .statusTip = "Up / Down scrollbar enabled"},
    {.number = 20,
     .name = "?GLO:NOCALCPROMPTS",
     .kind = ControlKind::CheckBox,
     .text = " &No token prompts",
     .tip = {"Turn off Zorvik prompts"},
     .statusTip = "Turn off Zorvik prompts"},
    {.number = 21,
     .name = "?CLEAR",
     .kind = ControlKind::PushButton,
     .text = "C&E",
     .tip = {"Clear formula press", "again to clear result", "(Alt E)"},
     .placing = Placing::Fixed,
     .place = kColumnKey,
     .font = kBold12,
     .flags = kGrowsToText},
    // The icon shows; the text gives the Alt+C key and the name.
    {.number = 22,
     .name = "?CANCELBUTTON",
     .kind = ControlKind::ToolButton,
     .text = "&Cancel",
     .tip = {"Close", "(Alt C)"},
     .accessibleName = "Cancel",
     .placing = Placing::Fixed,
     .place = {.width = 14, .height = 14},
     .image = "~CLOSE.ICO",
     .flags = kIconOnly | kGrowsToText},
};

// Converts typed text to the form state_ keeps and returns it. If converting back gives something
// else, the box is rewritten to show what is really held, with the caret kept or moved to the new
// end. setText does not emit textEdited, so the handlers that call this are not entered again.
std::string TakeLatin1Text(QLineEdit& box, const QString& typed) {
  std::string text = ToLatin1(typed);
  const QString shown = ToQString(text);
  if (shown != typed) {
    const int caret = box.cursorPosition();
    box.setText(shown);
    box.setCursorPosition(qMin(caret, static_cast<int>(shown.size())));
  }
  return text;
}

}  // namespace

// Builds the window but loads no settings and opens no store; that is left to Open. The services
// are only taken over here, and installDirectory_ is moved because services is this constructor's
// own copy.
CalculatorWindow::CalculatorWindow(CalculatorServices services, QWidget* parent)
    : ThemedWindow(kWindowName, parent),
      settings_(services.settings),
      engine_(services.engine),
      clock_(services.clock),
      documents_(services.documents),
      installDirectory_(std::move(services.installDirectory)),
      splashCloseAfter_(services.splashCloseAfter),
      tokenPrompt_(services.tokenPrompt),
      messages_(this) {
  setObjectName(QString::fromLatin1(kWindowName));
  setPlacement({.section = settings::kCalculatorSection,
                .resizable = true,
                .placedWhen = PlacedWhen::PositionSaved,
                .unplaced = Unplaced::Centred},
               &services.placement);
  setWindowTitle(QString::fromLatin1(kTitle));
  setWindowIcon(ProgramIcon());
  setMainWindow(true);
  // Replaces the whole set of window flags, so each wanted button has to be named here, minimise
  // and maximise included.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(false);
  // Must come before the controls and the layout are built: dialog units are turned into pixels
  // with font(), so a later change would leave sizes measured for another font.
  setFont(QFont(QString::fromLatin1(kWindowFontName), kWindowFontSize));
  buildControls();
  buildLayout();
  // The height is asked for as 0 units and then raised to the layout's minimum. The width is 210
  // units unless the layout needs more.
  resize(SizeFromDialogUnits(font(), kDefinitionWidth, 0).expandedTo(minimumSizeHint()));
}

// After done the names are already unbound and namesBound_ is false, so the engine is not touched
// a second time.
CalculatorWindow::~CalculatorWindow() {
  // A window destroyed without closing (a test, an exception) still leaves
  // the engine and the store clean.
  if (namesBound_)
    calculator::UnbindNamedValues(engine_);
  // Also runs when done has closed the store before, so Close has to bear being called twice.
  tokens_.Close();
}

// Creates the controls of kControls and fetches each by name into its member. The strings must
// match the table's names and the types its kinds, so renaming a row means changing both places.
void CalculatorWindow::buildControls() {
  const BuiltControls built = BuildControls(*this, kControls);
  resultPrompt_ = built.Get<QLabel>("?RESULT:PROMPT");
  result_ = built.Get<QLineEdit>("?RESULT");
  sto_ = built.Get<QPushButton>("?STO");
  rPlusM_ = built.Get<QPushButton>("?RPLUSS");
  rcl_ = built.Get<QPushButton>("?RCL");
  clearMemory_ = built.Get<QPushButton>("?SCLEAR");
  help_ = built.Get<QPushButton>("?HELP");
  storePrompt_ = built.Get<QLabel>("?STORE:PROMPT");
  store_ = built.Get<QLineEdit>("?STORE");
  formula_ = built.Get<QPlainTextEdit>("?FORMULA");
  dollarFormat_ = built.Get<QPushButton>("?DOLLARFORMAT");
  dateFormat_ = built.Get<QPushButton>("?DATEFORMAT");
  toClipboard_ = built.Get<QToolButton>("?TOCLIPBOARD");
  insertToken_ = built.Get<QPushButton>("?INSERTTOKEN");
  ok_ = built.Get<QPushButton>("?OK");
  lrScrollCheck_ = built.Get<ThemedCheckBox>("?LRSCROLL");
  setup_ = built.Get<QToolButton>("?SETUP");
  fixedFontCheck_ = built.Get<ThemedCheckBox>("?FIXEDFONT");
  udScrollCheck_ = built.Get<ThemedCheckBox>("?UDSCROLL");
  noPromptsCheck_ = built.Get<ThemedCheckBox>("?GLO:NOCALCPROMPTS");
  clear_ = built.Get<QPushButton>("?CLEAR");
  cancel_ = built.Get<QToolButton>("?CANCELBUTTON");
  // The event filter is installed here, before completion_ exists. That works because the filter
  // uses completion_ only on focus and key events, which arrive once the window is shown.
  connectControls();

  // Not a row of kControls, so its name, font and size policy are set by hand.
  statusLine_ = new QLabel(this);
  statusLine_->setObjectName(QStringLiteral("StatusLine"));
  QFont statusFont = font();
  statusFont.setPointSize(8);
  statusLine_->setFont(statusFont);
  // Never wider than the room the row leaves it.
  statusLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // This text has a second use: eventFilter shows it when the box takes the focus and compares
  // against it when the focus leaves, to tell whether the status line still holds the box's own
  // text.
  formula_->setStatusTip(QString::fromLatin1(kFormulaStatus));
  completion_ = new CompletionList(*formula_, *this, settings_.defaults);
  connect(completion_, &CompletionList::chosen, this, &CalculatorWindow::insertCompletion);
  // The signal comes for caret moves made by code as well as by the user. Methods such as compute
  // and stepHistory therefore close the list before they replace the formula.
  connect(formula_, &QPlainTextEdit::cursorPositionChanged, completion_, &CompletionList::Narrow);

  editMenu_ = new QMenu(this);
  editMenu_->setObjectName(QStringLiteral("EditMenu"));
  // Cut, Copy and Delete act on the whole formula in state_, not on the selected part; only Select
  // All is handed to the box itself.
  editMenu_->addAction(QStringLiteral("Cut"), this, &CalculatorWindow::cutFormula);
  editMenu_->addAction(QStringLiteral("Copy"), this, &CalculatorWindow::copyFormula);
  editMenu_->addAction(QStringLiteral("Paste"), this, &CalculatorWindow::pasteFormula);
  editMenu_->addAction(QStringLiteral("Delete"), this, &CalculatorWindow::deleteFormula);
  editMenu_->addAction(QStringLiteral("Select All"), formula_, &QPlainTextEdit::selectAll);
}

// Wires two directions. Box edits write into state_ and nothing else; buttons run an operation on
// state_ and then call showFields, so a new button that changes state_ has to end in showFields
// too.
void CalculatorWindow::connectControls() {
  // textEdited is emitted for the user's edits only, not for setText. With textChanged, showFields
  // would write the shortened text of the box back and lose the rest of a long result.
  connect(result_, &QLineEdit::textEdited, this,
          [this](const QString& text) { state_.SetResult(TakeLatin1Text(*result_, text)); });
  connect(store_, &QLineEdit::textEdited, this,
          [this](const QString& text) { state_.SetMemory(TakeLatin1Text(*store_, text)); });
  // The plain text box has no signal for user edits alone; this one also fires for setPlainText,
  // which is why takeFormulaFromBox checks showingFields_.
  connect(formula_, &QPlainTextEdit::textChanged, this, [this] { takeFormulaFromBox(); });
  connect(formula_, &QWidget::customContextMenuRequested, this, &CalculatorWindow::showEditMenu);

  connect(ok_, &QPushButton::clicked, this, &CalculatorWindow::compute);
  // Operations that need nothing but the state go through runOperation. Those that also take the
  // engine or the clock have a handler of their own.
  connect(sto_, &QPushButton::clicked, this, [this] { runOperation(calculator::StoreResult); });
  connect(rPlusM_, &QPushButton::clicked, this, &CalculatorWindow::addResultToMemory);
  connect(rcl_, &QPushButton::clicked, this, [this] { runOperation(calculator::RecallMemory); });
  connect(clearMemory_, &QPushButton::clicked, this,
          [this] { runOperation(calculator::ClearMemory); });
  connect(clear_, &QPushButton::clicked, this,
          [this] { runOperation(calculator::ClearFormulaOrResult); });
  connect(dollarFormat_, &QPushButton::clicked, this, [this] {
    calculator::ResultAsDollars(state_, clock_);
    showFields();
  });
  connect(dateFormat_, &QPushButton::clicked, this, [this] {
    calculator::ResultAsDate(state_, clock_);
    showFields();
  });
  connect(toClipboard_, &QToolButton::clicked, this, &CalculatorWindow::copyResult);
  connect(help_, &QPushButton::clicked, this, &CalculatorWindow::openHelp);
  connect(setup_, &QToolButton::clicked, this, &CalculatorWindow::openConfiguration);
  connect(insertToken_, &QPushButton::clicked, this, &CalculatorWindow::insertToken);
  connect(cancel_, &QToolButton::clicked, this, &CalculatorWindow::reject);
  // clicked, unlike toggled, is not emitted by setChecked, so the setChecked call in flipSwitch
  // does not flip the switch a second time.
  connect(lrScrollCheck_, &QCheckBox::clicked, this,
          [this] { flipSwitch(*lrScrollCheck_, lrScroll_, true); });
  connect(udScrollCheck_, &QCheckBox::clicked, this,
          [this] { flipSwitch(*udScrollCheck_, udScroll_, true); });
  connect(fixedFontCheck_, &QCheckBox::clicked, this,
          [this] { flipSwitch(*fixedFontCheck_, fixedFont_, true); });
  // No refresh is asked for: this switch changes how tokens are inserted, not the look of the
  // formula box.
  connect(noPromptsCheck_, &QCheckBox::clicked, this,
          [this] { flipSwitch(*noPromptsCheck_, noCalcPrompts_, false); });

  // "=" and Alt with keypad plus belong to the window wherever the focus is.
  for (QWidget* box : std::initializer_list<QWidget*>{result_, store_, formula_}) {
    // A focused box would otherwise take "=" as text, and the key would not get as far as the
    // window's keyPressEvent.
    box->installEventFilter(this);
  }
}

// Distances in dialog units, each rounded once (a unit is a fraction of a
// pixel wide, so multiplying a rounded unit would shrink every gap).
struct CalculatorWindow::LayoutSteps {
  QFont font;
  int Across(int units) const { return SizeFromDialogUnits(font, units, 0).width(); }
  int Down(int units) const { return SizeFromDialogUnits(font, 0, units).height(); }
};

// Stacks the register rows, the key row and the formula area. The font is read once, so that all
// distances are measured with the same one.
void CalculatorWindow::buildLayout() {
  const LayoutSteps steps{font()};
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(steps.Across(4), steps.Down(4), steps.Across(4), steps.Down(3));
  outer->setSpacing(steps.Down(3));
  outer->addLayout(registerRows(steps));
  outer->addLayout(keyRow(steps));
  // The only part with a stretch factor, so extra window height goes to the formula area and the
  // two rows above keep theirs.
  outer->addLayout(formulaArea(steps), 1);
}

// Result and Memory, growing in width.
QLayout* CalculatorWindow::registerRows(const LayoutSteps& steps) {
  auto* registers = new QGridLayout;
  registers->setHorizontalSpacing(steps.Across(4));
  registers->setVerticalSpacing(steps.Down(3));
  registers->addWidget(resultPrompt_, 0, 0);
  registers->addWidget(result_, 0, 1);
  registers->addWidget(storePrompt_, 1, 0);
  registers->addWidget(store_, 1, 1);
  // The prompt column keeps 38 units even when the prompts are shorter; column 1 alone stretches,
  // so widening the window widens only the boxes.
  registers->setColumnMinimumWidth(0, steps.Across(38));
  registers->setColumnStretch(1, 1);
  return registers;
}

// Memory keys on the left; help and settings keep to the right edge.
QLayout* CalculatorWindow::keyRow(const LayoutSteps& steps) {
  auto* keys = new QHBoxLayout;
  keys->setSpacing(steps.Across(2));
  keys->addSpacing(steps.Across(12));
  for (QWidget* key : std::initializer_list<QWidget*>{sto_, rPlusM_, rcl_, clearMemory_}) {
    keys->addWidget(key);
  }
  keys->addStretch(1);
  keys->addWidget(help_);
  keys->addWidget(setup_);
  keys->addSpacing(steps.Across(13));
  return keys;
}

// The formula box grows; the button column, the check boxes and the close
// button keep their distance to the bottom (and right) edge.
QLayout* CalculatorWindow::formulaArea(const LayoutSteps& steps) {
  auto* body = new QGridLayout;
  body->setHorizontalSpacing(steps.Across(3));
  body->setVerticalSpacing(steps.Down(1));
  auto* column = new QVBoxLayout;
  column->setSpacing(steps.Down(2));
  // The stretch stands above the buttons and takes all spare height, which pushes the column down
  // as the window grows. The list below runs from top to bottom, with "=" last.
  column->addStretch(1);
  for (QWidget* button : std::initializer_list<QWidget*>{dateFormat_, dollarFormat_, toClipboard_,
                                                         insertToken_, clear_, ok_}) {
    column->addWidget(button);
  }
  // Keeps the lowest button 9 units above the bottom of the formula box's row.
  column->addSpacing(steps.Down(9));
  body->addLayout(column, 0, 0);
  body->addWidget(formula_, 0, 1);
  body->addWidget(lrScrollCheck_, 0, 2, Qt::AlignBottom | Qt::AlignLeft);

  auto* firstCheckRow = new QHBoxLayout;
  firstCheckRow->addWidget(fixedFontCheck_);
  firstCheckRow->addStretch(1);
  firstCheckRow->addWidget(udScrollCheck_);
  body->addLayout(firstCheckRow, 1, 1);
  // The status line shares the last row with " No token prompts", so that
  // the window needs no more height for it.
  auto* lastRow = new QHBoxLayout;
  lastRow->addWidget(noPromptsCheck_);
  lastRow->addSpacing(steps.Across(4));
  lastRow->addWidget(statusLine_, 1);
  body->addLayout(lastRow, 2, 1);
  // Spans rows 1 and 2 beside the two check box rows, so the close button needs no row of its own
  // and adds no height for one.
  body->addWidget(cancel_, 1, 2, 2, 1, Qt::AlignBottom | Qt::AlignRight);
  body->setColumnStretch(1, 1);
  body->setRowStretch(0, 1);
  return body;
}

// Starts the calculator in a fixed order: settings, splash window, names, token store, history,
// then the window itself. Later steps read settings_, so the loading has to stay first.
void CalculatorWindow::Open() {
  settings::SettingsContext& settings = settings_;
  settings::LoadSettings(settings, settings::SettingsFilePath(installDirectory_), messages_);
  // A window placed for the first time shows at its own size: its wallpaper
  // is drawn while the splash window shows (later starts read it back).
  const settings::ThemeRecord& theme = settings.current;
  // The wallpaper is prepared for the window's present size, which counts only when no saved place
  // will change it. The size is given in device pixels: 400 by 300 on a screen with ratio 1.5
  // becomes 600 by 450.
  if (!hasSavedPlace() && theme.id != 0 && theme.tileWallpaper == 0 &&
      settings.defaults.lazyDisplay == 0)
    PrepareDrawing(theme.wallpaper, size() * devicePixelRatioF());

  {
    // The block destroys the splash window before any store is opened and before the calculator
    // shows.
    SplashWindow splash(settings.defaults, nullptr, splashCloseAfter_);
    splash.Run();
  }

  calculator::BindNamedValues(state_, engine_);
  // Set right after binding, so that done or the destructor unbinds just when there is something
  // to unbind.
  namesBound_ = true;
  // A store that does not open does not stop the start: seeding is skipped and the window still
  // opens. Code that reads token rows for completion therefore asks tokens_.IsOpen() first.
  if (tokens_.OpenTokenStore(installDirectory_, settings.defaults.uncatFg,
                             settings.defaults.uncatBg, messages_)) {
    tokens::SeedStandardTokens(tokens_, messages_);
  }
  // Its outcome is not looked at here; compute asks IsOpen before it records anything.
  history_.Open(installDirectory_, messages_);
  openWindow();
}

// applyTheme has to run before refresh, because it sets formulaFrame_, which refresh paints. The
// focus goes to the formula box last, when the window is visible.
void CalculatorWindow::openWindow() {
  // The window is still hidden: it never shows half themed.
  applyTheme();
  showPlaced();
  showFields();
  refresh();
  formula_->setFocus();
}

// The theme is fetched first because both steps after it paint from settings_.current. The fields
// are left alone, as a theme does not change their text.
void CalculatorWindow::ReapplyTheme() {
  settings::FetchTheme(settings_, settings_.defaults.defaultNs);
  applyTheme();
  refresh();
}

// Runs at the start and again after each configuration change, so nothing here may count on being
// called once. The frame pointers are taken anew from AddFrameBox every time.
void CalculatorWindow::applyTheme() {
  settings::ThemeRecord& theme = settings_.current;
  ApplyAlternateFont(*this, theme);
  ApplyWindowLook(*this, theme, settings_.defaults);

  FrameOptions registerFrame;
  registerFrame.transparent = true;
  registerFrame.flat = true;
  registerFrame.keepBorder = true;
  registerFrame.skipColours = true;
  storeFrame_ = &AddFrameBox(*store_, registerFrame, theme);
  resultFrame_ = &AddFrameBox(*result_, registerFrame, theme);
  FrameOptions formulaFrame;
  formulaFrame.flat = true;
  formulaFrame_ = &AddFrameBox(*formula_, formulaFrame, theme);
  ApplyNoteFont(*formula_, fixedFont_, theme);
  FillBox(*formulaFrame_, theme);
  ApplyAlternateTextColour(alternateTextControls(), theme);
  // After the text colour: a ticked box shows NS:FG, an unticked one the
  // alternate text colour.
  for (auto [check, value] : {std::pair{lrScrollCheck_, lrScroll_},
                              {udScrollCheck_, udScroll_},
                              {fixedFontCheck_, fixedFont_},
                              {noPromptsCheck_, noCalcPrompts_}}) {
    SetCheckIcon(*check, value, false, theme);
  }
}

// The controls that take the theme's alternate text colour. Buttons that show an image and the two
// scrollbar check boxes are not among them; a new text button has to be added here to follow the
// theme.
std::vector<QWidget*> CalculatorWindow::alternateTextControls() const {
  return {fixedFontCheck_, noPromptsCheck_, ok_,          clear_,  dollarFormat_,
          dateFormat_,     insertToken_,    sto_,         rPlusM_, rcl_,
          clearMemory_,    storePrompt_,    resultPrompt_};
}

// Brings the formula box in line with the switches: font, frame, wrapping and scrollbars. It reads
// only the members, so it can be repeated after any flip or closed dialog.
void CalculatorWindow::refresh() {
  const settings::ThemeRecord& theme = settings_.current;
  SetCheckIcon(*noPromptsCheck_, noCalcPrompts_, false, theme);
  ApplyNoteFont(*formula_, fixedFont_, theme);
  // Null until applyTheme has run once.
  if (formulaFrame_ != nullptr)
    FillBox(*formulaFrame_, theme);
  // Wrapping and the horizontal bar go together: with the bar on, long lines run on and are
  // scrolled; with it off, lines wrap at the box's width and need no bar.
  formula_->setLineWrapMode(lrScroll_ ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
  formula_->setHorizontalScrollBarPolicy(lrScroll_ ? Qt::ScrollBarAlwaysOn
                                                   : Qt::ScrollBarAlwaysOff);
  // Switching the bar off hides it only; the text still scrolls with the caret.
  formula_->setVerticalScrollBarPolicy(udScroll_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// Copies state_ to the three boxes. A box is written only when its text differs, because setting
// text moves the caret and would disturb a box that has not changed.
void CalculatorWindow::showFields() {
  // While this is set, takeFormulaFromBox returns at once. Without it the setPlainText below would
  // count as typing and reset historyStep_, and every Ctrl+Up would start again at the newest
  // record.
  showingFields_ = true;
  // The box shows at most 45 characters; Result keeps the rest until the
  // user edits the box.
  const QString result = ToQString(state_.Result()).left(kResultShown);
  if (result_->text() != result)
    result_->setText(result);
  const QString memory = ToQString(state_.Memory()).left(kMemoryShown);
  if (store_->text() != memory)
    store_->setText(memory);
  // Compared in the encoding of state_, so that text is not judged different merely for being held
  // as a QString.
  if (ToLatin1(formula_->toPlainText()) != state_.Formula()) {
    formula_->setPlainText(ToQString(state_.Formula()));
    // setPlainText leaves the caret at the start; the user goes on typing at the end.
    formula_->moveCursor(QTextCursor::End);
  }
  showingFields_ = false;
}

// Takes over whatever changed the formula box apart from showFields: typing, and also
// insertPlainText from InsertTokenText. The text is converted, cut to the capacity and, if that
// altered it, shown again.
void CalculatorWindow::takeFormulaFromBox() {
  if (showingFields_)
    return;
  historyStep_ = -1;  // typed: the next Ctrl+Up starts again at the newest
  const QString text = formula_->toPlainText();
  std::string formula = ToLatin1(text);
  if (formula.size() > calculator::CalculatorState::kFormulaCapacity)
    formula.resize(calculator::CalculatorState::kFormulaCapacity);
  // Converted back to find both kinds of change with one comparison: a cut end and replaced
  // characters.
  const QString shown = ToQString(formula);
  if (shown != text) {
    // Typed or pasted past the box's capacity, or characters outside
    // Windows-1252: the box shows what the formula holds (the end cut, '?' in
    // their place), the caret stays where it was as far as the text reaches.
    const int caret = formula_->textCursor().position();
    // The box is rewritten from inside its own change signal; the flag stops the nested call.
    showingFields_ = true;
    formula_->setPlainText(shown);
    QTextCursor cursor = formula_->textCursor();
    // The caret may stand beyond the shortened text, and a cursor refuses a position past the end.
    // With the caret at 12 and 10 characters left it goes to 10.
    cursor.setPosition(qMin(caret, static_cast<int>(shown.size())));
    formula_->setTextCursor(cursor);
    showingFields_ = false;
  }
  state_.SetFormula(formula);
}

// Computes the formula in state_, records it with its result, and shows the outcome. The buttons
// and the "=" key both come through here.
void CalculatorWindow::compute() {
  completion_->Close();
  // A copy taken before computing, so that the history gets the formula as it was entered even if
  // computing changes the one in state_.
  const std::string formula = state_.Formula();
  calculator::ComputeFormula(state_, engine_, messages_);
  if (history_.IsOpen())
    history_.Record(formula, state_.Result(), std::time(nullptr));
  // The next Ctrl+Up starts at the newest record, which is now this formula; stepHistory passes
  // over it while the box still shows it.
  historyStep_ = -1;
  showFields();
}

void CalculatorWindow::addResultToMemory() {
  calculator::AddResultToMemory(state_, engine_);
  showFields();
}

// Takes a plain function pointer, so only operations that work on the state alone fit; a lambda
// that captures something does not.
void CalculatorWindow::runOperation(void (*operation)(calculator::CalculatorState&)) {
  operation(state_);
  showFields();
}

// The text is made from state_, not from the box, which may show only the first part of the
// result.
void CalculatorWindow::copyResult() {
  QGuiApplication::clipboard()->setText(ToQString(calculator::CopyResultText(state_)));
}

// The chooser is destroyed at the end of its block, before refresh repaints the formula box.
void CalculatorWindow::openHelp() {
  {
    HelpChooser chooser(settings_.current, settings_.defaults, platform::CurrentDirectory(),
                        documents_, messages_, this);
    chooser.setPlacementFile(placementFile());
    chooser.Run();
  }
  refresh();
}

void CalculatorWindow::openConfiguration() {
  {
    ConfigWindow config(settings_, settings::SettingsFilePath(installDirectory_),
                        platform::CurrentDirectory(), documents_, messages_, this);
    config.setPlacementFile(placementFile());
    // Refused while a configuration window is open: the theme it edits must
    // not be fetched anew under it.
    if (config.Run() == kRefused)
      return;
  }
  ReapplyTheme();
}

// Lets the user pick a token in the browser and inserts its text at the caret. A prompt handed in
// with the services takes precedence over the window prompt made here.
void CalculatorWindow::insertToken() {
  WindowParameterPrompt windowPrompt(settings_.current, settings_.defaults, placementFile(), this);
  calculator::PromptTokenParameter& prompt = tokenPrompt_ != nullptr ? *tokenPrompt_ : windowPrompt;
  std::string tokenText;
  // -1 means no caret move; it stays so when the browser closes without a chosen token.
  int leftArrow = -1;
  {
    TokenBrowser browser(
        TokenBrowserServices{tokens_, settings_.current, settings_.defaults, placementFile(),
                             prompt, messages_, noCalcPrompts_,
                             TokenBrowserActions::Windows(tokens_, settings_.current,
                                                          settings_.defaults, placementFile())},
        tokenText, this);
    browser.Run();
    // The text and the caret step are copied out inside the block, because the browser is gone
    // after it.
    tokenText = browser.result();
    if (browser.chosen())
      leftArrow = browser.chosen()->leftArrow;
  }
  InsertTokenText(tokenText, leftArrow);
}

// Handles keys meant for the formula box alone; true means the key is used up. The completion list
// is asked first, so that it can take Up and Down while they would otherwise step through the
// history.
bool CalculatorWindow::handleFormulaKey(QKeyEvent& event) {
  if (completion_->TakeKey(event))
    return true;
  // Keypad arrows carry an extra modifier, which is removed before the comparison. After that Ctrl
  // must be the only one: Ctrl+Shift+Up is left to the box.
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  if (modifiers != Qt::ControlModifier)
    return false;
  switch (event.key()) {
    case Qt::Key_Up:
      stepHistory(1);
      return true;
    case Qt::Key_Down:
      stepHistory(-1);
      return true;
    // Ctrl+J for desktops whose input method takes Ctrl+Space.
    case Qt::Key_Space:
    case Qt::Key_J:
      openCompletion();
      return true;
    default:
      return false;
  }
}

// Walks the recorded formulas: older is 1 for one step back, -1 for one step forward. Step 0 is
// the newest record, and step -1 is the draft, the text that stood in the box before the walk
// began.
void CalculatorWindow::stepHistory(int older) {
  completion_->Close();
  const std::vector<history::HistoryRecord>& records = history_.Records();
  const int count = static_cast<int>(records.size());
  // Turns a step into an index, as the newest record is last. With 3 records step 0 reads index 2
  // and step 2 reads index 0.
  const auto recorded = [&](int step) -> const std::string& {
    return records[static_cast<std::size_t>(count - 1 - step)].formula;
  };
  const std::string shown = state_.Formula();
  // A record the box shows already (the formula just computed) is passed
  // over, so that each step changes the formula.
  int step = historyStep_;
  do {
    // Held between the draft and the oldest record. With no records both bounds are -1, so next
    // equals step, the loop ends, and nothing changes.
    const int next = std::clamp(step + older, -1, count - 1);
    if (next == step)
      break;
    step = next;
  } while (step >= 0 && recorded(step) == shown);
  if (step == historyStep_)
    return;
  // Saved only on leaving step -1; doing it at each step would overwrite the draft with a recorded
  // formula.
  if (historyStep_ < 0)
    historyDraft_ = shown;
  historyStep_ = step;
  // historyStep_ is set before the formula is shown, and showFields keeps its guard up, so the new
  // step survives the change of the box.
  state_.SetFormula(step < 0 ? historyDraft_ : recorded(step));
  showFields();
}

// Shows the history window and, if a formula was chosen there, puts it in place of the whole
// current one. Closing without a choice leaves the formula as it is.
void CalculatorWindow::openHistory() {
  completion_->Close();
  std::optional<std::string> chosen;
  {
    HistoryWindow window(
        HistoryWindowServices{history_, settings_.current, settings_.defaults, placementFile(),
                              HistoryWindow::TokenFormSaver(tokens_, settings_.current,
                                                            settings_.defaults, placementFile())},
        this);
    window.Run();
    // Copied out while the window still exists.
    chosen = window.chosenFormula();
  }
  historyStep_ = -1;  // the records may have gone; the steps start again
  formula_->setFocus();
  if (chosen) {
    state_.SetFormula(*chosen);
    showFields();
  }
}

// Null rows stand for no tokens when the store is not open; the list is still asked to open.
void CalculatorWindow::openCompletion() {
  completion_->OpenAtCaret(tokens_.IsOpen() ? tokens_.TokenRows() : nullptr, settings_.current);
}

// A built-in goes in as "NAME(", a named value by its name, a token as the
// token browser's select would hand it over: prepared, its placeholders
// asked for, the caret moved back with token prompts off.
void CalculatorWindow::insertCompletion(calculator::CompletionMatch match) {
  // The word's start and the rows are read before Close, so that the insertion does not depend on
  // what the list keeps once it is closed.
  const int wordStart = completion_->wordStart();
  const tokens::TokenRowList* rows = completion_->completionModel().tokens();
  completion_->Close();
  std::string text;
  int leftArrow = -1;
  if (match.kind == calculator::CompletionKind::Token) {
    if (rows == nullptr)
      return;
    // A copy of the record, so that the text and the caret step stay available while the prompt
    // asks the user.
    const tokens::TokenRecord token = rows->Token(match.index);
    WindowParameterPrompt windowPrompt(settings_.current, settings_.defaults, placementFile(),
                                       this);
    calculator::PromptTokenParameter& prompt =
        tokenPrompt_ != nullptr ? *tokenPrompt_ : windowPrompt;
    text = calculator::PrepareTokenText({token.token, token.description, token.protectedFlag},
                                        noCalcPrompts_, prompt, messages_);
    leftArrow = token.leftArrow;
  } else {
    const calculator::NameSummary& name = match.kind == calculator::CompletionKind::Builtin
                                              ? calculator::BuiltinSummaries()[match.index]
                                              : calculator::NamedValueSummaries()[match.index];
    // The opening bracket is added only when the summary lists arguments; a built-in without any
    // goes in as its bare name.
    text = std::string(name.name) + (name.arguments.empty() ? "" : "(");
  }
  formula_->setFocus();
  // Tested before anything is selected, so a cancelled prompt leaves the typed word as it was.
  if (text.empty() || text == calculator::kUserCancel)
    return;
  // The word typed so far is replaced.
  QTextCursor cursor = formula_->textCursor();
  const int caret = cursor.position();
  // Selects from the word's start to the caret, and inserting then replaces the selection. With
  // the start at 4 and the caret at 7, three characters go. A start beyond the caret is pulled
  // back to it, which selects nothing.
  cursor.setPosition(std::min(wordStart, caret));
  cursor.setPosition(caret, QTextCursor::KeepAnchor);
  formula_->setTextCursor(cursor);
  InsertTokenText(text, leftArrow);
}

// The member is what counts, and the box is set to match it rather than read. Without refreshAfter
// only the check box itself is repainted.
void CalculatorWindow::flipSwitch(ThemedCheckBox& check, bool& value, bool refreshAfter) {
  value = !value;
  check.setChecked(value);
  SetCheckIcon(check, value, false, settings_.current);
  if (refreshAfter)
    refresh();
}

// Inserts text at the caret, in place of a selection if there is one. Empty text and the cancel
// mark insert nothing, but the focus returns to the formula box in either case.
void CalculatorWindow::InsertTokenText(const std::string& text, int leftArrow) {
  formula_->setFocus();
  if (text.empty() || text == calculator::kUserCancel)
    return;
  // This fires textChanged, through which takeFormulaFromBox updates state_ and applies the
  // capacity; no showFields is needed.
  formula_->insertPlainText(ToQString(text));
  // The caret moves back only with token prompts off. For the text "ABS()" and a leftArrow of 1 it
  // ends between the brackets, ready for the value.
  if (noCalcPrompts_ && leftArrow > 0 && leftArrow <= kMaxLeftArrow) {
    QTextCursor cursor = formula_->textCursor();
    cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::MoveAnchor, leftArrow);
    formula_->setTextCursor(cursor);
  }
}

void CalculatorWindow::showEditMenu(const QPoint& position) {
  // The position is relative to the viewport, not to the box with its frame, so it has to be
  // mapped from there. exec returns once the menu is closed.
  editMenu_->exec(formula_->viewport()->mapToGlobal(position));
  formula_->setFocus();
}

void CalculatorWindow::cutFormula() {
  // Has to come first, as deleteFormula empties the state that copyFormula reads.
  copyFormula();
  deleteFormula();
}

void CalculatorWindow::copyFormula() {
  QGuiApplication::clipboard()->setText(ToQString(state_.Formula()));
  formula_->setFocus();
}

// ClipboardTextFor gets the box and the capacity, and what it returns becomes the whole formula.
// Without a value the formula stays as it is.
void CalculatorWindow::pasteFormula() {
  if (const std::optional<QString> pasted = ClipboardTextFor(
          *formula_, static_cast<qsizetype>(calculator::CalculatorState::kFormulaCapacity))) {
    state_.SetFormula(ToLatin1(*pasted));
    showFields();
  }
  formula_->setFocus();
}

void CalculatorWindow::deleteFormula() {
  state_.SetFormula({});
  showFields();
  formula_->setFocus();
}

// Keys that work in the whole window. It is called from eventFilter for the three boxes and from
// keyPressEvent for keys that reach the window itself; true means the key is used up.
bool CalculatorWindow::handleWindowKey(const QKeyEvent& event) {
  // Tested by the text, not the key code, so that any key or keyboard layout producing "="
  // computes.
  if (event.text() == QLatin1String("=")) {
    compute();
    return true;
  }
  // Ctrl must be the only modifier here.
  if (event.key() == Qt::Key_H && event.modifiers() == Qt::ControlModifier) {
    openHistory();
    return true;
  }
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  // Both modifiers are required, so Alt with the plus of the main keyboard is not taken. Further
  // modifiers held along with them do no harm.
  if (event.key() == Qt::Key_Plus && modifiers.testFlag(Qt::AltModifier) &&
      modifiers.testFlag(Qt::KeypadModifier)) {
    addResultToMemory();
    return true;
  }
  return false;
}

bool CalculatorWindow::event(QEvent* event) {
  // Once the window has painted itself: the token rows and the index of the
  // names, so that the first Ctrl+Space of a large library does not wait for
  // them (and the token browser opens sooner too).
  if (event->type() == QEvent::Paint && !completionPrepared_) {
    // Set before the call is queued, so that later paint events do not queue it again.
    completionPrepared_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Queued, so it runs after the paint event has been dealt with. The window may have been
          // closed by then, hence the test; if it has been destroyed, Qt drops the call because
          // this is its context object.
          if (!closed_ && tokens_.IsOpen())
            completion_->Prepare(tokens_.TokenRows());
        },
        Qt::QueuedConnection);
  }
  // Qt sends the status text of the control under the pointer (empty when
  // it leaves) to the window.
  if (event->type() == QEvent::StatusTip) {
    statusLine_->setText(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return ThemedWindow::event(event);
}

// Sees the events of the three boxes before they do. For the formula box the order is focus
// handling, then its own keys, then the window's keys; Result and Memory go straight to the last.
// Returning true keeps the key from the box.
bool CalculatorWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == formula_) {
    // The formula box's keys show as it takes the focus, and under the
    // pointer like every status text.
    if (event->type() == QEvent::FocusIn && statusLine_->text().isEmpty())
      statusLine_->setText(formula_->statusTip());
    if (event->type() == QEvent::FocusOut) {
      // Another control, a window opened over the calculator or another
      // program: the list goes (unless the list itself took the focus).
      if (QApplication::focusWidget() != completion_)
        completion_->Close();
      // Only the box's own text is cleared; the status text of a control under the pointer stays.
      if (statusLine_->text() == formula_->statusTip())
        statusLine_->clear();
    }
    // Before the window's keys, so that an open completion list gets the first say even on "=".
    if (event->type() == QEvent::KeyPress && handleFormulaKey(*static_cast<QKeyEvent*>(event)))
      return true;
  }
  if (event->type() == QEvent::KeyPress && handleWindowKey(*static_cast<QKeyEvent*>(event))) {
    return true;
  }
  return ThemedWindow::eventFilter(watched, event);
}

void CalculatorWindow::keyPressEvent(QKeyEvent* event) {
  if (handleWindowKey(*event)) {
    event->accept();
    return;
  }
  ThemedWindow::keyPressEvent(event);
}

// The closing work is done once, however often this is called, with closed_ as the guard. The base
// class is told every time.
void CalculatorWindow::done(int result) {
  if (!closed_) {
    closed_ = true;
    if (namesBound_) {
      calculator::UnbindNamedValues(engine_);
      // Cleared so that the destructor does not unbind again.
      namesBound_ = false;
    }
    tokens_.Close();
    history_.Close();
    // Deleted later, not at once, so that a menu still open in showEditMenu is not destroyed while
    // its exec is running.
    editMenu_->deleteLater();
    editMenu_ = nullptr;
  }
  ThemedWindow::done(result);
}

}  // namespace zorv::windows
