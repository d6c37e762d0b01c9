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
#include "windows/kit/Dialogs.h"
#include "windows/kit/FrameBox.h"
#include "windows/kit/Latin1Text.h"
#include "windows/kit/OpenInstalledFile.h"
#include "windows/kit/PlainTextPaste.h"
#include "windows/kit/Theme.h"
#include "windows/kit/ThemedCheckBox.h"
#include "windows/tokens/TokenBrowser.h"
#include "windows/tokens/TokenListModel.h"

using zorv::windows::CalculatorWindow;

namespace {

std::string Latin1(const QString& text) {
  return zorv::windows::ToLatin1(text);
}

// Answers the placeholder prompts of an inserted token in turn.
class ScriptedPrompt : public zorv::calculator::PromptTokenParameter {
 public:
  std::string Ask(std::string_view, std::string_view placeholder, std::string_view) override {
    asked.push_back(std::string(placeholder));
    if (answers.empty())
      return {};
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<std::string> answers;
  std::vector<std::string> asked;
};

}  // namespace

class CalculatorWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void opensWithEveryControlAndCreatesTheDataFiles();
  void splashShowsAfterTheSettingsAndBeforeTheNamesAndTokens();
  void equalsKeyComputesAnywhereAndIsNeverTyped();
  void buttonsRunTheCalculatorOperations();
  void acceleratorKeysPressTheirControls();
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
  template <typename T>
  T* control(const char* name) const {
    T* found = window_->findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr)
      qFatal("control %s missing", name);
    return found;
  }
  std::string iniPath() const { return Latin1(directory_->filePath(QStringLiteral("Zorv.ini"))); }

  std::unique_ptr<QTemporaryDir> directory_;
  QString previousDirectory_;
  std::unique_ptr<zorv::settings::SettingsContext> settings_;
  std::unique_ptr<zorv::platform::IniFile> placement_;
  std::unique_ptr<zorv::engine::FormulaEngine> engine_;
  std::unique_ptr<zorv::windows::ScriptedDialogs> dialogs_;
  zorv::engine::FixedClock clock_{zorv::engine::LocalDateTime{2024, 3, 15, 12, 0, 0, 0}};
  zorv::windows::RecordingDocumentOpener documents_;
  ScriptedPrompt prompt_;
  std::unique_ptr<CalculatorWindow> window_;
};

void CalculatorWindowTest::init() {
  directory_ = std::make_unique<QTemporaryDir>();
  QVERIFY(directory_->isValid());
  previousDirectory_ = QDir::currentPath();
  QDir::setCurrent(directory_->path());
  settings_ = std::make_unique<zorv::settings::SettingsContext>();
  placement_ = std::make_unique<zorv::platform::IniFile>(iniPath());
  engine_ = std::make_unique<zorv::engine::FormulaEngine>();
  dialogs_ = std::make_unique<zorv::windows::ScriptedDialogs>();
  documents_.opened.clear();
  prompt_ = {};
}

void CalculatorWindowTest::cleanup() {
  window_.reset();
  dialogs_.reset();
  engine_.reset();
  QDir::setCurrent(previousDirectory_);
  directory_.reset();
}

CalculatorWindow& CalculatorWindowTest::open() {
  window_ = std::make_unique<CalculatorWindow>(zorv::windows::CalculatorServices{
      *settings_, *placement_, *engine_, clock_, documents_, Latin1(directory_->path()),
      std::chrono::milliseconds(1), &prompt_});
  window_->Open();
  window_->activateWindow();
  if (!QTest::qWaitForWindowActive(window_.get()))
    qWarning("window not active");
  return *window_;
}

void CalculatorWindowTest::close() {
  window_->close();
  window_.reset();
}

