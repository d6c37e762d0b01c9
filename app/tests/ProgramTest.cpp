// The program's launch check and start-up, with the operating-system probes
// injected: a refused launch shows its message (or nothing, for a second
// copy), creates no file and ends with 0; an accepted one runs the
// calculator and flushes the placement file at the end.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <memory>

#include "app/Program.h"
#include "platform/IniFile.h"
#include "tokens/SqliteDatabase.h"
#include "windows/calculator/CalculatorWindow.h"
#include "windows/kit/dialogs/Dialogs.h"
#include "windows/kit/services/OpenInstalledFile.h"

namespace {

using zorv::platform::InstanceLockResult;
using zorv::platform::StorageKind;

// The defaults describe a launch that is accepted, so `Probe{}` serves the accepted test as it
// stands, and each refused case departs from it in one field.
struct Probe {
  InstanceLockResult lock = InstanceLockResult::Acquired;
  bool programFileThere = true;
  StorageKind storage = StorageKind::Local;
};

zorv::app::ProgramOptions OptionsFor(const Probe& probe, const QString& directory,
                                     zorv::windows::DocumentOpener& documents) {
  zorv::app::ProgramOptions options;
  const std::string current = directory.toStdString();
  options.probes.acquireInstanceLock = [probe] { return probe.lock; };
  options.probes.currentDirectory = [current] { return std::string(current); };
  options.probes.fileExists = [probe, current](const std::string& path) {
    return probe.programFileThere && path == current + "/Zorv";
  };
  options.probes.storageKind = [probe](const std::string&) { return probe.storage; };
  options.splashCloseAfter = std::chrono::milliseconds(1);
  options.documents = &documents;
  return options;
}

}  // namespace

class ProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void refusedLaunchesEndWithTheirExitCodeAndCreateNothing();
  void acceptedLaunchRunsTheCalculatorAndFlushesThePlacementFile();
  void damagedLibraryIsReportedOnceTheWindowShows();
  void aWritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram();

 private:
  std::unique_ptr<QTemporaryDir> directory_;
  QString previous_;
  zorv::windows::RecordingDocumentOpener documents_;
};

void ProgramTest::init() {
  directory_ = std::make_unique<QTemporaryDir>();
  QVERIFY(directory_->isValid());
  previous_ = QDir::currentPath();
  QDir::setCurrent(directory_->path());
}

void ProgramTest::cleanup() {
  // The process has to leave the directory before it is deleted, or its current directory would no
  // longer exist.
  QDir::setCurrent(previous_);
  directory_.reset();
}

void ProgramTest::refusedLaunchesEndWithTheirExitCodeAndCreateNothing() {
  struct Case {
    const char* name;
    Probe probe;
    const char* message;  // nullptr: silent
    // Rows that leave this out expect 0. Only the lock that is unavailable gives 1, from
    // RunProgram's NoLock branch.
    int exitCode = 0;
  };
  const Case cases[] = {
      {"second copy", {InstanceLockResult::HeldElsewhere, true, StorageKind::Local}, nullptr},
      {"no safe lock",
       {InstanceLockResult::Unavailable, true, StorageKind::Local},
       zorv::platform::kNoLockText,
       1},
      {"wrong directory",
       {InstanceLockResult::Acquired, false, StorageKind::Local},
       "Zorvik may only be launched from the installation directory!"},
      {"network file system",
       {InstanceLockResult::Acquired, true, StorageKind::Network},
       "Zorvik may only be launched from |a local fixed drive or |local removable drive"},
      {"RAM disk",
       {InstanceLockResult::Acquired, true, StorageKind::RamDisk},
       "Zorvik may only be launched from |a local fixed drive or |local removable drive"},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so that the count of one message below covers this launch alone.
    zorv::windows::ScriptedDialogs dialogs;
    QCOMPARE(zorv::app::RunProgram(OptionsFor(c.probe, directory_->path(), documents_)),
             c.exitCode);
    const auto& shown = dialogs.Shown();
    if (c.message == nullptr) {
      QVERIFY2(shown.empty(), c.name);
    } else {
      // A failed QCOMPARE returns from the test, so `shown[0]` is not reached when the list is
      // empty.
      QCOMPARE(shown.size(), std::size_t{1});
      QCOMPARE(shown[0].title, std::string("Error!"));
      QCOMPARE(shown[0].text, std::string(c.message));
      QCOMPARE(shown[0].icon, zorv::MessageIcon::Information);
    }
    // Hidden entries are included, so a leftover dot file fails the case too.
    QVERIFY2(
        QDir(directory_->path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        c.name);
    QVERIFY2(QApplication::topLevelWidgets().isEmpty() ||
                 !QApplication::topLevelWidgets().first()->isVisible(),
             c.name);
  }
}

void ProgramTest::acceptedLaunchRunsTheCalculatorAndFlushesThePlacementFile() {
  zorv::windows::ScriptedDialogs dialogs;
  bool calculatorSeen = false;
  QTimer closer;
  closer.setInterval(10);
  // RunProgram does not return until the calculator has ended, so the window must be closed from
  // within by a timer started beforehand. Ticks that find no visible calculator, as while the
  // splash shows, do nothing.
  connect(&closer, &QTimer::timeout, this, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* calculator = qobject_cast<zorv::windows::CalculatorWindow*>(widget);
      if (calculator != nullptr && calculator->isVisible()) {
        calculatorSeen = true;
        calculator->close();
        // The list was taken before the close and may name widgets that are gone after it, so the
        // loop ends here.
        return;
      }
    }
  });
  closer.start();
  QCOMPARE(zorv::app::RunProgram(OptionsFor(Probe{}, directory_->path(), documents_)), 0);
  closer.stop();
  QVERIFY(calculatorSeen);
  QVERIFY(dialogs.Shown().empty());

  // Opened only after RunProgram has returned, so the values come from the file on disk and show
  // that the placement was written out.
  const zorv::platform::IniFile ini(directory_->filePath(QStringLiteral("Zorv.ini")).toStdString());
  QCOMPARE(ini.Read("Win:Zorvik", "Maximize"), std::string("No"));
  QCOMPARE(ini.Read("__Dont_Touch_Me__", "Sectors"), std::string("0"));
  for (const char* file : {"Zorv.xml", "category.ktb", "Formulas.ktb"}) {
    QVERIFY2(QFileInfo::exists(directory_->filePath(QString::fromLatin1(file))), file);
  }
}

