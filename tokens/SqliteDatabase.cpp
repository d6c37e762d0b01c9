/*
 * Wraps one SQLite connection and its prepared statements, converting text between UTF-8 and the
 * 8-bit form on the way in and out. Each open call drops the old connection, sets the process-wide
 * option and hands the result to finish, which either equips the connection or closes it and keeps
 * the reason for ErrorText. Prepare gives out a statement tied to its database; values are bound,
 * then stepped, and the step results pass through Note, which remembers damage. Executing without
 * a connection or stepping an invalid statement yields SQLITE_MISUSE, so a chain of calls can be
 * checked once at its end.
 */
#include "tokens/SqliteDatabase.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <utility>

#include "common/Latin1.h"

namespace zorv::tokens {

namespace {

// SQLite gives a length with its text, and collation arguments carry no terminator, so the view
// must be built from that length.
std::string_view ArgumentText(const void* data, int size) {
  return std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// Both sides are converted anew for each comparison. An index built with this collation is stored
// in this order, so a change in the result would put existing indexes out of step with their
// files.
int CompareNoCaseUtf8(void*, int sizeA, const void* a, int sizeB, const void* b) {
  return CompareNoCase(Utf8ToLatin1(ArgumentText(a, sizeA)), Utf8ToLatin1(ArgumentText(b, sizeB)));
}

// ORs all bytes together to see whether one has its top bit set: "é" is C3 A9, which gives EB and
// takes the conversion, while "abc" stays below 80 and is copied into the existing buffer.
void AssignWhole(std::string& latin1, std::string_view utf8) {
  // Most stored text is plain ASCII, which needs no conversion.
  unsigned char highBits = 0;
  for (char c : utf8)
    highBits |= static_cast<unsigned char>(c);
  if (highBits < 0x80)
    latin1.assign(utf8);
  else
    latin1 = Utf8ToLatin1(utf8);
}

// SQLite's memory statistics take one process-wide mutex on every
// allocation, so a check reading a large file on its own thread would hold
// up every other connection; nothing here reads them. This must come before
// SQLite's first use (later it is refused, which is harmless).
void ConfigureSqliteOnce() {
  static std::once_flag configured;
  std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace

SqliteStatement::~SqliteStatement() {
  sqlite3_finalize(statement_);
}

// The source gives up its handle, so one object alone finalizes it; finalizing the null left
// behind does nothing.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)),
      owner_(other.owner_),
      bindError_(other.bindError_) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
  // Without this test a self-assignment would finalize the very handle it goes on to keep.
  if (this != &other) {
    sqlite3_finalize(statement_);
    statement_ = std::exchange(other.statement_, nullptr);
    owner_ = other.owner_;
    bindError_ = other.bindError_;
  }
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
  if (statement_ == nullptr)
    return *this;
  int rc = sqlite3_bind_int64(statement_, index, value);
  // The first failure is kept, as a later successful bind would otherwise hide it; Step then
  // returns it instead of running with a value missing.
  if (rc != SQLITE_OK && bindError_ == 0)
    bindError_ = rc;
  return *this;
}

SqliteStatement& SqliteStatement::BindText(int index, std::string_view latin1) {
  return BindUtf8(index, Latin1ToUtf8(latin1));
}

SqliteStatement& SqliteStatement::BindUtf8(int index, std::string_view utf8) {
  if (statement_ == nullptr)
    return *this;
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once. BindText depends on this, because its
  // converted string is gone when the call returns.
  int rc = sqlite3_bind_text64(statement_, index, utf8.data(), utf8.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
  if (rc != SQLITE_OK && bindError_ == 0)
    bindError_ = rc;
  return *this;
}

int SqliteStatement::Step() {
  if (statement_ == nullptr)
    return SQLITE_MISUSE;
  if (bindError_ != 0)
    return bindError_;
  int rc = sqlite3_step(statement_);
  return owner_ != nullptr ? owner_->Note(rc) : rc;
}

// Rows are discarded on the way, so this suits writes; a query whose values matter must use Step.
bool SqliteStatement::Run() {
  int rc;
  do {
    rc = Step();
  } while (rc == SQLITE_ROW);
  return rc == SQLITE_DONE;
}

// Bound values survive sqlite3_reset, so a parameter not bound again keeps its old value. The
// result is ignored because it only repeats the failure of the last step.
void SqliteStatement::Reset() {
  if (statement_ != nullptr)
    sqlite3_reset(statement_);
  bindError_ = 0;
}

std::int64_t SqliteStatement::ColumnInt(int column) const {
  return sqlite3_column_int64(statement_, column);
}

std::string SqliteStatement::ColumnText(int column) const {
  std::string latin1;
  AssignFromUtf8(latin1, ColumnUtf8(column));
  return latin1;
}

std::string_view SqliteStatement::ColumnUtf8(int column) const {
  // The text must be fetched before the length: the first call may convert the value to UTF-8, and
  // the byte count then belongs to that form. NULL comes back as an empty view, so ColumnIsNull is
  // needed to tell it from empty text.
  const unsigned char* text = sqlite3_column_text(statement_, column);
  if (text == nullptr)
    return {};
  return ArgumentText(text, sqlite3_column_bytes(statement_, column));
}

bool SqliteStatement::ColumnIsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

SqliteDatabase::~SqliteDatabase() {
  Close();
}

int SqliteDatabase::Open(const std::string& path) {
  Close();
  ConfigureSqliteOnce();
  int rc =
      sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  return finish(rc);
}

int SqliteDatabase::OpenInMemory() {
  Close();
  ConfigureSqliteOnce();
  int rc = sqlite3_open_v2(
      ":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY | SQLITE_OPEN_NOMUTEX, nullptr);
  return finish(rc);
}

int SqliteDatabase::OpenReadOnly(const std::string& path) {
  Close();
  ConfigureSqliteOnce();
  // Without SQLITE_OPEN_CREATE a missing file is an error rather than a new empty database.
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  return finish(rc);
}

int SqliteDatabase::OpenImmutable(const std::string& path) {
  Close();
  ConfigureSqliteOnce();
  // A URI, so that the path's own '?', '#' and '%' are escaped.
  std::string uri = "file:";
  for (char c : path) {
    // Each of the three characters becomes '%' and two hex digits: '?' is 3F, so "a?b" turns into
    // "a%3Fb" and is not taken for the start of the URI's parameters.
    if (c == '?' || c == '#' || c == '%') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[static_cast<unsigned char>(c) >> 4];
      uri += kHex[static_cast<unsigned char>(c) & 0xF];
    } else {
      uri += c;
    }
  }
  uri += "?immutable=1";
  int rc = sqlite3_open_v2(uri.c_str(), &db_,
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  return finish(rc);
}

// Registers the collation and the busy timeout on a fresh connection, or
// drops a failed one, keeping the reason.
int SqliteDatabase::finish(int rc) {
  if (rc == SQLITE_OK) {
    // With extended codes off, calls return primary codes, which can be compared directly with
    // SQLITE_OK, SQLITE_BUSY and the like.
    sqlite3_extended_result_codes(db_, 0);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // A string_view promises no terminator, which the C call needs, hence the copy.
    std::string name(kNoCaseCollation);
    rc = sqlite3_create_collation(db_, name.c_str(), SQLITE_UTF8, nullptr, CompareNoCaseUtf8);
  }
  if (rc != SQLITE_OK) {
    // SQLite usually leaves a handle even when opening fails, and the message belongs to it, so
    // both the text and the system error are read before Close.
    std::string reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    int systemError = db_ != nullptr ? sqlite3_system_errno(db_) : 0;
    if (systemError != 0)
      reason += std::string(" (") + std::strerror(systemError) + ")";
    Close();
    // Stored after Close, which clears openError_.
    openError_ = reason;
  }
  return rc;
}

void SqliteDatabase::Close() {
  if (db_ != nullptr) {
    // With statements still open, sqlite3_close_v2 puts off the real closing until the last one is
    // finalized, so a statement may be destroyed after this. Stepping it still uses its owner, so
    // the database object must be alive then.
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  sawDamage_ = false;
  openError_.clear();
}

void SqliteDatabase::Interrupt() {
  if (db_ != nullptr)
    sqlite3_interrupt(db_);
}

int SqliteDatabase::Note(int rc) {
  if (IsDamageCode(rc))
    sawDamage_ = true;
  return rc;
}

int SqliteDatabase::Execute(const char* sql) {
  if (db_ == nullptr)
    return SQLITE_MISUSE;
  return Note(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr));
}

bool SqliteDatabase::Begin() {
  // IMMEDIATE takes the write lock here, so a busy file shows up at Begin and not at the first
  // write halfway through.
  return Execute("BEGIN IMMEDIATE") == SQLITE_OK;
}

bool SqliteDatabase::Commit() {
  return Execute("COMMIT") == SQLITE_OK;
}

void SqliteDatabase::Rollback() {
  // Some errors make SQLite roll back by itself; a second ROLLBACK would then fail and replace the
  // error text.
  if (InTransaction())
    Execute("ROLLBACK");
}

bool SqliteDatabase::InTransaction() const {
  return db_ != nullptr && sqlite3_get_autocommit(db_) == 0;
}

bool SqliteDatabase::Savepoint(std::string_view name) {
  return Execute(("SAVEPOINT " + std::string(name)).c_str()) == SQLITE_OK;
}

void SqliteDatabase::ReleaseSavepoint(std::string_view name) {
  Execute(("RELEASE " + std::string(name)).c_str());
}

// Undoes the writes since the savepoint and ends it.
void SqliteDatabase::RollbackToSavepoint(std::string_view name) {
  // ROLLBACK TO undoes the writes but leaves the savepoint open, so the release must follow.
  Execute(("ROLLBACK TO " + std::string(name)).c_str());
  ReleaseSavepoint(name);
}

SqliteStatement SqliteDatabase::Prepare(std::string_view sql) {
  if (db_ == nullptr)
    return {};
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
  if (Note(rc) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return {};
  }
  return SqliteStatement(statement, this);
}

bool SqliteDatabase::RunChange(SqliteStatement& statement, std::string& error) {
  if (!statement.IsValid() || !statement.Run()) {
    error = ErrorText();
    return false;
  }
  // sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE, so the statement must be
  // one of these for the count to be its own.
  if (ChangedRows() == 0) {
    error = kRecordNotFound;
    return false;
  }
  return true;
}

bool SqliteDatabase::DeleteBySysId(std::string_view table, std::int64_t sysId, std::string& error) {
  // A table name cannot be a bound parameter and is joined into the SQL, so it must be a fixed
  // name of the program. If compiling fails, Bind does nothing and RunChange reports the error.
  SqliteStatement statement = Prepare("DELETE FROM " + std::string(table) + " WHERE SysID = ?1");
  statement.Bind(1, sysId);
  return RunChange(statement, error);
}

std::optional<std::int64_t> SqliteDatabase::QueryInt(std::string_view sql, std::string& error) {
  SqliteStatement query = Prepare(sql);
  if (!query.IsValid() || query.Step() != SQLITE_ROW) {
    error = ErrorText();
    return std::nullopt;
  }
  // NULL leaves `error` untouched, which is how a caller tells it from a failure.
  if (query.ColumnIsNull(0))
    return std::nullopt;
  return query.ColumnInt(0);
}

int SqliteDatabase::ErrorCode() const {
  return db_ == nullptr ? SQLITE_MISUSE : sqlite3_errcode(db_);
}

std::string SqliteDatabase::ErrorText() const {
  if (db_ == nullptr)
    return openError_.empty() ? std::string("database not open") : openError_;
  return std::string(sqlite3_errmsg(db_));
}

int SqliteDatabase::ChangedRows() const {
  return db_ == nullptr ? 0 : sqlite3_changes(db_);
}

// With capacity 10, a text of 44 bytes or more is cut to 40, which still holds the first 10
// characters whole; a character split by the cut lies beyond them and goes in the final resize.
// Dividing the size, rather than multiplying the capacity, avoids overflow in the test.
void AssignFromUtf8(std::string& latin1, std::string_view utf8, std::size_t capacity) {
  // A character takes at most four bytes of UTF-8.
  if (capacity != std::string::npos && utf8.size() / 4 > capacity)
    utf8 = utf8.substr(0, capacity * 4);
  AssignWhole(latin1, utf8);
  if (latin1.size() > capacity)
    latin1.resize(capacity);
}

bool IsDamageCode(int rc) {
  // The low byte of an extended code is its primary code: SQLITE_CORRUPT_VTAB is 267, and 267 & FF
  // is 11, SQLITE_CORRUPT.
  int primary = rc & 0xFF;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

}  // namespace zorv::tokens
