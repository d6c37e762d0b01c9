// The parameter prompt window offscreen: its texts, the three ways of leaving
// it, the edit menu on the entry, its placement, and the prompt operation that
// runs it modally.

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "platform/IniFile.h"
#include "settings/Placement.h"
#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"
#include "windows/kit/services/Latin1Text.h"
#include "windows/tests/WindowTestSupport.h"
#include "windows/tokens/PromptTokParmWindow.h"

using zorv::windows::PromptTokParmWindow;

// QtTest calls init() before and cleanup() after each test slot, and the tests share one object. A
// test gets its window from open(), works on the controls and reads the answer from the window,
// which is hidden but not destroyed when it is left.
class PromptTokParmWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void showsTheDescriptionThePromptAndTheTitle();
  void longDescriptionIsShownWhole();
  void okCancelAndCloseBoxGiveTheirAnswers();
  void editMenuActsOnTheWholeEntry();
  void reopensWhereItWasLeft();
  void promptOperationRunsTheWindowModally();

 private:
  // The placeholder is a bracketed type letter followed by the prompt text, so the default shows
  // as "Radius of the circle:".
  PromptTokParmWindow& open(const char* placeholder = "[NRadius of the circle]",
                            const char* title = "Enter decimal value",
                            const char* description = "Area of a circle");

  // Lives as long as the test object, so cleanup() has to remove the ini file itself.
  QTemporaryDir directory_;
  std::unique_ptr<zorv::platform::IniFile> placement_;
  zorv::settings::ThemeRecord theme_;
  zorv::settings::SystemDefaults defaults_;
  // Declared last and so destroyed first, before the theme, defaults and placement it was built
  // with.
  std::unique_ptr<PromptTokParmWindow> window_;
};

void PromptTokParmWindowTest::init() {
  placement_ = std::make_unique<zorv::platform::IniFile>(
      zorv::windows::ToLatin1(directory_.filePath(QStringLiteral("Zorv.ini"))));
}

// The window goes first because it was given a raw pointer to placement_. Removing the file keeps
// a position saved by one test from moving the window in the next.
void PromptTokParmWindowTest::cleanup() {
  window_.reset();
  placement_.reset();
  QFile::remove(directory_.filePath(QStringLiteral("Zorv.ini")));
}

// Replaces the window of an earlier call, so references and control pointers taken from that one
// are dead afterwards.
PromptTokParmWindow& PromptTokParmWindowTest::open(const char* placeholder, const char* title,
                                                   const char* description) {
  window_ = std::make_unique<PromptTokParmWindow>(theme_, defaults_, placement_.get(), description,
                                                  placeholder, title);
  window_->Open();
  return *window_;
}

