// The history window: newest first, the filter, choosing a formula, copying a
// result, deleting, clearing with a confirmation, saving as a token, the
// recording switch and the placement.

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "history/HistoryStore.h"
#include "platform/IniFile.h"
#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"
#include "windows/history/HistoryListModel.h"
#include "windows/history/HistoryWindow.h"
#include "windows/kit/dialogs/Dialogs.h"
#include "windows/kit/theme/ThemedCheckBox.h"

using zorv::history::HistoryStore;
using zorv::windows::HistoryListModel;
using zorv::windows::HistoryWindow;
using zorv::windows::HistoryWindowServices;

// Drives a real history window over a store in a temporary directory, then checks what the window,
// the store, the clipboard or the save callback hold afterwards. Qt Test runs init before each
// test function and each data row, and cleanup after it, so a test may delete or clear records
// without touching the next one. The tests get their window from makeWindow and read the visible
// formulas through formulas(). Two of them open a second store on the same directory to see what
// was really written.
class HistoryWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void listsNewestFirstWithTimeFirstLineAndResult();
  void filterNarrowsIgnoringCaseInFormulaOrResult_data();
  void filterNarrowsIgnoringCaseInFormulaOrResult();
  void enterAndDoubleClickChooseTheHighlightedFormula();
  void copyResultDeleteAndClearAll();
  void saveAsTokenHandsTheWholeFormulaOn();
  void recordingSwitchIsKeptInTheHistory();
  void placementIsSavedAndRestored();

 private:
  std::unique_ptr<HistoryWindow> makeWindow(zorv::platform::IniFile* placement = nullptr);
  QStringList formulas(const HistoryWindow& window) const;

  // Declared before history_, so the directory also outlives the store when members are destroyed
  // in reverse order.
  std::unique_ptr<QTemporaryDir> dir_;
  zorv::SilentMessageSink messages_;
  std::unique_ptr<HistoryStore> history_;
  zorv::settings::ThemeRecord theme_;
  zorv::settings::SystemDefaults defaults_;
  // Formulas the save callback received, in call order. The test object lives across tests, so
  // init must empty it.
  std::vector<std::string> saved_;
};

void HistoryWindowTest::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  history_ = std::make_unique<HistoryStore>();
  QVERIFY(history_->Open(dir_->path().toStdString(), messages_));
  // The times rise by 60 seconds, so the last record is row 0 in the window and this one is row 2.
  history_->Record("(2+3)*Pi {area}", "15.707963267949", 1700000000);
  // The bytes are Latin-1: E9 is a small e acute and C9 its capital. Expected list texts therefore
  // go through QString::fromLatin1.
  history_->Record("UPPER('caf\xE9')", "CAF\xC9", 1700000060);
  // A line break inside the formula tells the shortened list text "1+..." from the whole formula.
  history_->Record("1+\r\n2", "3", 1700000120);
  theme_ = {};
  theme_.id = 1;
  saved_.clear();
}

void HistoryWindowTest::cleanup() {
  // The store goes before the directory its files are in. Both resets do nothing when the pointer
  // is already null.
  history_.reset();
  dir_.reset();
}

// Open returns while the window is showing, so the caller can send it keys and clicks. The
// callback captures this test object, and the window is given the store itself, so it must be gone
// before history_ is reset.
std::unique_ptr<HistoryWindow> HistoryWindowTest::makeWindow(zorv::platform::IniFile* placement) {
  auto window = std::make_unique<HistoryWindow>(HistoryWindowServices{
      *history_, theme_, defaults_, placement,
      [this](QWidget&, const std::string& formula) { saved_.push_back(formula); }});
  window->Open();
  return window;
}

// Reads the display text from the window's model, so rows the filter has removed are missing here
// too.
QStringList HistoryWindowTest::formulas(const HistoryWindow& window) const {
  QStringList shown;
  for (int row = 0; row < window.model().rowCount(); ++row)
    shown << window.model().index(row, HistoryListModel::kFormulaColumn).data().toString();
  return shown;
}

