// The paste key in a formula box of 5999 characters, offscreen, with the
// clipboard holding 10^4, 10^5 and 10^6 characters: the application's entry
// filter cuts the text to the box's room before the box lays it out. The
// summary gives min/median/max of the repetitions.

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QtTest>
#include <cstdio>
#include <string>

#include "bench/BenchSummary.h"
#include "windows/kit/controls/PlainTextPaste.h"

namespace {

// Runs Paste once for each clipboard size and prints the times that the reporter collected, looked
// up by benchmark name. The clipboard is filled before the timed loop, and each iteration pastes
// into a new box.
constexpr int kFormulaCapacity = 5999;
constexpr int kSizes[] = {10000, 100000, 1000000};

void Paste(benchmark::State& state) {
  QGuiApplication::clipboard()->setText(
      QString(static_cast<qsizetype>(state.range(0)), QLatin1Char('7')));
  for (auto _ : state) {
    state.PauseTiming();
    // A box filled by an earlier paste would have no room left. The two characters here leave 5999
    // - 2 = 5997, fewer than the smallest clipboard holds, so each size must fill the box exactly.
    QPlainTextEdit box(QStringLiteral("1+"));
    zorv::windows::SetTextCapacity(box, kFormulaCapacity);
    box.moveCursor(QTextCursor::End);
    state.ResumeTiming();
    QTest::keySequence(&box, QKeySequence::Paste);
    QCoreApplication::processEvents();
    if (box.toPlainText().size() != kFormulaCapacity)
      state.SkipWithError("the box does not hold its capacity");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Must precede the QApplication constructor, which reads the variable; a platform already set is
  // kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Drops debug, info and warning messages, including those from Qt's startup.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
      std::fprintf(stderr, "%s\n", qPrintable(text));
  });
  QApplication application(argc, argv);
  zorv::windows::PlainTextPaste::InstallFor(application);
  auto* paste = benchmark::RegisterBenchmark("Paste", Paste);
  for (const int size : kSizes)
    paste->Arg(size);
  paste->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
  benchmark::Initialize(&argc, argv);
  zorv::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-22s %10s %10s %10s\n", "formula box paste", "min ms", "median ms", "max ms");
  for (const int size : kSizes) {
    // Joins function name and argument as registered above, for example "Paste/10000".
    const std::string name = "Paste/" + std::to_string(size);
    const zorv::bench::Spread times = reporter.Times(name);
    // A size excluded by --benchmark_filter gets no row.
    if (times.Ran())
      std::printf("%-22s %10.2f %10.2f %10.2f\n", name.c_str(), times.min, times.median, times.max);
  }
  return 0;
}
