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
#include <QStringList>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "calculator/TokenPreparation.h"
#include "platform/InstallDirectory.h"
#include "settings/Placement.h"
#include "settings/Settings.h"
#include "settings/SettingsContext.h"
#include "tokens/StandardTokens.h"
#include "windows/config/ConfigWindow.h"
#include "windows/help/HelpChooser.h"
#include "windows/kit/AccessibleNames.h"
#include "windows/kit/DialogUnits.h"
#include "windows/kit/FrameBox.h"
#include "windows/kit/Images.h"
#include "windows/kit/Latin1Text.h"
#include "windows/kit/Theme.h"
#include "windows/kit/ThemedCheckBox.h"
#include "windows/kit/WindowPlacement.h"
#include "windows/tokens/PromptTokParmWindow.h"
#include "windows/tokens/TokenBrowser.h"

namespace zorv::windows {

namespace {

constexpr char kWindowName[] = "Win:Zorvik";
constexpr char kTitle[] = "Zorvik - Brevantis special edition";
constexpr char kWindowFontName[] = "Tahoma";
constexpr int kWindowFontSize = 10;
constexpr int kMaxLeftArrow = 100;

// The window's width as its definition gives it, in dialog units. Its height
// is the least the layout needs: the button column then starts level with the
// formula box, as in the definition, whatever the fonts make of the rows.
constexpr int kDefinitionWidth = 210;

QString Lines(std::initializer_list<const char*> lines) {
  QStringList joined;
  for (const char* line : lines)
    joined << QString::fromLatin1(line);
  return joined.join(QLatin1Char('\n'));
}

QFont BoldFont(const char* family, int points) {
  QFont font(QString::fromLatin1(family), points);
  font.setBold(true);
  return font;
}

// Gives a button the size of its definition, or more when its text needs it
// (Qt's styles would otherwise widen every text button to their default).
void FitButton(QAbstractButton& button, const QFont& windowFont, int widthUnits, int heightUnits) {
  const QSize wanted = SizeFromDialogUnits(windowFont, widthUnits, heightUnits);
  const QFontMetrics metrics(button.font());
  // An icon-only tool button carries its text for the Alt key alone.
  const auto* tool = qobject_cast<const QToolButton*>(&button);
  QString plain = tool != nullptr && tool->toolButtonStyle() == Qt::ToolButtonIconOnly
                      ? QString()
                      : button.text();
  plain.remove(QLatin1Char('&'));
  const int textWidth = plain.isEmpty() ? 0 : metrics.horizontalAdvance(plain) + metrics.height();
  const int iconWidth = button.icon().isNull() ? 0 : button.iconSize().width() + 8;
  button.setFixedSize(qMax(wanted.width(), textWidth + iconWidth),
                      qMax(wanted.height(), metrics.height() + 6));
}

// What the user typed into an entry, as the core keeps it; characters
// outside Latin-1 show as the '?' they became.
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

template <typename Button>
Button* MakeButton(QWidget* parent, const char* name, const char* text, const QString& toolTip) {
  auto* button = new Button(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(QString::fromLatin1(text));
  button->setToolTip(toolTip);
  button->setFocusPolicy(Qt::StrongFocus);
  if constexpr (std::is_same_v<Button, QPushButton>) {
    // Enter in the Result or Memory box must not press a button.
    button->setAutoDefault(false);
  }
  return button;
}

}  // namespace

CalculatorWindow::CalculatorWindow(CalculatorServices services, QWidget* parent)
    : ThemedWindow(kWindowName, parent),
      settings_(services.settings),
      placement_(services.placement),
      engine_(services.engine),
      clock_(services.clock),
      documents_(services.documents),
      installDirectory_(std::move(services.installDirectory)),
      splashCloseAfter_(services.splashCloseAfter),
      tokenPrompt_(services.tokenPrompt),
      messages_(this) {
  setObjectName(QString::fromLatin1(kWindowName));
  setWindowTitle(QString::fromLatin1(kTitle));
  setWindowIcon(ProgramIcon());
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(false);
  setFont(QFont(QString::fromLatin1(kWindowFontName), kWindowFontSize));
  buildControls();
  buildLayout();
  resize(SizeFromDialogUnits(font(), kDefinitionWidth, 0).expandedTo(minimumSizeHint()));
}

CalculatorWindow::~CalculatorWindow() {
  // A window destroyed without closing (a test, an exception) still leaves
  // the engine and the store clean.
  if (namesBound_)
    calculator::UnbindNamedValues(engine_);
  tokens_.Close();
}

void CalculatorWindow::buildControls() {
  const QFont bold12 = BoldFont(kWindowFontName, 12);
  const QFont bold14 = BoldFont(kWindowFontName, 14);

  resultPrompt_ = new QLabel(QStringLiteral("Result"), this);
  resultPrompt_->setObjectName(QStringLiteral("?RESULT:PROMPT"));
  resultPrompt_->setFont(bold12);
  result_ = new QLineEdit(this);
  result_->setObjectName(QStringLiteral("?RESULT"));
  result_->setMaxLength(kResultShown);
  resultPrompt_->setBuddy(result_);

  sto_ =
      MakeButton<QPushButton>(this, "?STO", "S&TO", Lines({"Move result", "to memory", "(Alt T)"}));
  rPlusM_ = MakeButton<QPushButton>(this, "?RPLUSS", "R + M",
                                    Lines({"Add result", "to memory", "(Alt plus)"}));
  rcl_ =
      MakeButton<QPushButton>(this, "?RCL", "RC&L", Lines({"Move memory", "to result", "(Alt L)"}));
  clearMemory_ =
      MakeButton<QPushButton>(this, "?SCLEAR", "C&M", Lines({"Clear memory", "(Alt M)"}));
  help_ = MakeButton<QPushButton>(this, "?HELP", "&H", Lines({"Zorvik help", "(Alt H)"}));
  help_->setIcon(LoadIcon("~Help256.ico"));
  for (QPushButton* button : {sto_, rPlusM_, rcl_, clearMemory_, help_})
    button->setFont(bold12);

  storePrompt_ = new QLabel(QStringLiteral("Memory"), this);
  storePrompt_->setObjectName(QStringLiteral("?STORE:PROMPT"));
  storePrompt_->setFont(bold12);
  store_ = new QLineEdit(this);
  store_->setObjectName(QStringLiteral("?STORE"));
  store_->setMaxLength(kMemoryShown);
  storePrompt_->setBuddy(store_);

  formula_ = new QPlainTextEdit(this);
  formula_->setObjectName(QStringLiteral("?FORMULA"));
  formula_->setTabChangesFocus(true);
  formula_->setAccessibleName(QStringLiteral("Formula"));
  formula_->setContextMenuPolicy(Qt::CustomContextMenu);

  dollarFormat_ = MakeButton<QPushButton>(
      this, "?DOLLARFORMAT", "&$", Lines({"Format output", "as dollars and cents", "(Alt - $)"}));
  dateFormat_ = MakeButton<QPushButton>(
      this, "?DATEFORMAT", "&D",
      Lines({"Format result", "as a date instead of ", "a number", "(Alt - D)"}));
  dollarFormat_->setFont(bold12);
  dateFormat_->setFont(bold12);
  toClipboard_ =
      MakeButton<QToolButton>(this, "?TOCLIPBOARD", "", Lines({"Copy Result ", "To Clipboard"}));
  toClipboard_->setIcon(LoadIcon("~TASKL.ICO"));
  NameFromToolTip(*toClipboard_);
  insertToken_ = MakeButton<QPushButton>(this, "?INSERTTOKEN", "&Ins",
                                         Lines({"Add a token to the clipboard", "(Alt I)"}));
  insertToken_->setFont(bold12);
  ok_ = MakeButton<QPushButton>(this, "?OK", "=",
                                Lines({"Compute Formula", "Display Result", "(= Key)"}));
  ok_->setFont(bold14);

  lrScrollCheck_ = new ThemedCheckBox(QStringLiteral("&R"), this);
  lrScrollCheck_->setObjectName(QStringLiteral("?LRSCROLL"));
  lrScrollCheck_->setToolTip(Lines({"Left / Right scrollbar ", "enabled (Alt R) "}));
  lrScrollCheck_->setStatusTip(QStringLiteral("Left / Right scrollbar enabled"));

  setup_ =
      MakeButton<QToolButton>(this, "?SETUP", "", Lines({"Settings and configurations", "(F2)"}));
  setup_->setIcon(LoadIcon("~Toolbox.ico"));
  NameFromToolTip(*setup_);
  setup_->setShortcut(QKeySequence(Qt::Key_F2));
  setup_->setFont(bold14);

  fixedFontCheck_ = new ThemedCheckBox(QStringLiteral(" Fi&xed Pitch Font"), this);
  fixedFontCheck_->setObjectName(QStringLiteral("?FIXEDFONT"));
  udScrollCheck_ = new ThemedCheckBox(QStringLiteral("&S"), this);
  udScrollCheck_->setObjectName(QStringLiteral("?UDSCROLL"));
  udScrollCheck_->setToolTip(Lines({"Up / Down scrollbar ", "enabled  (Alt S)"}));
  udScrollCheck_->setStatusTip(QStringLiteral("Up / Down scrollbar enabled"));
  noPromptsCheck_ = new ThemedCheckBox(QStringLiteral(" &No token prompts"), this);
  noPromptsCheck_->setObjectName(QStringLiteral("?GLO:NOCALCPROMPTS"));
  noPromptsCheck_->setToolTip(QStringLiteral("Turn off Zorvik prompts"));
  noPromptsCheck_->setStatusTip(QStringLiteral("Turn off Zorvik prompts"));

  clear_ = MakeButton<QPushButton>(
      this, "?CLEAR", "C&E", Lines({"Clear formula press", "again to clear result", "(Alt E)"}));
  clear_->setFont(bold12);
  // The icon shows; the text gives the Alt+C key.
  cancel_ = MakeButton<QToolButton>(this, "?CANCELBUTTON", "&Cancel", Lines({"Close", "(Alt C)"}));
  cancel_->setIcon(LoadIcon("~CLOSE.ICO"));
  cancel_->setToolButtonStyle(Qt::ToolButtonIconOnly);

  const QFont windowFont = font();
  FitButton(*sto_, windowFont, 28, 19);
  FitButton(*rPlusM_, windowFont, 42, 19);
  FitButton(*rcl_, windowFont, 27, 19);
  FitButton(*clearMemory_, windowFont, 25, 19);
  FitButton(*help_, windowFont, 25, 19);
  FitButton(*setup_, windowFont, 20, 19);
  for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
           dateFormat_, dollarFormat_, toClipboard_, insertToken_, clear_, ok_}) {
    FitButton(*button, windowFont, 25, 14);
  }
  FitButton(*cancel_, windowFont, 14, 14);
  const QSize registerBox = SizeFromDialogUnits(windowFont, 147, 10);
  // Never lower than the box needs for its text, so the window at its least
  // height shows the boxes whole.
  for (QLineEdit* box : {result_, store_}) {
    box->setMinimumSize(registerBox.width() / 2,
                        qMax(registerBox.height(), box->sizeHint().height()));
  }
  formula_->setMinimumSize(SizeFromDialogUnits(windowFont, 100, 60));

