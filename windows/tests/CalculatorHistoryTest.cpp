// The calculator window's history and completion: each compute recorded,
// Ctrl+Up/Down through the recorded formulas with the typed one kept,
// Ctrl+H choosing a formula in the history window, and Ctrl+Space (or
// Ctrl+J) completing a built-in, a named value or a token at the caret.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <deque>
#include <memory>

#include "calculator/TokenPreparation.h"
#include "engine/FormulaEngine.h"
#include "engine/functions/Clock.h"
#include "history/HistoryStore.h"
#include "platform/IniFile.h"
#include "settings/SettingsContext.h"
#include "windows/calculator/CalculatorWindow.h"
#include "windows/calculator/CompletionList.h"
#include "windows/calculator/CompletionListModel.h"
#include "windows/history/HistoryListModel.h"
#include "windows/history/HistoryWindow.h"
#include "windows/kit/dialogs/Dialogs.h"
#include "windows/kit/services/Latin1Text.h"
#include "windows/kit/services/OpenInstalledFile.h"
#include "windows/kit/theme/Theme.h"

using zorv::windows::CalculatorWindow;
using zorv::windows::CompletionList;

namespace {

// Stands in for the prompt that asks for a token's placeholder values. The replies come from a
// queue filled beforehand and the placeholders asked for are kept for comparison, so an inserted
// token never waits for a user.
class ScriptedPrompt : public zorv::calculator::PromptTokenParameter {
 public:
  std::string Ask(std::string_view, std::string_view placeholder, std::string_view) override {
    asked.push_back(std::string(placeholder));
    // An empty queue gives an empty string; front() on an empty deque would be undefined.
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

// Qt Test runs init() before and cleanup() after each test function, and again for each data row,
// on one and the same object. open() builds the window over the services that init() made; the
// tests then send keys to the formula box and compare its text, the completion list and the
// recorded history.
class CalculatorHistoryTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void eachComputeIsRecordedAndOutlivesTheWindow();
  void ctrlUpAndDownStepThroughTheFormulasKeepingTheTypedOne();
  void ctrlHPutsTheChosenFormulaIntoTheBox();
  void completionInsertsTheHighlightedName_data();
  void completionInsertsTheHighlightedName();
  void completionNarrowsAsTheUserTypesAndEscapeCloses();
  void completedTokenIsPreparedAsTheBrowserWould();
  void highlightedCompletionStandsOutFromARowOfItsColour();
  void completionClosesOnceNothingFitsAndEnterTypesOn();
  void statusLineNamesTheKeysWhileTheFormulaHasTheFocus();

 private:
  CalculatorWindow& open();
  // Looked up by object name on each call, so the pointer belongs to the window that open() made
  // last; null when it has no such box.
  QPlainTextEdit* formula() const {
    return window_->findChild<QPlainTextEdit*>(QStringLiteral("?FORMULA"));
  }
  // Replaces the whole text and then presses =, which computes instead of being typed. A blank
  // formula, or the same one twice in a row, adds no further history record.
  void compute(const QString& text) {
    formula()->setPlainText(text);
    QTest::keyClick(formula(), '=');
  }

  std::unique_ptr<QTemporaryDir> directory_;
  std::unique_ptr<zorv::settings::SettingsContext> settings_;
  std::unique_ptr<zorv::platform::IniFile> placement_;
  std::unique_ptr<zorv::engine::FormulaEngine> engine_;
  std::unique_ptr<zorv::windows::ScriptedDialogs> dialogs_;
  zorv::engine::FixedClock clock_{zorv::engine::LocalDateTime{2024, 3, 15, 12, 0, 0, 0}};
  zorv::windows::RecordingDocumentOpener documents_;
  ScriptedPrompt prompt_;
  std::unique_ptr<CalculatorWindow> window_;
};

void CalculatorHistoryTest::init() {
  directory_ = std::make_unique<QTemporaryDir>();
  // A failed check in init() makes Qt Test skip the test function, so no test runs without a
  // directory of its own.
  QVERIFY(directory_->isValid());
  settings_ = std::make_unique<zorv::settings::SettingsContext>();
  placement_ = std::make_unique<zorv::platform::IniFile>(
      directory_->filePath(QStringLiteral("Zorv.ini")).toStdString());
  engine_ = std::make_unique<zorv::engine::FormulaEngine>();
  dialogs_ = std::make_unique<zorv::windows::ScriptedDialogs>();
  // Assigning an empty prompt drops the answers and questions of the test before, while the object
  // keeps the address that open() hands to the window.
  prompt_ = {};
}

// The window goes before the engine and the directory it was given. settings_ and placement_ stay
// until init() replaces them, when no window is left that could use them.
void CalculatorHistoryTest::cleanup() {
  window_.reset();
  dialogs_.reset();
  engine_.reset();
  directory_.reset();
}

CalculatorWindow& CalculatorHistoryTest::open() {
  // Destroys an earlier window before the next is built. With the assignment alone both would
  // exist for a moment, since the new object is made first.
  window_.reset();
  window_ = std::make_unique<CalculatorWindow>(zorv::windows::CalculatorServices{
      *settings_, *placement_, *engine_, clock_, documents_, directory_->path().toStdString(),
      std::chrono::milliseconds(1), &prompt_});
  window_->Open();
  window_->activateWindow();
  if (!QTest::qWaitForWindowActive(window_.get()))
    qWarning("window not active");
  return *window_;
}

void CalculatorHistoryTest::eachComputeIsRecordedAndOutlivesTheWindow() {
  CalculatorWindow& window = open();
  compute(QStringLiteral("(2+3)*4 {twenty}"));
  compute(QStringLiteral("(2+3)*4 {twenty}"));  // once
  compute(QStringLiteral("   "));               // blank: not at all
  compute(QStringLiteral("Result+1"));
  QCOMPARE(window.history().Records().size(), std::size_t{2});
  QCOMPARE(window.history().Records()[0].formula, std::string("(2+3)*4 {twenty}"));
  QCOMPARE(window.history().Records()[0].result, std::string("20"));
  // Result+1 gives 1 and not 21: the blank compute just before left Result counting as zero,
  // although it added no record.
  QCOMPARE(window.history().Records()[1].result, std::string("1"));
  window.close();
  zorv::SilentMessageSink quiet;
  zorv::history::HistoryStore reopened;
  // A second store reads the same directory, so the two records can only come from what was
  // written to disk, not from the memory of the closed window.
  QVERIFY(reopened.Open(directory_->path().toStdString(), quiet));
  QCOMPARE(reopened.Records().size(), std::size_t{2});
}

void CalculatorHistoryTest::ctrlUpAndDownStepThroughTheFormulasKeepingTheTypedOne() {
  open();
  for (const char* text : {"1+1", "2+2", "3+3"})
    compute(QString::fromLatin1(text));
  // Replaces the 3+3 that the last compute left in the box. As this text is not the newest record,
  // the first Ctrl+Up recalls that record instead of passing over it.
  formula()->setPlainText(QStringLiteral("being typed"));
  const auto step = [this](Qt::Key key) {
    QTest::keyClick(formula(), key, Qt::ControlModifier);
    return formula()->toPlainText();
  };
  QCOMPARE(step(Qt::Key_Up), QStringLiteral("3+3"));
  QCOMPARE(step(Qt::Key_Up), QStringLiteral("2+2"));
  QCOMPARE(step(Qt::Key_Up), QStringLiteral("1+1"));
  QCOMPARE(step(Qt::Key_Up), QStringLiteral("1+1"));  // the oldest stays
  QCOMPARE(formula()->textCursor().position(), 3);    // the caret at the end
  QCOMPARE(step(Qt::Key_Down), QStringLiteral("2+2"));
  QCOMPARE(step(Qt::Key_Down), QStringLiteral("3+3"));
  QCOMPARE(step(Qt::Key_Down), QStringLiteral("being typed"));
  QCOMPARE(step(Qt::Key_Down), QStringLiteral("being typed"));
  // Typing into a recalled formula starts the steps again at the newest.
  step(Qt::Key_Up);
  step(Qt::Key_Up);
  // The two steps up stopped at 2+2 with the caret at its end, so the box becomes 2+2*2, and this
  // edited text is now the one kept while stepping.
  QTest::keyClicks(formula(), "*2");
  QCOMPARE(step(Qt::Key_Up), QStringLiteral("3+3"));
  QCOMPARE(step(Qt::Key_Down), QStringLiteral("2+2*2"));
  // Just computed, the box shows the newest record: the first Ctrl+Up goes
  // past it to the one before, as a shell's Up after a command.
  compute(QStringLiteral("4+4"));
  QCOMPARE(step(Qt::Key_Up), QStringLiteral("3+3"));
  QCOMPARE(step(Qt::Key_Up), QStringLiteral("2+2"));
  QCOMPARE(step(Qt::Key_Down), QStringLiteral("3+3"));
  QCOMPARE(step(Qt::Key_Down), QStringLiteral("4+4"));
}

void CalculatorHistoryTest::ctrlHPutsTheChosenFormulaIntoTheBox() {
  open();
  for (const char* text : {"1+1", "SQRT(16)", "3+3"})
    compute(QString::fromLatin1(text));
  formula()->setPlainText(QStringLiteral("replaced"));
  bool wasModal = false;
  // Queued before Ctrl+H is pressed, because that key click does not return until the history
  // window closes. The timer fires in the event loop running meanwhile and drives the window from
  // there.
  QTimer::singleShot(0, [&wasModal] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* history = qobject_cast<zorv::windows::HistoryWindow*>(widget);
          history != nullptr && history->isVisible()) {
        wasModal = history->isModal() || history->windowModality() == Qt::ApplicationModal;
        QTest::keyClicks(history->filterEntry(), "sq");
        // The filter ignores case: of the three records only SQRT(16) contains "sq", so Return has
        // a single row to choose.
        QCOMPARE(history->model().rowCount(), 1);
        QTest::keyClick(history->filterEntry(), Qt::Key_Return);
        return;
      }
    }
    QFAIL("no history window shown");
  });
  QTest::keyClick(formula(), Qt::Key_H, Qt::ControlModifier);
  QVERIFY(wasModal);
  QCOMPARE(formula()->toPlainText(), QStringLiteral("SQRT(16)"));
  QCOMPARE(window_->state().Formula(), std::string("SQRT(16)"));
  // The calculator takes keys again.
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  QTest::keyClicks(formula(), "+1");
  QTest::keyClick(formula(), '=');
  QCOMPARE(window_->history().Records().back().formula, std::string("SQRT(16)+1"));
}

