// The token browser offscreen over generated libraries of 10,000, 100,000
// and (with ZORV_BENCH_LARGE=1) 1,000,000 tokens: the first open to the list
// painted, the first header sort (by name, by description) after the library
// was opened afresh, the category filter on and off, the three header sorts
// and a reopen; then the memory with the browser open and the peaks of its
// first sorts, measured in a process of its own so that nothing else counts. The summary gives
// min/median/max of the repetitions and the ratio to each goal.

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchSummary.h"
#include "bench/LargeLibrary.h"
#include "calculator/TokenPreparation.h"
#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"
#include "windows/tokens/TokenBrowser.h"
#include "windows/tokens/TokenListModel.h"

namespace {

using zorv::windows::TokenBrowser;

constexpr int kLarge = 1000000;
// Marks the child run that measures memory. What follows the equals sign is the library's
// directory.
constexpr char kMemoryOption[] = "--zorv-memory=";
// "Category 5": categories are numbered from 2 in the generated library.
constexpr std::int32_t kFilterCategory = 7;

class NoPrompt : public zorv::calculator::PromptTokenParameter {
 public:
  // Answers with an empty string at once, so a question cannot stop an unattended run.
  std::string Ask(std::string_view, std::string_view, std::string_view) override { return {}; }
};

// Counts the paint events of a widget.
class PaintWatcher : public QObject {
 public:
  // The filter sees the event before the widget does, and returning false passes it on so that the
  // widget still paints. It keeps a flag, not a number, as one paint is enough to end the wait.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint)
      painted = true;
    return false;
  }
  bool painted = false;
};

