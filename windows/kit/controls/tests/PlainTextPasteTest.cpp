// The application's text-entry filter: the paste key inserts the clipboard's
// plain text, also when the clipboard holds formatted text, and nothing in a
// read-only box; a paste is cut to the room the box's capacity leaves before
// it reaches the box; a typed or pasted character outside Windows-1252 is not
// taken, and the window says why.

#include <QClipboard>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStatusTipEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

#include "windows/kit/controls/ControlTable.h"
#include "windows/kit/controls/PlainTextPaste.h"
#include "windows/kit/services/Latin1Text.h"

using zorv::windows::PlainTextPaste;
using zorv::windows::SetTextCapacity;

namespace {

// A window with a status line, as the calculator shows status tips.
class StatusWindow : public QDialog {
 public:
  QString statusLine;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::StatusTip) {
      statusLine = static_cast<QStatusTipEvent*>(event)->tip();
      return true;
    }
    return QDialog::event(event);
  }
};

// The most characters one change of a box's document added.
class LargestInsert : public QObject {
 public:
  explicit LargestInsert(QPlainTextEdit& box) {
    connect(box.document(), &QTextDocument::contentsChange, this,
            [this](int, int, int added) { largest = qMax(largest, added); });
  }
  int largest = 0;
};

void SetClipboard(const QString& text) {
  QGuiApplication::clipboard()->setText(text);
}

const QString kOmega = QString(QChar(0x03A9));
const QString kEuro = QString(QChar(0x20AC));

}  // namespace

class PlainTextPasteTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    PlainTextPaste::InstallFor(*QCoreApplication::instance());
    PlainTextPaste::InstallFor(*QCoreApplication::instance());  // once is enough
    QCOMPARE(QCoreApplication::instance()->findChildren<PlainTextPaste*>().size(), 1);
  }

  void pasteKeyInsertsThePlainTextAtTheCaret() {
    auto* data = new QMimeData;
    data->setText(QStringLiteral("2*Pi"));
    data->setHtml(QStringLiteral("<b>bold</b>"));
    QGuiApplication::clipboard()->setMimeData(data);
    QPlainTextEdit box(QStringLiteral("1+"));
    box.moveCursor(QTextCursor::End);
    QTest::keySequence(&box, QKeySequence::Paste);
    QCOMPARE(box.toPlainText(), QStringLiteral("1+2*Pi"));

    QPlainTextEdit readOnly(QStringLiteral("kept"));
    readOnly.setReadOnly(true);
    QTest::keySequence(&readOnly, QKeySequence::Paste);
    QCOMPARE(readOnly.toPlainText(), QStringLiteral("kept"));
  }

  void anEmptyClipboardPastesNothing() {
    QGuiApplication::clipboard()->clear();
    QPlainTextEdit box(QStringLiteral("5"));
    QTest::keySequence(&box, QKeySequence::Paste);
    QCOMPARE(box.toPlainText(), QStringLiteral("5"));
  }

  // A million characters into a box of 5999 that holds "1+(" with "("
  // selected: only the room left, 5997, reaches the box.
  void aPasteIsCutToTheRoomTheCapacityLeavesBeforeItReachesTheBox() {
    const struct {
      const char* name;
      QString held;
      int selectFrom;  // the selection runs to the end; -1: none, caret at the end
      QString clipboard;
      QString expected;
    } cases[] = {
        {"huge into a selection", QStringLiteral("1+("), 2, QString(1000000, QLatin1Char('7')),
         QStringLiteral("1+") + QString(5997, QLatin1Char('7'))},
        {"fits whole", QStringLiteral("1+"), -1, QStringLiteral("2"), QStringLiteral("1+2")},
        {"full box", QString(5999, QLatin1Char('x')), -1, QStringLiteral("2"),
         QString(5999, QLatin1Char('x'))},
        // Not between the halves of a character outside the BMP: a lone half
        // would be refused; the cut leaves the whole pair out instead.
        {"cut before a surrogate pair", QString(5998, QLatin1Char('x')), -1,
         QStringLiteral("y") + QString::fromUtf8("\U0001F600"),
         QString(5998, QLatin1Char('x')) + QLatin1Char('y')},
    };
    for (const auto& c : cases) {
      QPlainTextEdit box(c.held);
      SetTextCapacity(box, 5999);
      QTextCursor cursor = box.textCursor();
      cursor.movePosition(QTextCursor::End);
      if (c.selectFrom >= 0)
        cursor.setPosition(c.selectFrom, QTextCursor::KeepAnchor);
      box.setTextCursor(cursor);
      LargestInsert inserted(box);
      SetClipboard(c.clipboard);
      QTest::keySequence(&box, QKeySequence::Paste);
      QVERIFY2(box.toPlainText() == c.expected, c.name);
      const qsizetype selected = c.selectFrom < 0 ? 0 : c.held.size() - c.selectFrom;
      QVERIFY2(inserted.largest <= 5999 - (c.held.size() - selected), c.name);
    }
  }

  // A control table's maxLength gives a multi-line box its capacity.
  void aControlRowsMaxLengthIsTheBoxsCapacity() {
    static constexpr zorv::windows::ControlRow kRows[] = {
        {.name = "?FORMULA", .kind = zorv::windows::ControlKind::PlainTextEdit, .maxLength = 10},
    };
    QDialog dialog;
    auto* box = zorv::windows::BuildControls(dialog, kRows).Get<QPlainTextEdit>("?FORMULA");
    SetClipboard(QString(100, QLatin1Char('7')));
    QTest::keySequence(box, QKeySequence::Paste);
    QCOMPARE(box->toPlainText(), QString(10, QLatin1Char('7')));
  }

  void aLineEditPasteIsCutToItsMaximumLength() {
    QLineEdit line(QStringLiteral("ab"));
    line.setMaxLength(30);
    line.setCursorPosition(1);
    SetClipboard(QString(100000, QLatin1Char('z')));
    QTest::keySequence(&line, QKeySequence::Paste);
    QCOMPARE(line.text(), QLatin1Char('a') + QString(28, QLatin1Char('z')) + QLatin1Char('b'));
  }

  // Windows-1252 is taken; a character outside it, typed, pasted or composed,
  // is not: the box keeps what it had and the window's status line says why.
  void aCharacterOutsideWindows1252IsNotTaken() {
    StatusWindow window;
    auto* layout = new QVBoxLayout(&window);
    auto* multiLine = new QPlainTextEdit(QStringLiteral("1+"), &window);
    auto* line = new QLineEdit(QStringLiteral("1+"), &window);
    layout->addWidget(multiLine);
    layout->addWidget(line);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString why = QStringLiteral("\"%1\" is not in Windows-1252").arg(kOmega);
    for (QWidget* box : {static_cast<QWidget*>(multiLine), static_cast<QWidget*>(line)}) {
      const auto text = [box, multiLine, line] {
        return box == multiLine ? multiLine->toPlainText() : line->text();
      };
      const auto moveToEnd = [box, multiLine, line] {
        if (box == multiLine)
          multiLine->moveCursor(QTextCursor::End);
        else
          line->end(false);
      };
      box->setFocus();
      moveToEnd();
      QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, kEuro, Qt::NoModifier);
      QCOMPARE(text(), QStringLiteral("1+") + kEuro);
      QVERIFY(window.statusLine.isEmpty());

      QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, kOmega, Qt::NoModifier);
      QCOMPARE(text(), QStringLiteral("1+") + kEuro);
      QCOMPARE(window.statusLine, why);

      window.statusLine.clear();
      SetClipboard(QStringLiteral("3") + kOmega + QStringLiteral("4"));
      QTest::keySequence(box, QKeySequence::Paste);
      QCOMPARE(text(), QStringLiteral("1+") + kEuro);
      QCOMPARE(window.statusLine, why);

      window.statusLine.clear();
      QInputMethodEvent composed;
      composed.setCommitString(kOmega);
      QCoreApplication::sendEvent(box, &composed);
      QCOMPARE(text(), QStringLiteral("1+") + kEuro);
      QCOMPARE(window.statusLine, why);

      window.statusLine.clear();
      SetClipboard(QString::fromUtf8("\u201Cx\u201D"));
      QTest::keySequence(box, QKeySequence::Paste);
      QCOMPARE(text(), QStringLiteral("1+") + kEuro + QString::fromUtf8("\u201Cx\u201D"));
      QVERIFY(window.statusLine.isEmpty());
    }
  }

  // The middle button pastes the selection where the system keeps one (X11;
  // run this test with QT_QPA_PLATFORM=xcb): cut and checked like the paste key.
  void theMiddleButtonPastesTheSelectionCutAndChecked() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection()) {
      // The X11 run of this test must not pass by skipping it.
      if (qEnvironmentVariableIsSet("ZORV_EXPECT_SELECTION"))
        QFAIL("the platform keeps no selection");
      QSKIP("this platform keeps no selection");
    }
    StatusWindow window;
    auto* layout = new QVBoxLayout(&window);
    auto* multiLine = new QPlainTextEdit(QStringLiteral("1+"), &window);
    auto* line = new QLineEdit(QStringLiteral("ab"), &window);
    layout->addWidget(multiLine);
    layout->addWidget(line);
    SetTextCapacity(*multiLine, 5999);
    line->setMaxLength(5);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const auto middleClick = [](QWidget* on) {
      QTest::mouseClick(on, Qt::MiddleButton, Qt::NoModifier, QPoint(on->width() - 2, 5));
    };
    LargestInsert inserted(*multiLine);
    clipboard->setText(QString(1000000, QLatin1Char('7')), QClipboard::Selection);
    QTRY_COMPARE(clipboard->text(QClipboard::Selection).size(), 1000000);
    middleClick(multiLine->viewport());
    QCOMPARE(multiLine->toPlainText(), QStringLiteral("1+") + QString(5997, QLatin1Char('7')));
    QVERIFY(inserted.largest <= 5997);
    middleClick(line);
    QCOMPARE(line->text(), QStringLiteral("ab777"));

    line->setText(QStringLiteral("ab"));
    clipboard->setText(QStringLiteral("3") + kOmega, QClipboard::Selection);
    QTRY_COMPARE(clipboard->text(QClipboard::Selection).size(), 2);
    middleClick(line);
    QCOMPARE(line->text(), QStringLiteral("ab"));
    QCOMPARE(window.statusLine, QStringLiteral("\"%1\" is not in Windows-1252").arg(kOmega));
  }

  // A character without a glyph of its own is named by its code.
  void anInvisibleCharacterIsNamedByItsCode() {
    const struct {
      char32_t character;
      const char* message;
    } cases[] = {
        {0x03A9, "\"\u03A9\" is not in Windows-1252"},
        {0x200B, "U+200B is not in Windows-1252"},  // zero-width space
        {0x0080, "U+0080 is not in Windows-1252"},  // a control character
        {0x3000, "U+3000 is not in Windows-1252"},  // ideographic space
        {0x1F600, "\"\U0001F600\" is not in Windows-1252"},
    };
    for (const auto& c : cases)
      QCOMPARE(zorv::windows::NotTakenMessage(c.character), QString::fromUtf8(c.message));
  }

  // A window without a status line shows why at the box, as a tooltip.
  void withoutAStatusLineTheReasonShowsAsATooltip() {
    QLineEdit line(QStringLiteral("name"));
    line.show();
    QVERIFY(QTest::qWaitForWindowExposed(&line));
    QTest::sendKeyEvent(QTest::Click, &line, Qt::Key_unknown, kOmega, Qt::NoModifier);
    QCOMPARE(line.text(), QStringLiteral("name"));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("\"%1\" is not in Windows-1252").arg(kOmega));
    QToolTip::hideText();
  }
};

QTEST_MAIN(PlainTextPasteTest)
#include "PlainTextPasteTest.moc"
