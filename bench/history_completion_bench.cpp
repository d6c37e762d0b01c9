// The calculator's history and completion offscreen: the history window
// opening over 10,000 records and its filter answering a keystroke; the
// completion list showing over a library of 100,000 tokens and narrowing as
// a name is typed. Each time runs to the list painted. The summary gives
// min/median/max of the repetitions and the ratio to each goal.

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/BenchSummary.h"
#include "bench/LargeLibrary.h"
#include "history/HistoryStore.h"
#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"
#include "tokens/SqliteDatabase.h"
#include "tokens/TokenStore.h"
#include "windows/calculator/CompletionList.h"
#include "windows/calculator/CompletionListModel.h"
#include "windows/history/HistoryListModel.h"
#include "windows/history/HistoryWindow.h"
#include "windows/kit/theme/ThemedWindow.h"

namespace {

using zorv::windows::CompletionList;
using zorv::windows::HistoryWindow;

constexpr int kRecords = 10000;
constexpr int kTokens = 100000;

// Returns once `view` has painted itself after `act`.
class PaintWatcher : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      painted = true;
    return false;
  }
  bool painted = false;
};

template <typename Act>
void WaitForPaint(QAbstractItemView& view, Act act) {
  PaintWatcher watcher;
  view.viewport()->installEventFilter(&watcher);
  act();
  QElapsedTimer waited;
  waited.start();
  while (!watcher.painted && waited.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  view.viewport()->removeEventFilter(&watcher);
}

// A history of 10,000 records of ordinary formulas, written in one go.
class LargeHistory {
 public:
  LargeHistory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zorv-history-bench-XXXXXX").string();
    directory_ = mkdtemp(pattern.data());
    zorv::SilentMessageSink quiet;
    zorv::history::HistoryStore store;
    store.Open(directory_, quiet);
    store.Close();
    zorv::tokens::SqliteDatabase db;
    db.Open(directory_ + "/History.ktb");
    const std::string fill =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(kRecords) +
        ") INSERT INTO History (Time, Formula, Result) SELECT 1700000000 + i * 60, "
        "'ROUND((' || i || '+Memory)*Pi/2, 0.01) {step ' || i || ' of the area}', "
        "printf('%.2f', i * 1.5708) FROM n";
    db.Execute(fill.c_str());
  }
  ~LargeHistory() { std::filesystem::remove_all(directory_); }
  const std::string& Directory() const { return directory_; }

 private:
  std::string directory_;
};

struct HistorySession {
  HistorySession() {
    theme.id = 1;
    store.Open(Directory(), quiet);
  }
  static const std::string& Directory() {
    static LargeHistory history;
    return history.Directory();
  }
  std::unique_ptr<HistoryWindow> OpenWindow() {
    auto window = std::make_unique<HistoryWindow>(
        zorv::windows::HistoryWindowServices{store, theme, defaults, nullptr, {}});
    WaitForPaint(*window->list(), [&] { window->Open(); });
    return window;
  }
  zorv::settings::ThemeRecord theme;
  zorv::settings::SystemDefaults defaults;
  zorv::SilentMessageSink quiet;
  zorv::history::HistoryStore store;
};

// Ctrl+H to the list painted, the records already read (the calculator
// reads them as it opens).
void HistoryOpen(benchmark::State& state) {
  HistorySession session;
  for (auto _ : state) {
    std::unique_ptr<HistoryWindow> window = session.OpenWindow();
    state.PauseTiming();
    if (window->model().rowCount() != kRecords)
      state.SkipWithError("the history lists the wrong number of records");
    window.reset();
    state.ResumeTiming();
  }
}

// The records read from the file, as the calculator opens.
void HistoryRead(benchmark::State& state) {
  const std::string& directory = HistorySession::Directory();
  for (auto _ : state) {
    zorv::SilentMessageSink quiet;
    zorv::history::HistoryStore store;
    store.Open(directory, quiet);
    benchmark::DoNotOptimize(store.Records().size());
  }
}