// Each row types the beginning of a name, opens the list with Ctrl and the key, presses Down the
// given number of times and accepts. The expected caret is the length of the finished formula,
// because the name goes in at its end.
void CalculatorHistoryTest::completionInsertsTheHighlightedName_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("downs");
  QTest::addColumn<QString>("formula");
  QTest::addColumn<int>("caret");
  // Only ROU is replaced: "2*" stays and "ROUND(" follows it, so the caret stands at 2 + 6 = 8.
  QTest::newRow("a built-in with Enter") << "2*ROU" << int(Qt::Key_Space) << 0 << "2*ROUND(" << 8;
  QTest::newRow("lower case, with Tab") << "sqr" << int(Qt::Key_J) << 0 << "SQRT(" << 5;
  QTest::newRow("a named value") << "1+Rad" << int(Qt::Key_Space) << 0 << "1+Rad2Deg" << 9;
  QTest::newRow("the second match") << "LOG" << int(Qt::Key_Space) << 1 << "LOGE(" << 5;
}

void CalculatorHistoryTest::completionInsertsTheHighlightedName() {
  QFETCH(QString, typed);
  QFETCH(int, key);
  QFETCH(int, downs);
  // The fetched value hides the method of the same name, hence this->formula() for the box below.
  QFETCH(QString, formula);
  QFETCH(int, caret);
  open();
  QTest::keyClicks(this->formula(), typed);
  QTest::keyClick(this->formula(), Qt::Key(key), Qt::ControlModifier);
  CompletionList* list = window_->completionList();
  QVERIFY(list->IsOpen());
  for (int i = 0; i < downs; ++i)
    QTest::keyClick(this->formula(), Qt::Key_Down);
  QTest::keyClick(this->formula(), key == Qt::Key_J ? Qt::Key_Tab : Qt::Key_Return);
  QVERIFY(!list->IsOpen());
  QCOMPARE(this->formula()->toPlainText(), formula);
  QCOMPARE(this->formula()->textCursor().position(), caret);
  // focusWidget() names the box even when the window itself is not active, a state in which
  // hasFocus() is false.
  QVERIFY(this->formula()->hasFocus() || this->formula() == window_->focusWidget());
}

