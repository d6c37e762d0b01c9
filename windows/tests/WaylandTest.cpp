// The windows on Qt's native Wayland platform under a real compositor: a
// headless weston started here for the run (and ended here). The calculator
// opens, computes and closes; placement restores sizes and "Maximize" and,
// as a Wayland compositor tells no window where it is, keeps the saved
// position instead of writing 0,0. Skipped (code 77) where weston or Qt's
// Wayland plugin is missing.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/IniFile.h"
#include "settings/Placement.h"
#include "windows/kit/services/WindowPlacement.h"
#include "windows/tests/WindowGallery.h"

using namespace zorv;
using namespace zorv::windows;

namespace {

constexpr int kSkipped = 77;
constexpr char kWeston[] = "/usr/bin/weston";
constexpr char kSection[] = "Win:Wayland";

// A headless weston on its own socket in its own runtime directory.
class Compositor {
 public:
  bool Start() {
    char pattern[] = "/tmp/zorv-wayland-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
      return false;
    runtime_ = pattern;
    chmod(runtime_.c_str(), 0700);
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // ends with the test, even one that crashed
      setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
      if (std::freopen("/dev/null", "w", stderr) == nullptr)
        _exit(126);
      execl(kWeston, kWeston, "--backend=headless-backend.so", "--socket=zorv-test",
            "--idle-time=0", "--width=1280", "--height=1024", static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      if (std::filesystem::exists(runtime_ + "/zorv-test"))
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  const std::string& Runtime() const { return runtime_; }

  ~Compositor() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (!runtime_.empty())
      std::filesystem::remove_all(runtime_);
  }

 private:
  pid_t pid_ = -1;
  std::string runtime_;
};

bool WaylandPluginInstalled() {
  for (const char* directory : {"/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms",
                                "/usr/lib/aarch64-linux-gnu/qt6/plugins/platforms"}) {
    if (std::filesystem::exists(std::string(directory) + "/libqwayland-generic.so"))
      return true;
  }
  return false;
}

}  // namespace

class WaylandTest : public QObject {
  Q_OBJECT

 private slots:
  void runsOnTheNativeWaylandPlatform() {
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
  }

  void calculatorOpensComputesAndCloses() {
    bool computed = false;
    QVERIFY(ShowEveryWindow(1, [&](QWidget& window, const char* picture) {
      if (QLatin1String(picture) != QLatin1String("calculator"))
        return true;
      if (!QTest::qWaitForWindowExposed(&window))
        return false;
      auto* formula = window.findChild<QPlainTextEdit*>(QStringLiteral("?FORMULA"));
      formula->clear();
      formula->setFocus();
      QTest::keyClicks(formula, QStringLiteral("6*7 {answer}"));
      QTest::keyClick(formula, '=');
      computed = window.findChild<QLineEdit*>(QStringLiteral("?RESULT"))->text() == "42";
      window.close();
      return !window.isVisible();
    }));
    QVERIFY(computed);
  }

  void placementRestoresTheSizeAndKeepsTheSavedPosition() {
    Restored restored;
    if (!openRestored(restored))
      return;
    QDialog& window = restored.window;
    platform::IniFile& file = restored.file;
    window.resize(640, 480);
    QTRY_COMPARE(window.size(), QSize(640, 480));
    SaveWindowPlacement(window, file, kSection, true);
    QCOMPARE(file.ReadInt(kSection, "XPos"), 123);  // not the 0,0 Wayland reports
    QCOMPARE(file.ReadInt(kSection, "YPos"), 45);
    QCOMPARE(file.ReadInt(kSection, "Width"), 640);
    QCOMPARE(file.ReadInt(kSection, "Height"), 480);
  }

  void placementRestoresMaximize() {
    Restored restored;
    if (!openRestored(restored))
      return;
    QDialog& window = restored.window;
    platform::IniFile& file = restored.file;
    window.showMaximized();
    QTRY_VERIFY(window.isMaximized());
    SaveWindowPlacement(window, file, kSection, true);
    QCOMPARE(file.Read(kSection, "Maximize", ""), std::string("Yes"));
    window.close();

    QDialog again;
    QVERIFY(RestoreWindowPlacement(again, file, kSection, true));
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QTRY_VERIFY(again.isMaximized());
    again.showNormal();
    QTRY_VERIFY(!again.isMaximized());
    SaveWindowPlacement(again, file, kSection, true);
    // No position was kept while maximised: the centre of the screen is saved.
    const QRect screen = again.screen()->availableGeometry();
    QVERIFY(
        screen.contains(QPoint(file.ReadInt(kSection, "XPos"), file.ReadInt(kSection, "YPos"))));
  }

 private:
  // A window, and the placement file it was opened from.
  struct Restored {
    QTemporaryDir directory;
    platform::IniFile file{directory.filePath("Zorv.ini").toStdString()};
    QDialog window;
  };
  // Saves a placement at 123,45 of 500 by 400 and opens the window with it;
  // false when that failed the test.
  static bool openRestored(Restored& restored) {
    settings::SavePlacement(restored.file, kSection,
                            {.x = 123, .y = 45, .width = 500, .height = 400, .resizable = true});
    QDialog& window = restored.window;
    window.resize(300, 200);
    [&] {
      QVERIFY(RestoreWindowPlacement(window, restored.file, kSection, true));
      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      QCOMPARE(window.size(), QSize(500, 400));
    }();
    return !QTest::currentTestFailed();
  }
};

int main(int argc, char** argv) {
  if (access(kWeston, X_OK) != 0 || !WaylandPluginInstalled()) {
    std::printf("weston or Qt's Wayland platform plugin is not installed: skipped\n");
    return kSkipped;
  }
  Compositor compositor;
  if (!compositor.Start()) {
    std::printf("weston did not start\n");
    return 1;
  }
  setenv("XDG_RUNTIME_DIR", compositor.Runtime().c_str(), 1);
  setenv("WAYLAND_DISPLAY", "zorv-test", 1);
  setenv("QT_QPA_PLATFORM", "wayland", 1);
  // A headless weston has no seat; Qt's Wayland text input would then crash on
  // the first key the test sends. A desktop always has a seat.
  setenv("QT_IM_MODULE", "none", 1);
  int result = 0;
  {
    QApplication application(argc, argv);
    WaylandTest test;
    result = QTest::qExec(&test, argc, argv);
  }
  return result;
}

#include "WaylandTest.moc"