void HistoryWindowTest::listsNewestFirstWithTimeFirstLineAndResult() {
  auto window = makeWindow();
  QCOMPARE(formulas(*window),
           QStringList({"1+...", QString::fromLatin1("UPPER('caf\xE9')"), "(2+3)*Pi {area}"}));
  const HistoryListModel& model = window->model();
  QCOMPARE(model.index(2, HistoryListModel::kResultColumn).data().toString(),
           QStringLiteral("15.707963267949"));
  QCOMPARE(model.index(2, HistoryListModel::kTimeColumn).data().toString().toStdString(),
           zorv::history::HistoryTimeText(1700000000));
  QCOMPARE(model.index(0, HistoryListModel::kFormulaColumn).data(Qt::ToolTipRole).toString(),
           QStringLiteral("1+\r\n2"));
  QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
           QStringLiteral("Formula"));
  QCOMPARE(window->currentRow(), 0);
  // QWidget::focusWidget names the child that holds focus within this window, so the check does
  // not need the window to be active.
  QCOMPARE(window->focusWidget(), window->filterEntry());
}

void HistoryWindowTest::filterNarrowsIgnoringCaseInFormulaOrResult_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QStringList>("shown");
  QTest::newRow("nothing") << QString()
                           << QStringList({"1+...", QString::fromLatin1("UPPER('caf\xE9')"),
                                           "(2+3)*Pi {area}"});
  QTest::newRow("in the formula, other case") << "pi" << QStringList({"(2+3)*Pi {area}"});
  QTest::newRow("in the result only") << "7079" << QStringList({"(2+3)*Pi {area}"});
  QTest::newRow("Latin-1 letter, other case")
      << QString::fromLatin1("\xC9") << QStringList({QString::fromLatin1("UPPER('caf\xE9')")});
  // The 2 is on the second line, which the list shows only as dots, so the match must use the
  // whole formula.
  QTest::newRow("a later line of the formula") << "2" << QStringList({"1+...", "(2+3)*Pi {area}"});
  // The first formula ends in "}" and its result begins with "15", so searching the two joined
  // together would wrongly find a row.
  QTest::newRow("not across formula and result") << "}15" << QStringList();
  QTest::newRow("none") << "xyz" << QStringList();
}

void HistoryWindowTest::filterNarrowsIgnoringCaseInFormulaOrResult() {
  QFETCH(QString, typed);
  QFETCH(QStringList, shown);
  auto window = makeWindow();
  QTest::keyClicks(window->filterEntry(), typed);
  QCOMPARE(formulas(*window), shown);
  // The first remaining row is highlighted after filtering, or -1 when no row is left.
  QCOMPARE(window->currentRow(), shown.isEmpty() ? -1 : 0);
  QCOMPARE(window->deleteButton()->isEnabled(), !shown.isEmpty());
}