void CalculatorHistoryTest::completionNarrowsAsTheUserTypesAndEscapeCloses() {
  open();
  QTest::keyClicks(formula(), "S");
  QTest::keyClick(formula(), Qt::Key_Space, Qt::ControlModifier);
  CompletionList* list = window_->completionList();
  QVERIFY(list->IsOpen());
  const int many = list->model()->rowCount();
  QTest::keyClicks(formula(), "QR");
  QVERIFY(list->model()->rowCount() < many);
  QCOMPARE(list->completionModel().nameOf(0), QStringLiteral("SQRT(x)"));
  QCOMPARE(formula()->toPlainText(), QStringLiteral("SQR"));  // typing goes on into the box
  QTest::keyClick(formula(), Qt::Key_Escape);
  QVERIFY(!list->IsOpen());
  QVERIFY(window_->isVisible());  // Escape closed the list, not the window
  QCOMPARE(formula()->toPlainText(), QStringLiteral("SQR"));
  // Nothing fits: no list.
  QTest::keyClicks(formula(), "zzq");
  QTest::keyClick(formula(), Qt::Key_Space, Qt::ControlModifier);
  QVERIFY(!list->IsOpen());
  // Moving the caret before the word closes the list.
  formula()->setPlainText(QStringLiteral("1+RO"));
  // setPlainText() leaves the caret at the start; it has to stand behind RO for that word to be
  // the one completed.
  formula()->moveCursor(QTextCursor::End);
  QTest::keyClick(formula(), Qt::Key_Space, Qt::ControlModifier);
  QVERIFY(list->IsOpen());
  QTest::keyClick(formula(), Qt::Key_Left);
  QTest::keyClick(formula(), Qt::Key_Left);
  // Two steps take the caret from 4 to 2, the start of RO, where the list stays open. The third,
  // to 1, leaves the word.
  QVERIFY(list->IsOpen());
  QTest::keyClick(formula(), Qt::Key_Left);
  QVERIFY(!list->IsOpen());
  // Another control taking the focus, or Ctrl+Up, closes it too.
  QTest::keyClick(formula(), Qt::Key_Space, Qt::ControlModifier);
  QVERIFY(list->IsOpen());
  window_->findChild<QLineEdit*>(QStringLiteral("?RESULT"))->setFocus();
  QVERIFY(!list->IsOpen());
  formula()->setFocus();
  compute(QStringLiteral("1+1"));
  formula()->setPlainText(QStringLiteral("RO"));
  formula()->moveCursor(QTextCursor::End);
  QTest::keyClick(formula(), Qt::Key_Space, Qt::ControlModifier);
  QVERIFY(list->IsOpen());
  // With Ctrl the key steps through the history even while the list is open, so RO gives way to
  // the 1+1 recorded above.
  QTest::keyClick(formula(), Qt::Key_Up, Qt::ControlModifier);
  QVERIFY(!list->IsOpen());
  QCOMPARE(formula()->toPlainText(), QStringLiteral("1+1"));
  // So does a change of the window's size.
  QTest::keyClick(formula(), Qt::Key_Space, Qt::ControlModifier);
  QVERIFY(list->IsOpen());
  window_->resize(window_->width() + 30, window_->height() + 20);
  QApplication::processEvents();
  QVERIFY(!list->IsOpen());
}

