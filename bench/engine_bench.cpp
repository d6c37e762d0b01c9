// The formula engine's whole compute (parse, evaluate, result text) against
// muparser parsing and evaluating the same expressions, formula for formula,
// and the cost of the text, picture and date functions. Then 120,000
// arithmetic lines through zorv-eval itself, through a minimal hand-written
// evaluator (the limit) and through muparser re-parsing each line, and the
// heap the engine needs for a formula of 10^6 characters.

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <malloc.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <string>

#include "bench/ArithmeticLines.h"
#include "bench/BenchSummary.h"

#include "engine/FormulaEngine.h"
#include "engine/functions/Clock.h"

// Every allocation of the process is counted, so that the engine's peak heap
// for one compute can be read.
namespace {
// heapBytes is the live total and heapPeak the highest total since it was last set. Both are
// atomic because operator new may run on more than one thread at once.
std::atomic<long long> heapBytes{0};
std::atomic<long long> heapPeak{0};
void* Counted(void* block) {
  if (block == nullptr)
    throw std::bad_alloc();
  // The usable size of the block is counted, not the requested size, so that Uncounted can
  // subtract the same amount from the pointer alone.
  const long long now = heapBytes += static_cast<long long>(malloc_usable_size(block));
  long long peak = heapPeak.load();
  // A failed exchange reloads peak, so the loop ends once another thread has stored a higher
  // value. With now 500 and peak 400, a rival store of 600 makes the exchange fail, peak becomes
  // 600 and nothing is written.
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
  return block;
}
// The size has to be read before the block is freed. Deleting null is legal and changes nothing.
void Uncounted(void* block) {
  if (block != nullptr)
    heapBytes -= static_cast<long long>(malloc_usable_size(block));
  std::free(block);
}
}  // namespace

