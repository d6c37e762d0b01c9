// Opening a token library of 100,000 tokens and walking it in the token
// list's order, each token joined with its category.

#include <benchmark/benchmark.h>
#include "bench/LargeLibrary.h"
#include "common/Messages.h"
#include "tokens/TokenStore.h"

namespace {

using zorv::tokens::CategoryRecord;
using zorv::tokens::TokenRecord;
using zorv::tokens::TokenStore;

constexpr int kTokens = 100000;

void BM_OpenAndIterateInCategoryOrder(benchmark::State& state) {
  static zorv::bench::LargeLibrary library(kTokens);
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
