// The calculator window driven offscreen: its controls, keys, buttons, check
// boxes, edit menu, the Result box's 45 characters, the placement file and
// the help chooser's missing-manual message.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "calculator/TokenPreparation.h"
#include "engine/FormulaEngine.h"
#include "engine/functions/Clock.h"
#include "platform/FileExists.h"
#include "platform/IniFile.h"
#include "settings/Placement.h"
#include "settings/SettingsContext.h"
#include "windows/calculator/CalculatorWindow.h"
#include "windows/config/ConfigWindow.h"
#include "windows/help/HelpChooser.h"
#include "windows/help/SplashWindow.h"
#include "windows/kit/controls/PlainTextPaste.h"
#include "windows/kit/dialogs/Dialogs.h"
#include "windows/kit/services/Latin1Text.h"
#include "windows/kit/services/OpenInstalledFile.h"
#include "windows/kit/theme/FrameBox.h"
#include "windows/kit/theme/Theme.h"
#include "windows/kit/theme/ThemedCheckBox.h"
#include "windows/tests/WindowTestSupport.h"
#include "windows/tokens/TokenBrowser.h"
#include "windows/tokens/TokenListModel.h"

using zorv::windows::CalculatorWindow;

namespace {

// Turns Qt text into the byte string that the std::string interfaces take, here for the paths of
// the temporary directory.
std::string Latin1(const QString& text) {
  return zorv::windows::ToLatin1(text);
}

// Answers the placeholder prompts of an inserted token in turn.
class ScriptedPrompt : public zorv::calculator::PromptTokenParameter {
 public:
  // Keeps the placeholder, the second argument, and ignores the other two. The answers are used up
  // from the front, one for each question; with none left the reply is an empty string.
  std::string Ask(std::string_view, std::string_view placeholder, std::string_view) override {
    asked.push_back(std::string(placeholder));
    if (answers.empty())
      return {};
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // Filled by a test before it inserts a token. Leftovers are dropped by init(), which assigns a
  // new prompt.
  std::deque<std::string> answers;
  // Grows with each question until it is cleared, so a test that expects no question clears it
  // first.
  std::vector<std::string> asked;
};

// The buttons as the window's table makes them.
constexpr zorv::windows::ExpectedButton kButtons[] = {
    {.name = "?STO", .text = "S&TO", .toolTip = "Move result\nto memory\n(Alt T)"},
    {.name = "?RPLUSS", .text = "R + M", .toolTip = "Add result\nto memory\n(Alt plus)"},
    {.name = "?RCL", .text = "RC&L", .toolTip = "Move memory\nto result\n(Alt L)"},
    {.name = "?SCLEAR", .text = "C&M", .toolTip = "Clear memory\n(Alt M)"},
    {.name = "?HELP", .text = "&H", .toolTip = "Zorvik help\n(Alt H)"},
    {.name = "?DOLLARFORMAT",
     .text = "&$",
     .toolTip = "Format output\nas dollars and cents\n(Alt - $)"},
    {.name = "?DATEFORMAT",
     .text = "&D",
     .toolTip = "Format result\nas a date instead of \na number\n(Alt - D)"},
    {.name = "?TOCLIPBOARD", .text = "", .toolTip = "Copy Result \nTo Clipboard"},
    {.name = "?INSERTTOKEN", .text = "&Ins", .toolTip = "Add a token to the clipboard\n(Alt I)"},
    {.name = "?OK", .text = "=", .toolTip = "Compute Formula\nDisplay Result\n(= Key)"},
    {.name = "?LRSCROLL", .text = "&R", .toolTip = "Left / Right scrollbar \nenabled (Alt R) "},
    {.name = "?SETUP", .text = "", .toolTip = "Settings and configurations\n(F2)"},
    {.name = "?FIXEDFONT", .text = " Fi&xed Pitch Font", .toolTip = ""},
    {.name = "?UDSCROLL", .text = "&S", .toolTip = "Up / Down scrollbar \nenabled  (Alt S)"},
    {.name = "?GLO:NOCALCPROMPTS",
     .text = " &No token prompts",
     .toolTip = "Turn off Zorvik prompts"},
    {.name = "?CLEAR",
     .text = "C&E",
     .toolTip = "Clear formula press\nagain to clear result\n(Alt E)"},
    {.name = "?CANCELBUTTON", .text = "&Cancel", .toolTip = "Close\n(Alt C)"},
};

// The controls that show a status text in the status line.
constexpr std::pair<const char*, const char*> kStatusTips[] = {
    {"?LRSCROLL", "Left / Right scrollbar enabled"},
    {"?UDSCROLL", "Up / Down scrollbar enabled"},
    {"?GLO:NOCALCPROMPTS", "Turn off Zorvik prompts"},
};

// Bold 12 and 14 points where the window names them, the window font
// (Tahoma 10) everywhere else.
struct ExpectedFont {
  // Doubles as the data row's tag, from which controlsHaveTheirFonts() reads the control's name
  // back.
  const char* name;
  int points;
  bool bold;
};
// Only size and weight vary from row to row. The family is not a column, since the test expects
// Tahoma for all of them.
constexpr ExpectedFont kFonts[] = {
    {.name = "?RESULT:PROMPT", .points = 12, .bold = true},
    {.name = "?STORE:PROMPT", .points = 12, .bold = true},
    {.name = "?STO", .points = 12, .bold = true},
    {.name = "?RPLUSS", .points = 12, .bold = true},
    {.name = "?RCL", .points = 12, .bold = true},
    {.name = "?SCLEAR", .points = 12, .bold = true},
    {.name = "?HELP", .points = 12, .bold = true},
    {.name = "?INSERTTOKEN", .points = 12, .bold = true},
    {.name = "?CLEAR", .points = 12, .bold = true},
    {.name = "?DOLLARFORMAT", .points = 12, .bold = true},
    {.name = "?DATEFORMAT", .points = 12, .bold = true},
    {.name = "?OK", .points = 14, .bold = true},
    {.name = "?SETUP", .points = 14, .bold = true},
    {.name = "?RESULT", .points = 10, .bold = false},
    {.name = "?STORE", .points = 10, .bold = false},
    {.name = "?TOCLIPBOARD", .points = 10, .bold = false},
    {.name = "?FIXEDFONT", .points = 10, .bold = false},
    {.name = "?CANCELBUTTON", .points = 10, .bold = false},
};

// The switches' Alt keys and what each turns on.
struct SwitchKey {
  const char* name;
  Qt::Key key;
  // A pointer to the window's getter, which lets one test body ask each switch for its own state.
  bool (CalculatorWindow::*isOn)() const;
};
constexpr SwitchKey kSwitchKeys[] = {
    {.name = "Alt+R", .key = Qt::Key_R, .isOn = &CalculatorWindow::lrScroll},
    {.name = "Alt+S", .key = Qt::Key_S, .isOn = &CalculatorWindow::udScroll},
    {.name = "Alt+X", .key = Qt::Key_X, .isOn = &CalculatorWindow::fixedFont},
    {.name = "Alt+N", .key = Qt::Key_N, .isOn = &CalculatorWindow::noCalcPrompts},
};

}  // namespace

// One object serves all the tests, with init() and cleanup() run around each function and each
// data row. open() shows a calculator over the current services, and the tests reach its controls
// by name, send keys and clicks, and compare both the controls and window.state(). Modal windows
// block the call that opens them, so timers started beforehand look at them, press their buttons
// and close them.
class CalculatorWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void opensWithEveryControlAndCreatesTheDataFiles();
  void buttonsShowTheirTextsAndTooltips_data();
  void buttonsShowTheirTextsAndTooltips();
  void statusLineShowsTheStatusTipUnderThePointer_data();
  void statusLineShowsTheStatusTipUnderThePointer();
  void controlsHaveTheirFonts_data();
  void controlsHaveTheirFonts();
  void splashShowsAfterTheSettingsAndBeforeTheNamesAndTokens();
  void equalsKeyComputesAnywhereAndIsNeverTyped();
  void buttonsRunTheCalculatorOperations();
  void acceleratorKeysPressTheirControls();
  void acceleratorKeysTurnOnTheSwitches_data();
  void acceleratorKeysTurnOnTheSwitches();
  void escapeAndAltCClose();
  void resultBoxShowsFortyFiveCharactersUntilEdited();
  void scrollBarAndFontSwitches();
  void editMenuActsOnTheWholeFormula();
  void placementIsSavedOnCloseAndRestored();
  void placementOffTheDesktopIsMovedOntoIt();
  void helpChooserReportsAMissingManual();
  void insertedTokenLandsAtTheCaret();
  void insertButtonInsertsTheTokenChosenInTheBrowser();
  void reappliesTheDefaultThemeAfterTheConfiguration();
  void setupKeyOpensTheConfigurationAndTakesItsDefaultTheme();
  void configurationIsModalAndOpensOnce();
  void controlsFollowTheWindowWhenResized();
  void pastedAndTypedTextKeepsToTheFormulaBox();
  void screenReadersHearAMainWindowAndModalWindowsOverIt();

