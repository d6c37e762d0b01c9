// The token library's part of the program's start, as the calculator window
// runs it (open the store, seed when empty), with a library of 1,000,000
// tokens against one of the 55 standard tokens: the store is usable when
// OpenTokenStore and the seed have returned. The files' pages are read on a
// thread of their own, as the program does it; "CheckedFirst" reads them
// before the open returns, as the store did before, for comparison.
// "FirstWrite" is the first write after the start, which waits for that
// check; "WriteAfterOutsideChange" a write into a file that another program
// changed since the store last wrote it, which reads its pages first.
// "WindowStart" is the calculator window's whole opening (settings, splash,
// store, seed, theme, show) until it is painted, offscreen, with the store
// set up as the program sets it up.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <utime.h>
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/BenchSummary.h"
#include "bench/LargeLibrary.h"
#include "common/Messages.h"
#include "engine/FormulaEngine.h"
#include "engine/functions/Clock.h"
#include "platform/IniFile.h"
#include "settings/SettingsContext.h"
#include "tokens/StandardTokens.h"
#include "tokens/TokenStore.h"
#include "windows/calculator/CalculatorWindow.h"
#include "windows/kit/dialogs/Dialogs.h"
#include "windows/kit/services/OpenInstalledFile.h"

namespace {

using zorv::tokens::TokenStore;

constexpr int kStandard = 55;
constexpr int kLarge = 1000000;

// The standard library: a first start's files.
class StandardLibrary {
 public:
  StandardLibrary() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zorv-start-bench-XXXXXX").string();
    directory_ = mkdtemp(pattern.data());
    zorv::SilentMessageSink messages;
    TokenStore store;
    if (store.OpenTokenStore(directory_, 0, 0xFFFFFF, messages))
      zorv::tokens::SeedStandardTokens(store, messages);
  }
  ~StandardLibrary() { std::filesystem::remove_all(directory_); }
  StandardLibrary(const StandardLibrary&) = delete;
  StandardLibrary& operator=(const StandardLibrary&) = delete;
  const std::string& Directory() const { return directory_; }

 private:
  std::string directory_;
};

