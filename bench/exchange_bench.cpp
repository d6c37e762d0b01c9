// The token exchange files beside the sqlite3 tool on the same rows:
// zorv-eval --import-tokens of 100,000 and 700,000 tokens against
// `sqlite3 .import` of the same rows as CSV, and zorv-eval --export-tokens
// against `sqlite3 .dump` (1,000,000 tokens too with ZORV_BENCH_MILLION=1).
// Every run is a process of its own; its time and peak memory are taken from
// the process. Then the JSON reader on one object of 200,000 keys.
// Prints min/median/max, the ratios of the medians and the peak memory.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSummary.h"
#include "bench/LargeLibrary.h"
#include "common/Messages.h"
#include "tokens/Json.h"
#include "tokens/LibraryFile.h"
#include "tokens/SqliteDatabase.h"
#include "tokens/StandardTokens.h"
#include "tokens/TokenExchange.h"
#include "tokens/TokenStore.h"
#include "tokens/TokenTable.h"

namespace {

namespace fs = std::filesystem;

// Times whole child processes: Run forks and executes one command, Note turns its result into the
// iteration's time and peak memory, and main sets the medians of the two tools beside each other.
// InputsFor prepares the files for one size on first use and keeps them for later repetitions, so
// no preparation falls into a measured time. Work holds the files of the bench and lives until the
// program ends. The benchmarks and the summary share the map of peaks, whose keys must match the
// names under which the reporter keeps its times.
struct ProcessRun {
  double seconds = -1;
  long peakKilobytes = 0;
  bool ok = false;
};

// Runs `argv` in `directory` with standard output to `output`; its wall time
// and peak resident memory.
ProcessRun Run(const std::vector<std::string>& argv, const std::string& directory,
               const std::string& output = "/dev/null") {
  // The pointers lead into the strings of `argv`, which therefore must outlive the call to execvp;
  // execvp also needs the null pointer at the end.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  // Taken before the fork, so the time covers creating the process, loading the program and its
  // exit.
  const auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    // Opened before chdir, so that a relative `output` would still be resolved against the
    // caller's directory.
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(directory.c_str()) != 0 || out < 0 || dup2(out, STDOUT_FILENO) < 0)
      _exit(127);
    // Returns only on failure. The child then leaves through _exit, not exit: exit would run the
    // destructors of the static objects inherited from the parent and delete the directories still
    // in use.
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ProcessRun run;
  // wait4 gives the usage of this one child, where getrusage would mix all finished children.
  // Without a child the default result goes back, with `ok` false.
  if (child < 0 || wait4(child, &status, 0, &usage) != child)
    return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Linux gives ru_maxrss in kilobytes.
  run.peakKilobytes = usage.ru_maxrss;
  // A child ended by a signal counts as failed, as does any exit code but 0, such as the 127
  // above.
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// A directory of the bench's own, removed at the end.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "zorv-exchange-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable string.
    path_ = mkdtemp(pattern.data());
  }
  ~Scratch() { fs::remove_all(path_); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Made at the first call, which main makes before any benchmark runs. Statics are destroyed in
// reverse order, so this directory goes after the map in InputsFor.
const Scratch& Work() {
  static const Scratch work;
  return work;
}

// Writes through a buffered stdio file; the last bytes reach the disk when the destructor closes
// it. A file that did not open makes each Write return false.
class FileOutput : public zorv::tokens::TokenFileOutput {
 public:
  explicit FileOutput(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {}
  ~FileOutput() override {
    if (file_ != nullptr)
      std::fclose(file_);
  }
  bool Write(std::string_view utf8) override {
    return file_ != nullptr && std::fwrite(utf8.data(), 1, utf8.size(), file_) == utf8.size();
  }

 private:
  std::FILE* file_;
};

// For one size: the library, its export, its rows as CSV, the library that
// imports (the standard tokens only, as after the first start) and the
// empty table that the sqlite3 tool imports into.
struct Inputs {
  std::unique_ptr<zorv::bench::LargeLibrary> library;
  std::string json, csv, seeded, table;
};

// Each repetition calls its benchmark function anew; the map lets them all, and both tools, share
// one set of inputs per size. References into a std::map stay valid when other sizes are added.
const Inputs& InputsFor(int tokens) {
  static std::map<int, Inputs> made;
  auto found = made.find(tokens);
  if (found != made.end())
    return found->second;
  Inputs& inputs = made[tokens];
  inputs.library = std::make_unique<zorv::bench::LargeLibrary>(tokens);
  const std::string name = std::to_string(tokens);
  inputs.json = Work().File(name + ".json");
  inputs.csv = Work().File(name + ".csv");
  // Closed when this function returns, so the JSON is complete before an import reads it.
  FileOutput out(inputs.json);
  std::string error;
  zorv::tokens::WriteTokenFile(inputs.library->Directory(), false, out, error);
  // Without -header the tool writes rows only, which suits an import into an existing table, where
  // the first line counts as data too.
  Run({"sqlite3", "-csv", "Formulas.ktb", "SELECT * FROM CalcTokens"}, inputs.library->Directory(),
      inputs.csv);

  inputs.seeded = Work().File("seeded-" + name);
  fs::create_directory(inputs.seeded);
  {
    // The block ends the store's life before the directory is copied for the first import.
    zorv::SilentMessageSink messages;
    zorv::tokens::TokenStore store;
    store.OpenTokenStore(inputs.seeded, 0, 0xFFFFFF, messages);
    zorv::tokens::SeedStandardTokens(store, messages);
  }
  inputs.table = Work().File("table-" + name + ".db");
  zorv::tokens::SqliteDatabase db;
  db.Open(inputs.table);
  zorv::tokens::CreateTable(db, zorv::tokens::TokenTable::Schema());
  return inputs;
}

std::map<std::string, long> peaks;

// A failed run sets no time and is marked as an error, so SummaryReporter leaves it out. The peak
// is the highest of all repetitions so far: after 50,000 and 65,536 kilobytes the counter shows
// 64.
void Note(benchmark::State& state, const std::string& name, const ProcessRun& run) {
  if (!run.ok) {
    state.SkipWithError("the run failed");
    return;
  }
  state.SetIterationTime(run.seconds);
  peaks[name] = std::max(peaks[name], run.peakKilobytes);
  state.counters["peak_MB"] = static_cast<double>(peaks[name]) / 1024;
}

// A fresh copy of `from` at `to` for each run.
void FreshCopy(const std::string& from, const std::string& to) {
  // An earlier import has already filled the old target, and fs::copy refuses to overwrite
  // existing files. The copying stays outside the time, which comes from the process alone.
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

void Import(benchmark::State& state) {
  const Inputs& inputs = InputsFor(static_cast<int>(state.range(0)));
  const std::string target = Work().File("import");
  for (auto _ : state) {
    FreshCopy(inputs.seeded, target);
    Note(state, "Import/" + std::to_string(state.range(0)),
         Run({ZORV_EVAL_PATH, "--import-tokens", inputs.json}, target));
  }
}

void SqliteImport(benchmark::State& state) {
  const Inputs& inputs = InputsFor(static_cast<int>(state.range(0)));
  const std::string target = Work().File("import.db");
  for (auto _ : state) {
    FreshCopy(inputs.table, target);
    // The whole dot command is one argument, as no shell splits the line; sqlite3 separates its
    // words itself.
    Note(state, "SqliteImport/" + std::to_string(state.range(0)),
         Run({"sqlite3", target, ".import --csv " + inputs.csv + " CalcTokens"}, Work().Path()));
  }
}

void Export(benchmark::State& state) {
  const Inputs& inputs = InputsFor(static_cast<int>(state.range(0)));
  const std::string out = Work().File("export.json");
  for (auto _ : state)
    Note(state, "Export/" + std::to_string(state.range(0)),
         Run({ZORV_EVAL_PATH, "--export-tokens", out}, inputs.library->Directory()));
}

void SqliteDump(benchmark::State& state) {
  const Inputs& inputs = InputsFor(static_cast<int>(state.range(0)));
  for (auto _ : state)
    Note(state, "SqliteDump/" + std::to_string(state.range(0)),
         Run({"sqlite3", "Formulas.ktb", ".dump"}, inputs.library->Directory(),
             Work().File("dump.sql")));
}

// One object of 200,000 keys (2.2 MB): the check for a key given twice.
void ObjectOfManyKeys(benchmark::State& state) {
  // The text is built before the loop and so not timed. The keys k0 to k199999 all differ, so the
  // parser has to get through the whole object without finding a repeat.
  std::string text = "{";
  for (int i = 0; i < 200000; ++i)
    text += (i == 0 ? "\"k" : ",\"k") + std::to_string(i) + "\":0";
  text += "}";
  for (auto _ : state) {
    zorv::tokens::JsonError error;
    if (!zorv::tokens::ParseJson(text, error))
      state.SkipWithError("the object was refused");
  }
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  // A lock directory of the bench's own: a program running elsewhere on the
  // machine would refuse the imports.
  const std::string runtime = Work().File("runtime");
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  // Set before the first child starts, since execvp hands the current environment on.
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

  std::vector<int> importSizes = {100000, 700000};
  std::vector<int> exportSizes = {100000, 700000};
  const char* million = std::getenv("ZORV_BENCH_MILLION");
  if (million != nullptr && std::string(million) == "1")
    exportSizes.push_back(1000000);
  using Case = void (*)(benchmark::State&);
  const std::pair<const char*, Case> importCases[] = {{"Import", Import},
                                                      {"SqliteImport", SqliteImport}};
  const std::pair<const char*, Case> exportCases[] = {{"Export", Export},
                                                      {"SqliteDump", SqliteDump}};
  // One iteration with five repetitions gives five separate times for the median; otherwise the
  // library would choose the number of iterations itself. The time is the one set in Note, not the
  // parent's own.
  for (int size : importSizes)
    for (auto [name, run] : importCases)
      benchmark::RegisterBenchmark(name, run)
          ->Arg(size)
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime()
          ->Iterations(1)
          ->Repetitions(5);
  for (int size : exportSizes)
    for (auto [name, run] : exportCases)
      benchmark::RegisterBenchmark(name, run)
          ->Arg(size)
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime()
          ->Iterations(1)
          ->Repetitions(5);
  // Timed by the library in the usual way and shown in its console output only; the table below
  // has no row for it.
  benchmark::RegisterBenchmark("JsonObjectOf200000Keys", ObjectOfManyKeys)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  zorv::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-22s %10s %10s %10s %10s\n", "ms", "min", "median", "max", "peak MB");
  // Prints nothing for a benchmark that was filtered out or failed, but still returns its Spread,
  // so that `ratio` can see that it did not run.
  auto row = [&](const std::string& name) {
    zorv::bench::Spread times = reporter.Times(name);
    if (times.Ran())
      std::printf("%-22s %10.0f %10.0f %10.0f %10.1f\n", name.c_str(), times.min, times.median,
                  times.max, static_cast<double>(peaks[name]) / 1024);
    return times;
  };
  auto ratio = [](const char* what, const zorv::bench::Spread& ours,
                  const zorv::bench::Spread& theirs, const char* goal) {
    // Medians of 1500 and 1000 ms print 1.50. The goal is only printed beside it: missing it does
    // not change the exit code.
    if (ours.Ran() && theirs.Ran() && theirs.median > 0)
      std::printf("%s: %.2f (goal %s)\n", what, ours.median / theirs.median, goal);
  };
  for (int size : importSizes) {
    const std::string n = std::to_string(size);
    zorv::bench::Spread ours = row("Import/" + n), theirs = row("SqliteImport/" + n);
    ratio(("import of " + n + " / sqlite3 .import").c_str(), ours, theirs, "<= 1.5");
  }
  for (int size : exportSizes) {
    const std::string n = std::to_string(size);
    zorv::bench::Spread ours = row("Export/" + n), theirs = row("SqliteDump/" + n);
    ratio(("export of " + n + " / sqlite3 .dump").c_str(), ours, theirs, "<= 1.5");
  }
  std::printf("peak memory goal: <= 64 MB for every import and export\n");
  benchmark::Shutdown();
  return 0;
}