 private:
  CalculatorWindow& open();
  // Once the token browser runs, picks the token of that name (nullptr: its
  // close button).
  void pickInTokenBrowser(const char* name);
  void close();
  // Built from directory_ on each call, so it is valid only while a temporary directory exists.
  std::string iniPath() const { return Latin1(directory_->filePath(QStringLiteral("Zorv.ini"))); }

  std::unique_ptr<QTemporaryDir> directory_;
  // The working directory before the test, to which cleanup() returns.
  QString previousDirectory_;
  std::unique_ptr<zorv::settings::SettingsContext> settings_;
  std::unique_ptr<zorv::platform::IniFile> placement_;
  std::unique_ptr<zorv::engine::FormulaEngine> engine_;
  std::unique_ptr<zorv::windows::ScriptedDialogs> dialogs_;
  zorv::engine::FixedClock clock_{zorv::engine::LocalDateTime{2024, 3, 15, 12, 0, 0, 0}};
  zorv::windows::RecordingDocumentOpener documents_;
  ScriptedPrompt prompt_;
  // Declared last and so destroyed first, ahead of the members that were handed to it.
  std::unique_ptr<CalculatorWindow> window_;
};

void CalculatorWindowTest::init() {
  directory_ = std::make_unique<QTemporaryDir>();
  QVERIFY(directory_->isValid());
  previousDirectory_ = QDir::currentPath();
  // Files opened by a relative name also land in the temporary directory instead of where the test
  // was started.
  QDir::setCurrent(directory_->path());
  settings_ = std::make_unique<zorv::settings::SettingsContext>();
  placement_ = std::make_unique<zorv::platform::IniFile>(iniPath());
  engine_ = std::make_unique<zorv::engine::FormulaEngine>();
  dialogs_ = std::make_unique<zorv::windows::ScriptedDialogs>();
  // documents_ lives as long as the test object, so what an earlier test opened has to be cleared
  // by hand.
  documents_.opened.clear();
  prompt_ = {};
}

void CalculatorWindowTest::cleanup() {
  window_.reset();
  dialogs_.reset();
  engine_.reset();
  // Has to come before the directory is removed: Windows does not delete a directory that is a
  // process's current one.
  QDir::setCurrent(previousDirectory_);
  directory_.reset();
}

// Assigning over an existing window would destroy it only after the new one was built. Tests that
// open twice therefore close or reset the first window beforehand.
CalculatorWindow& CalculatorWindowTest::open() {
  window_ = std::make_unique<CalculatorWindow>(zorv::windows::CalculatorServices{
      *settings_, *placement_, *engine_, clock_, documents_, Latin1(directory_->path()),
      std::chrono::milliseconds(1), &prompt_});
  window_->Open();
  window_->activateWindow();
  // A window that does not become active in time only gives a warning, and the test goes on.
  if (!QTest::qWaitForWindowActive(window_.get()))
    qWarning("window not active");
  return *window_;
}

// Closes first, as a user would, so that the placement is saved, and then destroys the window.
// References and control pointers taken from it are invalid afterwards.
void CalculatorWindowTest::close() {
  window_->close();
  window_.reset();
}

void CalculatorWindowTest::opensWithEveryControlAndCreatesTheDataFiles() {
  CalculatorWindow& window = open();
  QVERIFY(window.isVisible());
  QCOMPARE(window.windowTitle(), QStringLiteral("Zorvik - Brevantis special edition"));
  QCOMPARE(window.windowName(), std::string("Win:Zorvik"));
  for (const char* name : {"?RESULT:PROMPT", "?STORE:PROMPT"}) {
    // The lookup by name is the whole check; the pointer is not used further.
    ZORV_CONTROL(found, QWidget, name);
  }
  ZORV_CONTROL(result, QLineEdit, "?RESULT");
  QCOMPARE(result->maxLength(), 45);
  ZORV_CONTROL(store, QLineEdit, "?STORE");
  QCOMPARE(store->maxLength(), 30);
  ZORV_CONTROL(formulaBox, QPlainTextEdit, "?FORMULA");
  ZORV_CONTROL(insertToken, QWidget, "?INSERTTOKEN");
  QVERIFY(insertToken->isEnabled());
  ZORV_CONTROL(setup, QWidget, "?SETUP");
  QVERIFY(setup->isEnabled());

  // The splash came and went; the start-up created the data files.
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  // init() starts with an empty directory, so these files can only have been created while the
  // window opened.
  for (const char* file : {"Zorv.xml", "category.ktb", "Formulas.ktb"}) {
    QVERIFY2(QFileInfo::exists(directory_->filePath(QString::fromLatin1(file))), file);
  }
  QCOMPARE(window.tokens().TokenCount(), 55);

  // No saved placement: centred on the screen.
  const QPoint centre = window.screen()->availableGeometry().center();
  // The distance is |dx| + |dy|. Two pixels are allowed because halving odd sizes rounds the
  // centres.
  QVERIFY((window.frameGeometry().center() - centre).manhattanLength() <= 2);
}

void CalculatorWindowTest::buttonsShowTheirTextsAndTooltips_data() {
  QTest::addColumn<zorv::windows::ExpectedButton>("button");
  // One row for each button, tagged with its control name, so a failure names the button and the
  // others are still checked.
  for (const zorv::windows::ExpectedButton& button : kButtons)
    QTest::newRow(button.name) << button;
}

void CalculatorWindowTest::buttonsShowTheirTextsAndTooltips() {
  QFETCH(zorv::windows::ExpectedButton, button);
  open();
  // The comparison takes a list of buttons; a span of length one over the fetched copy passes just
  // this row's button.
  ZORV_COMPARE_BUTTONS(QAbstractButton, std::span(&button, 1));
}

void CalculatorWindowTest::statusLineShowsTheStatusTipUnderThePointer_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("tip");
  for (const auto& [name, tip] : kStatusTips)
    QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(tip);
}

