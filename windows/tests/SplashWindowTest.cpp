// The splash window closes at the first click, on losing the focus, or when
// its timer runs out.

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "settings/SystemDefaults.h"
#include "windows/help/SplashWindow.h"

using namespace std::chrono_literals;
using namespace zorv;
using zorv::windows::SplashWindow;

// Opens the splash window with a chosen closing time and checks that each way of dismissing it
// hides it. Tests passing 0ms expect the window to stay until a click or a focus change closes it;
// the timer tests pass 50 or 30 ms instead. Each test keeps its window on the stack, so the shared
// list of open window names is empty again when it ends.
class SplashWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void showsTheProgramAndItsEdition() {
    const settings::SystemDefaults defaults;
    SplashWindow splash(defaults, nullptr, 0ms);
    QCOMPARE(splash.windowTitle(), QString("Zorvik - Brevantis special edition"));
    auto* title = splash.findChild<QLabel*>("STRING3");
    QVERIFY(title != nullptr);
    QCOMPARE(title->text(), QString("Zorvik special edition"));
    QVERIFY(title->font().bold());
    QVERIFY(!splash.findChild<QLabel*>("IMAGE2")->pixmap().isNull());
    QVERIFY(splash.hasWallpaperImage());
    // Checked as a constant only, since the tests pass their own times and never wait this long.
    QCOMPARE(SplashWindow::kDefaultCloseAfter, 4000ms);
  }

  void registersItsNameWhileItExists() {
    const settings::SystemDefaults defaults;
    {
      // The inner scope destroys the window, so the list can be checked both during its life and
      // after it.
      SplashWindow splash(defaults, nullptr, 0ms);
      QCOMPARE(SplashWindow::OpenWindowNames().back(), std::string("splash2"));
    }
    QVERIFY(SplashWindow::OpenWindowNames().empty());
  }

  void closesWhenItsTimerRunsOut() {
    const settings::SystemDefaults defaults;
    SplashWindow splash(defaults, nullptr, 50ms);
    splash.Open();
    QVERIFY(splash.isVisible());
    // Returns as soon as the window hides; 5000 ms is only the limit for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!splash.isVisible(), 5000);
  }

  void closesAtTheFirstClick_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("left click") << Qt::LeftButton << false;
    QTest::newRow("right click") << Qt::RightButton << false;
    QTest::newRow("double click") << Qt::LeftButton << true;
  }

  void closesAtTheFirstClick() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, doubleClick);
    const settings::SystemDefaults defaults;
    SplashWindow splash(defaults, nullptr, 0ms);
    splash.Open();
    QVERIFY(splash.isVisible());
    // A click on a picture or text lands in the window as well.
    QWidget* target = splash.findChild<QLabel*>("COPYRIGHT");
    if (doubleClick) {
      QTest::mouseDClick(target, button);
    } else {
      QTest::mouseClick(target, button);
    }
    QVERIFY(!splash.isVisible());
  }

  void closesWhenAnotherWindowTakesTheFocus() {
    const settings::SystemDefaults defaults;
    SplashWindow splash(defaults, nullptr, 0ms);
    splash.Open();
    splash.activateWindow();
    // The splash must really be active first, or it would have no focus to lose below.
    QVERIFY(QTest::qWaitForWindowActive(&splash));
    QVERIFY(splash.isVisible());

    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Polled, because the loss of focus may arrive only through the event loop.
    QTRY_VERIFY(!splash.isVisible());
  }

  void runReturnsWhenClosed() {
    const settings::SystemDefaults defaults;
    SplashWindow splash(defaults, nullptr, 30ms);
    // Connected before Run, which blocks until the window closes and would otherwise emit the
    // signal unseen.
    QSignalSpy finished(&splash, &QDialog::finished);
    splash.Run();  // modal; the timer ends it
    QCOMPARE(finished.count(), 1);
  }
};

QTEST_MAIN(SplashWindowTest)
#include "SplashWindowTest.moc"