// Everything a browser works with, over one library.
struct Session {
  // The colours are set first because opening the store takes two of them as arguments.
  explicit Session(const std::string& directory) {
    defaults.uncatFg = 0x000080;
    defaults.uncatBg = 0xE0FFFF;
    theme.browseGrid = 0x800000;
    theme.browseGridF = 0xFFFFFF;
    store.OpenTokenStore(directory, defaults.uncatFg, defaults.uncatBg, messages);
  }
  std::unique_ptr<TokenBrowser> OpenBrowser() {
    zorv::windows::TokenBrowserActions actions;
    // Stands in for the user's choice of a category, so chooseFilterCategory can run unattended.
    // The lambda keeps a pointer to this session, so a browser must be destroyed before its
    // session.
    actions.selectCategory = [this](QWidget&) { return store.FindCategory(kFilterCategory); };
    auto browser = std::make_unique<TokenBrowser>(
        zorv::windows::TokenBrowserServices{store, theme, defaults, nullptr, prompt, messages,
                                            false, std::move(actions)},
        std::string());
    WaitForListPaint(*browser, [&] { browser->Open(); });
    return browser;
  }
  // Runs `act` and returns once the list has painted itself after it.
  template <typename Act>
  static void WaitForListPaint(TokenBrowser& browser, Act act) {
    PaintWatcher watcher;
    // Installed before the action so that a paint during the action itself is noticed too. The
    // viewport is watched because a scroll area draws its contents there.
    browser.list()->viewport()->installEventFilter(&watcher);
    act();
    QElapsedTimer waited;
    waited.start();
    // Gives up after five seconds without reporting it; the caller then simply goes on, and the
    // measured time includes the whole wait.
    while (!watcher.painted && waited.elapsed() < 5000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    browser.list()->viewport()->removeEventFilter(&watcher);
  }

  zorv::settings::ThemeRecord theme;
  zorv::settings::SystemDefaults defaults;
  zorv::SilentMessageSink messages;
  NoPrompt prompt;
  zorv::tokens::TokenStore store;
};

zorv::bench::LargeLibrary& Library(int tokens) {
  // One library per size, generated on first use and shared by the benchmarks and the memory runs.
  // The directories are removed when the map is destroyed at program exit.
  static std::map<int, std::unique_ptr<zorv::bench::LargeLibrary>> libraries;
  auto& library = libraries[tokens];
  if (!library)
    library = std::make_unique<zorv::bench::LargeLibrary>(tokens);
  return *library;
}

void ClickHeading(TokenBrowser& browser, int column) {
  QHeaderView* header = browser.list()->horizontalHeader();
  Session::WaitForListPaint(browser, [&] {
    // The click lands 5 pixels inside the left edge of the column, halfway down the heading.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
  });
}

// Turns an empty list into a failed benchmark, which would otherwise pass for a very fast one.
bool Listed(benchmark::State& state, const TokenBrowser& browser) {
  if (browser.model().rowCount() > 0)
    return true;
  state.SkipWithError("the browser lists no token");
  return false;
}

// Ins to the list painted: the store is open, its rows not read yet.
void Open(benchmark::State& state) {
  const std::string& directory = Library(static_cast<int>(state.range(0))).Directory();
  for (auto _ : state) {
    state.PauseTiming();
    // A new session per iteration, made while the clock is stopped, means that no earlier browser
    // has used this store.
    auto session = std::make_unique<Session>(directory);
    state.ResumeTiming();
    std::unique_ptr<TokenBrowser> browser = session->OpenBrowser();
    state.PauseTiming();
    if (!Listed(state, *browser))
      break;
    // The browser goes before the session whose store and settings it works with. Both are torn
    // down with the clock stopped.
    browser.reset();
    session.reset();
    state.ResumeTiming();
  }
}

// The first header sort of a library opened afresh, with the browser open:
// whatever the sort works out once per library counts here.
void FirstSort(benchmark::State& state, int column) {
  const std::string& directory = Library(static_cast<int>(state.range(0))).Directory();
  for (auto _ : state) {
    state.PauseTiming();
    auto session = std::make_unique<Session>(directory);
    std::unique_ptr<TokenBrowser> browser = session->OpenBrowser();
    state.ResumeTiming();
    ClickHeading(*browser, column);
    state.PauseTiming();
    if (!Listed(state, *browser))
      break;
    browser.reset();
    session.reset();
    state.ResumeTiming();
  }
}

void Reopen(benchmark::State& state) {
  Session session(Library(static_cast<int>(state.range(0))).Directory());
  // The returned browser is destroyed at once. This untimed first open means that the timed ones
  // work on a store that has already served a browser.
  session.OpenBrowser();
  for (auto _ : state) {
    std::unique_ptr<TokenBrowser> browser = session.OpenBrowser();
    state.PauseTiming();
    if (!Listed(state, *browser))
      break;
    browser.reset();
    state.ResumeTiming();
  }
}

void FilterOn(benchmark::State& state) {
  Session session(Library(static_cast<int>(state.range(0))).Directory());
  std::unique_ptr<TokenBrowser> browser = session.OpenBrowser();
  for (auto _ : state) {
    Session::WaitForListPaint(*browser, [&] { browser->chooseFilterCategory(); });
    state.PauseTiming();
    // Checked while the filter is on, so a filter that matches no token counts as an error.
    if (!Listed(state, *browser))
      break;
    // Puts the full list back outside the timing, so the next iteration starts from the same
    // state.
    Session::WaitForListPaint(*browser, [&] { browser->clearFilter(); });
    state.ResumeTiming();
  }
}

void FilterOff(benchmark::State& state) {
  Session session(Library(static_cast<int>(state.range(0))).Directory());
  std::unique_ptr<TokenBrowser> browser = session.OpenBrowser();
  for (auto _ : state) {
    state.PauseTiming();
    Session::WaitForListPaint(*browser, [&] { browser->chooseFilterCategory(); });
    state.ResumeTiming();
    Session::WaitForListPaint(*browser, [&] { browser->clearFilter(); });
  }
  // Once after the loop is enough here, because the last step of each iteration leaves the list
  // unfiltered.
  Listed(state, *browser);
}

// Clicks on the Name heading go ascending, descending and back to the
// standard order; `timed` is the click measured (0, 1 or 2).
void Sort(benchmark::State& state, int timed) {
  Session session(Library(static_cast<int>(state.range(0))).Directory());
  std::unique_ptr<TokenBrowser> browser = session.OpenBrowser();
  for (auto _ : state) {
    state.PauseTiming();
    // All three clicks are made in each iteration, so the order is back at the standard one for
    // the next. With timed = 1, the first click runs with the clock stopped, the second is
    // measured and the third is again unmeasured.
    for (int click = 0; click < 3; ++click) {
      if (click == timed)
        state.ResumeTiming();
      ClickHeading(*browser, 0);
      if (click == timed)
        state.PauseTiming();
    }
    state.ResumeTiming();
  }
  Listed(state, *browser);
}

long StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line)) {
    // The field is passed with its colon. For "VmRSS:" the length is 6, so reading starts at index
    // 7, after the tab; atol skips the padding and stops before the unit.
    if (line.compare(0, length, field) == 0)
      return std::atol(line.c_str() + length + 1);
  }
  return -1;
}

// Starts the count of the peak resident memory afresh; false where the
// kernel does not let it.
bool ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

// In the child: opens the browser; sorts by name for the first time, then
// by description; filters, sorts and clears again. Prints the resident
// memory with the browser open, the peak of each first sort on its own
// (the peak since the browser opened where it cannot be counted on its own)
// and the peak of the whole run.
int MeasureMemory(const std::string& directory) {
  Session session(directory);
  std::unique_ptr<TokenBrowser> browser = session.OpenBrowser();
  const long open = StatusKilobytes("VmRSS:");
  long peak = StatusKilobytes("VmHWM:");
  auto peakOf = [&](auto act) {
    ResetPeakMemory();
    act();
    const long its = StatusKilobytes("VmHWM:");
    peak = std::max(peak, its);
    return its;
  };
  const long byName = peakOf([&] { ClickHeading(*browser, 0); });
  const long byDescription = peakOf([&] { ClickHeading(*browser, 1); });
  peakOf([&] {
    Session::WaitForListPaint(*browser, [&] { browser->chooseFilterCategory(); });
    Session::WaitForListPaint(*browser, [&] { browser->clearFilter(); });
    for (int click = 0; click < 3; ++click)
      ClickHeading(*browser, 0);
  });
  std::printf("%ld %ld %ld %ld %d\n", open, byName, byDescription, peak,
              browser->model().rowCount());
  return 0;
}