void CalculatorWindowTest::statusLineShowsTheStatusTipUnderThePointer() {
  QFETCH(QString, name);
  QFETCH(QString, tip);
  open();
  // Keeps the bytes alive in a named variable, since constData() points into them and the lookup
  // below uses that pointer.
  const QByteArray controlName = name.toLatin1();
  ZORV_CONTROL(statusLine, QLabel, "StatusLine");
  ZORV_CONTROL(check, QWidget, controlName.constData());
  QCOMPARE(check->statusTip(), tip);
  // Sends the event that Qt delivers when the pointer enters a control with a status tip, so the
  // test does not depend on a real pointer.
  QStatusTipEvent entered(check->statusTip());
  QApplication::sendEvent(check, &entered);
  QCOMPARE(statusLine->text(), tip);
  // The braces matter: with parentheses around QString() the line would declare a function instead
  // of an event.
  QStatusTipEvent left{QString()};
  ZORV_CONTROL(formula, QWidget, "?FORMULA");
  // An empty tip arriving through another control clears the line, as when the pointer moves on to
  // a control without a tip.
  QApplication::sendEvent(formula, &left);
  QCOMPARE(statusLine->text(), QString());
}

void CalculatorWindowTest::controlsHaveTheirFonts_data() {
  QTest::addColumn<int>("points");
  QTest::addColumn<bool>("bold");
  for (const ExpectedFont& font : kFonts)
    QTest::newRow(font.name) << font.points << font.bold;
}

void CalculatorWindowTest::controlsHaveTheirFonts() {
  QFETCH(int, points);
  QFETCH(bool, bold);
  open();
  // The row's tag is the control name, so the data needs columns for size and weight only.
  const char* name = QTest::currentDataTag();
  ZORV_CONTROL(named, QWidget, name);
  const QFont font = named->font();
  QVERIFY2(font.family() == QStringLiteral("Tahoma") && font.pointSize() == points &&
               font.bold() == bold,
           name);
}

void CalculatorWindowTest::splashShowsAfterTheSettingsAndBeforeTheNamesAndTokens() {
  // The flags start at the opposite of what is expected at the end: if the timer never sees the
  // splash, the checks fail instead of passing by default.
  bool splashSeen = false;
  bool settingsThere = false;
  bool tokensThere = true;
  int bindingError = 0;
  // Queued before open(), so it runs in the events handled while the window is still opening and
  // the splash is up.
  QTimer::singleShot(0, this, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<zorv::windows::SplashWindow*>(widget) != nullptr && widget->isVisible()) {
        splashSeen = true;
        settingsThere = QFileInfo::exists(directory_->filePath(QStringLiteral("Zorv.xml")));
        tokensThere = QFileInfo::exists(directory_->filePath(QStringLiteral("Formulas.ktb")));
        // Tries a bound name while the splash is visible. The error code is copied at once because
        // the compute after the opening replaces it.
        engine_->Compute("Memory");
        bindingError = engine_->ErrorCode();
      }
    }
  });
  open();
  QVERIFY(splashSeen);
  QVERIFY(settingsThere);
  QVERIFY(!tokensThere);
  QVERIFY(bindingError != 0);  // the names are bound after the splash
  engine_->Compute("Memory");
  // The same formula now computes without error, so the failure during the splash came from the
  // name not yet being bound.
  QCOMPARE(engine_->ErrorCode(), 0);
}

void CalculatorWindowTest::equalsKeyComputesAnywhereAndIsNeverTyped() {
  CalculatorWindow& window = open();
  ZORV_CONTROL(formula, QPlainTextEdit, "?FORMULA");
  ZORV_CONTROL(result, QLineEdit, "?RESULT");
  QTest::keyClicks(formula, "(2+3)*4");
  QTest::keyClick(formula, '=');
  // The = was taken as a command: the text has no trailing = although the key went to the box.
  QCOMPARE(formula->toPlainText(), QStringLiteral("(2+3)*4"));
  QCOMPARE(result->text(), QStringLiteral("20"));

  // From another control, and on Result itself (the formula Result+1).
  formula->setPlainText(QStringLiteral("Result+1"));
  ZORV_CONTROL(sto, QWidget, "?STO");
  // The key goes to a button that has nothing to do with computing. Result was 20, so Result+1
  // gives 21, and the next press, on the Result box, gives 22.
  QTest::keyClick(sto, '=');
  QCOMPARE(result->text(), QStringLiteral("21"));
  QTest::keyClick(result, '=');
  QCOMPARE(result->text(), QStringLiteral("22"));
  QCOMPARE(std::string(window.state().Result()), std::string("22"));
}

void CalculatorWindowTest::buttonsRunTheCalculatorOperations() {
  CalculatorWindow& window = open();
  ZORV_CONTROL(formula, QPlainTextEdit, "?FORMULA");
  ZORV_CONTROL(result, QLineEdit, "?RESULT");
  ZORV_CONTROL(memory, QLineEdit, "?STORE");
  // Finds the control again by name on each call and presses it with the mouse, so the button's
  // own handling runs rather than a method of the window.
  auto click = [this](const char* name) {
    ZORV_CONTROL(named, QWidget, name);
    QTest::mouseClick(named, Qt::LeftButton);
  };

  formula->setPlainText(QStringLiteral("1234.5"));
  click("?OK");
  QCOMPARE(result->text(), QStringLiteral("1234.5"));
  click("?STO");
  QCOMPARE(memory->text(), QStringLiteral("1234.5"));
  // Adds the result to memory: 1234.5 + 1234.5 = 2469. The result itself stays, as the dollar
  // format right after shows.
  click("?RPLUSS");
  QCOMPARE(memory->text(), QStringLiteral("2469"));
  click("?DOLLARFORMAT");
  QCOMPARE(result->text(), QStringLiteral("$1,234.50"));
  // Replaces the formatted $1,234.50 by the plain number held in memory.
  click("?RCL");
  QCOMPARE(result->text(), QStringLiteral("2469"));
  click("?SCLEAR");
  QCOMPARE(memory->text(), QString());

  // What the user types into a box is the field's value for the next action.
  result->clear();
  QTest::keyClicks(result, "4.9");
  click("?DATEFORMAT");
  QCOMPARE(std::string(window.state().Result()).empty(), false);
  // A small number such as 4.9 counts as a day in 1801. Only the year at the end is compared,
  // which leaves the rest of the date's layout open.
  QVERIFY(result->text().endsWith(QStringLiteral("1801")));

  result->clear();
  QTest::keyClicks(result, "  7 ");
  click("?TOCLIPBOARD");
  // The copy has the blanks around 7 removed, while the box keeps them, as the check after the
  // first C&E shows.
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("7"));

  click("?CLEAR");  // clears the formula first
  QCOMPARE(formula->toPlainText(), QString());
  QCOMPARE(result->text(), QStringLiteral("  7 "));
  click("?CLEAR");  // then the result
  QCOMPARE(result->text(), QString());
}

