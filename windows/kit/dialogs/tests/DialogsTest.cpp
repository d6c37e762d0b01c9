// The dialog wrappers with nothing scripted: the real message box, answered
// by its keys.

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <optional>

#include "windows/kit/dialogs/Dialogs.h"

using namespace zorv::windows;

class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // A button's Alt key answers the box before the key press returns, as a
  // click does; Qt's own handling would first show the button pressed.
  void messageBoxKeysAnswerAtOnce() {
    const struct {
      MessageButtons buttons;
      Qt::Key key;
      MessageAnswer answer;
    } kKeys[] = {
        {MessageButtons::YesNo, Qt::Key_N, MessageAnswer::No},
        {MessageButtons::YesNoCancel, Qt::Key_Y, MessageAnswer::Yes},
    };
    for (const auto& key : kKeys) {
      std::optional<bool> closedAtOnce;
      QTimer poll;
      poll.setInterval(5);
      connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Keys reach the box once it is the active window.
        if (box == nullptr || !box->isActiveWindow() || closedAtOnce)
          return;
        QTest::keyClick(box, key.key, Qt::AltModifier);
        closedAtOnce = !box->isVisible();
        // A box the key left open ends all the same.
        QTimer::singleShot(500, box, [box] { box->done(QMessageBox::Cancel); });
      });
      poll.start();
      const MessageAnswer answer =
          ShowMessageBox(nullptr, {"Question", "Go on?", zorv::MessageIcon::Question}, key.buttons);
      poll.stop();
      QVERIFY(closedAtOnce.has_value());
      QVERIFY(*closedAtOnce);
      QCOMPARE(answer, key.answer);
    }
  }
};

QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