// The library's pages are read on a thread of their own, so the window does
// not wait for them; damage they show is still found, set aside and reported
// once, on the window's thread, though the user does nothing with the tokens.
void ProgramTest::damagedLibraryIsReportedOnceTheWindowShows() {
  const auto runUntil = [this](const std::function<bool()>& done) {
    QTimer closer;
    closer.setInterval(10);
    int ticks = 0;
    connect(&closer, &QTimer::timeout, this, [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* calculator = qobject_cast<zorv::windows::CalculatorWindow*>(widget);
        // A safety net only: a report that never comes fails below.
        if (calculator != nullptr && calculator->isVisible() && (done() || ++ticks > 1000))
          calculator->close();
      }
    });
    closer.start();
    QCOMPARE(zorv::app::RunProgram(OptionsFor(Probe{}, directory_->path(), documents_)), 0);
  };
  zorv::windows::ScriptedDialogs dialogs;
  runUntil([] { return true; });
  // Large enough that the check is still reading when the start-up's own
  // store operations have run: the report then comes from the answer posted
  // to the window's thread.
  const std::string tokens = directory_->filePath(QStringLiteral("Formulas.ktb")).toStdString();
  {
    zorv::tokens::SqliteDatabase db;
    QCOMPARE(db.Open(tokens), 0);
    QCOMPARE(db.Execute("WITH RECURSIVE n(i) AS (SELECT 56 UNION ALL SELECT i + 1 FROM n "
                        "WHERE i < 20055) INSERT INTO CalcTokens SELECT i, 2, 0, 0, 0, 0, "
                        "'token ' || i, '', printf('%.500c', 'x') FROM n"),
             0);
  }
  // A page in the middle overwritten: the file's header and size are sound.
  const auto size = static_cast<std::streamoff>(QFileInfo(QString::fromStdString(tokens)).size());
  std::fstream(tokens, std::ios::binary | std::ios::in | std::ios::out)
      .seekp(size / 2 / 4096 * 4096)
      .write(std::string(4096, 'Z').data(), 4096);
  QVERIFY(dialogs.Shown().empty());

  runUntil([&dialogs] { return !dialogs.Shown().empty(); });
  QCOMPARE(dialogs.Shown().size(), std::size_t{1});
  QCOMPARE(dialogs.Shown()[0].title, std::string("Token library"));
  QVERIFY2(dialogs.Shown()[0].text.find(" tokens were recovered into it, ") != std::string::npos,
           dialogs.Shown()[0].text.c_str());
  const QStringList kept =
      QDir(directory_->path()).entryList({QStringLiteral("Formulas.ktb.damaged-*")}, QDir::Files);
  QCOMPARE(kept.size(), 1);
}

// A child process with the start-up's signal handling writes past a small
// file-size limit: the write fails with EFBIG and the child lives on.
void ProgramTest::aWritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram() {
  const std::string file = directory_->filePath(QStringLiteral("big")).toStdString();
  const pid_t child = ::fork();
  QVERIFY(child >= 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    zorv::app::IgnoreFileSizeSignal();
    const rlimit limit{100, 100};
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
      ::_exit(2);
    const char block[64] = {};
    for (int i = 0; i < 4; ++i) {
      if (::write(fd, block, sizeof block) < 0)
        ::_exit(errno == EFBIG ? 0 : 3);
    }
    ::_exit(4);
  }
  int status = 0;
  QCOMPARE(::waitpid(child, &status, 0), child);
  QVERIFY2(!WIFSIGNALED(status), qPrintable(QStringLiteral("signal %1").arg(WTERMSIG(status))));
  QVERIFY(WIFEXITED(status));
  QCOMPARE(WEXITSTATUS(status), 0);
}

// Supplies the QApplication that RunProgram needs.
QTEST_MAIN(ProgramTest)
#include "ProgramTest.moc"
