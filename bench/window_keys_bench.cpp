// The calculator's keys offscreen, from the key press to the window painted:
// F2 to the configuration window painted whole (and Alt+H, Alt+I to the
// help chooser and the token browser), and "=" on a formula of the box's
// full 5,999 characters to the Result box painted. The summary gives
// min/median/max of the repetitions and the ratio to each goal.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "bench/ArithmeticLines.h"
#include "bench/BenchSummary.h"
#include "calculator/TokenPreparation.h"
#include "engine/FormulaEngine.h"
#include "engine/functions/Clock.h"
#include "platform/IniFile.h"
#include "settings/SettingsContext.h"
#include "windows/calculator/CalculatorWindow.h"
#include "windows/kit/services/Latin1Text.h"
#include "windows/kit/services/OpenInstalledFile.h"
#include "windows/kit/theme/ThemedWindow.h"

namespace {

using zorv::windows::CalculatorWindow;

class NoPrompt : public zorv::calculator::PromptTokenParameter {
 public:
  std::string Ask(std::string_view, std::string_view, std::string_view) override { return {}; }
};

// A calculator opened on a fresh installation directory, as the program
// opens it.
struct Calculator {
  Calculator() {
    previousDirectory = QDir::currentPath();
    QDir::setCurrent(directory.path());
    placement = std::make_unique<zorv::platform::IniFile>(
        zorv::windows::ToLatin1(directory.filePath(QStringLiteral("Zorv.ini"))));
    window = std::make_unique<CalculatorWindow>(zorv::windows::CalculatorServices{
        settings, *placement, engine, clock, documents, zorv::windows::ToLatin1(directory.path()),
        std::chrono::milliseconds(1), &prompt});
    window->Open();
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window.get());
    formula = window->findChild<QPlainTextEdit*>(QStringLiteral("?FORMULA"));
    result = window->findChild<QLineEdit*>(QStringLiteral("?RESULT"));
    formula->setFocus();
  }
  ~Calculator() {
    window.reset();
    QDir::setCurrent(previousDirectory);
  }

  QTemporaryDir directory;
  QString previousDirectory;
  zorv::settings::SettingsContext settings;
  std::unique_ptr<zorv::platform::IniFile> placement;
  zorv::engine::FormulaEngine engine;
  zorv::engine::FixedClock clock{zorv::engine::LocalDateTime{2024, 3, 15, 12, 0, 0, 0}};
  zorv::windows::RecordingDocumentOpener documents;
  NoPrompt prompt;
  std::unique_ptr<CalculatorWindow> window;
  QPlainTextEdit* formula = nullptr;
  QLineEdit* result = nullptr;
};

// Made once in main(), after the application and gone before it.
Calculator* theCalculator = nullptr;

Calculator& TheCalculator() {
  return *theCalculator;
}

// Once the themed window named `windowName` has painted itself whole (the
// event loop is back after its first paint), notes the time and cancels it.
class WindowPaintWatcher : public QObject {
 public:
  WindowPaintWatcher(const QElapsedTimer& clock, const char* windowName)
      : clock_(clock), windowName_(windowName) {
    qApp->installEventFilter(this);
  }
  ~WindowPaintWatcher() override { qApp->removeEventFilter(this); }
  std::optional<qint64> paintedAfterNs;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<zorv::windows::ThemedWindow*>(watched);
    if (window == nullptr || event->type() != QEvent::Paint || seen_ ||
        window->windowName() != windowName_)
      return false;
    seen_ = true;
    QTimer::singleShot(0, window, [this, window] {
      paintedAfterNs = clock_.nsecsElapsed();
      window->reject();
    });
    return false;
  }

 private:
  const QElapsedTimer& clock_;
  std::string windowName_;
  bool seen_ = false;
};

// Keys go in through Qt's test functions, or with ZORV_BENCH_XDOTOOL set,
// under X11, through the X server as the user's keyboard sends them.
void PressKey(QWidget& widget, Qt::Key key, Qt::KeyboardModifiers modifiers,
              const char* xdotoolKey) {
  if (qEnvironmentVariableIsEmpty("ZORV_BENCH_XDOTOOL")) {
    QTest::keyClick(&widget, key, modifiers);
    return;
  }
  const std::string command = std::string("xdotool key ") + xdotoolKey;
  if (std::system(command.c_str()) != 0)
    std::fprintf(stderr, "xdotool failed\n");
}

// A key in the formula box to the window it opens painted.
void KeyToWindowPaint(benchmark::State& state, Qt::Key key, Qt::KeyboardModifiers modifiers,
                      const char* xdotoolKey, const char* windowName) {
  Calculator& calculator = TheCalculator();
  for (auto _ : state) {
    QElapsedTimer clock;
    WindowPaintWatcher watcher(clock, windowName);
    clock.start();
    PressKey(*calculator.formula, key, modifiers, xdotoolKey);
    // A key that acts late returns at once; one that acts at once returns
    // once the window has closed again.
    while (!watcher.paintedAfterNs && clock.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!watcher.paintedAfterNs) {
      state.SkipWithError((std::string(windowName) + " did not paint").c_str());
      break;
    }
    state.SetIterationTime(static_cast<double>(*watcher.paintedAfterNs) * 1e-9);
    state.PauseTiming();
    QCoreApplication::processEvents();
    calculator.window->activateWindow();
    (void)QTest::qWaitForWindowActive(calculator.window.get());
    calculator.formula->setFocus();
    state.ResumeTiming();
  }
}