void CalculatorWindowTest::acceleratorKeysPressTheirControls() {
  CalculatorWindow& window = open();
  ZORV_CONTROL(formula, QPlainTextEdit, "?FORMULA");
  ZORV_CONTROL(memory, QLineEdit, "?STORE");
  // A mnemonic presses its button with an animated click, a moment later.
  formula->setPlainText(QStringLiteral("6"));
  // Gives Result the value 6, from which the values expected further down follow.
  QTest::keyClick(formula, '=');

  QTest::keyClick(&window, Qt::Key_T, Qt::AltModifier);
  QTRY_COMPARE(memory->text(), QStringLiteral("6"));
  // Memory becomes 6 + 6 = 12. The formula is checked afterwards to make sure that the plus was
  // not typed into the box that received the key.
  QTest::keyClick(formula, Qt::Key_Plus, Qt::AltModifier | Qt::KeypadModifier);
  QTRY_COMPARE(memory->text(), QStringLiteral("12"));
  QTRY_COMPARE(formula->toPlainText(), QStringLiteral("6"));
  QTest::keyClick(&window, Qt::Key_L, Qt::AltModifier);
  ZORV_CONTROL(result, QLineEdit, "?RESULT");
  QTRY_COMPARE(result->text(), QStringLiteral("12"));
  QTest::keyClick(&window, Qt::Key_Dollar, Qt::AltModifier);
  QTRY_COMPARE(result->text(), QStringLiteral("$12.00"));
  // Recalls the plain 12, so that the date format starts from a number instead of from the text
  // $12.00.
  QTest::keyClick(&window, Qt::Key_L, Qt::AltModifier);
  QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
  QTRY_VERIFY(result->text().endsWith(QStringLiteral("1801")));
  QTest::keyClick(&window, Qt::Key_M, Qt::AltModifier);
  QTRY_COMPARE(memory->text(), QString());
  QTest::keyClick(&window, Qt::Key_E, Qt::AltModifier);
  QTRY_COMPARE(formula->toPlainText(), QString());
}

void CalculatorWindowTest::acceleratorKeysTurnOnTheSwitches_data() {
  QTest::addColumn<int>("row");
  // The rows carry an index into kSwitchKeys, and the test takes the key and the getter from the
  // entry at that index.
  for (int row = 0; row < static_cast<int>(std::size(kSwitchKeys)); ++row)
    QTest::newRow(kSwitchKeys[row].name) << row;
}

void CalculatorWindowTest::acceleratorKeysTurnOnTheSwitches() {
  QFETCH(int, row);
  const SwitchKey& expected = kSwitchKeys[row];
  CalculatorWindow& window = open();
  QTest::keyClick(&window, expected.key, Qt::AltModifier);
  // The parentheses around window.*isOn are required, because a call binds tighter than .* does.
  // The check is repeated for a while, since the switch may turn on a moment after the key.
  QTRY_VERIFY((window.*expected.isOn)());
}

void CalculatorWindowTest::escapeAndAltCClose() {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  // Both ways of closing run through the same steps, each with a window of its own.
  for (const Case& c : {Case{.name = "Esc", .key = Qt::Key_Escape, .modifiers = Qt::NoModifier},
                        Case{.name = "Alt+C", .key = Qt::Key_C, .modifiers = Qt::AltModifier}}) {
    CalculatorWindow& window = open();
    ZORV_CONTROL(formula, QPlainTextEdit, "?FORMULA");
    QTest::keyClick(formula, c.key, c.modifiers);
    QTRY_VERIFY2(!window.isVisible(), c.name);
    // The entry in the placement file shows that the window really closed and saved, and was not
    // merely hidden.
    QVERIFY2(placement_->HasKey("Win:Zorvik", "Maximize"), c.name);
    window_.reset();
    // Without this the entry saved by the first case would satisfy the check of the second.
    placement_->RemoveSection("Win:Zorvik");
  }
}

void CalculatorWindowTest::resultBoxShowsFortyFiveCharactersUntilEdited() {
  CalculatorWindow& window = open();
  const std::string sixty(60, 'x');
  ZORV_CONTROL(formula, QPlainTextEdit, "?FORMULA");
  // The quotes make the formula a text constant, so its result is the 60 characters themselves.
  formula->setPlainText(QString::fromLatin1("'" + sixty + "'"));
  ZORV_CONTROL(ok, QWidget, "?OK");
  QTest::mouseClick(ok, Qt::LeftButton);
  ZORV_CONTROL(result, QLineEdit, "?RESULT");
  QCOMPARE(result->text(), QString(45, QLatin1Char('x')));
  // The box shows 45 characters but the calculator still holds all 60; the display limit does not
  // shorten the value.
  QCOMPARE(std::string(window.state().Result()), sixty);

  // Memory keeps it whole as well; its box shows 30.
  ZORV_CONTROL(sto, QWidget, "?STO");
  QTest::mouseClick(sto, Qt::LeftButton);
  ZORV_CONTROL(store, QLineEdit, "?STORE");
  QCOMPARE(store->text(), QString(30, QLatin1Char('x')));
  QCOMPARE(std::string(window.state().Memory()), sixty);

  result->setFocus();
  // Puts the caret at the end, so that Backspace takes the last of the 45 characters shown.
  QTest::keyClick(result, Qt::Key_End);
  QTest::keyClick(result, Qt::Key_Backspace);
  // Once edited, the box's text becomes the value: 45 - 1 = 44 characters, and the 15 that were
  // never shown are gone.
  QCOMPARE(std::string(window.state().Result()), std::string(44, 'x'));

  // Windows-1252 text reaches the core as its bytes; text outside it that
  // gets past the typing filter as '?'.
  result->clear();
  QTest::keyClick(result, '5');
  // The euro sign is sent as the text of a key event without a key code of its own. In
  // Windows-1252 it is the single byte 0x80, which is what the state must hold.
  QTest::sendKeyEvent(QTest::Click, result, Qt::Key_unknown, QString(QChar(0x20AC)),
                      Qt::NoModifier);
  QCOMPARE(std::string(window.state().Result()), std::string("5\x80"));
  QCOMPARE(result->text(), QString::fromUtf8("5€"));
  // A Greek capital omega has no byte in Windows-1252, so the calculator's copy receives a
  // question mark in its place.
  QTest::sendKeyEvent(QTest::Click, result, Qt::Key_unknown, QString(QChar(0x03A9)),
                      Qt::NoModifier);
  QCOMPARE(std::string(window.state().Result()), std::string("5\x80?"));
  formula->clear();
  QTest::keyClicks(formula, "1+");
  QTest::sendKeyEvent(QTest::Click, formula, Qt::Key_unknown, QString(QChar(0x03C0)),
                      Qt::NoModifier);
  QTest::keyClick(formula, '2');
  // In the formula box the replacement is visible as well: the box and the state hold the same
  // 1+?2.
  QCOMPARE(formula->toPlainText(), QStringLiteral("1+?2"));
  QCOMPARE(window.state().Formula(), std::string("1+?2"));
}