  connect(result_, &QLineEdit::textEdited, this,
          [this](const QString& text) { state_.SetResult(TakeLatin1Text(*result_, text)); });
  connect(store_, &QLineEdit::textEdited, this,
          [this](const QString& text) { state_.SetMemory(TakeLatin1Text(*store_, text)); });
  connect(formula_, &QPlainTextEdit::textChanged, this, [this] { takeFormulaFromBox(); });
  connect(formula_, &QWidget::customContextMenuRequested, this, &CalculatorWindow::showEditMenu);

  connect(ok_, &QPushButton::clicked, this, &CalculatorWindow::compute);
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
  connect(lrScrollCheck_, &QCheckBox::clicked, this,
          [this] { flipSwitch(*lrScrollCheck_, lrScroll_, true); });
  connect(udScrollCheck_, &QCheckBox::clicked, this,
          [this] { flipSwitch(*udScrollCheck_, udScroll_, true); });
  connect(fixedFontCheck_, &QCheckBox::clicked, this,
          [this] { flipSwitch(*fixedFontCheck_, fixedFont_, true); });
  connect(noPromptsCheck_, &QCheckBox::clicked, this,
          [this] { flipSwitch(*noPromptsCheck_, noCalcPrompts_, false); });

  // "=" and Alt with keypad plus belong to the window wherever the focus is.
  for (QWidget* box : std::initializer_list<QWidget*>{result_, store_, formula_}) {
    box->installEventFilter(this);
  }

