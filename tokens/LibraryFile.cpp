#include "tokens/LibraryFile.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace zorv::tokens {

namespace {

enum class OpenOutcome { Ready, Damaged, Failed };

bool PathExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

std::int64_t FileSize(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : 0;
}

OpenOutcome Outcome(int rc) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW)
    return OpenOutcome::Ready;
  return IsDamageCode(rc) ? OpenOutcome::Damaged : OpenOutcome::Failed;
}

std::vector<std::string> ColumnsOf(SqliteDatabase& db, const std::string& table, int& rc) {
  std::vector<std::string> columns;
  SqliteStatement info = db.Prepare("SELECT name FROM pragma_table_info(?1)");
  if (!info.IsValid()) {
    rc = db.ErrorCode();
    return columns;
  }
  info.BindText(1, table);
  while ((rc = info.Step()) == SQLITE_ROW)
    columns.push_back(info.ColumnText(0));
  return columns;
}

// The check does not fail on a page it cannot read but reports it as a
// problem, in SQLite's words: "unable to get the page. error code=N" for a
// page of a tree, "failed to get page N" for an overflow or free page (whose
// number was found valid first). Such a read error is the disk's, not
// damage in the file.
bool IsReadFailure(std::string_view problem) {
  constexpr std::string_view kTreePage = "unable to get the page. error code=";
  const std::size_t code = problem.find(kTreePage);
  if (code != std::string_view::npos)
    return !IsDamageCode(std::atoi(std::string(problem.substr(code + kTreePage.size())).c_str()));
  return problem.find("failed to get page") != std::string_view::npos;
}

// SQLITE_OK for sound pages, SQLITE_CORRUPT for damaged ones, SQLITE_IOERR
// for a page that could not be read, else the check's own error.
int QuickCheck(SqliteDatabase& db) {
  SqliteStatement check = db.Prepare("PRAGMA quick_check(1)");
  if (!check.IsValid())
    return db.ErrorCode();
  int rc = check.Step();
  if (rc != SQLITE_ROW)
    return rc;
  const std::string_view problem = check.ColumnUtf8(0);
  if (problem == "ok")
    return SQLITE_OK;
  return IsReadFailure(problem) ? SQLITE_IOERR : SQLITE_CORRUPT;
}

// Opens the file and checks that it is a sound database holding the table
// with the expected columns (or no table at all, which is then created).
OpenOutcome TryOpen(SqliteDatabase& db, const std::string& path, const TableSchema& schema,
                    bool checkPages = true) {
  int rc = db.Open(path);
  if (rc != SQLITE_OK)
    return Outcome(rc);
  // Reading the journal mode is the first read of the file: a file that is no
  // database fails here, and a hot journal left by a killed writer is rolled
  // back here.
  if ((rc = db.Execute("PRAGMA journal_mode=DELETE")) != SQLITE_OK)
    return Outcome(rc);
  if ((rc = db.Execute("PRAGMA synchronous=FULL")) != SQLITE_OK)
    return Outcome(rc);

  // A file cut short (a copy that stopped, a full disk) is caught by its
  // size before any page is read.
  std::string error;
  std::optional<std::int64_t> pages = db.QueryInt("PRAGMA page_count", error);
  std::optional<std::int64_t> pageSize = db.QueryInt("PRAGMA page_size", error);
  if (!pages || !pageSize)
    return Outcome(db.ErrorCode());
  std::int64_t size = FileSize(path);
  if (size < *pages * *pageSize)
    return OpenOutcome::Damaged;
  // Damaged pages inside a file of the right size only show when every page
  // is read; quick_check does so for any size (100,000 tokens in well under
  // a second), so no library opens with rows silently missing.
  // A check that could not answer (a read error, a busy file) says nothing
  // of the file; what lasts is met by the reads that follow.
  if (checkPages && CheckPages(db) == PageCheck::Damaged)
    return OpenOutcome::Damaged;

  std::vector<std::string> columns = ColumnsOf(db, schema.table, rc);
  if (rc != SQLITE_DONE)
    return Outcome(rc);
  if (columns.empty()) {
    SqliteStatement tables = db.Prepare("SELECT count(*) FROM sqlite_schema WHERE type = 'table'");
    if (!tables.IsValid() || tables.Step() != SQLITE_ROW)
      return Outcome(db.ErrorCode());
    if (tables.ColumnInt(0) != 0)
      return OpenOutcome::Damaged;
  } else if (columns != schema.columns) {
    return OpenOutcome::Damaged;
  }
  return Outcome(CreateTable(db, schema));
}

// A journal left with the damaged file goes with it, as it belongs to it
// and not to the file that takes its place.
void KeepJournal(const std::string& path, const std::string& kept) {
  const std::string journal = path + "-journal";
  if (PathExists(journal))
    std::rename(journal.c_str(), (kept + "-journal").c_str());
}

