// Opening a token library of 100,000 tokens and walking it in the token
// list's order, each token joined with its category.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench/LargeLibrary.h"
#include "common/Messages.h"
#include "tokens/SqliteDatabase.h"
#include "tokens/TokenStore.h"

namespace {

using zorv::bench::LargeLibrary;
using zorv::tokens::CategoryRecord;
using zorv::tokens::TokenRecord;
using zorv::tokens::TokenStore;

constexpr int kTokens = 100000;

// One generated library for every case: making it takes longer than the cases.
const LargeLibrary& Library() {
  static const LargeLibrary library(kTokens);
  return library;
}

bool Open(TokenStore& store, const LargeLibrary& library, zorv::MessageSink& messages,
          benchmark::State& state) {
  if (store.OpenTokenStore(library.Directory(), 0, 0xFFFFFF, messages))
    return true;
  state.SkipWithError("the library does not open");
  return false;
}

void BM_OpenAndIterateInCategoryOrder(benchmark::State& state) {
  const LargeLibrary& library = Library();
  zorv::SilentMessageSink messages;
  for (auto _ : state) {
    TokenStore store;
    if (!Open(store, library, messages, state))
      break;
    long rows = 0;
    long named = 0;
    store.ForEachTokenInCategoryOrder(
        [&](const TokenRecord& token, const CategoryRecord* category) {
          ++rows;
          named += category != nullptr ? static_cast<long>(category->decription.size()) : 0;
          benchmark::DoNotOptimize(token.token.data());
        });
    if (rows != kTokens)
      state.SkipWithError("not every token was read");
    benchmark::DoNotOptimize(named);
  }
  state.SetItemsProcessed(state.iterations() * kTokens);
}
BENCHMARK(BM_OpenAndIterateInCategoryOrder)->Unit(benchmark::kMillisecond);

// Opening alone: the check that reads every page of the file is most of it.
void BM_Open(benchmark::State& state) {
  const LargeLibrary& library = Library();
  zorv::SilentMessageSink messages;
  for (auto _ : state) {
    TokenStore store;
    if (!Open(store, library, messages, state))
      break;
  }
  state.counters["file_MB"] =
      static_cast<double>(std::filesystem::file_size(library.Directory() + "/Formulas.ktb")) / 1e6;
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

// PRAGMA quick_check on the 100,000-token file, as every opening runs it.
void BM_QuickCheck(benchmark::State& state) {
  const LargeLibrary& library = Library();
  zorv::tokens::SqliteDatabase db;
  db.Open(library.Directory() + "/Formulas.ktb");
  for (auto _ : state) {
    zorv::tokens::SqliteStatement check = db.Prepare("PRAGMA quick_check(1)");
    if (check.Step() != 100 /* SQLITE_ROW */ || check.ColumnUtf8(0) != "ok")
      state.SkipWithError("the check failed");
  }
}
BENCHMARK(BM_QuickCheck)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(false);

}  // namespace

BENCHMARK_MAIN();