  statusLine_ = new QLabel(this);
  statusLine_->setObjectName(QStringLiteral("StatusLine"));
  QFont statusFont = font();
  statusFont.setPointSize(8);
  statusLine_->setFont(statusFont);
  // Never wider than the room the row leaves it.
  statusLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

  editMenu_ = new QMenu(this);
  editMenu_->setObjectName(QStringLiteral("EditMenu"));
  editMenu_->addAction(QStringLiteral("Cut"), this, &CalculatorWindow::cutFormula);
  editMenu_->addAction(QStringLiteral("Copy"), this, &CalculatorWindow::copyFormula);
  editMenu_->addAction(QStringLiteral("Paste"), this, &CalculatorWindow::pasteFormula);
  editMenu_->addAction(QStringLiteral("Delete"), this, &CalculatorWindow::deleteFormula);
  editMenu_->addAction(QStringLiteral("Select All"), formula_, &QPlainTextEdit::selectAll);
}

void CalculatorWindow::buildLayout() {
  // Distances in dialog units, each rounded once (a unit is a fraction of a
  // pixel wide, so multiplying a rounded unit would shrink every gap).
  const QFont windowFont = font();
  const auto across = [&windowFont](int units) {
    return SizeFromDialogUnits(windowFont, units, 0).width();
  };
  const auto down = [&windowFont](int units) {
    return SizeFromDialogUnits(windowFont, 0, units).height();
  };

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(across(4), down(4), across(4), down(3));
  outer->setSpacing(down(3));

  // Result and Memory, growing in width.
  auto* registers = new QGridLayout;
  registers->setHorizontalSpacing(across(4));
  registers->setVerticalSpacing(down(3));
  registers->addWidget(resultPrompt_, 0, 0);
  registers->addWidget(result_, 0, 1);
  registers->addWidget(storePrompt_, 1, 0);
  registers->addWidget(store_, 1, 1);
  registers->setColumnMinimumWidth(0, across(38));
  registers->setColumnStretch(1, 1);
  outer->addLayout(registers);

  // Memory keys on the left; help and settings keep to the right edge.
  auto* keys = new QHBoxLayout;
  keys->setSpacing(across(2));
  keys->addSpacing(across(12));
  for (QWidget* key : std::initializer_list<QWidget*>{sto_, rPlusM_, rcl_, clearMemory_}) {
    keys->addWidget(key);
  }
  keys->addStretch(1);
  keys->addWidget(help_);
  keys->addWidget(setup_);
  keys->addSpacing(across(13));
  outer->addLayout(keys);

  // The formula box grows; the button column, the check boxes and the close
  // button keep their distance to the bottom (and right) edge.
  auto* body = new QGridLayout;
  body->setHorizontalSpacing(across(3));
  body->setVerticalSpacing(down(1));
  auto* column = new QVBoxLayout;
  column->setSpacing(down(2));
  column->addStretch(1);
  for (QWidget* button : std::initializer_list<QWidget*>{dateFormat_, dollarFormat_, toClipboard_,
                                                         insertToken_, clear_, ok_}) {
    column->addWidget(button);
  }
  column->addSpacing(down(9));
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
  lastRow->addSpacing(across(4));
  lastRow->addWidget(statusLine_, 1);
  body->addLayout(lastRow, 2, 1);
  body->addWidget(cancel_, 1, 2, 2, 1, Qt::AlignBottom | Qt::AlignRight);
  body->setColumnStretch(1, 1);
  body->setRowStretch(0, 1);
  outer->addLayout(body, 1);
}

