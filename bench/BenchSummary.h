#pragma once
// A console reporter that also keeps every repetition's time per benchmark,
// for a summary of min/median/max after the run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace zorv::bench {

struct Spread {
  double min = -1;
  double median = -1;
  double max = -1;
  bool Ran() const { return median >= 0; }
};

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred && run.run_type == Run::RT_Iteration)
        times_[Name(run)].push_back(run.GetAdjustedRealTime());
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The function name with its arguments ("Open/100000"), without the
  // repetition and time settings.
  static std::string Name(const Run& run) {
    return run.run_name.args.empty() ? run.run_name.function_name
                                     : run.run_name.function_name + "/" + run.run_name.args;
  }
  // In the benchmark's own time unit; not Ran() when it did not run.
  Spread Times(const std::string& name) const {
    auto it = times_.find(name);
    if (it == times_.end() || it->second.empty())
      return {};
    std::vector<double> times = it->second;
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    const double median = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    return {times.front(), median, times.back()};
  }

 private:
  std::map<std::string, std::vector<double>> times_;
};

}  // namespace zorv::bench