void CalculatorWindowTest::opensWithEveryControlAndCreatesTheDataFiles() {
  CalculatorWindow& window = open();
  QVERIFY(window.isVisible());
  QCOMPARE(window.windowTitle(), QStringLiteral("Zorvik - Brevantis special edition"));
  QCOMPARE(window.windowName(), std::string("Win:Zorvik"));

  struct Expected {
    const char* name;
    const char* text;
    const char* toolTip;
  };
  const Expected buttons[] = {
      {"?STO", "S&TO", "Move result\nto memory\n(Alt T)"},
      {"?RPLUSS", "R + M", "Add result\nto memory\n(Alt plus)"},
      {"?RCL", "RC&L", "Move memory\nto result\n(Alt L)"},
      {"?SCLEAR", "C&M", "Clear memory\n(Alt M)"},
      {"?HELP", "&H", "Zorvik help\n(Alt H)"},
      {"?DOLLARFORMAT", "&$", "Format output\nas dollars and cents\n(Alt - $)"},
      {"?DATEFORMAT", "&D", "Format result\nas a date instead of \na number\n(Alt - D)"},
      {"?TOCLIPBOARD", "", "Copy Result \nTo Clipboard"},
      {"?INSERTTOKEN", "&Ins", "Add a token to the clipboard\n(Alt I)"},
      {"?OK", "=", "Compute Formula\nDisplay Result\n(= Key)"},
      {"?LRSCROLL", "&R", "Left / Right scrollbar \nenabled (Alt R) "},
      {"?SETUP", "", "Settings and configurations\n(F2)"},
      {"?FIXEDFONT", " Fi&xed Pitch Font", ""},
      {"?UDSCROLL", "&S", "Up / Down scrollbar \nenabled  (Alt S)"},
      {"?GLO:NOCALCPROMPTS", " &No token prompts", "Turn off Zorvik prompts"},
      {"?CLEAR", "C&E", "Clear formula press\nagain to clear result\n(Alt E)"},
      {"?CANCELBUTTON", "&Cancel", "Close\n(Alt C)"},
  };
  for (const Expected& expected : buttons) {
    auto* button = control<QAbstractButton>(expected.name);
    QCOMPARE(button->text(), QString::fromLatin1(expected.text));
    QCOMPARE(button->toolTip(), QString::fromLatin1(expected.toolTip));
  }
  const std::pair<const char*, const char*> statusTips[] = {
      {"?LRSCROLL", "Left / Right scrollbar enabled"},
      {"?UDSCROLL", "Up / Down scrollbar enabled"},
      {"?GLO:NOCALCPROMPTS", "Turn off Zorvik prompts"},
  };
  // The status line shows the status text of the control under the pointer.
  auto* statusLine = control<QLabel>("StatusLine");
  for (const auto& [name, tip] : statusTips) {
    QWidget* check = control<QWidget>(name);
    QCOMPARE(check->statusTip(), QString::fromLatin1(tip));
    QStatusTipEvent entered(check->statusTip());
    QApplication::sendEvent(check, &entered);
    QCOMPARE(statusLine->text(), QString::fromLatin1(tip));
  }
  QStatusTipEvent left{QString()};
  QApplication::sendEvent(control<QWidget>("?FORMULA"), &left);
  QCOMPARE(statusLine->text(), QString());

  // Bold 12 and 14 points where the window names them, the window font
  // (Tahoma 10) everywhere else.
  struct Font {
    const char* name;
    int points;
    bool bold;
  };
  const Font fonts[] = {
      {"?RESULT:PROMPT", 12, true}, {"?STORE:PROMPT", 12, true}, {"?STO", 12, true},
      {"?RPLUSS", 12, true},        {"?RCL", 12, true},          {"?SCLEAR", 12, true},
      {"?HELP", 12, true},          {"?INSERTTOKEN", 12, true},  {"?CLEAR", 12, true},
      {"?DOLLARFORMAT", 12, true},  {"?DATEFORMAT", 12, true},   {"?OK", 14, true},
      {"?SETUP", 14, true},         {"?RESULT", 10, false},      {"?STORE", 10, false},
      {"?TOCLIPBOARD", 10, false},  {"?FIXEDFONT", 10, false},   {"?CANCELBUTTON", 10, false},
  };
  for (const Font& expected : fonts) {
    const QFont font = control<QWidget>(expected.name)->font();
    QVERIFY2(font.family() == QStringLiteral("Tahoma") && font.pointSize() == expected.points &&
                 font.bold() == expected.bold,
             expected.name);
  }
  for (const char* name : {"?RESULT:PROMPT", "?STORE:PROMPT"})
    control<QWidget>(name);
  QCOMPARE(control<QLineEdit>("?RESULT")->maxLength(), 45);
  QCOMPARE(control<QLineEdit>("?STORE")->maxLength(), 30);
  control<QPlainTextEdit>("?FORMULA");
  QVERIFY(control<QWidget>("?INSERTTOKEN")->isEnabled());
  QVERIFY(control<QWidget>("?SETUP")->isEnabled());

  // The splash came and went; the start-up created the data files.
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  for (const char* file : {"Zorv.xml", "category.ktb", "Formulas.ktb"}) {
    QVERIFY2(QFileInfo::exists(directory_->filePath(QString::fromLatin1(file))), file);
  }
  QCOMPARE(window.tokens().TokenCount(), 55);

  // No saved placement: centred on the screen.
  const QPoint centre = window.screen()->availableGeometry().center();
  QVERIFY((window.frameGeometry().center() - centre).manhattanLength() <= 2);
}

