#pragma once
// A category table, on disk (CategoriesDisk) or in memory (Categories): the
// same schema, keys and order for both. SysIDKey is the primary key;
// CategoryKey is (CategoryType, Decription without regard to letter case,
// SysID).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tokens/CategoryRecord.h"
#include "tokens/LibraryFile.h"
#include "tokens/SqliteDatabase.h"

namespace zorv::tokens {

class CategoryTable {
 public:
  CategoryTable(SqliteDatabase& db, std::string table);

  static TableSchema Schema(const std::string& table);

  std::optional<CategoryRecord> FindById(std::int32_t sysId);
  // The first record in CategoryKey order with this type and name.
  std::optional<CategoryRecord> FindByKey(std::int32_t categoryType, std::string_view decription);
  // The highest SysID, or nullopt when the table is empty.
  std::optional<std::int64_t> HighestId();

  bool Insert(const CategoryRecord& record);
  // Fails when no record has the record's SysID.
  bool Update(const CategoryRecord& record);
  bool Delete(std::int32_t sysId);

  // Every record by SysID (the file order).
  std::vector<CategoryRecord> All();
  std::vector<CategoryRecord> OfTypeInKeyOrder(std::int32_t categoryType);

  // For reading a damaged file: records by SysID from `sysId` on, until
  // `visit` returns false (SQLITE_ROW), the end (SQLITE_DONE) or the first
  // storage error (its code).
  int ReadFrom(std::int64_t sysId, const std::function<bool(const CategoryRecord&)>& visit);

  // The storage layer's text for the last failure or miss.
  const std::string& ErrorText() const { return error_; }

 private:
  SqliteStatement selectQuery(std::string_view tail);
  std::vector<CategoryRecord> collect(SqliteStatement& query);
  bool write(std::string_view sql, const CategoryRecord& record);

  SqliteDatabase& db_;
  std::string table_;
  std::string error_;
};

}  // namespace zorv::tokens