// One "=" recorded: its own transaction, written through to the disk (in a
// directory of the current one, not the temporary directory, which may be
// in memory).
void HistoryRecord(benchmark::State& state) {
  const std::string directory = std::filesystem::absolute("zorv-history-record-bench").string();
  std::filesystem::remove_all(directory);
  std::filesystem::create_directory(directory);
  {
    zorv::SilentMessageSink quiet;
    zorv::history::HistoryStore store;
    store.Open(directory, quiet);
    std::int64_t n = 0;
    for (auto _ : state) {
      ++n;
      if (!store.Record("ROUND((" + std::to_string(n) + "+Memory)*Pi/2, 0.01)", "1.57", n))
        state.SkipWithError("the formula was not recorded");
    }
  }
  std::filesystem::remove_all(directory);
}

// One keystroke of the filter "step 12 of" to the list painted, the mean of
// its ten keystrokes.
void HistoryFilterKeystroke(benchmark::State& state) {
  HistorySession session;
  std::unique_ptr<HistoryWindow> window = session.OpenWindow();
  const QString typed = QStringLiteral("step 12 of");
  for (auto _ : state) {
    for (const QChar letter : typed) {
      WaitForPaint(*window->list(),
                   [&] { QTest::keyClicks(window->filterEntry(), QString(letter)); });
    }
    state.PauseTiming();
    if (window->model().rowCount() == 0)
      state.SkipWithError("the filter left no record");
    WaitForPaint(*window->list(), [&] {
      window->filterEntry()->clear();
      window->model().setFilter({});
    });
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * typed.size());
}

// A formula box in a window, over a library of 100,000 tokens.
struct CompletionSession {
  explicit CompletionSession(bool readRows = true) {
    defaults.uncatFg = 0x000080;
    defaults.uncatBg = 0xE0FFFF;
    theme.id = 1;
    static zorv::bench::LargeLibrary library(kTokens);
    store.OpenTokenStore(library.Directory(), defaults.uncatFg, defaults.uncatBg, quiet);
    if (readRows)
      store.TokenRows();  // the token browser's rows, read once as the browser reads them
    window.resize(600, 400);
    formula = new QPlainTextEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(formula);
    window.show();
    formula->setFocus();
  }
  void Type(const QString& text) {
    formula->setPlainText(text);
    formula->moveCursor(QTextCursor::End);
  }
  zorv::settings::ThemeRecord theme;
  zorv::settings::SystemDefaults defaults;
  zorv::SilentMessageSink quiet;
  zorv::tokens::TokenStore store;
  QWidget window;
  QPlainTextEdit* formula = nullptr;
};

// Ctrl+Space on "2*Tok" (every token fits) to the list painted, the token
// rows read. `fresh` makes the list anew each time, so that its index of the
// names is made by the Ctrl+Space too (the calculator makes it once it
// shows, see CompletionPrepare).
void CompletionShow(benchmark::State& state, bool fresh) {
  CompletionSession session;
  auto list = std::make_unique<CompletionList>(*session.formula, session.window, session.defaults);
  session.Type(QStringLiteral("2*Tok"));
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      list = std::make_unique<CompletionList>(*session.formula, session.window, session.defaults);
      state.ResumeTiming();
    }
    WaitForPaint(*list, [&] { list->OpenAtCaret(session.store.TokenRows(), session.theme); });
    state.PauseTiming();
    if (list->model()->rowCount() < kTokens)
      state.SkipWithError("the list does not hold every token");
    list->Close();
    state.ResumeTiming();
  }
}

