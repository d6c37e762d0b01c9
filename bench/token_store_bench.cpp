// Opening a token library of 100,000 tokens and walking it in the token
// list's order, each token joined with its category.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "common/Messages.h"
#include "tokens/SqliteDatabase.h"
#include "tokens/TokenStore.h"

namespace {

using zorv::tokens::CategoryRecord;
using zorv::tokens::TokenRecord;
using zorv::tokens::TokenStore;

constexpr int kTokens = 100000;
constexpr int kCategories = 40;

// A library in a temporary directory, made once for the whole run.
class LargeLibrary {
 public:
  LargeLibrary() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zorv-token-bench-XXXXXX").string();
    directory_ = mkdtemp(pattern.data());
    zorv::SilentMessageSink messages;
    TokenStore store;
    if (!store.OpenTokenStore(directory_, 0, 0xFFFFFF, messages))
      return;
    for (int i = 0; i < kCategories; ++i)
      store.InsertCategory(
          CategoryRecord{0, 7, "Category " + std::to_string(i), 0, 0x101010 * (i % 15), 0});
    store.Close();
    // One transaction for the bulk fill; the store itself writes one record
    // per transaction.
    zorv::tokens::SqliteDatabase db;
    db.Open(directory_ + "/Formulas.ktb");
    db.Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
        "INSERT INTO CalcTokens SELECT i, 2 + (i * 7919) % 41 - 1, 0, i % 4, 0, 0, "
        "'Token ' || i, 'Computes something useful from the given values, number ' || i, "
        "'(([NFirst value]+[NSecond value])*' || i || ')/2 {a user formula}' FROM n");
  }
  ~LargeLibrary() { std::filesystem::remove_all(directory_); }

  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
};

bool Open(TokenStore& store, const LargeLibrary& library, zorv::MessageSink& messages,
          benchmark::State& state) {
  if (store.OpenTokenStore(library.directory(), 0, 0xFFFFFF, messages))
    return true;
  state.SkipWithError("the library does not open");
  return false;
}

void BM_OpenAndIterateInCategoryOrder(benchmark::State& state) {
  static LargeLibrary library;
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
  static LargeLibrary library;
  zorv::SilentMessageSink messages;
  for (auto _ : state) {
    TokenStore store;
    if (!Open(store, library, messages, state))
      break;
  }
  state.counters["file_MB"] =
      static_cast<double>(std::filesystem::file_size(library.directory() + "/Formulas.ktb")) / 1e6;
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);

// PRAGMA quick_check on the 100,000-token file, as every opening runs it.
void BM_QuickCheck(benchmark::State& state) {
  static LargeLibrary library;
  zorv::tokens::SqliteDatabase db;
  db.Open(library.directory() + "/Formulas.ktb");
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