void CalculatorWindowTest::scrollBarAndFontSwitches() {
  CalculatorWindow& window = open();
  ZORV_CONTROL(formula, QPlainTextEdit, "?FORMULA");
  QCOMPARE(formula->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  QCOMPARE(formula->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  ZORV_CONTROL(lr, zorv::windows::ThemedCheckBox, "?LRSCROLL");
  ZORV_CONTROL(ud, zorv::windows::ThemedCheckBox, "?UDSCROLL");
  // Each switch is clicked twice in this test, on here and off below, so both directions are
  // covered.
  QTest::mouseClick(lr, Qt::LeftButton);
  QTest::mouseClick(ud, Qt::LeftButton);
  QCOMPARE(formula->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QCOMPARE(formula->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // Long lines must not wrap once the horizontal bar is on, or there would be nothing to scroll
  // sideways.
  QCOMPARE(formula->lineWrapMode(), QPlainTextEdit::NoWrap);
  QVERIFY(lr->showsOnIcon());
  QTest::mouseClick(lr, Qt::LeftButton);
  QTest::mouseClick(ud, Qt::LeftButton);
  QCOMPARE(formula->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  QCOMPARE(formula->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  QVERIFY(!ud->showsOnIcon());

  const zorv::settings::ThemeRecord& theme = settings_->current;
  // Remembered so that the last click on the font switch can be checked to bring back the same
  // family.
  const QString proportional = formula->font().family();
  QCOMPARE(proportional,
           zorv::windows::ThemeFont(theme.fontName, theme.fontSize, theme.fontStyle).family());
  ZORV_CONTROL(fixedFont, QWidget, "?FIXEDFONT");
  QTest::mouseClick(fixedFont, Qt::LeftButton);
  QVERIFY(window.fixedFont());
  // The fixed font comes from the theme's ffont fields, the normal one from its font fields.
  QCOMPARE(formula->font().family(),
           zorv::windows::ThemeFont(theme.ffontName, theme.ffontSize, theme.ffontStyle).family());
  QTest::mouseClick(fixedFont, Qt::LeftButton);
  QCOMPARE(formula->font().family(), proportional);

  ZORV_CONTROL(prompts, zorv::windows::ThemedCheckBox, "?GLO:NOCALCPROMPTS");
  QTest::mouseClick(prompts, Qt::LeftButton);
  QVERIFY(window.noCalcPrompts());
  QVERIFY(prompts->showsOnIcon());
}

void CalculatorWindowTest::editMenuActsOnTheWholeFormula() {
  CalculatorWindow& window = open();
  ZORV_CONTROL(formula, QPlainTextEdit, "?FORMULA");
  QClipboard* clipboard = QGuiApplication::clipboard();
  QMenu* menu = window.editMenu();
  QVERIFY(menu != nullptr);
  QStringList items;
  for (QAction* action : menu->actions())
    items << action->text();
  // Also fixes the order, on which the index given to trigger() rests: 0 Cut, 1 Copy, 2 Paste, 3
  // Delete, 4 Select All.
  QCOMPARE(items.join(QLatin1Char('|')), QStringLiteral("Cut|Copy|Paste|Delete|Select All"));
  auto trigger = [menu](int index) { menu->actions().at(index)->trigger(); };

  // The right mouse button on the formula box opens this menu, not the
  // box's own; the box has the focus once it closed.
  bool menuShown = false;
  // Queued before the right click, because sending that event does not return while the menu is
  // open. The timer notes which popup is up and closes it.
  QTimer::singleShot(0, this, [&menuShown, menu] {
    menuShown = QApplication::activePopupWidget() == menu;
    menu->close();
  });
  ZORV_CONTROL(sto, QWidget, "?STO");
  // Moves the focus away from the formula box first; otherwise the check after the menu closed
  // would prove nothing.
  sto->setFocus();
  // The event carries the point twice, in the viewport's own coordinates and in those of the
  // screen.
  QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(5, 5),
                               formula->viewport()->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(formula->viewport(), &rightClick);
  QVERIFY(menuShown);
  QCOMPARE(window.focusWidget(), formula);

  formula->setPlainText(QStringLiteral("1+2+3"));
  QTextCursor cursor = formula->textCursor();
  cursor.setPosition(1);
  cursor.setPosition(3, QTextCursor::KeepAnchor);  // only "+2" selected
  formula->setTextCursor(cursor);
  trigger(0);  // Cut
  // All five characters are on the clipboard although only "+2" was selected: the menu disregards
  // the selection.
  QCOMPARE(clipboard->text(), QStringLiteral("1+2+3"));
  QCOMPARE(formula->toPlainText(), QString());
  QVERIFY(window.state().Formula().empty());

  trigger(2);  // Paste
  QCOMPARE(formula->toPlainText(), QStringLiteral("1+2+3"));
  formula->setPlainText(QStringLiteral("9*9"));
  trigger(1);  // Copy
  QCOMPARE(clipboard->text(), QStringLiteral("9*9"));
  trigger(4);  // Select All
  QCOMPARE(formula->textCursor().selectedText(), QStringLiteral("9*9"));
  trigger(3);  // Delete
  QCOMPARE(formula->toPlainText(), QString());

  clipboard->setText(QString(7000, QLatin1Char('1')));
  trigger(2);
  // 7000 characters are cut to the 5999 that the formula holds, in the calculator's copy as well
  // as in the box.
  QCOMPARE(window.state().Formula().size(), std::size_t{5999});
  QCOMPARE(formula->toPlainText().size(), qsizetype{5999});

  // The menu is gone once the window closed.
  close();
}

void CalculatorWindowTest::placementIsSavedOnCloseAndRestored() {
  open();
  window_->resize(520, 430);
  window_->move(40, 30);
  // Read back instead of assuming 40,30, since the window system may place the window elsewhere.
  const QPoint position = window_->pos();
  close();

  const zorv::platform::IniFile& ini = *placement_;
  QCOMPARE(ini.Read("Win:Zorvik", "Maximize"), std::string("No"));
  QCOMPARE(ini.Read("Win:Zorvik", "Minimize"), std::string("No"));
  QCOMPARE(ini.ReadInt("Win:Zorvik", "XPos"), position.x());
  QCOMPARE(ini.ReadInt("Win:Zorvik", "YPos"), position.y());
  QCOMPARE(ini.ReadInt("Win:Zorvik", "Width"), 520);
  QCOMPARE(ini.ReadInt("Win:Zorvik", "Height"), 430);

  // A new window over the same placement file has to take up the saved position and size.
  open();
  QCOMPARE(window_->pos(), position);
  QCOMPARE(window_->size(), QSize(520, 430));
  window_->showMaximized();
  close();
  QCOMPARE(ini.Read("Win:Zorvik", "Maximize"), std::string("Yes"));
  // The position and size saved by the first close are removed when the window closes maximized,
  // so no stale values remain beside Maximize=Yes.
  QVERIFY(!ini.HasKey("Win:Zorvik", "XPos"));
  QVERIFY(!ini.HasKey("Win:Zorvik", "Width"));

  open();
  QVERIFY(window_->isMaximized());
}

void CalculatorWindowTest::placementOffTheDesktopIsMovedOntoIt() {
  placement_->Write("Win:Zorvik", "Maximize", "No");
  // Too far left in one direction and far too low in the other, so both coordinates need
  // correcting.
  placement_->WriteInt("Win:Zorvik", "XPos", -300);
  placement_->WriteInt("Win:Zorvik", "YPos", 100000);
  CalculatorWindow& window = open();
  // Held as a copy, because it is used again after this window is closed and a second one opened.
  const QRect desktop = window.screen()->availableGeometry();
  // The frame is compared, not just the inside, so the title bar and borders have to be on the
  // screen too.
  QVERIFY2(desktop.contains(window.frameGeometry()),
           qPrintable(QStringLiteral("%1,%2").arg(window.x()).arg(window.y())));
  close();

  // A damaged size opens a window that fits the screen, and the reduced
  // size is what is saved.
  placement_->WriteInt("Win:Zorvik", "XPos", 40);
  placement_->WriteInt("Win:Zorvik", "YPos", 30);
  placement_->WriteInt("Win:Zorvik", "Width", 99999);
  placement_->WriteInt("Win:Zorvik", "Height", 99999);
  CalculatorWindow& wide = open();
  QVERIFY2(desktop.contains(wide.frameGeometry()),
           qPrintable(QStringLiteral("%1x%2").arg(wide.width()).arg(wide.height())));
  close();
  // The saved width is what the window really had, no longer the 99999 written above.
  QVERIFY(placement_->ReadInt("Win:Zorvik", "Width", 0) <= desktop.width());
  QVERIFY(placement_->ReadInt("Win:Zorvik", "Height", 0) <= desktop.height());
}

void CalculatorWindowTest::helpChooserReportsAMissingManual() {
  open();
  bool chooserSeen = false;
  // The click on Help does not return until the chooser closes, so the timer has to be queued
  // first. It presses the manual's button from within the chooser's event loop.
  QTimer::singleShot(0, this, [&chooserSeen] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* chooser = qobject_cast<zorv::windows::HelpChooser*>(widget);
      if (chooser != nullptr && chooser->isVisible()) {
        chooserSeen = true;
        chooser->pdfButton()->click();
      }
    }
  });
  ZORV_CONTROL(help, QWidget, "?HELP");
  QTest::mouseClick(help, Qt::LeftButton);
  QVERIFY(chooserSeen);
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  // With the file missing nothing is passed on to be opened; the message is the only outcome.
  QVERIFY(documents_.opened.empty());
  // The scripted dialogs record a message instead of showing it, so the test can read its title
  // and text without a box to dismiss.
  const auto& shown = dialogs_->Shown();
  QCOMPARE(shown.size(), std::size_t{1});
  QCOMPARE(shown[0].title, std::string("Error!"));
  QCOMPARE(shown[0].text, std::string("/Zorv.Pdf is not located in your instatllation directory!"));
  // The chooser keeps its placement in the calculator's placement file.
  QCOMPARE(placement_->Read("Win:MainHelp", "Maximize"), std::string("No"));
  QVERIFY(placement_->HasKey("Win:MainHelp", "XPos"));
}

void CalculatorWindowTest::insertedTokenLandsAtTheCaret() {
  CalculatorWindow& window = open();
  ZORV_CONTROL(formula, QPlainTextEdit, "?FORMULA");
  formula->setPlainText(QStringLiteral("1+"));
  formula->moveCursor(QTextCursor::End);
  // The word that stands for a cancelled prompt, and an empty text on the next line, both leave
  // the formula as it is.
  window.InsertTokenText("UserCancel", 0);
  window.InsertTokenText("", 0);
  QCOMPARE(formula->toPlainText(), QStringLiteral("1+"));

  // With prompts on the caret stays after the text; with them off it moves
  // back to where the removed placeholder stood.
  window.InsertTokenText("SQRT(4)", 2);
  // The offset of 2 is not applied while prompts are on: the caret is at 9, the length of
  // 1+SQRT(4).
  QCOMPARE(formula->textCursor().position(), 9);
  ZORV_CONTROL(noPrompts, QWidget, "?GLO:NOCALCPROMPTS");
  QTest::mouseClick(noPrompts, Qt::LeftButton);
  window.InsertTokenText("SIN(*Deg2Rad)", 9);
  QCOMPARE(formula->toPlainText(), QStringLiteral("1+SQRT(4)SIN(*Deg2Rad)"));
  // The text now ends at 9 + 13 = 22, and 9 characters back from there is 13, just behind "SIN(".
  QCOMPARE(formula->textCursor().position(), 13);
  QCOMPARE(window.state().Formula(), std::string("1+SQRT(4)SIN(*Deg2Rad)"));
}

void CalculatorWindowTest::pickInTokenBrowser(const char* name) {
  // Repeats every 10 ms until the browser is visible, so it does not matter how long the browser
  // takes to appear after the button is pressed.
  auto* timer = new QTimer(this);
  timer->setInterval(10);
  connect(timer, &QTimer::timeout, this, [timer, name] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* browser = qobject_cast<zorv::windows::TokenBrowser*>(widget);
      if (browser == nullptr || !browser->isVisible())
        continue;
      // Stopped before a button is pressed, so that events handled during the click cannot start a
      // second choice.
      timer->stop();
      // The timer is deleted later because this code runs inside its own signal.
      timer->deleteLater();
      if (name == nullptr) {
        browser->closeButton()->click();
        return;
      }
      // Selects by the token's name rather than by a fixed row, so the order of the list does not
      // matter.
      for (int row = 0; row < browser->model().rowCount(); ++row) {
        if (browser->model().row(row).token.name == name)
          browser->setCurrentRow(row);
      }
      browser->selectButton()->click();
      return;
    }
  });
  timer->start();
}

void CalculatorWindowTest::insertButtonInsertsTheTokenChosenInTheBrowser() {
  CalculatorWindow& window = open();
  ZORV_CONTROL(formula, QPlainTextEdit, "?FORMULA");
  ZORV_CONTROL(insert, QPushButton, "?INSERTTOKEN");
  formula->setPlainText(QStringLiteral("1+"));
  formula->moveCursor(QTextCursor::End);

  // Leaving the browser by its close button inserts nothing.
  pickInTokenBrowser(nullptr);
  insert->click();
  QCOMPARE(formula->toPlainText(), QStringLiteral("1+"));
  // The formula box has the focus again, so typing can go on at the caret.
  QCOMPARE(window.focusWidget(), formula);

  // A prompted token arrives filled in, at the caret.
  prompt_.answers = {"3"};
  pickInTokenBrowser("Area of a circle");
  insert->click();
  // One question was asked, with the placeholder in its brackets; the answer 3 then stands in its
  // place in (Pi*3^2).
  QCOMPARE(prompt_.asked, std::vector<std::string>{"[NRadius of the circle]"});
  QCOMPARE(formula->toPlainText(), QStringLiteral("1+(Pi*3^2)"));
  QCOMPARE(window.state().Formula(), std::string("1+(Pi*3^2)"));

  // A cancelled prompt inserts nothing.
  prompt_.answers = {"UserCancel"};
  pickInTokenBrowser("Area of a circle");
  insert->click();
  QCOMPARE(formula->toPlainText(), QStringLiteral("1+(Pi*3^2)"));

  // With token prompts off the protected token loses its placeholder and
  // the caret lands where it stood.
  prompt_.asked.clear();
  ZORV_CONTROL(noPrompts, QWidget, "?GLO:NOCALCPROMPTS");
  QTest::mouseClick(noPrompts, Qt::LeftButton);
  formula->setPlainText(QString());
  pickInTokenBrowser("SIN()");
  insert->click();
  QCOMPARE(prompt_.asked, std::vector<std::string>{});
  QCOMPARE(formula->toPlainText(), QStringLiteral("SIN(*Deg2Rad)"));
  QCOMPARE(formula->textCursor().position(), 4);
}

void CalculatorWindowTest::reappliesTheDefaultThemeAfterTheConfiguration() {
  CalculatorWindow& window = open();
  ZORV_CONTROL(formula, QPlainTextEdit, "?FORMULA");
  // The frame around the box carries the fill and border colours that are compared further down.
  const zorv::windows::FrameBox* frame = zorv::windows::FrameBox::Of(*formula);
  QVERIFY(frame != nullptr);
  QCOMPARE(window.wallpaper(), settings_->current.wallpaper);

  // What the configuration window leaves behind: another default theme,
  // with reverse text and a border colour of its own.
  zorv::settings::ThemeRecord green;
  // Fills green with the stored theme 4. It is a copy, so a change to it takes effect only through
  // Put().
  QVERIFY(settings_->themes.Get(4, green));
  green.reverseText = 1;
  green.revText = zorv::MakeColour(0, 0, 160);
  green.border = zorv::MakeColour(10, 20, 30);
  QVERIFY(settings_->themes.Put(4, green));
  settings_->defaults.defaultNs = 4;

  // Nothing on the window has changed up to here; this call takes the new default from the
  // settings and applies it.
  window.ReapplyTheme();
  QCOMPARE(settings_->current.id, 4);
  QCOMPARE(window.wallpaper(), green.wallpaper);
  QCOMPARE(frame->fillColour(), zorv::windows::ToQColor(green.bg));
  ZORV_CONTROL(result, QWidget, "?RESULT");
  QCOMPARE(zorv::windows::FrameBox::Of(*result)->borderColour(), QColor(10, 20, 30));
  for (const char* name : {"?RESULT:PROMPT", "?OK", "?FIXEDFONT", "?HELP"}) {
    ZORV_CONTROL(text, QWidget, name);
    // The colour is read through each widget's own foreground role, since labels and buttons draw
    // their text in different palette roles.
    QCOMPARE(text->palette().color(QPalette::Active, text->foregroundRole()), QColor(0, 0, 160));
  }
  // The whole theme, as the opening applies it: the formula box's field
  // colours and note font, and every themed check box.
  QCOMPARE(formula->palette().color(QPalette::Active, QPalette::Base),
           zorv::windows::ToQColor(green.bg));
  QCOMPARE(formula->font().family(), QString::fromStdString(green.fontName));
  for (const char* name : {"?FIXEDFONT", "?GLO:NOCALCPROMPTS", "?LRSCROLL", "?UDSCROLL"}) {
    ZORV_CONTROL(check, QWidget, name);
    QCOMPARE(check->palette().color(QPalette::Active, check->backgroundRole()),
             zorv::windows::ToQColor(green.bg));
  }

  // Back to a theme without reverse text: the text is black again, also on
  // the controls outside the alternate text list.
  green.reverseText = 0;
  // Stored again because ReapplyTheme() works from the stored theme, not from this local copy.
  QVERIFY(settings_->themes.Put(4, green));
  window.ReapplyTheme();
  for (const char* name : {"?RESULT:PROMPT", "?HELP", "?UDSCROLL"}) {
    ZORV_CONTROL(text, QWidget, name);
    QCOMPARE(text->palette().color(QPalette::Active, text->foregroundRole()), QColor(Qt::black));
  }
}

void CalculatorWindowTest::setupKeyOpensTheConfigurationAndTakesItsDefaultTheme() {
  CalculatorWindow& window = open();
  bool configSeen = false;
  QTimer poll;
  poll.setInterval(5);
  connect(&poll, &QTimer::timeout, [&configSeen] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* config = qobject_cast<zorv::windows::ConfigWindow*>(widget);
      // configSeen keeps the buttons from being pressed twice, as the timer goes on firing until
      // it is stopped.
      if (config != nullptr && config->isVisible() && !configSeen) {
        configSeen = true;
        // Green, then OK.
        config->control<QToolButton>(4)->click();
        config->control<QToolButton>(zorv::windows::ConfigWindow::kOk)->click();
      }
    }
  });
  poll.start();
  QTest::keyClick(&window, Qt::Key_F2);
  QTRY_VERIFY(configSeen);
  // Waits until the configuration window is gone before the settings are compared.
  QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
  poll.stop();
  QCOMPARE(settings_->defaults.defaultNs, 4);
  QCOMPARE(settings_->current.id, 4);
  QCOMPARE(window.wallpaper(), std::string("~Green.bmp"));
  ZORV_CONTROL(formula, QWidget, "?FORMULA");
  QCOMPARE(zorv::windows::FrameBox::Of(*formula)->fillColour(),
           zorv::windows::ToQColor(settings_->current.bg));
}

