/*
 * Moves token records between TokenRecord and the CalcTokens table through SQLite statements. The
 * record reads share one column list and one row decoder, and every insert and update ends in
 * TokenWriter's single binding routine. A failure shows in the return value, with its text left in
 * error_; ReadFrom and ReadIdsFrom instead hand back the SQLite result code and leave error_
 * alone. A successful read or count does not clear error_, so its text counts only right after a
 * failed call.
 */
#include "tokens/TokenTable.h"

#include <sqlite3.h>

#include <limits>

#include "common/Latin1.h"

namespace zorv::tokens {

namespace {

// ReadToken picks columns by their position in this list, so both must change together. The
// closing space lets a WHERE clause be appended directly.
constexpr std::string_view kSelectAll =
    "SELECT SysID, Category, Protected, LeftArrow, LRScroll, UDScroll, Name, Description, Token "
    "FROM CalcTokens ";

void ReadToken(const SqliteStatement& row, TokenRecord& record) {
  record.sysId = static_cast<std::int32_t>(row.ColumnInt(0));
  record.category = static_cast<std::int32_t>(row.ColumnInt(1));
  record.protectedFlag = static_cast<std::uint8_t>(row.ColumnInt(2));
  record.leftArrow = static_cast<std::int16_t>(row.ColumnInt(3));
  record.lrScroll = static_cast<std::uint8_t>(row.ColumnInt(4));
  record.udScroll = static_cast<std::uint8_t>(row.ColumnInt(5));
  // Cut to the capacities here, so that no oversized text written by another
  // program reaches a window.
  AssignFromUtf8(record.name, row.ColumnUtf8(6), kTokenNameCapacity);
  AssignFromUtf8(record.description, row.ColumnUtf8(7), kTokenDescriptionCapacity);
  AssignFromUtf8(record.token, row.ColumnUtf8(8), kTokenTextCapacity);
}

}  // namespace

// The rows are kept in CategoryKey order (Category, SysID), the order of the
// token list; SysIDKey is a unique index beside it.
TableSchema TokenTable::Schema() {
  // The primary key alone would accept SysID 10 in both category 3 and category 4; the unique
  // index refuses the second, which is why lookups by SysID expect at most one row.
  return TableSchema{
      "CalcTokens",
      {"SysID", "Category", "Protected", "LeftArrow", "LRScroll", "UDScroll", "Name", "Description",
       "Token"},
      "CREATE TABLE IF NOT EXISTS CalcTokens (SysID INTEGER NOT NULL, Category INTEGER NOT NULL, "
      "Protected INTEGER NOT NULL, LeftArrow INTEGER NOT NULL, LRScroll INTEGER NOT NULL, "
      "UDScroll INTEGER NOT NULL, Name TEXT NOT NULL, Description TEXT NOT NULL, "
      "Token TEXT NOT NULL, PRIMARY KEY (Category, SysID)) WITHOUT ROWID",
      "CREATE UNIQUE INDEX IF NOT EXISTS SysIDKey ON CalcTokens (SysID)"};
}

std::optional<TokenRecord> TokenTable::FindById(std::int32_t sysId) {
  SqliteStatement query = db_.Prepare(std::string(kSelectAll) + "WHERE SysID = ?1");
  if (!query.IsValid()) {
    error_ = db_.ErrorText();
    return std::nullopt;
  }
  int rc = query.Bind(1, sysId).Step();
  if (rc == SQLITE_ROW) {
    TokenRecord record;
    ReadToken(query, record);
    return record;
  }
  // Ending without a row means the id is absent, which is told apart from a storage error only by
  // this text, as both return nullopt.
  error_ = rc == SQLITE_DONE ? std::string(kRecordNotFound) : db_.ErrorText();
  return std::nullopt;
}

std::optional<std::int64_t> TokenTable::HighestId() {
  // On an empty table max() still yields one row, holding NULL, so the result for no tokens
  // depends on how QueryInt treats NULL.
  return db_.QueryInt("SELECT max(SysID) FROM CalcTokens", error_);
}

// The condition is spliced into the SQL as it stands, so it must be fixed text from this class;
// the value to compare travels separately as ?1.
int TokenTable::countWhere(std::string_view where, std::optional<std::int32_t> value) {
  SqliteStatement query = db_.Prepare("SELECT count(*) FROM CalcTokens " + std::string(where));
  if (!query.IsValid()) {
    error_ = db_.ErrorText();
    return -1;
  }
  if (value)
    query.Bind(1, *value);
  // count(*) yields a row even when nothing matches (holding 0), so any other result is an error.
  if (query.Step() != SQLITE_ROW) {
    error_ = db_.ErrorText();
    return -1;
  }
  return static_cast<int>(query.ColumnInt(0));
}

int TokenTable::Count() {
  return countWhere("", std::nullopt);
}

bool TokenTable::IsEmpty() {
  SqliteStatement query = db_.Prepare("SELECT 1 FROM CalcTokens LIMIT 1");
  const int rc = query.Step();
  if (rc != SQLITE_DONE && rc != SQLITE_ROW)
    error_ = db_.ErrorText();
  return rc == SQLITE_DONE;
}

int TokenTable::CountInCategory(std::int32_t category) {
  return countWhere("WHERE Category = ?1", category);
}

bool TokenTable::Insert(const TokenRecord& record) {
  // This writer lives for one call, so its statement is prepared anew each time and its error text
  // has to be copied out before it goes.
  TokenWriter writer(db_);
  if (writer.Insert(record))
    return true;
  error_ = writer.ErrorText();
  return false;
}

bool TokenTable::Update(const TokenRecord& record) {
  TokenWriter writer(db_);
  if (writer.Update(record))
    return true;
  error_ = writer.ErrorText();
  return false;
}

bool TokenTable::Delete(std::int32_t sysId) {
  return db_.DeleteBySysId("CalcTokens", sysId, error_);
}

// The table is stored in CategoryKey order, so this is one sequential read.
bool TokenTable::ForEachInCategoryOrder(const std::function<void(const TokenRecord&)>& visit) {
  // The bounds are 64-bit, wider than the record's category field, so that no stored integer falls
  // outside them.
  return ForEachInCategories(std::numeric_limits<std::int64_t>::min(),
                             std::numeric_limits<std::int64_t>::max(), visit);
}

// Both bounds are included; with `first` above `last` nothing is visited and the result is true.
// After a storage error the rows already visited stay visited, so a false result can follow a
// partial run.
bool TokenTable::ForEachInCategories(std::int64_t first, std::int64_t last,
                                     const std::function<void(const TokenRecord&)>& visit) {
  SqliteStatement query = db_.Prepare(std::string(kSelectAll) +
                                      "WHERE Category BETWEEN ?1 AND ?2 ORDER BY Category, SysID");
  if (!query.IsValid()) {
    error_ = db_.ErrorText();
    return false;
  }
  query.Bind(1, first).Bind(2, last);
  // `visit` gets this same object for each row and must copy whatever it keeps.
  TokenRecord record;  // reused, so its texts keep their capacity
  int rc;
  while ((rc = query.Step()) == SQLITE_ROW) {
    ReadToken(query, record);
    visit(record);
  }
  if (rc != SQLITE_DONE) {
    error_ = db_.ErrorText();
    return false;
  }
  return true;
}

std::set<std::int32_t> TokenTable::CategoriesInUse() {
  std::set<std::int32_t> categories;
  SqliteStatement query = db_.Prepare("SELECT DISTINCT Category FROM CalcTokens");
  int rc;
  while ((rc = query.Step()) == SQLITE_ROW)
    categories.insert(static_cast<std::int32_t>(query.ColumnInt(0)));
  if (rc != SQLITE_DONE) {
    error_ = db_.ErrorText();
    // A partly read set would look complete, so it is dropped.
    categories.clear();
  }
  return categories;
}

// The pair is compared as a whole and the start is included: from (2, 5) the read takes (2, 5),
// (2, 9) and (3, 1), but not (2, 4).
int TokenTable::ReadFrom(std::int64_t category, std::int64_t sysId,
                         const std::function<bool(const TokenRecord&)>& visit) {
  SqliteStatement query = db_.Prepare(
      std::string(kSelectAll) + "WHERE (Category, SysID) >= (?1, ?2) ORDER BY Category, SysID");
  if (!query.IsValid())
    return db_.ErrorCode();
  query.Bind(1, category).Bind(2, sysId);
  TokenRecord record;
  int rc;
  while ((rc = query.Step()) == SQLITE_ROW) {
    ReadToken(query, record);
    if (!visit(record))
      return SQLITE_ROW;
  }
  return rc;
}

// INDEXED BY makes the prepare fail rather than let SQLite choose another path. Since only SysID
// is asked for, the index answers by itself and the table's own pages are not needed.
int TokenTable::ReadIdsFrom(std::int64_t sysId, const std::function<bool(std::int64_t)>& visit) {
  SqliteStatement query = db_.Prepare(
      "SELECT SysID FROM CalcTokens INDEXED BY SysIDKey WHERE SysID >= ?1 ORDER BY SysID");
  if (!query.IsValid())
    return db_.ErrorCode();
  query.Bind(1, sysId);
  int rc;
  while ((rc = query.Step()) == SQLITE_ROW) {
    if (!visit(query.ColumnInt(0)))
      return SQLITE_ROW;
  }
  return rc;
}

}  // namespace zorv::tokens