void PromptTokParmWindowTest::showsTheDescriptionThePromptAndTheTitle() {
  open();
  QCOMPARE(window_->windowTitle(), QStringLiteral("Enter decimal value"));
  ZORV_CONTROL(description, QLabel, "?PROMPTDOCS");
  QCOMPARE(description->text(), QStringLiteral("Area of a circle"));
  ZORV_CONTROL(prompt1, QLabel, "?PROMPT1");
  QCOMPARE(prompt1->text(), QStringLiteral("Radius of the circle:"));
  ZORV_CONTROL(entry, QLineEdit, "?THERESULT");
  QCOMPARE(entry->text(), QString());
  // The paste in editMenuActsOnTheWholeEntry() is cut to this length.
  QCOMPARE(entry->maxLength(), 199);
  ZORV_CONTROL(string1, QLabel, "?STRING1");
  QCOMPARE(string1->text(), QStringLiteral("Enter a value then select OK"));
  ZORV_CONTROL(string2, QLabel, "?STRING2");
  QCOMPARE(string2->text(),
           QStringLiteral("OR leave blank to allow an expression to be entered later"));
  ZORV_CONTROL(string2Second, QLabel, "?STRING2:2");
  QCOMPARE(string2Second->text(), QStringLiteral("OR select cancel to abort this formula"));
  const zorv::windows::ExpectedButton buttons[] = {
      {.name = "?OK",
       .text = "&OK",
       .toolTip = "Accept Operation\n(Alt O)",
       .statusTip = "Accept operation"},
      {.name = "?CANCEL",
       .text = "&Cancel",
       .toolTip = "Cancel Operation\n(Alt C)",
       .statusTip = "Cancel Operation"},
  };
  ZORV_COMPARE_BUTTONS(QPushButton, buttons);
  QCOMPARE(window_->font().family(), QStringLiteral("Tahoma"));
  QVERIFY(window_->isVisible());

  // A placeholder with another type letter has no title of its own.
  open("[XAnything]", "");
  QCOMPARE(window_->windowTitle(), QString());
  // The brackets and the type letter are stripped and a colon is added: "[XAnything]" becomes
  // "Anything:".
  ZORV_CONTROL(untitledPrompt, QLabel, "?PROMPT1");
  QCOMPARE(untitledPrompt->text(), QStringLiteral("Anything:"));

  // A token's texts that look like markup are shown as they are.
  open("[N<b>a</b> or &lt;]", "Enter decimal value", "Is <i>x</i> &lt; y");
  // A QLabel left on its automatic format would render "<b>a</b>" in bold instead of showing the
  // tags.
  for (const char* name : {"?PROMPTDOCS", "?PROMPT1"}) {
    ZORV_CONTROL(label, QLabel, name);
    QVERIFY2(label->textFormat() == Qt::PlainText, name);
  }
  ZORV_CONTROL(markupPrompt, QLabel, "?PROMPT1");
  QCOMPARE(markupPrompt->text(), QStringLiteral("<b>a</b> or &lt;:"));
}

void PromptTokParmWindowTest::longDescriptionIsShownWhole() {
  // Copied by value, since the next open() destroys the window it was measured on.
  const QSize oneLine = open().size();
  const std::string description =
      "Trapezoid area: the height times the sum of both bases, halved - compute the trapezoid "
      "area here now";
  QCOMPARE(description.size(), std::size_t{100});
  open("[NHeight1]", "Enter decimal value", description.c_str());
  ZORV_CONTROL(docs, QLabel, "?PROMPTDOCS");
  QCOMPARE(docs->text(), QString::fromStdString(description));
  // Wrapped, as high as its lines need, and nothing below it is covered.
  QVERIFY(docs->wordWrap());
  // heightForWidth() gives the height the wrapped text needs at the label's present width.
  QVERIFY(docs->height() >= docs->heightForWidth(docs->width()));
  QVERIFY(window_->height() > oneLine.height());
  // QRect::bottom() is the last row inside the label: at y 10 and height 30 it is 39, so a control
  // starting at 40 passes.
  for (const char* below : {"?PROMPT1", "?THERESULT", "?STRING1", "?OK"}) {
    ZORV_CONTROL(lower, QWidget, below);
    QVERIFY2(lower->y() > docs->geometry().bottom(), below);
  }
  ZORV_CONTROL(ok, QWidget, "?OK");
  QVERIFY(ok->geometry().bottom() < window_->height());
}

// Each case types into a new window, leaves it one way and reads the answer once the window is
// hidden.
void PromptTokParmWindowTest::okCancelAndCloseBoxGiveTheirAnswers() {
  struct Case {
    const char* typed;
    const char* how;  // "ok", "enter", "cancel", "close"
    const char* answer;
  };
  // OK and Enter give the typed text without outer blanks, so "  3 " becomes "3". Cancel gives the
  // word UserCancel whatever was typed. The close box drops the typed 5 and gives an empty answer,
  // the same as OK on a blank entry.
  const Case cases[] = {
      {.typed = "  3 ", .how = "ok", .answer = "3"},
      {.typed = "", .how = "ok", .answer = ""},
      {.typed = "2*Pi", .how = "enter", .answer = "2*Pi"},
      {.typed = "5", .how = "cancel", .answer = "UserCancel"},
      {.typed = "5", .how = "close", .answer = ""},
  };
  for (const Case& c : cases) {
    PromptTokParmWindow& window = open();
    QTest::keyClicks(window.entry(), QString::fromLatin1(c.typed));
    const QString how = QString::fromLatin1(c.how);
    if (how == QLatin1String("ok"))
      window.okButton()->click();
    else if (how == QLatin1String("enter"))
      QTest::keyClick(window.entry(), Qt::Key_Return);
    else if (how == QLatin1String("cancel"))
      window.cancelButton()->click();
    else
      window.close();
    QVERIFY2(!window.isVisible(), c.how);
    QVERIFY2(window.answer() == c.answer, c.how);
  }
}