void CalculatorWindowTest::configurationIsModalAndOpensOnce() {
  CalculatorWindow& window = open();
  ZORV_CONTROL(formula, QPlainTextEdit, "?FORMULA");
  formula->setPlainText(QStringLiteral("1+2"));
  int configsSeen = 0;
  bool checked = false;
  QTimer poll;
  poll.setInterval(5);
  connect(&poll, &QTimer::timeout, [&] {
    auto* config = qobject_cast<zorv::windows::ConfigWindow*>(QApplication::activeModalWidget());
    if (config == nullptr || checked)
      return;
    // Set before the keys are sent: they may let further events run, and the timer must not enter
    // this part again.
    checked = true;
    // Modal from the moment it shows: keys for the calculator go nowhere
    // (F2, C&E, Alt+C), and a second request (here the button pressed by
    // a timer) opens no second copy.
    QWindow* beneath = window.windowHandle();
    // Sent to the QWindow and not to a widget, so that Qt treats the key as input for a window
    // beneath a modal one.
    QTest::keyClick(beneath, Qt::Key_F2);
    QTest::keyClick(beneath, Qt::Key_E, Qt::AltModifier);
    ZORV_CONTROL(setup, QToolButton, "?SETUP");
    // click() presses the button from code, which a modal window on top does not prevent, so the
    // refusal has to come from the calculator.
    setup->click();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<zorv::windows::ConfigWindow*>(widget) != nullptr && widget->isVisible())
        ++configsSeen;
    }
    QVERIFY(window.isVisible());
    // Neither F2 nor Alt+E changed anything: C&E would have cleared the formula.
    QCOMPARE(formula->toPlainText(), QStringLiteral("1+2"));
    // Alt+C reaches the window on top, whose Cancel it is too: the
    // configuration window closes, the calculator stays.
    QTest::keyClick(beneath, Qt::Key_C, Qt::AltModifier);
    QVERIFY(!config->isVisible());
    QVERIFY(window.isVisible());
  });
  poll.start();
  QTest::keyClick(&window, Qt::Key_F2);
  QTRY_VERIFY(checked);
  QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
  poll.stop();
  QCOMPARE(configsSeen, 1);
  QVERIFY(window.isVisible());
  // The name is no longer marked as running, so the configuration can be opened another time.
  QVERIFY(!zorv::windows::ThemedWindow::IsRunning("Win:Config"));
}

