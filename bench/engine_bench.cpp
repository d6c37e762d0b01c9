// The formula engine's whole compute (parse, evaluate, result text) against
// muparser parsing and evaluating the same expressions, formula for formula,
// and the cost of the text, picture and date functions.

#include <benchmark/benchmark.h>
#include <muParser.h>

#include <cstdio>
#include <map>
#include <string>

#include "engine/FormulaEngine.h"
#include "engine/functions/Clock.h"

namespace {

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

constexpr const char* kFunctionFormulas[] = {
    "FORMAT(1234.5,@N$-13.2B)",      "FORMAT(DATE(1,5,2008),@D2)", "DEFORMAT('$1,234.50')",
    "SUB(UPPER('hello world'),1,5)", "DAY(DATE(2,29,2008))",
};

void Compute(benchmark::State& state, const char* formula) {
  zorv::engine::FixedClock clock(zorv::engine::LocalDateTime{2008, 3, 15, 13, 5, 9, 0});
  zorv::engine::FormulaEngine engine;
  engine.SetClock(&clock);
  for (auto _ : state)
    benchmark::DoNotOptimize(engine.Compute(formula));
  if (engine.ErrorCode() != 0)
    state.SkipWithError(engine.ErrorMessage().c_str());
}

void MuParser(benchmark::State& state, const char* expression) {
  mu::Parser parser;
  for (auto _ : state) {
    parser.SetExpr(expression);
    benchmark::DoNotOptimize(parser.Eval());
  }
}

// Keeps the console output and remembers each benchmark's time for the
// summary: the median when repetitions are asked for, else the single run.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred)
        continue;
      const std::string name = run.run_name.str();
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        median_[name] = run.GetAdjustedRealTime();
      } else if (run.run_type == Run::RT_Iteration) {
        single_[name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Nanoseconds per formula, or a negative value when it did not run.
  double Nanoseconds(const std::string& name) const {
    if (auto it = median_.find(name); it != median_.end())
      return it->second;
    if (auto it = single_.find(name); it != single_.end())
      return it->second;
    return -1;
  }

 private:
  std::map<std::string, double> median_;
  std::map<std::string, double> single_;
};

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
  benchmark::Initialize(&argc, argv);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Formula names up to 32 characters keep the columns aligned.
  std::printf("\n%-32s %12s %12s %8s\n", "formula", "Zorvik ns", "muparser ns", "ratio");
  for (const Pair& pair : kPairs) {
    double zorvik = reporter.Nanoseconds(std::string("Zorvik/") + pair.zorvik);
    double muparser = reporter.Nanoseconds(std::string("muparser/") + pair.zorvik);
    if (zorvik < 0 || muparser <= 0)
      continue;
    std::printf("%-32s %12.1f %12.1f %8.2f\n", pair.zorvik, zorvik, muparser, zorvik / muparser);
  }
  for (const char* formula : kFunctionFormulas) {
    double zorvik = reporter.Nanoseconds(std::string("Zorvik/") + formula);
    if (zorvik >= 0)
      std::printf("%-32s %12.1f\n", formula, zorvik);
  }
  benchmark::Shutdown();
  return 0;
}