// Keeps the file (and a journal of it) under a free name; "" on failure.
// Where the file system allows, the file is linked to that name and stays
// in place too (`linked`), so that until a complete fresh file replaces it
// a kill leaves the damaged file where the next start finds it again.
std::string SetAside(const std::string& path, bool& linked) {
  std::string base = DamagedFileName(path, std::time(nullptr));
  std::string kept = base;
  for (int n = 2; PathExists(kept) || PathExists(kept + "-journal"); ++n)
    kept = base + "-" + std::to_string(n);
  linked = ::link(path.c_str(), kept.c_str()) == 0;
  if (!linked && std::rename(path.c_str(), kept.c_str()) != 0)
    return {};
  if (!linked)
    KeepJournal(path, kept);
  return kept;
}

void RemoveWithJournal(const std::string& path) {
  std::remove(path.c_str());
  std::remove((path + "-journal").c_str());
}

// Builds the fresh file under a name of its own and, once the salvage has
// committed, renames it over `path`; false (nothing replaced) on failure.
bool BuildFreshFile(const std::string& path, const std::string& kept, const TableSchema& schema,
                    const SalvageDamagedFile& salvage, std::string& recovered) {
  const std::string building = path + ".salvaging";
  RemoveWithJournal(building);  // left by a run that was killed
  SqliteDatabase fresh;
  if (TryOpen(fresh, building, schema) != OpenOutcome::Ready) {
    fresh.Close();
    RemoveWithJournal(building);
    return false;
  }
  recovered = salvage ? salvage(fresh, kept) : std::string();
  fresh.Close();
  KeepJournal(path, kept);
  if (std::rename(building.c_str(), path.c_str()) != 0) {
    RemoveWithJournal(building);
    return false;
  }
  return true;
}

}  // namespace

int CreateTable(SqliteDatabase& db, const TableSchema& schema) {
  int rc = db.Execute(schema.createSql.c_str());
  if (rc != SQLITE_OK)
    return rc;
  return db.Execute(schema.indexSql.c_str());
}

PageCheck CheckPages(SqliteDatabase& db) {
  const int rc = QuickCheck(db);
  if (rc == SQLITE_OK)
    return PageCheck::Sound;
  return IsDamageCode(rc) ? PageCheck::Damaged : PageCheck::Unanswered;
}

bool PagesAreSound(SqliteDatabase& db) {
  return CheckPages(db) != PageCheck::Damaged;
}

bool FilePagesAreSound(const std::string& path) {
  SqliteDatabase db;
  int rc = db.OpenReadOnly(path);
  if (rc != SQLITE_OK)
    return !IsDamageCode(rc);
  return PagesAreSound(db);
}

bool OpenLibraryFile(SqliteDatabase& db, const std::string& path, const TableSchema& schema,
                     MessageSink& messages, std::string& error, const SalvageDamagedFile& salvage,
                     bool deferPageCheck, const LibraryFileWording& wording) {
  OpenOutcome outcome = TryOpen(db, path, schema, !deferPageCheck);
  if (outcome == OpenOutcome::Damaged)
    return ReplaceDamagedFile(db, path, schema, messages, error, salvage, wording);
  if (outcome != OpenOutcome::Ready) {
    error = db.ErrorText();
    db.Close();
    messages.Show({wording.title,
                   "The file " + path + " cannot be opened as the " + wording.holds + ":|" + error +
                       "||The calculator can be used, but " + wording.without + ".",
                   MessageIcon::Warning});
    return false;
  }
  return true;
}

bool ReplaceDamagedFile(SqliteDatabase& db, const std::string& path, const TableSchema& schema,
                        MessageSink& messages, std::string& error,
                        const SalvageDamagedFile& salvage, const LibraryFileWording& wording) {
  error = db.IsOpen() ? db.ErrorText() : std::string();
  db.Close();
  bool linked = false;
  std::string kept = SetAside(path, linked);
  if (kept.empty()) {
    messages.Show({wording.title,
                   "The file " + path + " is not a readable " + wording.holds +
                       "|and could not be renamed to keep it. The " + wording.holds +
                       " is not available.",
                   MessageIcon::Warning});
    error = "cannot rename the damaged file " + path;
    return false;
  }
  std::string recovered;
  bool opened = false;
  if (linked && BuildFreshFile(path, kept, schema, salvage, recovered)) {
    opened = TryOpen(db, path, schema) == OpenOutcome::Ready;
  } else {
    if (linked) {  // the fresh file could not be built aside: as without links
      KeepJournal(path, kept);
      std::remove(path.c_str());
    }
    opened = TryOpen(db, path, schema) == OpenOutcome::Ready;
    recovered = opened && salvage ? salvage(db, kept) : std::string();
  }
  messages.Show({wording.title,
                 "The file " + path + " is not a readable " + wording.holds +
                     ".|It has been kept as " + kept +
                     (recovered.empty() ? "|and a new empty file has been started."
                                        : "|and a new file has been started with what could be "
                                          "read of it:|" +
                                              recovered),
                 MessageIcon::Warning});
  if (!opened) {
    error = db.ErrorText();
    db.Close();
    return false;
  }
  return true;
}

std::string DamagedFileName(std::string_view path, std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M", &local);
  return std::string(path) + ".damaged-" + stamp;
}

}  // namespace zorv::tokens