void CalculatorHistoryTest::completedTokenIsPreparedAsTheBrowserWould() {
  open();
  prompt_.answers = {"3"};
  // The match runs across blanks and ignores case: all of "area of a c" counts as the beginning of
  // "Area of a circle" and is replaced by the token, while "2*" stays.
  QTest::keyClicks(formula(), "2*area of a c");
  QTest::keyClick(formula(), Qt::Key_Space, Qt::ControlModifier);
  QCOMPARE(window_->completionList()->completionModel().nameOf(0),
           QStringLiteral("Area of a circle"));
  QTest::keyClick(formula(), Qt::Key_Return);
  QCOMPARE(prompt_.asked, std::vector<std::string>{"[NRadius of the circle]"});
  QCOMPARE(formula()->toPlainText(), QStringLiteral("2*(Pi*3^2)"));

  // Cancelled at the prompt: the typed word stays, nothing is inserted.
  formula()->setPlainText(QStringLiteral("area of a c"));
  formula()->moveCursor(QTextCursor::End);
  prompt_.answers = {std::string(zorv::calculator::kUserCancel)};
  QTest::keyClick(formula(), Qt::Key_Space, Qt::ControlModifier);
  QTest::keyClick(formula(), Qt::Key_Return);
  QCOMPARE(formula()->toPlainText(), QStringLiteral("area of a c"));

  // With token prompts off a protected token arrives without its
  // placeholders and the caret goes back where the first one stood.
  window_->findChild<QAbstractButton*>(QStringLiteral("?GLO:NOCALCPROMPTS"))->click();
  formula()->setPlainText(QStringLiteral("SIN("));
  formula()->moveCursor(QTextCursor::End);
  // The questions of the two insertions above are still recorded and would fail the check that
  // none was asked.
  prompt_.asked.clear();
  QTest::keyClick(formula(), Qt::Key_Space, Qt::ControlModifier);
  QCOMPARE(window_->completionList()->completionModel().nameOf(0), QStringLiteral("SIN()"));
  QTest::keyClick(formula(), Qt::Key_Return);
  QVERIFY(prompt_.asked.empty());
  QCOMPARE(formula()->toPlainText(), QStringLiteral("SIN(*Deg2Rad)"));
  // Position 4 is just behind "SIN(", in front of *Deg2Rad, ready for the missing value.
  QCOMPARE(formula()->textCursor().position(), 4);
}