// The calculator is announced as the program's window; each window opened
// from it as a dialog that is modal.
void CalculatorWindowTest::screenReadersHearAMainWindowAndModalWindowsOverIt() {
  CalculatorWindow& window = open();
  QAccessibleInterface* calculator = QAccessible::queryAccessibleInterface(&window);
  QCOMPARE(calculator->role(), QAccessible::Window);
  QVERIFY(!calculator->state().modal);
  const struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } kOpened[] = {
      {"Win:Config", Qt::Key_F2, Qt::NoModifier},
      {"Win:MainHelp", Qt::Key_H, Qt::AltModifier},
      {"Brw:CalcTokens", Qt::Key_I, Qt::AltModifier},
  };
  for (const auto& opened : kOpened) {
    // Empty until a modal window was examined, and new for each of the three windows, so an
    // earlier answer cannot count for a later one.
    std::optional<std::pair<QAccessible::Role, bool>> heard;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, [&] {
      auto* top = qobject_cast<zorv::windows::ThemedWindow*>(QApplication::activeModalWidget());
      // Skips the ticks before the window is up and those after it was examined.
      if (top == nullptr || top == &window || heard)
        return;
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(top);
      // Role and state are copied out before reject(), because the interface belongs to a window
      // that is about to close.
      heard.emplace(accessible->role(), accessible->state().modal);
      QCOMPARE(top->windowName(), std::string(opened.name));
      top->reject();
    });
    poll.start();
    // The window just closed had the activation, so the calculator takes it back before the next
    // key is sent.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ZORV_CONTROL(formula, QPlainTextEdit, "?FORMULA");
    QTest::keyClick(formula, opened.key, opened.modifiers);
    QTRY_VERIFY2(heard.has_value(), opened.name);
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
    poll.stop();
    QCOMPARE(heard->first, QAccessible::Dialog);
    QVERIFY2(heard->second, opened.name);
  }
}

