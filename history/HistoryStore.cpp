/*
 * Keeps computed formulas in an SQLite table and mirrors them in a vector sorted by ascending Id.
 * Open fills that vector through load; after that, Record, Delete, Clear and SetRecording change
 * the database first and the members in memory only once that has succeeded. Errors in these steps
 * pass through fail, which keeps the text for LastError and has a damaged file replaced. Closing
 * drops the mirror and puts recording back to on.
 */
#include "history/HistoryStore.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <optional>

#include "platform/InstallDirectory.h"
#include "tokens/LibraryFile.h"
#include "tokens/SqliteDatabase.h"

namespace zorv::history {

namespace {

using tokens::SqliteDatabase;
using tokens::SqliteStatement;

constexpr std::string_view kRecordingSetting = "Recording";

// The settings table rides along with the records' table: it is made when
// the file is, and a file without it (an older one) gets it at opening.
tokens::TableSchema Schema() {
  return tokens::TableSchema{
      "History",
      {"Id", "Time", "Formula", "Result"},
      "CREATE TABLE IF NOT EXISTS History (Id INTEGER PRIMARY KEY AUTOINCREMENT, "
      "Time INTEGER NOT NULL, Formula TEXT NOT NULL, Result TEXT NOT NULL)",
      "CREATE TABLE IF NOT EXISTS HistorySettings (Name TEXT PRIMARY KEY NOT NULL, "
      "Value INTEGER NOT NULL)"};
}

const tokens::LibraryFileWording& Wording() {
  static const tokens::LibraryFileWording wording{"History", "calculator history",
                                                  "without its history"};
  return wording;
}

bool FileExists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

// Defined here so that the header needs no SQLite type; the constructor and destructor stand below
// it because unique_ptr needs the complete type.
struct HistoryStore::File {
  SqliteDatabase db;
  std::string path;
  // Kept past Open because setAsideIfDamaged may report through it during any later call.
  MessageSink* messages = nullptr;
  HistoryAccess access = HistoryAccess::ReadWrite;
  bool open = false;
};

HistoryStore::HistoryStore() : file_(std::make_unique<File>()) {}

HistoryStore::~HistoryStore() {
  Close();
}

bool HistoryStore::Open(std::string_view directory, MessageSink& messages, HistoryAccess access) {
  Close();
  File& f = *file_;
  f.path = platform::FileInDirectory(directory, kHistoryFileName);
  f.messages = &messages;
  f.access = access;
  lastError_.clear();
  if (access == HistoryAccess::ReadOnly) {
    // Nothing to read is an empty history; nothing is created.
    if (!FileExists(f.path)) {
      // The in-memory database needs the records' table too, since load runs the same query on it.
      f.open = f.db.OpenInMemory() == SQLITE_OK && tokens::CreateTable(f.db, Schema()) == SQLITE_OK;
    } else {
      // With query_only on, SQLite itself refuses changes through this connection.
      f.open = f.db.Open(f.path) == SQLITE_OK && f.db.Execute("PRAGMA query_only=ON") == SQLITE_OK;
    }
    if (!f.open) {
      lastError_ = f.path + ": " + f.db.ErrorText();
      f.db.Close();
      return false;
    }
  } else {
    if (!tokens::OpenLibraryFile(f.db, f.path, Schema(), messages, lastError_, {}, false,
                                 Wording()))
      return false;
    // Set before load, because setAsideIfDamaged does nothing while the store is not open.
    f.open = true;
  }
  if (!load()) {
    Close();
    return false;
  }
  return true;
}

bool HistoryStore::IsOpen() const {
  return file_->open;
}

// Leaves lastError_ alone, so the reason for a failed Open can still be read afterwards.
void HistoryStore::Close() {
  file_->db.Close();
  file_->open = false;
  records_.clear();
  recording_ = true;
}

bool HistoryStore::load() {
  SqliteDatabase& db = file_->db;
  records_.clear();
  // Descending order makes the limit keep the newest rows rather than the oldest.
  SqliteStatement rows =
      db.Prepare("SELECT Id, Time, Formula, Result FROM History ORDER BY Id DESC LIMIT ?1");
  if (!rows.IsValid())
    return fail(db.ErrorText());
  rows.Bind(1, static_cast<std::int64_t>(kMaxRecords));
  int rc;
  while ((rc = rows.Step()) == SQLITE_ROW) {
    HistoryRecord& record = records_.emplace_back();
    record.id = rows.ColumnInt(0);
    record.time = rows.ColumnInt(1);
    tokens::AssignFromUtf8(record.formula, rows.ColumnUtf8(2), kFormulaCapacity);
    tokens::AssignFromUtf8(record.result, rows.ColumnUtf8(3), kResultCapacity);
  }
  // Any code but SQLITE_DONE means the rows broke off early, so a partial list is not accepted as
  // the history.
  if (rc != SQLITE_DONE)
    return fail(db.ErrorText());
  // Back to ascending Id, which Record relies on for the newest at the back and Delete for its
  // binary search.
  std::reverse(records_.begin(), records_.end());

  // A settings table that cannot be read leaves recording on.
  SqliteStatement setting = db.Prepare("SELECT Value FROM HistorySettings WHERE Name = ?1");
  if (setting.IsValid() && setting.BindText(1, kRecordingSetting).Step() == SQLITE_ROW)
    recording_ = setting.ColumnInt(0) != 0;
  return true;
}

// The text is taken by value, so it stays valid when the database it came from is replaced.
bool HistoryStore::fail(std::string error) {
  lastError_ = std::move(error);
  setAsideIfDamaged();
  return false;
}

// A file SQLite found damaged is set aside (reported once) and replaced by a
// fresh, empty one before anything more is written into it.
void HistoryStore::setAsideIfDamaged() {
  File& f = *file_;
  if (!f.open || f.access != HistoryAccess::ReadWrite || !f.db.SawDamage())
    return;
  std::string error;
  // The replacement file starts empty, so the mirror must be empty as well.
  records_.clear();
  if (!tokens::ReplaceDamagedFile(f.db, f.path, Schema(), *f.messages, error, {}, Wording())) {
    lastError_ = error;
    f.open = false;
  }
}

bool HistoryStore::Record(std::string_view formula, std::string_view result, std::int64_t time) {
  if (!IsOpen())
    return fail("The history is not open");
  if (!recording_ || IsBlankFormula(formula))
    return false;
  // Cut before the comparison, since stored formulas are cut too: a repeated formula of 6500
  // characters still matches its stored 5999.
  formula = formula.substr(0, kFormulaCapacity);
  result = result.substr(0, kResultCapacity);
  // Only the newest record counts: A, B, A gives three records, while A, A gives one even if the
  // results differ.
  if (!records_.empty() && records_.back().formula == formula)
    return false;

  SqliteDatabase& db = file_->db;
  if (!db.Begin())
    return fail(db.ErrorText());
  SqliteStatement insert =
      db.Prepare("INSERT INTO History (Time, Formula, Result) VALUES (?1, ?2, ?3) RETURNING Id");
  if (!insert.IsValid()) {
    db.Rollback();
    return fail(db.ErrorText());
  }
  insert.Bind(1, time).BindText(2, formula).BindText(3, result);
  if (insert.Step() != SQLITE_ROW) {
    std::string error = db.ErrorText();
    db.Rollback();
    return fail(error);
  }
  const std::int64_t id = insert.ColumnInt(0);
  // The insert stopped at its returned row and is still in progress; SQLite refuses to commit
  // while a writing statement is unfinished.
  insert = SqliteStatement();
  // The oldest go beyond the limit, in the same transaction as the new one.
  SqliteStatement trim = db.Prepare(
      "DELETE FROM History WHERE Id <= (SELECT Id FROM History ORDER BY Id DESC "
      "LIMIT 1 OFFSET ?1)");
  // With 10001 rows, offset 10000 finds the oldest Id and that row goes. With 10000 or fewer the
  // subquery is NULL, the comparison is never true and nothing is deleted. Gaps left by Delete
  // don't matter, as rows are counted, not Ids.
  if (!trim.IsValid() || !trim.Bind(1, static_cast<std::int64_t>(kMaxRecords)).Run() ||
      !db.Commit()) {
    std::string error = db.ErrorText();
    db.Rollback();
    return fail(error);
  }
  records_.push_back(HistoryRecord{id, time, std::string(formula), std::string(result)});
  if (records_.size() > kMaxRecords)
    records_.erase(records_.begin(), records_.end() - kMaxRecords);
  return true;
}

bool HistoryStore::Delete(std::int64_t id) {
  if (!IsOpen())
    return fail("The history is not open");
  SqliteDatabase& db = file_->db;
  SqliteStatement remove = db.Prepare("DELETE FROM History WHERE Id = ?1");
  if (!remove.IsValid())
    return fail(db.ErrorText());
  remove.Bind(1, id);
  std::string error;
  if (!db.RunChange(remove, error))
    return fail(error);
  auto found = std::lower_bound(records_.begin(), records_.end(), id,
                                [](const HistoryRecord& r, std::int64_t v) { return r.id < v; });
  // lower_bound may stop at a neighbour: looking for 4 among 3, 5, 9 gives 5, which must stay.
  if (found != records_.end() && found->id == id)
    records_.erase(found);
  return true;
}

// The recording switch is in another table and survives. AUTOINCREMENT also keeps its counter, so
// later Ids still ascend.
bool HistoryStore::Clear() {
  if (!IsOpen())
    return fail("The history is not open");
  SqliteDatabase& db = file_->db;
  if (db.Execute("DELETE FROM History") != SQLITE_OK)
    return fail(db.ErrorText());
  records_.clear();
  return true;
}

bool HistoryStore::SetRecording(bool on) {
  if (!IsOpen())
    return fail("The history is not open");
  SqliteDatabase& db = file_->db;
  SqliteStatement write =
      db.Prepare("INSERT OR REPLACE INTO HistorySettings (Name, Value) VALUES (?1, ?2)");
  if (!write.IsValid())
    return fail(db.ErrorText());
  write.BindText(1, kRecordingSetting).Bind(2, on ? 1 : 0);
  std::string error;
  if (!db.RunChange(write, error))
    return fail(error);
  recording_ = on;
  return true;
}

std::string HistoryTimeText(std::int64_t time) {
  const auto seconds = static_cast<std::time_t>(time);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// Empty text finds no other character either and so counts as blank.
bool IsBlankFormula(std::string_view formula) {
  return formula.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos;
}

}  // namespace zorv::history