// A theme whose highlight is the colour of a token's category (Yellow's, and
// the standard tokens' yellow category): the highlighted row still differs
// from the row of that colour below it, as in the token browser.
void CalculatorHistoryTest::highlightedCompletionStandsOutFromARowOfItsColour() {
  open();
  QTest::keyClicks(formula(), "ROU");
  QTest::keyClick(formula(), Qt::Key_Space, Qt::ControlModifier);
  CompletionList* list = window_->completionList();
  QVERIFY(list->IsOpen());
  // Row 1 is highlighted below and compared with row 2, so the list must have at least three rows.
  QVERIFY(list->model()->rowCount() >= 3);
  const QAbstractItemModel& model = *list->model();
  const QVariant below = model.data(model.index(2, 0), Qt::BackgroundRole);
  QVERIFY(below.isValid());  // a token row, in its category's colour
  QCOMPARE(model.data(model.index(1, 0), Qt::BackgroundRole), below);
  QTest::keyClick(formula(), Qt::Key_Escape);
  // Gives the highlight the colour of the rows, the case in which the two could look alike. The
  // list is closed before the change and opened again after it.
  settings_->current.browseGrid = zorv::windows::FromQColor(below.value<QColor>());
  QTest::keyClick(formula(), Qt::Key_Space, Qt::ControlModifier);
  QVERIFY(list->IsOpen());
  QTest::keyClick(formula(), Qt::Key_Down);
  QCOMPARE(list->currentIndex().row(), 1);
  const QImage shown = list->viewport()->grab().toImage();
  // Reads the pixel drawn at the left edge of the row, halfway down, because the model's colour
  // alone does not tell how the highlighted row is painted.
  const auto edge = [&](int row) {
    const QRect cell = list->visualRect(model.index(row, 0));
    return shown.pixelColor(cell.left(), cell.center().y());
  };
  // Row 2 has to show its plain category colour, which confirms that the sampled pixel is
  // background before the two rows are compared.
  QCOMPARE(edge(2), below.value<QColor>());
  QVERIFY2(edge(1) != edge(2), "the highlighted row looks like the one below it");
}

// Typing on past every name closes the list, as Ctrl+Space opens none where
// nothing fits: no empty list is left over the box, and Enter goes to the
// box again instead of being taken by the list.
void CalculatorHistoryTest::completionClosesOnceNothingFitsAndEnterTypesOn() {
  open();
  QTest::keyClicks(formula(), "ROU");
  QTest::keyClick(formula(), Qt::Key_Space, Qt::ControlModifier);
  CompletionList* list = window_->completionList();
  QVERIFY(list->IsOpen());
  QTest::keyClicks(formula(), "x");
  QVERIFY(!list->IsOpen());
  // With the list closed Return is a line break in the box, hence ROUx and 2 on separate lines.
  QTest::keyClick(formula(), Qt::Key_Return);
  QTest::keyClicks(formula(), "2");
  QCOMPARE(formula()->toPlainText(), QStringLiteral("ROUx\n2"));
}

void CalculatorHistoryTest::statusLineNamesTheKeysWhileTheFormulaHasTheFocus() {
  open();
  QLabel* status = window_->statusLine();
  formula()->setFocus();
  QApplication::processEvents();
  QCOMPARE(status->text(), QString::fromLatin1(CalculatorWindow::kFormulaStatus));
  window_->findChild<QLineEdit*>(QStringLiteral("?RESULT"))->setFocus();
  QApplication::processEvents();
  QCOMPARE(status->text(), QString());
}

QTEST_MAIN(CalculatorHistoryTest)
#include "CalculatorHistoryTest.moc"