void CalculatorWindowTest::controlsFollowTheWindowWhenResized() {
  CalculatorWindow& window = open();
  // Lets the layout settle, so that the geometries noted below are the final ones for this size.
  QApplication::processEvents();
  const char* names[] = {
      "?FORMULA",  "?RESULT",   "?STORE",       "?HELP",      "?SETUP",
      "?OK",       "?CLEAR",    "?STO",         "?FIXEDFONT", "?GLO:NOCALCPROMPTS",
      "?LRSCROLL", "?UDSCROLL", "?CANCELBUTTON"};
  std::map<std::string, QRect> before;
  for (const char* name : names) {
    ZORV_CONTROL(named, QWidget, name);
    before[name] = named->geometry();
  }

  // Width and height grow by different amounts, so a control that follows the wrong direction
  // shows up in the numbers.
  const QSize grow(120, 80);
  window.resize(window.size() + grow);
  QApplication::processEvents();
  // Every control was found above.
  auto moved = [&](const char* name) {
    const QRect now =
        zorv::windows::RequiredControl<QWidget>(window, name, ZORV_TEST_PLACE)->geometry();
    const QRect was = before[name];
    return std::tuple{now.left() - was.left(), now.top() - was.top(), now.width() - was.width(),
                      now.height() - was.height()};
  };
  struct Rule {
    const char* name;
    int dx, dy, dw, dh;
  };
  // The formula box grows both ways and the two value boxes in width only. The others keep their
  // size and follow the right edge, the bottom edge or both, except ?STO, which stays put. For
  // ?HELP the expected change is 120, 0, 0, 0.
  const Rule rules[] = {
      {"?FORMULA", 0, 0, grow.width(), grow.height()},
      {"?RESULT", 0, 0, grow.width(), 0},
      {"?STORE", 0, 0, grow.width(), 0},
      {"?HELP", grow.width(), 0, 0, 0},
      {"?SETUP", grow.width(), 0, 0, 0},
      {"?OK", 0, grow.height(), 0, 0},
      {"?CLEAR", 0, grow.height(), 0, 0},
      {"?FIXEDFONT", 0, grow.height(), 0, 0},
      {"?GLO:NOCALCPROMPTS", 0, grow.height(), 0, 0},
      {"?LRSCROLL", grow.width(), grow.height(), 0, 0},
      {"?UDSCROLL", grow.width(), grow.height(), 0, 0},
      {"?CANCELBUTTON", grow.width(), grow.height(), 0, 0},
      {"?STO", 0, 0, 0, 0},
  };
  for (const Rule& rule : rules) {
    const auto [dx, dy, dw, dh] = moved(rule.name);
    // All four differences are checked together, so that a failure reports the complete movement
    // of the control.
    QVERIFY2(dx == rule.dx && dy == rule.dy && dw == rule.dw && dh == rule.dh,
             qPrintable(QStringLiteral("%1 moved by %2,%3 and grew by %4,%5")
                            .arg(QString::fromLatin1(rule.name))
                            .arg(dx)
                            .arg(dy)
                            .arg(dw)
                            .arg(dh)));
  }
}

// With the program's entry filter: a paste reaches the formula box cut to
// its 5999 characters, and a character outside Windows-1252 is not taken,
// with the reason in the status line.
void CalculatorWindowTest::pastedAndTypedTextKeepsToTheFormulaBox() {
  // Belongs to the application and not to the window, so it also acts on later windows until it is
  // deleted at the end of this test.
  zorv::windows::PlainTextPaste::InstallFor(*QCoreApplication::instance());
  CalculatorWindow& window = open();
  ZORV_CONTROL(formula, QPlainTextEdit, "?FORMULA");
  formula->setFocus();
  QTest::keyClicks(formula, "1+");
  int largestInsert = 0;
  // The last argument is the number of characters added by one change; the largest is kept to see
  // how much reached the document at once.
  connect(formula->document(), &QTextDocument::contentsChange, this,
          [&largestInsert](int, int, int added) { largestInsert = qMax(largestInsert, added); });
  QGuiApplication::clipboard()->setText(QString(1000000, QLatin1Char('7')));
  QTest::keySequence(formula, QKeySequence::Paste);
  // Two characters were typed, so 5999 - 2 = 5997 of the million fit.
  QCOMPARE(window.state().Formula(), "1+" + std::string(5997, '7'));
  QCOMPARE(formula->toPlainText().size(), 5999);
  // Shows that the paste was cut before it was inserted, not inserted whole and shortened
  // afterwards.
  QVERIFY(largestInsert <= 5997);

  formula->clear();
  QTest::keyClicks(formula, "1+");
  QTest::sendKeyEvent(QTest::Click, formula, Qt::Key_unknown, QString(QChar(0x03A9)),
                      Qt::NoModifier);
  // With the filter in place the omega is dropped altogether; without it,
  // resultBoxShowsFortyFiveCharactersUntilEdited() gets a question mark.
  QCOMPARE(window.state().Formula(), std::string("1+"));
  ZORV_CONTROL(statusLine, QLabel, "StatusLine");
  QVERIFY(statusLine->text().endsWith(QStringLiteral(" is not in Windows-1252")));
  // The edit menu's Paste likewise, and it takes the euro sign.
  statusLine->clear();
  QGuiApplication::clipboard()->setText(QStringLiteral("3") + QChar(0x03A9));
  window.editMenu()->actions().at(2)->trigger();
  // The paste is refused as a whole: the 3 in front of the omega is not taken either, and the old
  // formula stays.
  QCOMPARE(window.state().Formula(), std::string("1+"));
  QVERIFY(statusLine->text().endsWith(QStringLiteral(" is not in Windows-1252")));
  QGuiApplication::clipboard()->setText(QStringLiteral("'x") + QChar(0x20AC) + "y'");
  window.editMenu()->actions().at(2)->trigger();
  // Pasting through the menu replaced 1+ entirely. The euro sign arrives as byte 0x80; the escape
  // ends there because y is not a hexadecimal digit.
  QCOMPARE(window.state().Formula(), std::string("'x\x80y'"));
  ZORV_CONTROL(ok, QWidget, "?OK");
  QTest::mouseClick(ok, Qt::LeftButton);
  ZORV_CONTROL(result, QLineEdit, "?RESULT");
  // The byte goes through the computation and comes back as the euro sign in the Result box.
  QCOMPARE(result->text(), QStringLiteral("x") + QChar(0x20AC) + "y");
  // Deleting the filter removes it from the application, so tests that run later work without it.
  delete QCoreApplication::instance()->findChild<zorv::windows::PlainTextPaste*>();
}

QTEST_MAIN(CalculatorWindowTest)
#include "CalculatorWindowTest.moc"