void CalculatorWindowTest::splashShowsAfterTheSettingsAndBeforeTheNamesAndTokens() {
  bool splashSeen = false;
  bool settingsThere = false;
  bool tokensThere = true;
  int bindingError = 0;
  QTimer::singleShot(0, this, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<zorv::windows::SplashWindow*>(widget) != nullptr && widget->isVisible()) {
        splashSeen = true;
        settingsThere = QFileInfo::exists(directory_->filePath(QStringLiteral("Zorv.xml")));
        tokensThere = QFileInfo::exists(directory_->filePath(QStringLiteral("Formulas.ktb")));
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
  QCOMPARE(engine_->ErrorCode(), 0);
}

void CalculatorWindowTest::equalsKeyComputesAnywhereAndIsNeverTyped() {
  CalculatorWindow& window = open();
  auto* formula = control<QPlainTextEdit>("?FORMULA");
  auto* result = control<QLineEdit>("?RESULT");
  QTest::keyClicks(formula, "(2+3)*4");
  QTest::keyClick(formula, '=');
  QCOMPARE(formula->toPlainText(), QStringLiteral("(2+3)*4"));
  QCOMPARE(result->text(), QStringLiteral("20"));

  // From another control, and on Result itself (the formula Result+1).
  formula->setPlainText(QStringLiteral("Result+1"));
  QTest::keyClick(control<QWidget>("?STO"), '=');
  QCOMPARE(result->text(), QStringLiteral("21"));
  QTest::keyClick(result, '=');
  QCOMPARE(result->text(), QStringLiteral("22"));
  QCOMPARE(std::string(window.state().Result()), std::string("22"));
}

void CalculatorWindowTest::buttonsRunTheCalculatorOperations() {
  CalculatorWindow& window = open();
  auto* formula = control<QPlainTextEdit>("?FORMULA");
  auto* result = control<QLineEdit>("?RESULT");
  auto* memory = control<QLineEdit>("?STORE");
  auto click = [this](const char* name) {
    QTest::mouseClick(control<QWidget>(name), Qt::LeftButton);
  };

  formula->setPlainText(QStringLiteral("1234.5"));
  click("?OK");
  QCOMPARE(result->text(), QStringLiteral("1234.5"));
  click("?STO");
  QCOMPARE(memory->text(), QStringLiteral("1234.5"));
  click("?RPLUSS");
  QCOMPARE(memory->text(), QStringLiteral("2469"));
  click("?DOLLARFORMAT");
  QCOMPARE(result->text(), QStringLiteral("$1,234.50"));
  click("?RCL");
  QCOMPARE(result->text(), QStringLiteral("2469"));
  click("?SCLEAR");
  QCOMPARE(memory->text(), QString());

  // What the user types into a box is the field's value for the next action.
  result->clear();
  QTest::keyClicks(result, "4.9");
  click("?DATEFORMAT");
  QCOMPARE(std::string(window.state().Result()).empty(), false);
  QVERIFY(result->text().endsWith(QStringLiteral("1801")));

  result->clear();
  QTest::keyClicks(result, "  7 ");
  click("?TOCLIPBOARD");
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("7"));

  click("?CLEAR");  // clears the formula first
  QCOMPARE(formula->toPlainText(), QString());
  QCOMPARE(result->text(), QStringLiteral("  7 "));
  click("?CLEAR");  // then the result
  QCOMPARE(result->text(), QString());
}

