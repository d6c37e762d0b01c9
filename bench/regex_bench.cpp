// The regular-expression functions MATCH (mode 2) and STRPOS on ordinary
// patterns, the same pattern call after call as a repeated compute does, and
// with a new pattern at every call.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/functions/TextFunctions.h"

namespace {

struct Case {
  const char* name;
  const char* value;
  const char* pattern;
  int mode;
};

constexpr Case kCases[] = {
    {"literal", "hello world, hello again", "o w", 0},
    {"anchored_word", "Zorvik", "^[A-Z][a-z]+$", 0},
    {"amount", "total due 1234.50 dollars", "[0-9]+\\.[0-9]{2}", 0},
    {"alternation", "three dogs and a cat", "(cat|dog)s?", 0},
    {"ignore_case", "The Quick Brown Fox", "quick.*fox", 16},
    {"no_match", "abcdefghijklmnopqrstuvwxyz", "[0-9]", 0},
};

void StrPosCase(benchmark::State& state, const Case& c) {
  for (auto _ : state)
    benchmark::DoNotOptimize(zorv::engine::StrPos(c.value, c.pattern, c.mode));
}

void MatchCase(benchmark::State& state, const Case& c) {
  for (auto _ : state)
    benchmark::DoNotOptimize(zorv::engine::Match(c.value, c.pattern, 2 | c.mode));
}

// A 1,000-character text searched for a word near its end.
void LongText(benchmark::State& state) {
  std::string text(990, 'x');
  text += " target 42";
  for (auto _ : state)
    benchmark::DoNotOptimize(zorv::engine::StrPos(text, "target [0-9]+", 0));
}
BENCHMARK(LongText);

// Every call with a pattern not used just before: more patterns in turn than
// any cache of recent ones keeps, so each search compiles its pattern.
void FreshPatterns(benchmark::State& state) {
  std::vector<std::string> patterns;
  for (int i = 0; i < 64; ++i)
    patterns.push_back("(cat|dog)s?" + std::to_string(i));
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zorv::engine::StrPos("three dogs and a cat", patterns[next], 0));
    next = (next + 1) % patterns.size();
  }
}
BENCHMARK(FreshPatterns);

const int kRegistered = [] {
  for (const Case& c : kCases) {
    benchmark::RegisterBenchmark((std::string("StrPos/") + c.name).c_str(), StrPosCase, c);
    benchmark::RegisterBenchmark((std::string("Match/") + c.name).c_str(), MatchCase, c);
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