namespace zorv::tokens {

// Binds the fields in order (?1..?9), each text cut to its capacity, and runs
// the statement; fails when no row was written.
bool TokenWriter::write(SqliteStatement& statement, std::string_view sql,
                        const TokenRecord& record) {
  // Prepared on first use and kept, so a given statement member must always be passed the same
  // SQL.
  if (!statement.IsValid())
    statement = db_.Prepare(sql);
  // SQLite refuses new bindings on a statement that has been stepped and not reset.
  statement.Reset();
  // The cut is made on the Latin-1 text, before conversion, so capacities count characters: an
  // accented letter counts once though it takes two bytes in UTF-8.
  auto text = [&](int index, std::string_view latin1, std::size_t capacity) {
    statement.BindUtf8(index, Latin1AsUtf8(latin1.substr(0, capacity), text_));
  };
  statement.Bind(1, record.sysId)
      .Bind(2, record.category)
      .Bind(3, record.protectedFlag)
      .Bind(4, record.leftArrow)
      .Bind(5, record.lrScroll)
      .Bind(6, record.udScroll);
  text(7, record.name, kTokenNameCapacity);
  text(8, record.description, kTokenDescriptionCapacity);
  text(9, record.token, kTokenTextCapacity);
  return db_.RunChange(statement, error_);
}

bool TokenWriter::Insert(const TokenRecord& record) {
  return write(insert_,
               "INSERT INTO CalcTokens (SysID, Category, Protected, LeftArrow, LRScroll, UDScroll, "
               "Name, Description, Token) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
               record);
}

bool TokenWriter::Update(const TokenRecord& record) {
  // The parameters carry the same numbers as in the insert, which lets one routine bind both.
  // SysID only selects the row and is never changed, while a new Category moves the row within the
  // stored order.
  return write(
      update_,
      "UPDATE CalcTokens SET Category = ?2, Protected = ?3, LeftArrow = ?4, LRScroll = ?5, "
      "UDScroll = ?6, Name = ?7, Description = ?8, Token = ?9 WHERE SysID = ?1",
      record);
}

}  // namespace zorv::tokens