void CalculatorWindowTest::acceleratorKeysPressTheirControls() {
  CalculatorWindow& window = open();
  auto* formula = control<QPlainTextEdit>("?FORMULA");
  auto* memory = control<QLineEdit>("?STORE");
  // A mnemonic presses its button with an animated click, a moment later.
  formula->setPlainText(QStringLiteral("6"));
  QTest::keyClick(formula, '=');

  QTest::keyClick(&window, Qt::Key_T, Qt::AltModifier);
  QTRY_COMPARE(memory->text(), QStringLiteral("6"));
  QTest::keyClick(formula, Qt::Key_Plus, Qt::AltModifier | Qt::KeypadModifier);
  QTRY_COMPARE(memory->text(), QStringLiteral("12"));
  QTRY_COMPARE(formula->toPlainText(), QStringLiteral("6"));
  QTest::keyClick(&window, Qt::Key_L, Qt::AltModifier);
  auto* result = control<QLineEdit>("?RESULT");
  QTRY_COMPARE(result->text(), QStringLiteral("12"));
  QTest::keyClick(&window, Qt::Key_Dollar, Qt::AltModifier);
  QTRY_COMPARE(result->text(), QStringLiteral("$12.00"));
  QTest::keyClick(&window, Qt::Key_L, Qt::AltModifier);
  QTest::keyClick(&window, Qt::Key_D, Qt::AltModifier);
  QTRY_VERIFY(result->text().endsWith(QStringLiteral("1801")));
  QTest::keyClick(&window, Qt::Key_M, Qt::AltModifier);
  QTRY_COMPARE(memory->text(), QString());
  QTest::keyClick(&window, Qt::Key_E, Qt::AltModifier);
  QTRY_COMPARE(formula->toPlainText(), QString());

  QTest::keyClick(&window, Qt::Key_R, Qt::AltModifier);
  QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
  QTest::keyClick(&window, Qt::Key_X, Qt::AltModifier);
  QTest::keyClick(&window, Qt::Key_N, Qt::AltModifier);
  QTRY_VERIFY(window.lrScroll());
  QTRY_VERIFY(window.udScroll());
  QTRY_VERIFY(window.fixedFont());
  QTRY_VERIFY(window.noCalcPrompts());
}

void CalculatorWindowTest::escapeAndAltCClose() {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  for (const Case& c :
       {Case{"Esc", Qt::Key_Escape, Qt::NoModifier}, Case{"Alt+C", Qt::Key_C, Qt::AltModifier}}) {
    CalculatorWindow& window = open();
    QTest::keyClick(control<QPlainTextEdit>("?FORMULA"), c.key, c.modifiers);
    QTRY_VERIFY2(!window.isVisible(), c.name);
    QVERIFY2(placement_->HasKey("Win:Zorvik", "Maximize"), c.name);
    window_.reset();
    placement_->RemoveSection("Win:Zorvik");
  }
}

void CalculatorWindowTest::resultBoxShowsFortyFiveCharactersUntilEdited() {
  CalculatorWindow& window = open();
  const std::string sixty(60, 'x');
  control<QPlainTextEdit>("?FORMULA")->setPlainText(QString::fromLatin1("'" + sixty + "'"));
  QTest::mouseClick(control<QWidget>("?OK"), Qt::LeftButton);
  auto* result = control<QLineEdit>("?RESULT");
  QCOMPARE(result->text(), QString(45, QLatin1Char('x')));
  QCOMPARE(std::string(window.state().Result()), sixty);

  // Memory keeps it whole as well; its box shows 30.
  QTest::mouseClick(control<QWidget>("?STO"), Qt::LeftButton);
  QCOMPARE(control<QLineEdit>("?STORE")->text(), QString(30, QLatin1Char('x')));
  QCOMPARE(std::string(window.state().Memory()), sixty);

  result->setFocus();
  QTest::keyClick(result, Qt::Key_End);
  QTest::keyClick(result, Qt::Key_Backspace);
  QCOMPARE(std::string(window.state().Result()), std::string(44, 'x'));

  // Windows-1252 text reaches the core as its bytes; text outside it that
  // gets past the typing filter as '?'.
  result->clear();
  QTest::keyClick(result, '5');
  QTest::sendKeyEvent(QTest::Click, result, Qt::Key_unknown, QString(QChar(0x20AC)),
                      Qt::NoModifier);
  QCOMPARE(std::string(window.state().Result()), std::string("5\x80"));
  QCOMPARE(result->text(), QString::fromUtf8("5€"));
  QTest::sendKeyEvent(QTest::Click, result, Qt::Key_unknown, QString(QChar(0x03A9)),
                      Qt::NoModifier);
  QCOMPARE(std::string(window.state().Result()), std::string("5\x80?"));
  auto* formula = control<QPlainTextEdit>("?FORMULA");
  formula->clear();
  QTest::keyClicks(formula, "1+");
  QTest::sendKeyEvent(QTest::Click, formula, Qt::Key_unknown, QString(QChar(0x03C0)),
                      Qt::NoModifier);
  QTest::keyClick(formula, '2');
  QCOMPARE(formula->toPlainText(), QStringLiteral("1+?2"));
  QCOMPARE(window.state().Formula(), std::string("1+?2"));
}

