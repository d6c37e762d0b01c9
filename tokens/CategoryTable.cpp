/*
 * Turns reads and changes of categories into SQLite statements on one table, and rows back into
 * records. The reading methods that return records build on selectQuery, which fixes the column
 * order ReadCategory relies on; collect steps such a query to its end, while ReadFrom hands rows
 * to a callback as they come. Insert and Update share write and its parameter numbers. A failed or
 * empty read through collect leaves a text in error_, and a later successful one does not clear
 * it, so look at the text only after a call that failed.
 */
#include "tokens/CategoryTable.h"

#include <sqlite3.h>

#include <utility>

namespace zorv::tokens {

namespace {

// Columns are taken by position, so these numbers must change together with the column list in
// selectQuery.
CategoryRecord ReadCategory(const SqliteStatement& row) {
  CategoryRecord record;
  record.sysId = static_cast<std::int32_t>(row.ColumnInt(0));
  record.categoryType = static_cast<std::int32_t>(row.ColumnInt(1));
  // Cut to its capacity here, so that no oversized name reaches a window.
  AssignFromUtf8(record.decription, row.ColumnUtf8(2), kCategoryNameCapacity);
  record.foreColor = static_cast<Colour>(row.ColumnInt(3));
  record.backColor = static_cast<Colour>(row.ColumnInt(4));
  record.hidden = static_cast<std::uint8_t>(row.ColumnInt(5));
  return record;
}

}  // namespace

// The database is held by reference and must outlive this object. The table name goes into the SQL
// text as it stands, because SQLite cannot bind a name as a parameter, so it must be a valid table
// name.
CategoryTable::CategoryTable(SqliteDatabase& db, std::string table)
    : db_(db), table_(std::move(table)) {}

// The index must use the same collation as FindByKey and OfTypeInKeyOrder; with another one SQLite
// could not use it for their name comparison and order.
TableSchema CategoryTable::Schema(const std::string& table) {
  std::string collation(kNoCaseCollation);
  return TableSchema{
      table,
      {"SysID", "CategoryType", "Decription", "ForeColor", "BackColor", "Hidden"},
      "CREATE TABLE IF NOT EXISTS " + table +
          " (SysID INTEGER PRIMARY KEY, CategoryType INTEGER NOT NULL, Decription TEXT NOT NULL, "
          "ForeColor INTEGER NOT NULL, BackColor INTEGER NOT NULL, Hidden INTEGER NOT NULL)",
      "CREATE INDEX IF NOT EXISTS CategoryKey ON " + table + " (CategoryType, Decription COLLATE " +
          collation + ", SysID)"};
}

// "SELECT <all fields> FROM <table> " followed by `tail`.
SqliteStatement CategoryTable::selectQuery(std::string_view tail) {
  std::string sql = "SELECT SysID, CategoryType, Decription, ForeColor, BackColor, Hidden FROM " +
                    table_ + " " + std::string(tail);
  SqliteStatement query = db_.Prepare(sql);
  if (!query.IsValid())
    error_ = db_.ErrorText();
  return query;
}

// An empty result counts as a miss and sets kRecordNotFound, even for All on an empty table. Rows
// read before a storage error are still returned, with the error text set.
std::vector<CategoryRecord> CategoryTable::collect(SqliteStatement& query) {
  std::vector<CategoryRecord> records;
  if (!query.IsValid())
    return records;
  int rc;
  while ((rc = query.Step()) == SQLITE_ROW)
    records.push_back(ReadCategory(query));
  if (rc != SQLITE_DONE)
    error_ = db_.ErrorText();
  else if (records.empty())
    error_ = kRecordNotFound;
  return records;
}

std::optional<CategoryRecord> CategoryTable::FindById(std::int32_t sysId) {
  SqliteStatement query = selectQuery("WHERE SysID = ?1");
  query.Bind(1, sysId);
  std::vector<CategoryRecord> found = collect(query);
  if (found.empty())
    return std::nullopt;
  return found.front();
}

std::optional<CategoryRecord> CategoryTable::FindByKey(std::int32_t categoryType,
                                                       std::string_view decription) {
  // Names that differ only in letter case can share a type, so SysID decides: with "Roads" as 4
  // and "ROADS" as 9, either spelling finds 4.
  SqliteStatement query = selectQuery("WHERE CategoryType = ?1 AND Decription = ?2 COLLATE " +
                                      std::string(kNoCaseCollation) + " ORDER BY SysID LIMIT 1");
  query.Bind(1, categoryType).BindText(2, decription);
  std::vector<CategoryRecord> found = collect(query);
  if (found.empty())
    return std::nullopt;
  return found.front();
}

// In SQL, max over an empty table gives one row holding NULL, not zero rows.
std::optional<std::int64_t> CategoryTable::HighestId() {
  return db_.QueryInt("SELECT max(SysID) FROM " + table_, error_);
}

// Runs an INSERT or UPDATE whose parameters are SysID (?1) and the other
// fields (?2..?6); fails when no row was written.
bool CategoryTable::write(std::string_view sql, const CategoryRecord& record) {
  SqliteStatement statement = db_.Prepare(sql);
  statement.Bind(1, record.sysId)
      .Bind(2, record.categoryType)
      .BindText(3, record.decription)
      .Bind(4, record.foreColor)
      .Bind(5, record.backColor)
      .Bind(6, record.hidden);
  return db_.RunChange(statement, error_);
}

bool CategoryTable::Insert(const CategoryRecord& record) {
  return write("INSERT INTO " + table_ +
                   " (SysID, CategoryType, Decription, ForeColor, BackColor, Hidden)"
                   " VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
               record);
}

// Numbered parameters let ?1 stand last in this text while write still binds SysID first.
bool CategoryTable::Update(const CategoryRecord& record) {
  return write("UPDATE " + table_ +
                   " SET CategoryType = ?2, Decription = ?3, ForeColor = ?4, BackColor = ?5,"
                   " Hidden = ?6 WHERE SysID = ?1",
               record);
}

bool CategoryTable::Delete(std::int32_t sysId) {
  return db_.DeleteBySysId(table_, sysId, error_);
}

std::vector<CategoryRecord> CategoryTable::All() {
  SqliteStatement query = selectQuery("ORDER BY SysID");
  return collect(query);
}

std::vector<CategoryRecord> CategoryTable::OfTypeInKeyOrder(std::int32_t categoryType) {
  // The order repeats the columns of the CategoryKey index, so SQLite can walk the index instead
  // of sorting.
  SqliteStatement query = selectQuery(
      "WHERE CategoryType = ?1 ORDER BY "
      "CategoryType, Decription COLLATE " +
      std::string(kNoCaseCollation) + ", SysID");
  query.Bind(1, categoryType);
  return collect(query);
}

// Rows go out as they are read, so those ahead of a storage error reach `visit` before its code is
// returned. An error while stepping is reported by the return value alone and leaves error_
// untouched.
int CategoryTable::ReadFrom(std::int64_t sysId,
                            const std::function<bool(const CategoryRecord&)>& visit) {
  SqliteStatement query = selectQuery("WHERE SysID >= ?1 ORDER BY SysID");
  if (!query.IsValid())
    return db_.ErrorCode();
  query.Bind(1, sysId);
  int rc;
  while ((rc = query.Step()) == SQLITE_ROW) {
    if (!visit(ReadCategory(query)))
      return SQLITE_ROW;
  }
  return rc;
}

}  // namespace zorv::tokens