void CalculatorWindow::Open() {
  settings::SettingsContext& settings = settings_;
  settings::LoadSettings(settings, settings::SettingsFilePath(installDirectory_), messages_);

  {
    SplashWindow splash(settings.defaults, nullptr, splashCloseAfter_);
    splash.Run();
  }

  calculator::BindNamedValues(state_, engine_);
  namesBound_ = true;
  if (tokens_.OpenTokenStore(installDirectory_, settings.defaults.uncatFg,
                             settings.defaults.uncatBg, messages_)) {
    tokens::SeedStandardTokens(tokens_, messages_);
  }
  openWindow();
}

void CalculatorWindow::openWindow() {
  // The window is still hidden: it never shows half themed.
  applyTheme();

  // The saved placement goes on while the window is still hidden: a window
  // manager takes a move that comes before it has framed the window as the
  // position of the inside, which would shift the window by its frame at
  // every start. Centring and bringing it onto the desktop need the frame.
  const bool placed = restorePlacement();
  ShowThemed();
  opened_ = true;
  if (placed)
    MoveOntoDesktop(*this);
  else
    centreOnScreen();
  showFields();
  refresh();
  formula_->setFocus();
}

void CalculatorWindow::ReapplyTheme() {
  settings::FetchTheme(settings_, settings_.defaults.defaultNs);
  applyTheme();
  refresh();
}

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

