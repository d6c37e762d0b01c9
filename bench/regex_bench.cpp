// The regular-expression functions MATCH (mode 2) and STRPOS on ordinary
// patterns, the same pattern call after call as a repeated compute does, and
// with a new pattern at every call; and STRPOS on hostile patterns.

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
  constexpr int kPatterns = 64;
  std::vector<std::string> patterns;
  patterns.reserve(kPatterns);
  for (int i = 0; i < kPatterns; ++i)
    patterns.push_back("(cat|dog)s?" + std::to_string(i));
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zorv::engine::StrPos("three dogs and a cat", patterns[next], 0));
    next = (next + 1) % patterns.size();
  }
}
BENCHMARK(FreshPatterns);

// Patterns that make backtracking or POSIX matchers take minutes and
// gigabytes, each on the longest text a formula builds (65,535 characters)
// or the text of the report that found them.
struct Hostile {
  const char* name;
  std::string value;
  const char* pattern;
};

const Hostile kHostile[] = {
    {"empty_group_repeats", "a", "()+++++++++++++"},
    {"back_references", std::string(70, 'a'), "(a*)(a*)(a*)(a*)\\4\\3\\2\\1b"},
    {"nested_plus", std::string(65535, 'a') + "!", "^(a+)+$"},
    {"alternation_star", std::string(65535, 'a'), "(a|aa)*(a|aa)*(a|aa)*c"},
    {"optional_plus", std::string(65535, 'a') + "b", "(a|a?)+b"},
    {"nested_counts", std::string(65535, 'a'), "(((a{100}){100}){100})"},
    {"long_counts", std::string(65535, 'a'), "a{1000}a{1000}a{1000}b"},
    {"wide_class_count", std::string(65535, 'a'), "[a-z]{900}x"},
    {"alternation_count", std::string(65535, 'a'), "(a|b|c|d|e|f|g){500}x"},
    {"star_count", std::string(65535, 'a'), "(.*){900}x"},
};

void HostileCase(benchmark::State& state, const Hostile& c) {
  for (auto _ : state)
    benchmark::DoNotOptimize(zorv::engine::StrPos(c.value, c.pattern, 0));
}

const int kRegistered = [] {
  for (const Hostile& c : kHostile)
    benchmark::RegisterBenchmark((std::string("Hostile/") + c.name).c_str(), HostileCase, c)
        ->Unit(benchmark::kMillisecond);
  for (const Case& c : kCases) {
    benchmark::RegisterBenchmark((std::string("StrPos/") + c.name).c_str(), StrPosCase, c);
    benchmark::RegisterBenchmark((std::string("Match/") + c.name).c_str(), MatchCase, c);
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
