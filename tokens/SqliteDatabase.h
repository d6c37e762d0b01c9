#pragma once
// A small RAII layer over the SQLite C API: one connection, prepared
// statements with bound values, text converted between the core's Latin-1 and
// the UTF-8 stored in the files. Every connection knows the collation
// "LATIN1NOCASE", which orders texts by their upper-cased Latin-1 bytes.
// A connection belongs to one thread, so SQLite's own locking is left off.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace zorv::tokens {

inline constexpr std::string_view kNoCaseCollation = "LATIN1NOCASE";
inline constexpr std::string_view kRecordNotFound = "Record not found";

class SqliteStatement {
 public:
  SqliteStatement() = default;
  explicit SqliteStatement(sqlite3_stmt* statement) : statement_(statement) {}
  ~SqliteStatement();
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement& operator=(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  bool IsValid() const { return statement_ != nullptr; }

  // Parameters count from 1.
  SqliteStatement& Bind(int index, std::int64_t value);
  SqliteStatement& BindText(int index, std::string_view latin1);
  // Binds the bytes unchanged (UTF-8 text, or a file path).
  SqliteStatement& BindUtf8(int index, std::string_view utf8);

  // One step: SQLITE_ROW, SQLITE_DONE or an error code.
  int Step();
  // Steps to the end; true when the statement completed.
  bool Run();

  // Columns count from 0.
  std::int64_t ColumnInt(int column) const;
  std::string ColumnText(int column) const;
  // The stored UTF-8 bytes, valid until the next step.
  std::string_view ColumnUtf8(int column) const;
  bool ColumnIsNull(int column) const;

 private:
  sqlite3_stmt* statement_ = nullptr;
  int bindError_ = 0;
};

class SqliteDatabase {
 public:
  SqliteDatabase() = default;
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  // Opens or creates the file; returns the SQLite result code.
  int Open(const std::string& path);
  int OpenInMemory();
  void Close();
  bool IsOpen() const { return db_ != nullptr; }

  // Runs fixed SQL text without parameters; returns the SQLite result code.
  int Execute(const char* sql);
  // An invalid statement when the text does not compile (see ErrorText).
  SqliteStatement Prepare(std::string_view sql);

  // Runs a prepared write; fails when it wrote no row (kRecordNotFound).
  // `error` receives the storage layer's text on failure.
  bool RunChange(SqliteStatement& statement, std::string& error);
  // Deletes the row with this SysID; fails when there is none.
  bool DeleteBySysId(std::string_view table, std::int64_t sysId, std::string& error);
  // The value of a fixed one-value query; nullopt for NULL or an error.
  std::optional<std::int64_t> QueryInt(std::string_view sql, std::string& error);

  int ErrorCode() const;
  std::string ErrorText() const;
  int ChangedRows() const;

 private:
  int Finish(int rc);
  sqlite3* db_ = nullptr;
};

// Sets `latin1` to the Latin-1 form of `utf8`, reusing its capacity.
void AssignFromUtf8(std::string& latin1, std::string_view utf8);

// True for the result codes that mean the file is not a sound database.
bool IsDamageCode(int rc);

}  // namespace zorv::tokens