// Each block destroys its window before the next one opens on the same store.
void HistoryWindowTest::enterAndDoubleClickChooseTheHighlightedFormula() {
  {
    auto window = makeWindow();
    QTest::keyClick(window->filterEntry(), Qt::Key_Down);  // the list moves
    QCOMPARE(window->currentRow(), 1);
    QTest::keyClick(window->filterEntry(), Qt::Key_Return);
    QCOMPARE(window->result(), int(QDialog::Accepted));
    QCOMPARE(window->chosenFormula(), std::optional<std::string>("UPPER('caf\xE9')"));
  }
  {
    auto window = makeWindow();
    window->setCurrentRow(0);
    // Key_Enter is the keypad key; the block above uses Key_Return, the main one.
    QTest::keyClick(window->list(), Qt::Key_Enter);
    QCOMPARE(window->chosenFormula(), std::optional<std::string>("1+\r\n2"));  // whole
  }
  {
    auto window = makeWindow();
    QTableView* list = window->list();
    // visualRect answers in viewport coordinates, so the mouse events go to the viewport and not
    // to the view.
    const QRect cell = list->visualRect(window->model().index(2, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(window->chosenFormula(), std::optional<std::string>("(2+3)*Pi {area}"));
  }
  {
    auto window = makeWindow();
    window->closeButton()->click();
    QCOMPARE(window->result(), int(QDialog::Rejected));
    QVERIFY(!window->chosenFormula());
  }
}

void HistoryWindowTest::copyResultDeleteAndClearAll() {
  zorv::windows::ScriptedDialogs dialogs;
  auto window = makeWindow();
  window->setCurrentRow(2);
  window->copyResultButton()->click();
  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("15.707963267949"));

  // Row 2 is the last of three, so the highlight falls back to row 1.
  QTest::keyClick(window->list(), Qt::Key_Delete);
  QCOMPARE(formulas(*window), QStringList({"1+...", QString::fromLatin1("UPPER('caf\xE9')")}));
  QCOMPARE(window->currentRow(), 1);  // the row that took its place
  QCOMPARE(history_->Records().size(), std::size_t{2});

  // The answer has to be queued before the click, because the question is asked and answered
  // during it.
  dialogs.Script().AnswerNextMessage(zorv::windows::MessageAnswer::No);
  window->clearAllButton()->click();
  QCOMPARE(history_->Records().size(), std::size_t{2});
  dialogs.Script().AnswerNextMessage(zorv::windows::MessageAnswer::Yes);
  window->clearAllButton()->click();
  // One message for each Clear all click, so deleting the single row asked nothing.
  QCOMPARE(dialogs.Shown().size(), std::size_t{2});
  QCOMPARE(dialogs.Shown()[1].title, std::string(HistoryWindow::kConfirmClearTitle));
  QCOMPARE(dialogs.Shown()[1].buttons, zorv::windows::MessageButtons::YesNo);
  QCOMPARE(window->model().rowCount(), 0);
  QVERIFY(!window->clearAllButton()->isEnabled());
  QVERIFY(!window->saveAsTokenButton()->isEnabled());
  // A fresh store on the same directory shows that clearing reached the disk and not just memory.
  HistoryStore reopened;
  QVERIFY(reopened.Open(dir_->path().toStdString(), messages_));
  QVERIFY(reopened.Records().empty());
}

void HistoryWindowTest::saveAsTokenHandsTheWholeFormulaOn() {
  auto window = makeWindow();
  window->setCurrentRow(0);
  QCOMPARE(window->saveAsTokenButton()->shortcut(), QKeySequence(QStringLiteral("Alt+T")));
  window->saveAsTokenButton()->click();
  QCOMPARE(saved_, std::vector<std::string>{"1+\r\n2"});
  QVERIFY(window->isVisible());  // the window stays open
}

void HistoryWindowTest::recordingSwitchIsKeptInTheHistory() {
  auto window = makeWindow();
  QVERIFY(window->recordingCheck()->isChecked());
  window->recordingCheck()->click();
  QVERIFY(!window->recordingCheck()->isChecked());
  QVERIFY(!window->recordingCheck()->showsOnIcon());
  QVERIFY(!history_->RecordingOn());
  // The window goes first because it works on the store. The store is then closed before
  // reopening, so the switch can only come from what was saved.
  window.reset();
  HistoryStore reopened;
  history_.reset();
  QVERIFY(reopened.Open(dir_->path().toStdString(), messages_));
  QVERIFY(!reopened.RecordingOn());
}

void HistoryWindowTest::placementIsSavedAndRestored() {
  zorv::platform::IniFile placement((dir_->path() + "/Zorv.ini").toStdString());
  {
    auto window = makeWindow(&placement);
    // Without a size other than the default, the last comparison would pass even if nothing were
    // restored.
    window->resize(window->width() + 40, window->height() + 30);
    window->close();
  }
  QCOMPARE(QString::fromStdString(placement.Read("Win:History", "Maximize", "")),
           QStringLiteral("No"));
  // A missing key gives 0, which no shown window is wide, so the comparison below fails.
  const int width = std::stoi(placement.Read("Win:History", "Width", "0"));
  auto window = makeWindow(&placement);
  QCOMPARE(window->width(), width);
}

// Supplies main with a QApplication and runs the private slots. The moc include below is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(HistoryWindowTest)
#include "HistoryWindowTest.moc"