// Notes that a widget painted.
class PaintWatcher : public QObject {
 public:
  explicit PaintWatcher(QWidget& widget) : widget_(widget) { widget.installEventFilter(this); }
  ~PaintWatcher() override { widget_.removeEventFilter(this); }
  bool painted = false;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      painted = true;
    return false;
  }

 private:
  QWidget& widget_;
};

constexpr qsizetype kFormulaCapacity = zorv::calculator::CalculatorState::kFormulaCapacity;

// "1+1+…+1": the formula box's 5,999 characters.
QString OnesFormula() {
  QString formula = QStringLiteral("1");
  while (formula.size() + 2 <= kFormulaCapacity)
    formula += QStringLiteral("+1");
  return formula;
}

// Lines such as "(417+23.5)*8-96/7" added up, with a comment at the end, to
// the box's 5,999 characters.
QString MixedFormula() {
  const QString comment = QStringLiteral(" {the sum of the day}");
  QString formula;
  for (const std::string& line : zorv::bench::ArithmeticLines(1000)) {
    const QString term = (formula.isEmpty() ? QString() : QStringLiteral("+")) +
                         QStringLiteral("(") + QString::fromStdString(line) + QStringLiteral(")");
    if (formula.size() + term.size() + comment.size() > kFormulaCapacity)
      break;
    formula += term;
  }
  formula += comment;
  return formula.leftJustified(kFormulaCapacity, QLatin1Char(' '));
}

// "=" in the formula box to the Result box painted; `shows` is the result
// the box must show, or empty for any result that is no error.
void EqualsKeyToResultPaint(benchmark::State& state, const QString& formula, const QString& shows) {
  Calculator& calculator = TheCalculator();
  for (auto _ : state) {
    state.PauseTiming();
    calculator.formula->setPlainText(formula);
    calculator.formula->moveCursor(QTextCursor::End);
    calculator.result->clear();
    QCoreApplication::processEvents();
    PaintWatcher watcher(*calculator.result);
    QElapsedTimer clock;
    clock.start();
    state.ResumeTiming();
    PressKey(*calculator.formula, Qt::Key_Equal, Qt::NoModifier, "equal");
    while (!watcher.painted && clock.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) * 1e-9);
    const QString shown = calculator.result->text();
    const bool right =
        shows.isEmpty() ? !shown.isEmpty() && !shown.startsWith(QLatin1Char('!')) : shown == shows;
    if (!watcher.painted || !right) {
      state.SkipWithError(("the Result box shows " + shown.toStdString()).c_str());
      break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // The offscreen platform's notes would bury the results.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
      std::fprintf(stderr, "%s\n", qPrintable(text));
  });
  QApplication application(argc, argv);
  auto calculator = std::make_unique<Calculator>();
  theCalculator = calculator.get();

  struct Entry {
    const char* name;
    void (*run)(benchmark::State&);
    double goalMs;  // 0: none set
  };
  const Entry entries[] = {
      {"ConfigurationKeyToPaint",
       [](benchmark::State& state) {
         KeyToWindowPaint(state, Qt::Key_F2, Qt::NoModifier, "F2", "Win:Config");
       },
       50},
      {"HelpKeyToPaint",
       [](benchmark::State& state) {
         KeyToWindowPaint(state, Qt::Key_H, Qt::AltModifier, "alt+h", "Win:MainHelp");
       },
       0},
      {"InsertKeyToPaint",
       [](benchmark::State& state) {
         KeyToWindowPaint(state, Qt::Key_I, Qt::AltModifier, "alt+i", "Brw:CalcTokens");
       },
       0},
      {"EqualsKeyToResultPaint/Ones",
       [](benchmark::State& state) {
         EqualsKeyToResultPaint(state, OnesFormula(), QStringLiteral("3000"));
       },
       30},
      {"EqualsKeyToResultPaint/Mixed",
       [](benchmark::State& state) { EqualsKeyToResultPaint(state, MixedFormula(), {}); }, 30},
  };
  for (const Entry& entry : entries) {
    benchmark::RegisterBenchmark(entry.name, entry.run)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Repetitions(7)
        ->Iterations(3);
  }
  benchmark::Initialize(&argc, argv);
  zorv::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-30s %10s %10s %10s %8s %8s\n", "calculator keys", "min ms", "median ms",
              "max ms", "goal", "ratio");
  for (const Entry& entry : entries) {
    const zorv::bench::Spread times = reporter.Times(entry.name);
    if (!times.Ran())
      continue;
    std::printf("%-30s %10.1f %10.1f %10.1f", entry.name, times.min, times.median, times.max);
    if (entry.goalMs > 0)
      std::printf(" %8.0f %8.2f", entry.goalMs, times.median / entry.goalMs);
    std::printf("\n");
  }
  benchmark::Shutdown();
  theCalculator = nullptr;
  calculator.reset();
  return 0;
}