// A Ctrl+Space with nothing read yet: the token rows read from the file
// too (the calculator reads them once it shows, see CompletionPrepare).
void CompletionShowCold(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<CompletionSession>(false);
    auto* list = new CompletionList(*session->formula, session->window, session->defaults);
    session->Type(QStringLiteral("2*Tok"));
    state.ResumeTiming();
    WaitForPaint(*list, [&] { list->OpenAtCaret(session->store.TokenRows(), session->theme); });
    state.PauseTiming();
    if (list->model()->rowCount() < kTokens)
      state.SkipWithError("the list does not hold every token");
    session.reset();  // the window takes its list with it
    state.ResumeTiming();
  }
}

// What the calculator does once it shows: the token rows read and the index
// of the names made, ahead of the first Ctrl+Space.
void CompletionPrepare(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<CompletionSession>(false);
    auto* list = new CompletionList(*session->formula, session->window, session->defaults);
    state.ResumeTiming();
    list->Prepare(session->store.TokenRows());
    state.PauseTiming();
    session.reset();  // the window takes its list with it
    state.ResumeTiming();
  }
}

// Typing "en 4242" after "2*Tok" with the list open, the mean of its seven
// keystrokes; the wanted token is then the first row.
void CompletionNarrow(benchmark::State& state) {
  CompletionSession session;
  CompletionList list(*session.formula, session.window, session.defaults);
  QObject::connect(session.formula, &QPlainTextEdit::cursorPositionChanged, &list,
                   &CompletionList::Narrow);
  const QString typed = QStringLiteral("en 4242");
  for (auto _ : state) {
    state.PauseTiming();
    session.Type(QStringLiteral("2*Tok"));
    WaitForPaint(list, [&] { list.OpenAtCaret(session.store.TokenRows(), session.theme); });
    state.ResumeTiming();
    for (const QChar letter : typed)
      WaitForPaint(list, [&] { QTest::keyClicks(session.formula, QString(letter)); });
    state.PauseTiming();
    if (list.completionModel().nameOf(0) != QStringLiteral("Token 4242"))
      state.SkipWithError("the wanted token is not first");
    list.Close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * typed.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg)
      std::fprintf(stderr, "%s\n", qPrintable(text));
  });
  QApplication application(argc, argv);
  struct Entry {
    const char* name;
    void (*run)(benchmark::State&);
    double goalMs;  // per run, or per keystroke for the two that type
    int keystrokes;
  };
  const Entry entries[] = {
      {"HistoryRead/10000", HistoryRead, 0, 1},
      {"HistoryRecord", HistoryRecord, 0, 1},
      {"HistoryOpen/10000", HistoryOpen, 50, 1},
      {"HistoryFilterKeystroke/10000", HistoryFilterKeystroke, 20, 10},
      {"CompletionShowUnprepared/100000", [](benchmark::State& s) { CompletionShow(s, true); }, 50,
       1},
      {"CompletionShow/100000", [](benchmark::State& s) { CompletionShow(s, false); }, 50, 1},
      {"CompletionShowCold/100000", CompletionShowCold, 0, 1},
      {"CompletionPrepare/100000", CompletionPrepare, 0, 1},
      {"CompletionNarrowKeystroke/100000", CompletionNarrow, 20, 7},
  };
  for (const Entry& entry : entries) {
    benchmark::RegisterBenchmark(entry.name, entry.run)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Repetitions(5)
        ->MinTime(0.2);
  }
  benchmark::Initialize(&argc, argv);
  zorv::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-34s %10s %10s %10s %8s %8s\n", "history and completion", "min ms", "median ms",
              "max ms", "goal", "ratio");
  for (const Entry& entry : entries) {
    const zorv::bench::Spread times = reporter.Times(entry.name);
    if (!times.Ran())
      continue;
    // The typing benchmarks time a whole word: per keystroke here.
    const double k = entry.keystrokes;
    std::printf("%-34s %10.2f %10.2f %10.2f", entry.name, times.min / k, times.median / k,
                times.max / k);
    if (entry.goalMs > 0)
      std::printf(" %8.0f %8.2f", entry.goalMs, times.median / k / entry.goalMs);
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
