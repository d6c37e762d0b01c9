#pragma once
// The token table CalcTokens on disk. Its rows are stored in CategoryKey
// order (Category, SysID); SysIDKey is a unique index on SysID.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "tokens/LibraryFile.h"
#include "tokens/SqliteDatabase.h"
#include "tokens/TokenRecord.h"

namespace zorv::tokens {

class TokenTable {
 public:
  explicit TokenTable(SqliteDatabase& db) : db_(db) {}

  static TableSchema Schema();

  std::optional<TokenRecord> FindById(std::int32_t sysId);
  std::optional<std::int64_t> HighestId();
  // -1 on a storage error.
  int Count();
  int CountInCategory(std::int32_t category);
  // True when the table holds no record; false when it holds one or cannot
  // be read. One row read, whatever the size.
  bool IsEmpty();

  bool Insert(const TokenRecord& record);
  // Fails when no record has the record's SysID.
  bool Update(const TokenRecord& record);
  bool Delete(std::int32_t sysId);

  // Every record in CategoryKey order; false on a storage error. `visit`
  // must not write to the table.
  bool ForEachInCategoryOrder(const std::function<void(const TokenRecord&)>& visit);
  // The same for the records whose Category is from `first` to `last`.
  bool ForEachInCategories(std::int64_t first, std::int64_t last,
                           const std::function<void(const TokenRecord&)>& visit);

  // For reading a damaged file: records in CategoryKey order from
  // (category, sysId) on, until `visit` returns false (SQLITE_ROW), the end
  // (SQLITE_DONE) or the first storage error (its code).
  int ReadFrom(std::int64_t category, std::int64_t sysId,
               const std::function<bool(const TokenRecord&)>& visit);
  // The same through SysIDKey alone, which holds every token's SysID.
  int ReadIdsFrom(std::int64_t sysId, const std::function<bool(std::int64_t)>& visit);

  // The Category of every token, each once; empty on a storage error.
  std::set<std::int32_t> CategoriesInUse();

  const std::string& ErrorText() const { return error_; }

 private:
  int countWhere(std::string_view where, std::optional<std::int32_t> value);

  SqliteDatabase& db_;
  std::string error_;
};

// Every write of a token record goes through a writer, which cuts the texts
// to their capacities. Its statements are prepared once and used for every
// record it writes, so one writer serves a long run of writes (an import);
// it must not outlive the connection as it was opened.
class TokenWriter {
 public:
  explicit TokenWriter(SqliteDatabase& db) : db_(db) {}

  bool Insert(const TokenRecord& record);
  // Fails when no record has the record's SysID.
  bool Update(const TokenRecord& record);

  const std::string& ErrorText() const { return error_; }

 private:
  bool write(SqliteStatement& statement, std::string_view sql, const TokenRecord& record);

  SqliteDatabase& db_;
  SqliteStatement insert_;
  SqliteStatement update_;
  std::string text_;  // reused for the UTF-8 form of each text
  std::string error_;
};

}  // namespace zorv::tokens
