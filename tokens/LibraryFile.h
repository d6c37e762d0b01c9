#pragma once
// Opening one ".ktb" file of the token library: an SQLite database holding a
// single table. A missing file is created; a file that is not a readable
// database of that table (garbage, truncated, damaged pages, another schema)
// is renamed aside, reported once, and replaced by a fresh file that holds
// what could still be read of it (LibrarySalvage), so that nothing is
// overwritten and the program still starts. The same happens to a file that
// SQLite finds damaged later, while it is listed or written.

#include <ctime>
#include <functional>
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

// Copies what can still be read of the damaged file kept at `keptPath` into
// `fresh`, the new file that replaces it; returns a sentence for the report
// ("" when nothing was recovered or lost).
using SalvageDamagedFile =
    std::function<std::string(SqliteDatabase& fresh, const std::string& keptPath)>;

// Opens `path` with the rollback journal and synchronous=FULL, after reading
// every page (quick_check). On failure `error` holds the storage layer's
// text, and the user is told why the file cannot be opened. A damaged file
// is replaced as ReplaceDamagedFile does.
// With `deferPageCheck` the file's pages are not read (only its header,
// size and table): the owner checks them with a FileCheck.
bool OpenLibraryFile(SqliteDatabase& db, const std::string& path, const TableSchema& schema,
                     MessageSink& messages, std::string& error,
                     const SalvageDamagedFile& salvage = {}, bool deferPageCheck = false,
                     const LibraryFileWording& wording = {});

// For a file found damaged while open (or at opening): closes the connection,
// keeps the file under another name, lets `salvage` fill a fresh file that
// then takes its place (built aside where the file system can link, so that
// a kill meanwhile leaves the damaged file in place), opens it and reports
// it all once. False when the file could not be kept or the fresh one opened.
bool ReplaceDamagedFile(SqliteDatabase& db, const std::string& path, const TableSchema& schema,
                        MessageSink& messages, std::string& error,
                        const SalvageDamagedFile& salvage = {},
                        const LibraryFileWording& wording = {});

// Reads every page of the file (quick_check). An error of the check itself
// is damage only when it is a damage code; otherwise (busy, interrupted, a
// page that could not be read from the disk) the check is unanswered.
enum class PageCheck { Sound, Damaged, Unanswered };
PageCheck CheckPages(SqliteDatabase& db);
// Sound or unanswered.
bool PagesAreSound(SqliteDatabase& db);
// The same, read from the disk on a connection of its own: a connection
// that has the file open may answer from pages it holds in memory, which
// a change on disk that left SQLite's change counter alone does not drop.
bool FilePagesAreSound(const std::string& path);

// "<path>.damaged-YYYYMMDD-HHMM" for the local time `when`.
std::string DamagedFileName(std::string_view path, std::time_t when);

}  // namespace zorv::tokens