struct Memory {
  double openMb = -1;
  double nameSortMb = -1;         // the peak of the first sort by name
  double descriptionSortMb = -1;  // the peak of the first sort by description
  double peakMb = -1;             // of the whole run
};

Memory MemoryOf(const std::string& program, int tokens) {
  const std::string command =
      "'" + program + "' " + kMemoryOption + "'" + Library(tokens).Directory() + "'";
  Memory memory;
  if (FILE* child = popen(command.c_str(), "r")) {
    long open = 0, byName = 0, byDescription = 0, peak = 0;
    int rows = 0;
    if (std::fscanf(child, "%ld %ld %ld %ld %d", &open, &byName, &byDescription, &peak, &rows) ==
            5 &&
        rows > 0)
      memory = {static_cast<double>(open) / 1024.0, static_cast<double>(byName) / 1024.0,
                static_cast<double>(byDescription) / 1024.0, static_cast<double>(peak) / 1024.0};
    pclose(child);
  }
  return memory;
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
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], kMemoryOption, std::strlen(kMemoryOption)) == 0)
      return MeasureMemory(argv[i] + std::strlen(kMemoryOption));
  }

  std::vector<int> sizes = {10000, 100000};
  if (qEnvironmentVariableIntValue("ZORV_BENCH_LARGE") == 1)
    sizes.push_back(kLarge);
  struct Entry {
    const char* name;
    void (*run)(benchmark::State&);
    std::map<int, double> goalMs;  // by library size
  };
  const Entry entries[] = {
      {"Open", Open, {{100000, 100}, {kLarge, 150}}},
      {"FirstSort",
       [](benchmark::State& state) { FirstSort(state, 0); },
       {{100000, 15}, {kLarge, 100}}},
      {"FirstSortDescription",
       [](benchmark::State& state) { FirstSort(state, 1); },
       {{100000, 15}, {kLarge, 100}}},
      {"FilterOn", FilterOn, {{100000, 30}}},
      {"FilterOff", FilterOff, {{100000, 30}}},
      {"SortAscending", [](benchmark::State& state) { Sort(state, 0); }, {{100000, 30}}},
      {"SortDescending", [](benchmark::State& state) { Sort(state, 1); }, {{100000, 30}}},
      {"SortStandard", [](benchmark::State& state) { Sort(state, 2); }, {{100000, 30}}},
      {"Reopen", Reopen, {{100000, 80}}},
  };
  for (const Entry& entry : entries) {
    benchmark::internal::Benchmark* bench = benchmark::RegisterBenchmark(entry.name, entry.run);
    for (const int size : sizes)
      bench->Arg(size);
    bench->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->MinTime(0.2);
  }
  benchmark::Initialize(&argc, argv);
  zorv::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-30s %10s %10s %10s\n", "token browser", "min ms", "median ms", "max ms");
  for (const int size : sizes) {
    for (const Entry& entry : entries) {
      const std::string name = std::string(entry.name) + "/" + std::to_string(size);
      const zorv::bench::Spread times = reporter.Times(name);
      if (!times.Ran())
        continue;
      std::printf("%-30s %10.1f %10.1f %10.1f", name.c_str(), times.min, times.median, times.max);
      auto goal = entry.goalMs.find(size);
      if (goal != entry.goalMs.end())
        std::printf("  median/goal %.2f (goal <= %.0f ms)", times.median / goal->second,
                    goal->second);
      std::printf("\n");
    }
  }
  const std::map<int, double> memoryGoalMb = {{100000, 60}, {kLarge, 120}};
  for (const int size : sizes) {
    const Memory memory = MemoryOf(QCoreApplication::applicationFilePath().toStdString(), size);
    if (memory.peakMb < 0)
      continue;
    std::printf(
        "%-30s %10.1f MB open, %.1f MB peak in the first sort by name, %.1f MB by "
        "description, %.1f MB peak of all",
        ("Memory/" + std::to_string(size)).c_str(), memory.openMb, memory.nameSortMb,
        memory.descriptionSortMb, memory.peakMb);
    auto goal = memoryGoalMb.find(size);
    if (goal != memoryGoalMb.end())
      std::printf(
          "; open/goal %.2f, first sort peak/goal %.2f (goal <= %.0f MB with the browser "
          "open, its first sort included)",
          memory.openMb / goal->second, memory.nameSortMb / goal->second, goal->second);
    std::printf("\n");
  }
  benchmark::Shutdown();
  return 0;
}
