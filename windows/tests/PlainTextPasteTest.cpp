// The paste key in a multi-line box inserts the clipboard's plain text, also
// when the clipboard holds formatted text, and nothing in a read-only box.

#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QtTest>

#include "windows/kit/PlainTextPaste.h"

using zorv::windows::PlainTextPaste;

// Sends real paste key presses to multi-line boxes and compares the text they hold afterwards. The
// tests rely on initTestCase having installed the helper on the application object, and each one
// sets the clipboard itself before pressing the key.
class PlainTextPasteTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    PlainTextPaste::InstallFor(*QCoreApplication::instance());
    PlainTextPaste::InstallFor(*QCoreApplication::instance());  // once is enough
    QCOMPARE(QCoreApplication::instance()->findChildren<PlainTextPaste*>().size(), 1);
  }

  void pasteKeyInsertsThePlainTextAtTheCaret() {
    // The clipboard takes ownership of data, so it is not deleted here. Its two forms differ, so
    // pasting the HTML would show up as 1+bold.
    auto* data = new QMimeData;
    data->setText(QStringLiteral("2*Pi"));
    data->setHtml(QStringLiteral("<b>bold</b>"));
    QGuiApplication::clipboard()->setMimeData(data);
    QPlainTextEdit box(QStringLiteral("1+"));
    // A new box has its caret at the start; without this move the result would be 2*Pi1+.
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
};

QTEST_MAIN(PlainTextPasteTest)
#include "PlainTextPasteTest.moc"