void* operator new(std::size_t size) {
  return Counted(std::malloc(size));
}
void* operator new[](std::size_t size) {
  return Counted(std::malloc(size));
}
void operator delete(void* block) noexcept {
  Uncounted(block);
}
void operator delete[](void* block) noexcept {
  Uncounted(block);
}
// The compiler may choose the sized forms, so they must do the same bookkeeping. The size passed
// in is ignored in favour of the block's usable size, which is what was added.
void operator delete(void* block, std::size_t) noexcept {
  Uncounted(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  Uncounted(block);
}

namespace {

constexpr int kLineCount = 120000;

// The lines in a file for zorv-eval's standard input, made once.
const std::string& LinesFile() {
  // The lambda runs on the first call and later calls return the stored path. Its stream is closed
  // when the lambda returns, so the lines are on disk before a caller reads them. The process id
  // in the name keeps simultaneous runs apart.
  static const std::string path = [] {
    std::string file =
        (std::filesystem::temp_directory_path() / ("zorv-lines-" + std::to_string(getpid())))
            .string();
    std::ofstream out(file);
    for (const std::string& line : zorv::bench::ArithmeticLines(kLineCount))
      out << line << '\n';
    return file;
  }();
  return path;
}

std::vector<std::string> ReadLines() {
  std::vector<std::string> lines;
  std::ifstream in(LinesFile());
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Each measures the whole run: read the lines, compute each, write each
// result as text to /dev/null.
void LinesThroughZorvEval(benchmark::State& state) {
  // Building the command here also creates the file, which keeps the generation of the lines out
  // of the timed loop.
  const std::string command =
      std::string("'") + ZORV_EVAL_PATH + "' < '" + LinesFile() + "' > /dev/null";
  // One iteration starts one shell and one zorv-eval for the whole file, so process start is part
  // of the time and is spread over the 120,000 lines.
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0)
      state.SkipWithError("zorv-eval failed");
  }
}

template <typename Evaluate>
void LinesInProcess(benchmark::State& state, Evaluate evaluate) {
  // Called for its side effect: the file must exist before timing starts, or the first iteration
  // would pay for writing it.
  LinesFile();
  for (auto _ : state) {
    FILE* out = std::fopen("/dev/null", "w");
    for (const std::string& line : ReadLines()) {
      // The longest result at 15 significant digits takes 22 characters, as in
      // -1.23456789012345e-308. One byte is held back from to_chars for the newline.
      char text[32];
      char* end = std::to_chars(text, text + sizeof text - 1, evaluate(line),
                                std::chars_format::general, 15)
                      .ptr;
      *end++ = '\n';
      std::fwrite(text, 1, static_cast<std::size_t>(end - text), out);
    }
    std::fclose(out);
  }
}

void LinesThroughMinimalEvaluator(benchmark::State& state) {
  zorv::bench::MinimalEvaluator evaluator;
  LinesInProcess(state, [&](const std::string& line) { return evaluator.Evaluate(line); });
}

void LinesThroughMuparser(benchmark::State& state) {
  mu::Parser parser;
  LinesInProcess(state, [&](const std::string& line) {
    // Setting the expression again discards muparser's previous parse, so Eval parses this line
    // afresh.
    parser.SetExpr(line);
    return parser.Eval();
  });
}

// Peak heap of one compute of a 10^6-character formula, per character.
double EngineBytesPerCharacter() {
  std::string formula;
  // The piece is 15 characters long, so 66,667 of them give 1,000,005. Cutting to 1,000,000 leaves
  // "(12+3.5)*7" of the last piece, and its final character becomes 1, so the formula ends in a
  // complete operand instead of a dangling operator.
  while (formula.size() < 1000000)
    formula += "(12+3.5)*7-4/3+";
  formula.resize(1000000);
  formula.back() = '1';
  zorv::engine::FormulaEngine engine;
  engine.Compute("1");  // the built-ins are installed
  // The peak is lowered to the current total so that earlier benchmarks do not count. The formula
  // and the engine are already allocated here and cancel out in the subtraction below.
  heapPeak = heapBytes.load();
  const long long before = heapBytes.load();
  const std::string result = engine.Compute(formula);
  if (engine.ErrorCode() != 0)
    return -1;
  return static_cast<double>(heapPeak.load() - before) / static_cast<double>(formula.size());
}

// The same calculation in the syntax of each side. The zorvik text also labels the muparser
// benchmark, and the summary relies on that to find both times of a pair.
struct Pair {
  const char* zorvik;
  const char* muparser;
};

constexpr Pair kPairs[] = {
    {"(2+3)*4", "(2+3)*4"},
    {"1+2*3-4/5", "1+2*3-4/5"},
    {"2^0.5", "2^0.5"},
    {"SQRT(16)+ABS(-3)", "sqrt(16)+abs(-3)"},
    {"(1+2)*(3+4)*(5+6)", "(1+2)*(3+4)*(5+6)"},
    {"10H+10B+10O", "16+2+8"},
};

// These have no muparser counterpart, so the summary prints their time without a ratio.
constexpr const char* kFunctionFormulas[] = {
    "FORMAT(1234.5,@N$-13.2B)",      "FORMAT(DATE(1,5,2008),@D2)", "DEFORMAT('$1,234.50')",
    "SUB(UPPER('hello world'),1,5)", "DAY(DATE(2,29,2008))",
};

void Compute(benchmark::State& state, const char* formula) {
  // The fixed time keeps runs comparable. The clock is declared before the engine that receives
  // its address and is therefore destroyed after it.
  zorv::engine::FixedClock clock(zorv::engine::LocalDateTime{2008, 3, 15, 13, 5, 9, 0});
  zorv::engine::FormulaEngine engine;
  engine.SetClock(&clock);
  for (auto _ : state)
    benchmark::DoNotOptimize(engine.Compute(formula));
  // Checked once after the loop, since the formula is the same in each iteration. SummaryReporter
  // leaves out a run with an error, so the formula gets no row.
  if (engine.ErrorCode() != 0)
    state.SkipWithError(engine.ErrorMessage().c_str());
}

void MuParser(benchmark::State& state, const char* expression) {
  mu::Parser parser;
  for (auto _ : state) {
    // Inside the loop on purpose: without it, later Eval calls would reuse the parsed form and
    // measure evaluation alone.
    parser.SetExpr(expression);
    benchmark::DoNotOptimize(parser.Eval());
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const Pair& pair : kPairs) {
    benchmark::RegisterBenchmark((std::string("Zorvik/") + pair.zorvik).c_str(), Compute,
                                 pair.zorvik);
    benchmark::RegisterBenchmark((std::string("muparser/") + pair.zorvik).c_str(), MuParser,
                                 pair.muparser);
  }
  for (const char* formula : kFunctionFormulas) {
    benchmark::RegisterBenchmark((std::string("Zorvik/") + formula).c_str(), Compute, formula);
  }
  using Run = void (*)(benchmark::State&);
  const std::pair<const char*, Run> lineRuns[] = {
      {"Lines/zorv-eval", LinesThroughZorvEval},
      {"Lines/minimal", LinesThroughMinimalEvaluator},
      {"Lines/muparser", LinesThroughMuparser},
  };
  for (auto [name, run] : lineRuns) {
    // One iteration with five repetitions yields five samples for min, median and max. Real time
    // is needed because zorv-eval works in a child process, whose processor time is not the
    // benchmark's own.
    benchmark::RegisterBenchmark(name, run)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(5);
  }
  benchmark::Initialize(&argc, argv);
  zorv::bench::SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The formula benchmarks set no unit, so their times are in the library's default, nanoseconds.
  // A benchmark that did not run, for instance because a filter excluded it, gives -1.
  auto nanoseconds = [&reporter](const std::string& name) { return reporter.Times(name).median; };

  // Formula names up to 32 characters keep the columns aligned.
  std::printf("\n%-32s %12s %12s %8s\n", "formula", "Zorvik ns", "muparser ns", "ratio");
  for (const Pair& pair : kPairs) {
    double zorvik = nanoseconds(std::string("Zorvik/") + pair.zorvik);
    double muparser = nanoseconds(std::string("muparser/") + pair.zorvik);
    // Skips pairs with a missing side and also keeps the division below away from zero. A ratio
    // above 1 means the formula engine took longer than muparser.
    if (zorvik < 0 || muparser <= 0)
      continue;
    std::printf("%-32s %12.1f %12.1f %8.2f\n", pair.zorvik, zorvik, muparser, zorvik / muparser);
  }
  for (const char* formula : kFunctionFormulas) {
    double zorvik = nanoseconds(std::string("Zorvik/") + formula);
    if (zorvik >= 0)
      std::printf("%-32s %12.1f\n", formula, zorvik);
  }

  // Nanoseconds per line, min/median/max of the repetitions.
  const zorv::bench::Spread zorvik = reporter.Times("Lines/zorv-eval");
  const zorv::bench::Spread minimal = reporter.Times("Lines/minimal");
  const zorv::bench::Spread muparser = reporter.Times("Lines/muparser");
  // The line benchmarks report milliseconds: 12 ms for the file is 12 * 1e6 / 120000 = 100 ns per
  // line.
  auto perLine = [](double ms) { return ms * 1e6 / kLineCount; };
  std::printf("\n%d arithmetic lines, ns per line    %8s %8s %8s\n", kLineCount, "min", "median",
              "max");
  const std::pair<const char*, zorv::bench::Spread> lineTimes[] = {
      {"zorv-eval", zorvik},
      {"minimal evaluator", minimal},
      {"muparser, parsed per line", muparser}};
  for (auto [name, times] : lineTimes) {
    if (times.Ran())
      std::printf("%-34s %8.0f %8.0f %8.0f\n", name, perLine(times.min), perLine(times.median),
                  perLine(times.max));
  }
  if (zorvik.Ran() && minimal.Ran())
    std::printf("zorv-eval / minimal evaluator: %.2f (goal <= 2.0)\n",
                zorvik.median / minimal.median);
  if (zorvik.Ran() && muparser.Ran())
    std::printf("zorv-eval / muparser: %.2f\n", zorvik.median / muparser.median);
  std::printf("engine heap for a 10^6-character formula: %.1f bytes per character (goal <= 40)\n",
              EngineBytesPerCharacter());
  // If no line benchmark ran, this call first creates the file and then removes it.
  std::filesystem::remove(LinesFile());
  benchmark::Shutdown();
  return 0;
}
