#pragma once
// A small RAII layer over the SQLite C API: one connection, prepared
// statements with bound values, text converted between the core's 8-bit text
// (Windows-1252) and the UTF-8 stored in the files. Every connection knows the
// collation "LATIN1NOCASE" (the name the files keep), which orders texts by
// their upper-cased 8-bit bytes (CompareNoCase).
// A connection belongs to one thread, so SQLite's own locking is left off.
// A file connection waits up to kBusyTimeoutMs for another program (the
// sqlite3 tool, a backup) that reads or writes the file at the same moment.
// A connection remembers when SQLite called its file damaged, so the owner
// can set the file aside before anything more is written to it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace zorv::tokens {

inline constexpr std::string_view kNoCaseCollation = "LATIN1NOCASE";
inline constexpr std::string_view kRecordNotFound = "Record not found";
inline constexpr int kBusyTimeoutMs = 5000;

class SqliteDatabase;

class SqliteStatement {
 public:
  SqliteStatement() = default;
  SqliteStatement(sqlite3_stmt* statement, SqliteDatabase* owner)
      : statement_(statement), owner_(owner) {}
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
  // Makes the statement ready to be bound and run again.
  void Reset();

  // Columns count from 0.
  std::int64_t ColumnInt(int column) const;
  std::string ColumnText(int column) const;
  // The stored UTF-8 bytes, valid until the next step.
  std::string_view ColumnUtf8(int column) const;
  bool ColumnIsNull(int column) const;

 private:
  sqlite3_stmt* statement_ = nullptr;
  SqliteDatabase* owner_ = nullptr;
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
  // Opens an existing file for reading only (a connection of its own, so
  // nothing is taken from another connection's page cache).
  int OpenReadOnly(const std::string& path);
  // Opens an existing file for reading only, as it lies: no lock is taken,
  // and a journal beside it is neither read nor rolled back, so the file is
  // never changed (a damaged file kept aside is read so).
  int OpenImmutable(const std::string& path);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  // Makes the statement running on this connection stop (SQLITE_INTERRUPT);
  // the one call that may come from another thread while the connection is
  // open.
  void Interrupt();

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
  // The storage layer's text for the last failure; after a failed Open, why
  // the file could not be opened (with the system's reason when there is one).
  std::string ErrorText() const;
  int ChangedRows() const;

  // True once a call on this connection met SQLITE_CORRUPT, SQLITE_NOTADB or
  // SQLITE_FORMAT; cleared by Open and Close.
  bool SawDamage() const { return sawDamage_; }
  // Records `rc` when it is a damage code; returns it unchanged.
  int Note(int rc);
  // For damage found by a check rather than by a failing call.
  void MarkDamaged() { sawDamage_ = true; }

  // A write transaction, and savepoints inside it. Savepoint names are
  // fixed identifiers of the program, never outside text.
  bool Begin();
  bool Commit();
  void Rollback();
  bool InTransaction() const;
  bool Savepoint(std::string_view name);
  void ReleaseSavepoint(std::string_view name);
  void RollbackToSavepoint(std::string_view name);

 private:
  int finish(int rc);
  sqlite3* db_ = nullptr;
  bool sawDamage_ = false;
  std::string openError_;
};

// Sets `latin1` to the 8-bit form of `utf8`, reusing its capacity, cut to
// at most `capacity` characters. Only the bytes that can hold those
// characters are converted, so an oversized stored text costs no more than
// one of full length.
void AssignFromUtf8(std::string& latin1, std::string_view utf8,
                    std::size_t capacity = std::string::npos);

// True for the result codes that mean the file is not a sound database.
bool IsDamageCode(int rc);

}  // namespace zorv::tokens