std::vector<QWidget*> CalculatorWindow::alternateTextControls() const {
  return {fixedFontCheck_, noPromptsCheck_, ok_,          clear_,  dollarFormat_,
          dateFormat_,     insertToken_,    sto_,         rPlusM_, rcl_,
          clearMemory_,    storePrompt_,    resultPrompt_};
}

void CalculatorWindow::refresh() {
  const settings::ThemeRecord& theme = settings_.current;
  SetCheckIcon(*noPromptsCheck_, noCalcPrompts_, false, theme);
  ApplyNoteFont(*formula_, fixedFont_, theme);
  if (formulaFrame_ != nullptr)
    FillBox(*formulaFrame_, theme);
  formula_->setLineWrapMode(lrScroll_ ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
  formula_->setHorizontalScrollBarPolicy(lrScroll_ ? Qt::ScrollBarAlwaysOn
                                                   : Qt::ScrollBarAlwaysOff);
  formula_->setVerticalScrollBarPolicy(udScroll_ ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void CalculatorWindow::showFields() {
  showingFields_ = true;
  // The box shows at most 45 characters; Result keeps the rest until the
  // user edits the box.
  const QString result = ToQString(state_.Result()).left(kResultShown);
  if (result_->text() != result)
    result_->setText(result);
  const QString memory = ToQString(state_.Memory()).left(kMemoryShown);
  if (store_->text() != memory)
    store_->setText(memory);
  if (ToLatin1(formula_->toPlainText()) != state_.Formula()) {
    formula_->setPlainText(ToQString(state_.Formula()));
    formula_->moveCursor(QTextCursor::End);
  }
  showingFields_ = false;
}

void CalculatorWindow::takeFormulaFromBox() {
  if (showingFields_)
    return;
  const QString text = formula_->toPlainText();
  std::string formula = ToLatin1(text);
  if (formula.size() > calculator::CalculatorState::kFormulaCapacity)
    formula.resize(calculator::CalculatorState::kFormulaCapacity);
  const QString shown = ToQString(formula);
  if (shown != text) {
    // Typed or pasted past the box's capacity, or characters outside
    // Latin-1: the box shows what the formula holds (the end cut, '?' in
    // their place), the caret stays where it was as far as the text reaches.
    const int caret = formula_->textCursor().position();
    showingFields_ = true;
    formula_->setPlainText(shown);
    QTextCursor cursor = formula_->textCursor();
    cursor.setPosition(qMin(caret, static_cast<int>(shown.size())));
    formula_->setTextCursor(cursor);
    showingFields_ = false;
  }
  state_.SetFormula(formula);
}

void CalculatorWindow::compute() {
  calculator::ComputeFormula(state_, engine_, messages_);
  showFields();
}

void CalculatorWindow::addResultToMemory() {
  calculator::AddResultToMemory(state_, engine_);
  showFields();
}

void CalculatorWindow::runOperation(void (*operation)(calculator::CalculatorState&)) {
  operation(state_);
  showFields();
}

void CalculatorWindow::copyResult() {
  QGuiApplication::clipboard()->setText(ToQString(calculator::CopyResultText(state_)));
}

void CalculatorWindow::openHelp() {
  {
    HelpChooser chooser(settings_.current, settings_.defaults, platform::CurrentDirectory(),
                        documents_, messages_, this);
    chooser.setPlacementFile(&placement_);
    chooser.Run();
  }
  refresh();
}

void CalculatorWindow::openConfiguration() {
  {
    ConfigWindow config(settings_, settings::SettingsFilePath(installDirectory_),
                        platform::CurrentDirectory(), documents_, messages_, this);
    config.setPlacementFile(&placement_);
    // Refused while a configuration window is open: the theme it edits must
    // not be fetched anew under it.
    if (config.Run() == kRefused)
      return;
  }
  ReapplyTheme();
}

void CalculatorWindow::insertToken() {
  WindowParameterPrompt windowPrompt(settings_.current, settings_.defaults, &placement_, this);
  calculator::PromptTokenParameter& prompt = tokenPrompt_ != nullptr ? *tokenPrompt_ : windowPrompt;
  std::string tokenText;
  int leftArrow = -1;
  {
    TokenBrowser browser(
        TokenBrowserServices{tokens_, settings_.current, settings_.defaults, &placement_, prompt,
                             messages_, noCalcPrompts_,
                             TokenBrowserActions::Windows(tokens_, settings_.current,
                                                          settings_.defaults, &placement_)},
        tokenText, this);
    browser.Run();
    tokenText = browser.result();
    if (browser.chosen())
      leftArrow = browser.chosen()->leftArrow;
  }
  InsertTokenText(tokenText, leftArrow);
}

void CalculatorWindow::flipSwitch(ThemedCheckBox& check, bool& value, bool refreshAfter) {
  value = !value;
  check.setChecked(value);
  SetCheckIcon(check, value, false, settings_.current);
  if (refreshAfter)
    refresh();
}

void CalculatorWindow::InsertTokenText(const std::string& text, int leftArrow) {
  formula_->setFocus();
  if (text.empty() || text == calculator::kUserCancel)
    return;
  formula_->insertPlainText(ToQString(text));
  if (noCalcPrompts_ && leftArrow > 0 && leftArrow <= kMaxLeftArrow) {
    QTextCursor cursor = formula_->textCursor();
    cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::MoveAnchor, leftArrow);
    formula_->setTextCursor(cursor);
  }
}

void CalculatorWindow::showEditMenu(const QPoint& position) {
  editMenu_->exec(formula_->viewport()->mapToGlobal(position));
  formula_->setFocus();
}

void CalculatorWindow::cutFormula() {
  copyFormula();
  deleteFormula();
}

void CalculatorWindow::copyFormula() {
  QGuiApplication::clipboard()->setText(ToQString(state_.Formula()));
  formula_->setFocus();
}

void CalculatorWindow::pasteFormula() {
  state_.SetFormula(ToLatin1(QGuiApplication::clipboard()->text()));
  showFields();
  formula_->setFocus();
}

void CalculatorWindow::deleteFormula() {
  state_.SetFormula({});
  showFields();
  formula_->setFocus();
}

bool CalculatorWindow::handleWindowKey(const QKeyEvent& event) {
  if (event.text() == QLatin1String("=")) {
    compute();
    return true;
  }
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  if (event.key() == Qt::Key_Plus && modifiers.testFlag(Qt::AltModifier) &&
      modifiers.testFlag(Qt::KeypadModifier)) {
    addResultToMemory();
    return true;
  }
  return false;
}

bool CalculatorWindow::event(QEvent* event) {
  // Qt sends the status text of the control under the pointer (empty when
  // it leaves) to the window.
  if (event->type() == QEvent::StatusTip) {
    statusLine_->setText(static_cast<QStatusTipEvent*>(event)->tip());
    return true;
  }
  return ThemedWindow::event(event);
}

bool CalculatorWindow::eventFilter(QObject* watched, QEvent* event) {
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

void CalculatorWindow::done(int result) {
  if (!closed_) {
    closed_ = true;
    if (namesBound_) {
      calculator::UnbindNamedValues(engine_);
      namesBound_ = false;
    }
    tokens_.Close();
    if (opened_)
      savePlacement();
    editMenu_->deleteLater();
    editMenu_ = nullptr;
  }
  ThemedWindow::done(result);
}

bool CalculatorWindow::restorePlacement() {
  const std::string_view section = settings::kCalculatorSection;
  if (!settings::HasSavedPosition(placement_, section))
    return false;
  RestoreWindowPlacement(*this, placement_, section, true);
  return true;
}

void CalculatorWindow::centreOnScreen() {
  CentreOnScreen(*this);
}

void CalculatorWindow::savePlacement() {
  SaveWindowPlacement(*this, placement_, settings::kCalculatorSection, true);
}

}  // namespace zorv::windows