void PromptTokParmWindowTest::editMenuActsOnTheWholeEntry() {
  PromptTokParmWindow& window = open();
  QStringList items;
  for (QAction* action : window.editMenu()->actions())
    items << action->text();
  QCOMPARE(items, (QStringList{"Cut", "Copy", "Paste", "Delete", "Select All"}));

  // Finds the item by its visible text and does nothing when none matches, so it relies on the
  // item list checked above.
  auto trigger = [&](const char* item) {
    for (QAction* action : window.editMenu()->actions()) {
      if (action->text() == QLatin1String(item))
        action->trigger();
    }
  };
  window.entry()->setText(QStringLiteral("12.5"));
  // Only the "1" is selected. A cut that followed the selection would leave "2.5"; the whole
  // "12.5" must go to the clipboard.
  window.entry()->setSelection(0, 1);
  trigger("Cut");
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("12.5"));
  QCOMPARE(window.entry()->text(), QString());
  // 250 characters against the entry's limit of 199, so the paste must be shortened and not
  // refused.
  QApplication::clipboard()->setText(QString(250, QLatin1Char('7')));
  trigger("Paste");
  QCOMPARE(window.entry()->text(), QString(199, QLatin1Char('7')));
  trigger("Delete");
  QCOMPARE(window.entry()->text(), QString());
}

void PromptTokParmWindowTest::reopensWhereItWasLeft() {
  PromptTokParmWindow& first = open();
  // Moves the window off its opening position, so a second window that ignored the saved values
  // would not land there by default.
  first.move(first.pos() + QPoint(37, 23));
  const QPoint left = first.pos();
  first.okButton()->click();
  QCOMPARE(placement_->Read(zorv::settings::kPromptSection, "Maximize"), std::string("No"));
  QVERIFY(placement_->HasKey(zorv::settings::kPromptSection, "XPos"));
  // Only the position is kept for this window; its size is not written.
  QVERIFY(!placement_->HasKey(zorv::settings::kPromptSection, "Width"));

  open();
  QCOMPARE(window_->pos(), left);
}

// Ask() returns only after the window is left, so the answer has to come from a timer that fires
// while Ask() is still running.
void PromptTokParmWindowTest::promptOperationRunsTheWindowModally() {
  zorv::windows::WindowParameterPrompt prompt(theme_, defaults_, placement_.get(), nullptr);
  QString seenTitle;
  // Answers the window once it runs modally; polled, since the window may
  // only show after a few rounds of the event loop.
  QTimer answer;
  answer.setInterval(10);
  connect(&answer, &QTimer::timeout, this, [&] {
    PromptTokParmWindow* shown = nullptr;
    // The operation hands out no reference to its window, so it is looked up among the
    // application's top-level widgets.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* prompt = qobject_cast<PromptTokParmWindow*>(widget); prompt && prompt->isVisible())
        shown = prompt;
    }
    if (shown == nullptr)
      return;
    // Stopped before typing and clicking, so no later tick can answer a second time.
    answer.stop();
    seenTitle = shown->windowTitle();
    QTest::keyClicks(shown->entry(), QStringLiteral(" 4 "));
    shown->okButton()->click();
  });
  answer.start();
  // The blanks around the typed 4 are gone in the returned text, as with the window's own answer.
  QCOMPARE(prompt.Ask("Square", "[ISide]", "Enter whole integer value"), std::string("4"));
  QCOMPARE(seenTitle, QStringLiteral("Enter whole integer value"));
}

// Supplies main() with the QApplication the widgets need. The moc file is included below because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(PromptTokParmWindowTest)
#include "PromptTokParmWindowTest.moc"