void CalculatorWindowTest::scrollBarAndFontSwitches() {
  CalculatorWindow& window = open();
  auto* formula = control<QPlainTextEdit>("?FORMULA");
  QCOMPARE(formula->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  QCOMPARE(formula->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  auto* lr = control<zorv::windows::ThemedCheckBox>("?LRSCROLL");
  auto* ud = control<zorv::windows::ThemedCheckBox>("?UDSCROLL");
  QTest::mouseClick(lr, Qt::LeftButton);
  QTest::mouseClick(ud, Qt::LeftButton);
  QCOMPARE(formula->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QCOMPARE(formula->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QCOMPARE(formula->lineWrapMode(), QPlainTextEdit::NoWrap);
  QVERIFY(lr->showsOnIcon());
  QTest::mouseClick(lr, Qt::LeftButton);
  QTest::mouseClick(ud, Qt::LeftButton);
  QCOMPARE(formula->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  QCOMPARE(formula->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  QVERIFY(!ud->showsOnIcon());

  const zorv::settings::ThemeRecord& theme = settings_->current;
  const QString proportional = formula->font().family();
  QCOMPARE(proportional,
           zorv::windows::ThemeFont(theme.fontName, theme.fontSize, theme.fontStyle).family());
  QTest::mouseClick(control<QWidget>("?FIXEDFONT"), Qt::LeftButton);
  QVERIFY(window.fixedFont());
  QCOMPARE(formula->font().family(),
           zorv::windows::ThemeFont(theme.ffontName, theme.ffontSize, theme.ffontStyle).family());
  QTest::mouseClick(control<QWidget>("?FIXEDFONT"), Qt::LeftButton);
  QCOMPARE(formula->font().family(), proportional);

  auto* prompts = control<zorv::windows::ThemedCheckBox>("?GLO:NOCALCPROMPTS");
  QTest::mouseClick(prompts, Qt::LeftButton);
  QVERIFY(window.noCalcPrompts());
  QVERIFY(prompts->showsOnIcon());
}

void CalculatorWindowTest::editMenuActsOnTheWholeFormula() {
  CalculatorWindow& window = open();
  auto* formula = control<QPlainTextEdit>("?FORMULA");
  QClipboard* clipboard = QGuiApplication::clipboard();
  QMenu* menu = window.editMenu();
  QVERIFY(menu != nullptr);
  QStringList items;
  for (QAction* action : menu->actions())
    items << action->text();
  QCOMPARE(items.join(QLatin1Char('|')), QStringLiteral("Cut|Copy|Paste|Delete|Select All"));
  auto trigger = [menu](int index) { menu->actions().at(index)->trigger(); };

  // The right mouse button on the formula box opens this menu, not the
  // box's own; the box has the focus once it closed.
  bool menuShown = false;
  QTimer::singleShot(0, this, [&menuShown, menu] {
    menuShown = QApplication::activePopupWidget() == menu;
    menu->close();
  });
  control<QWidget>("?STO")->setFocus();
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
  QCOMPARE(window.state().Formula().size(), std::size_t{5999});
  QCOMPARE(formula->toPlainText().size(), qsizetype{5999});

  // The menu is gone once the window closed.
  close();
}

void CalculatorWindowTest::placementIsSavedOnCloseAndRestored() {
  open();
  window_->resize(520, 430);
  window_->move(40, 30);
  const QPoint position = window_->pos();
  close();

  const zorv::platform::IniFile& ini = *placement_;
  QCOMPARE(ini.Read("Win:Zorvik", "Maximize"), std::string("No"));
  QCOMPARE(ini.Read("Win:Zorvik", "Minimize"), std::string("No"));
  QCOMPARE(ini.ReadInt("Win:Zorvik", "XPos"), position.x());
  QCOMPARE(ini.ReadInt("Win:Zorvik", "YPos"), position.y());
  QCOMPARE(ini.ReadInt("Win:Zorvik", "Width"), 520);
  QCOMPARE(ini.ReadInt("Win:Zorvik", "Height"), 430);

  open();
  QCOMPARE(window_->pos(), position);
  QCOMPARE(window_->size(), QSize(520, 430));
  window_->showMaximized();
  close();
  QCOMPARE(ini.Read("Win:Zorvik", "Maximize"), std::string("Yes"));
  QVERIFY(!ini.HasKey("Win:Zorvik", "XPos"));
  QVERIFY(!ini.HasKey("Win:Zorvik", "Width"));

  open();
  QVERIFY(window_->isMaximized());
}

void CalculatorWindowTest::placementOffTheDesktopIsMovedOntoIt() {
  placement_->Write("Win:Zorvik", "Maximize", "No");
  placement_->WriteInt("Win:Zorvik", "XPos", -300);
  placement_->WriteInt("Win:Zorvik", "YPos", 100000);
  CalculatorWindow& window = open();
  const QRect desktop = window.screen()->availableGeometry();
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
  QVERIFY(placement_->ReadInt("Win:Zorvik", "Width", 0) <= desktop.width());
  QVERIFY(placement_->ReadInt("Win:Zorvik", "Height", 0) <= desktop.height());
}

void CalculatorWindowTest::helpChooserReportsAMissingManual() {
  open();
  bool chooserSeen = false;
  QTimer::singleShot(0, this, [&chooserSeen] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* chooser = qobject_cast<zorv::windows::HelpChooser*>(widget);
      if (chooser != nullptr && chooser->isVisible()) {
        chooserSeen = true;
        chooser->pdfButton()->click();
      }
    }
  });
  QTest::mouseClick(control<QWidget>("?HELP"), Qt::LeftButton);
  QVERIFY(chooserSeen);
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  QVERIFY(documents_.opened.empty());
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
  auto* formula = control<QPlainTextEdit>("?FORMULA");
  formula->setPlainText(QStringLiteral("1+"));
  formula->moveCursor(QTextCursor::End);
  window.InsertTokenText("UserCancel", 0);
  window.InsertTokenText("", 0);
  QCOMPARE(formula->toPlainText(), QStringLiteral("1+"));

  // With prompts on the caret stays after the text; with them off it moves
  // back to where the removed placeholder stood.
  window.InsertTokenText("SQRT(4)", 2);
  QCOMPARE(formula->textCursor().position(), 9);
  QTest::mouseClick(control<QWidget>("?GLO:NOCALCPROMPTS"), Qt::LeftButton);
  window.InsertTokenText("SIN(*Deg2Rad)", 9);
  QCOMPARE(formula->toPlainText(), QStringLiteral("1+SQRT(4)SIN(*Deg2Rad)"));
  QCOMPARE(formula->textCursor().position(), 13);
  QCOMPARE(window.state().Formula(), std::string("1+SQRT(4)SIN(*Deg2Rad)"));
}

void CalculatorWindowTest::pickInTokenBrowser(const char* name) {
  auto* timer = new QTimer(this);
  timer->setInterval(10);
  connect(timer, &QTimer::timeout, this, [timer, name] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* browser = qobject_cast<zorv::windows::TokenBrowser*>(widget);
      if (browser == nullptr || !browser->isVisible())
        continue;
      timer->stop();
      timer->deleteLater();
      if (name == nullptr) {
        browser->closeButton()->click();
        return;
      }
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
  auto* formula = control<QPlainTextEdit>("?FORMULA");
  auto* insert = control<QPushButton>("?INSERTTOKEN");
  formula->setPlainText(QStringLiteral("1+"));
  formula->moveCursor(QTextCursor::End);

  // Leaving the browser by its close button inserts nothing.
  pickInTokenBrowser(nullptr);
  insert->click();
  QCOMPARE(formula->toPlainText(), QStringLiteral("1+"));
  QCOMPARE(window.focusWidget(), formula);

  // A prompted token arrives filled in, at the caret.
  prompt_.answers = {"3"};
  pickInTokenBrowser("Area of a circle");
  insert->click();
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
  QTest::mouseClick(control<QWidget>("?GLO:NOCALCPROMPTS"), Qt::LeftButton);
  formula->setPlainText(QString());
  pickInTokenBrowser("SIN()");
  insert->click();
  QCOMPARE(prompt_.asked, std::vector<std::string>{});
  QCOMPARE(formula->toPlainText(), QStringLiteral("SIN(*Deg2Rad)"));
  QCOMPARE(formula->textCursor().position(), 4);
}

void CalculatorWindowTest::reappliesTheDefaultThemeAfterTheConfiguration() {
  CalculatorWindow& window = open();
  auto* formula = control<QPlainTextEdit>("?FORMULA");
  const zorv::windows::FrameBox* frame = zorv::windows::FrameBox::Of(*formula);
  QVERIFY(frame != nullptr);
  QCOMPARE(window.wallpaper(), settings_->current.wallpaper);

  // What the configuration window leaves behind: another default theme,
  // with reverse text and a border colour of its own.
  zorv::settings::ThemeRecord green;
  QVERIFY(settings_->themes.Get(4, green));
  green.reverseText = 1;
  green.revText = zorv::MakeColour(0, 0, 160);
  green.border = zorv::MakeColour(10, 20, 30);
  QVERIFY(settings_->themes.Put(4, green));
  settings_->defaults.defaultNs = 4;

  window.ReapplyTheme();
  QCOMPARE(settings_->current.id, 4);
  QCOMPARE(window.wallpaper(), green.wallpaper);
  QCOMPARE(frame->fillColour(), zorv::windows::ToQColor(green.bg));
  QCOMPARE(zorv::windows::FrameBox::Of(*control<QWidget>("?RESULT"))->borderColour(),
           QColor(10, 20, 30));
  for (const char* name : {"?RESULT:PROMPT", "?OK", "?FIXEDFONT", "?HELP"}) {
    const QWidget* text = control<QWidget>(name);
    QCOMPARE(text->palette().color(QPalette::Active, text->foregroundRole()), QColor(0, 0, 160));
  }
  // The whole theme, as the opening applies it: the formula box's field
  // colours and note font, and every themed check box.
  QCOMPARE(formula->palette().color(QPalette::Active, QPalette::Base),
           zorv::windows::ToQColor(green.bg));
  QCOMPARE(formula->font().family(), QString::fromStdString(green.fontName));
  for (const char* name : {"?FIXEDFONT", "?GLO:NOCALCPROMPTS", "?LRSCROLL", "?UDSCROLL"}) {
    const QWidget* check = control<QWidget>(name);
    QCOMPARE(check->palette().color(QPalette::Active, check->backgroundRole()),
             zorv::windows::ToQColor(green.bg));
  }

  // Back to a theme without reverse text: the text is black again, also on
  // the controls outside the alternate text list.
  green.reverseText = 0;
  QVERIFY(settings_->themes.Put(4, green));
  window.ReapplyTheme();
  for (const char* name : {"?RESULT:PROMPT", "?HELP", "?UDSCROLL"}) {
    const QWidget* text = control<QWidget>(name);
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
  QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
  poll.stop();
  QCOMPARE(settings_->defaults.defaultNs, 4);
  QCOMPARE(settings_->current.id, 4);
  QCOMPARE(window.wallpaper(), std::string("~Green.bmp"));
  QCOMPARE(zorv::windows::FrameBox::Of(*control<QWidget>("?FORMULA"))->fillColour(),
           zorv::windows::ToQColor(settings_->current.bg));
}

void CalculatorWindowTest::configurationIsModalAndOpensOnce() {
  CalculatorWindow& window = open();
  control<QPlainTextEdit>("?FORMULA")->setPlainText(QStringLiteral("1+2"));
  int configsSeen = 0;
  bool checked = false;
  QTimer poll;
  poll.setInterval(5);
  connect(&poll, &QTimer::timeout, [&] {
    auto* config = qobject_cast<zorv::windows::ConfigWindow*>(QApplication::activeModalWidget());
    if (config == nullptr || checked)
      return;
    checked = true;
    // Modal from the moment it shows: keys for the calculator go nowhere
    // (F2, C&E, Alt+C), and a second request (here the button pressed by
    // a timer) opens no second copy.
    QWindow* beneath = window.windowHandle();
    QTest::keyClick(beneath, Qt::Key_F2);
    QTest::keyClick(beneath, Qt::Key_E, Qt::AltModifier);
    control<QToolButton>("?SETUP")->click();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<zorv::windows::ConfigWindow*>(widget) != nullptr && widget->isVisible())
        ++configsSeen;
    }
    QVERIFY(window.isVisible());
    QCOMPARE(control<QPlainTextEdit>("?FORMULA")->toPlainText(), QStringLiteral("1+2"));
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
    std::optional<std::pair<QAccessible::Role, bool>> heard;
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, [&] {
      auto* top = qobject_cast<zorv::windows::ThemedWindow*>(QApplication::activeModalWidget());
      if (top == nullptr || top == &window || heard)
        return;
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(top);
      heard.emplace(accessible->role(), accessible->state().modal);
      QCOMPARE(top->windowName(), std::string(opened.name));
      top->reject();
    });
    poll.start();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(control<QPlainTextEdit>("?FORMULA"), opened.key, opened.modifiers);
    QTRY_VERIFY2(heard.has_value(), opened.name);
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
    poll.stop();
    QCOMPARE(heard->first, QAccessible::Dialog);
    QVERIFY2(heard->second, opened.name);
  }
}

void CalculatorWindowTest::controlsFollowTheWindowWhenResized() {
  CalculatorWindow& window = open();
  QApplication::processEvents();
  const char* names[] = {
      "?FORMULA",  "?RESULT",   "?STORE",       "?HELP",      "?SETUP",
      "?OK",       "?CLEAR",    "?STO",         "?FIXEDFONT", "?GLO:NOCALCPROMPTS",
      "?LRSCROLL", "?UDSCROLL", "?CANCELBUTTON"};
  std::map<std::string, QRect> before;
  for (const char* name : names)
    before[name] = control<QWidget>(name)->geometry();

  const QSize grow(120, 80);
  window.resize(window.size() + grow);
  QApplication::processEvents();
  auto moved = [&](const char* name) {
    const QRect now = control<QWidget>(name)->geometry();
    const QRect was = before[name];
    return std::tuple{now.left() - was.left(), now.top() - was.top(), now.width() - was.width(),
                      now.height() - was.height()};
  };
  struct Rule {
    const char* name;
    int dx, dy, dw, dh;
  };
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
  zorv::windows::PlainTextPaste::InstallFor(*QCoreApplication::instance());
  CalculatorWindow& window = open();
  auto* formula = control<QPlainTextEdit>("?FORMULA");
  formula->setFocus();
  QTest::keyClicks(formula, "1+");
  int largestInsert = 0;
  connect(formula->document(), &QTextDocument::contentsChange, this,
          [&largestInsert](int, int, int added) { largestInsert = qMax(largestInsert, added); });
  QGuiApplication::clipboard()->setText(QString(1000000, QLatin1Char('7')));
  QTest::keySequence(formula, QKeySequence::Paste);
  QCOMPARE(window.state().Formula(), "1+" + std::string(5997, '7'));
  QCOMPARE(formula->toPlainText().size(), 5999);
  QVERIFY(largestInsert <= 5997);

  formula->clear();
  QTest::keyClicks(formula, "1+");
  QTest::sendKeyEvent(QTest::Click, formula, Qt::Key_unknown, QString(QChar(0x03A9)),
                      Qt::NoModifier);
  QCOMPARE(window.state().Formula(), std::string("1+"));
  QVERIFY(
      control<QLabel>("StatusLine")->text().endsWith(QStringLiteral(" is not in Windows-1252")));
  // The edit menu's Paste likewise, and it takes the euro sign.
  control<QLabel>("StatusLine")->clear();
  QGuiApplication::clipboard()->setText(QStringLiteral("3") + QChar(0x03A9));
  window.editMenu()->actions().at(2)->trigger();
  QCOMPARE(window.state().Formula(), std::string("1+"));
  QVERIFY(
      control<QLabel>("StatusLine")->text().endsWith(QStringLiteral(" is not in Windows-1252")));
  QGuiApplication::clipboard()->setText(QStringLiteral("'x") + QChar(0x20AC) + "y'");
  window.editMenu()->actions().at(2)->trigger();
  QCOMPARE(window.state().Formula(), std::string("'x\x80y'"));
  QTest::mouseClick(control<QWidget>("?OK"), Qt::LeftButton);
  QCOMPARE(control<QLineEdit>("?RESULT")->text(), QStringLiteral("x") + QChar(0x20AC) + "y");
  delete QCoreApplication::instance()->findChild<zorv::windows::PlainTextPaste*>();
}

QTEST_MAIN(CalculatorWindowTest)
#include "CalculatorWindowTest.moc"