const std::string& DirectoryOf(int tokens) {
  if (tokens == kStandard) {
    static const StandardLibrary standard;
    return standard.Directory();
  }
  static const zorv::bench::LargeLibrary large(kLarge);
  return large.Directory();
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

enum class Check { InBackground, First };

// Open and seed, timed; the store's close (which stops a running check) is
// not part of the start.
void Start(benchmark::State& state, Check check) {
  const std::string& directory = DirectoryOf(static_cast<int>(state.range(0)));
  zorv::SilentMessageSink messages;
  for (auto _ : state) {
    auto store = std::make_unique<TokenStore>();
    if (check == Check::InBackground)
      store->CheckFilesInBackground({});
    const auto start = std::chrono::steady_clock::now();
    if (!store->OpenTokenStore(directory, 0, 0xFFFFFF, messages)) {
      state.SkipWithError("the library does not open");
      break;
    }
    zorv::tokens::SeedStandardTokens(*store, messages);
    state.SetIterationTime(Seconds(start));
    if (store->TokenCount() < kStandard)
      state.SkipWithError("the library lost its tokens");
  }
}

// The first write after a start waits for the check of the token file.
void FirstWrite(benchmark::State& state) {
  const std::string& directory = DirectoryOf(static_cast<int>(state.range(0)));
  zorv::SilentMessageSink messages;
  for (auto _ : state) {
    TokenStore store;
    store.CheckFilesInBackground({});
    store.OpenTokenStore(directory, 0, 0xFFFFFF, messages);
    zorv::tokens::TokenRecord token;
    token.name = "bench";
    const auto start = std::chrono::steady_clock::now();
    const bool written = store.InsertToken(token) && store.DeleteToken();
    state.SetIterationTime(Seconds(start));
    if (!written)
      state.SkipWithError(store.LastError().c_str());
  }
}

// Another program touched the file: the next write reads its pages first.
void WriteAfterOutsideChange(benchmark::State& state) {
  const std::string& directory = DirectoryOf(static_cast<int>(state.range(0)));
  const std::string file = directory + "/Formulas.ktb";
  zorv::SilentMessageSink messages;
  TokenStore store;
  store.OpenTokenStore(directory, 0, 0xFFFFFF, messages);
  zorv::tokens::TokenRecord token;
  token.name = "bench";
  for (auto _ : state) {
    ::utime(file.c_str(), nullptr);  // a new change time, as any write gives
    const auto start = std::chrono::steady_clock::now();
    const bool written = store.InsertToken(token) && store.DeleteToken();
    state.SetIterationTime(Seconds(start));
    if (!written)
      state.SkipWithError(store.LastError().c_str());
    token.sysId = 0;
  }
}

void WindowStart(benchmark::State& state) {
  const std::string& directory = DirectoryOf(static_cast<int>(state.range(0)));
  const zorv::windows::ScriptedDialogs dialogs;  // a message would fail the run below
  zorv::SilentMessageSink messages;
  zorv::platform::IniFile placement(directory + "/Zorv.ini", &messages);
  zorv::windows::RecordingDocumentOpener documents;
  for (auto _ : state) {
    zorv::settings::SettingsContext settings;
    const auto start = std::chrono::steady_clock::now();
    zorv::windows::CalculatorWindow calculator(zorv::windows::CalculatorServices{
        settings, placement, zorv::engine::FormulaEngine::ForThisThread(),
        zorv::engine::SystemClock::Instance(), documents, directory, std::chrono::milliseconds(1)});
    calculator.tokens().CheckFilesInBackground({});
    calculator.Open();
    calculator.repaint();
    state.SetIterationTime(Seconds(start));
    if (!dialogs.Shown().empty() || calculator.tokens().TokenCount() < kStandard)
      state.SkipWithError("the library did not open cleanly");
    calculator.close();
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
  const auto add = [](const char* name, void (*run)(benchmark::State&)) {
    benchmark::RegisterBenchmark(name, run)
        ->Arg(kStandard)
        ->Arg(kLarge)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Repetitions(9)
        ->MinTime(0.2);
  };
  add("Start", [](benchmark::State& state) { Start(state, Check::InBackground); });
  add("StartCheckedFirst", [](benchmark::State& state) { Start(state, Check::First); });
  add("FirstWrite", FirstWrite);
  add("WriteAfterOutsideChange", WriteAfterOutsideChange);
  add("WindowStart", WindowStart);
  benchmark::Initialize(&argc, argv);
  zorv::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-34s %10s %10s %10s\n", "library start", "min ms", "median ms", "max ms");
  std::map<std::string, zorv::bench::Spread> spreads;
  const char* const names[] = {"Start", "StartCheckedFirst", "FirstWrite",
                               "WriteAfterOutsideChange", "WindowStart"};
  for (const char* name : names) {
    for (const int size : {kStandard, kLarge}) {
      const std::string full = std::string(name) + "/" + std::to_string(size) + "/manual_time";
      zorv::bench::Spread times = reporter.Times(full);
      if (!times.Ran())
        times = reporter.Times(std::string(name) + "/" + std::to_string(size));
      if (!times.Ran())
        continue;
      spreads[std::string(name) + "/" + std::to_string(size)] = times;
      std::printf("%-34s %10.2f %10.2f %10.2f\n",
                  (std::string(name) + "/" + std::to_string(size)).c_str(), times.min, times.median,
                  times.max);
    }
  }
  // The goal is the window's: a large library may not hold its opening back.
  for (const char* name : {"WindowStart", "Start", "StartCheckedFirst"}) {
    const std::string base = name;
    if (spreads.contains(base + "/55") && spreads.contains(base + "/1000000"))
      std::printf("%-34s %10.2f  (1,000,000 against 55 tokens, medians%s)\n",
                  (base + " ratio").c_str(),
                  spreads[base + "/1000000"].median / spreads[base + "/55"].median,
                  base == "WindowStart" ? "; goal <= 1.2" : "");
  }
  benchmark::Shutdown();
  return 0;
}
