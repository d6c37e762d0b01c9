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

void BM_OpenAndIterateInCategoryOrder(benchmark::State& state) {
  static LargeLibrary library;
  zorv::SilentMessageSink messages;
  for (auto _ : state) {
    TokenStore store;
    if (!store.OpenTokenStore(library.directory(), 0, 0xFFFFFF, messages)) {
      state.SkipWithError("the library does not open");
      break;
    }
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

}  // namespace

BENCHMARK_MAIN();
