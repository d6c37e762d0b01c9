#pragma once
// Opening one ".ktb" file of the token library: an SQLite database holding a
// single table. A missing file is created; a file that is not a readable
// database of that table (garbage, truncated, damaged pages, another schema)
// is renamed aside, reported once, and replaced by a fresh file, so that
// nothing is overwritten and the program still starts. The same happens to
// a file that SQLite finds damaged later, while it is listed or written.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "common/Messages.h"
#include "tokens/SqliteDatabase.h"

namespace zorv::tokens {

struct TableSchema {
  std::string table;
  std::vector<std::string> columns;  // in order
  std::string createSql;             // creates the table
  std::string indexSql;              // creates its secondary key if missing
};

// How the messages about a file name what it holds. The token library's is
// the default; another file of the same kind (the calculator's history)
// names itself.
struct LibraryFileWording {
  std::string title = "Token library";         // the message boxes' title
  std::string holds = "token library";         // "a readable <holds>"
  std::string without = "without its tokens";  // what the calculator lacks then
};

// Prepares a table on an open connection (also used for the in-memory table).
int CreateTable(SqliteDatabase& db, const TableSchema& schema);

// Opens `path` with the rollback journal and synchronous=FULL, after reading
// every page (quick_check). On failure `error` holds the storage layer's
// text, and the user is told why the file cannot be opened.
bool OpenLibraryFile(SqliteDatabase& db, const std::string& path, const TableSchema& schema,
                     MessageSink& messages, std::string& error,
                     const LibraryFileWording& wording = {});

// For a file found damaged while open (or at opening): closes the connection,
// renames the file aside, reports it once and opens a fresh file in its
// place. False when the file could not be renamed or the fresh one opened.
bool ReplaceDamagedFile(SqliteDatabase& db, const std::string& path, const TableSchema& schema,
                        MessageSink& messages, std::string& error,
                        const LibraryFileWording& wording = {});

// "<path>.damaged-YYYYMMDD-HHMM" for the local time `when`.
std::string DamagedFileName(std::string_view path, std::time_t when);

}  // namespace zorv::tokens
