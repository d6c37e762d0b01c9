#pragma once
// A generated token library in a temporary directory, removed again at the
// end: 40 categories (the last one "Display alone") and the given number of
// tokens spread over them, written in one transaction.

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "common/Messages.h"
#include "tokens/SqliteDatabase.h"
#include "tokens/TokenStore.h"

namespace zorv::bench {

inline constexpr int kLibraryCategories = 40;

class LargeLibrary {
 public:
  explicit LargeLibrary(int tokens) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zorv-token-bench-XXXXXX").string();
    directory_ = mkdtemp(pattern.data());
    SilentMessageSink messages;
    tokens::TokenStore store;
    if (!store.OpenTokenStore(directory_, 0, 0xFFFFFF, messages))
      return;
    for (int i = 0; i < kLibraryCategories; ++i)
      store.InsertCategory(tokens::CategoryRecord{0, 7, "Category " + std::to_string(i), 0,
                                                  0x101010 * (i % 15),
                                                  std::uint8_t{i == kLibraryCategories - 1}});
    store.Close();
    // The store itself writes one record per transaction.
    tokens::SqliteDatabase db;
    db.Open(directory_ + "/Formulas.ktb");
    const std::string fill =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(tokens) +
        ") INSERT INTO CalcTokens SELECT i, 2 + (i * 7919) % 41 - 1, 0, i % 4, 0, 0, "
        "'Token ' || i, 'Computes something useful from the given values, number ' || i, "
        "'(([NFirst value]+[NSecond value])*' || i || ')/2 {a user formula}' FROM n";
    db.Execute(fill.c_str());
  }
  ~LargeLibrary() { std::filesystem::remove_all(directory_); }
  LargeLibrary(const LargeLibrary&) = delete;
  LargeLibrary& operator=(const LargeLibrary&) = delete;

  const std::string& Directory() const { return directory_; }

 private:
  std::string directory_;
};

}  // namespace zorv::bench
