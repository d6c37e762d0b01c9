/*
 * Each salvage gathers rows into one map by SysID from three sources in turn: what SQLite still
 * reads, what ScanPages decodes from the raw pages, and the rows held in memory. Between the first
 * two, the row found first for a SysID stays; a row from memory replaces either. Keys become
 * unsigned 64-bit positions in the same order, so WalkReadableRows can step and halve over them
 * without knowing the table. The gathered rows go into the fresh file in one transaction, and rows
 * known of but not written are counted as lost.
 */
#include "tokens/LibrarySalvage.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "tokens/CategoryTable.h"
#include "tokens/PageScan.h"
#include "tokens/TokenTable.h"

namespace zorv::tokens {

namespace {

constexpr std::uint64_t kLastPosition = std::numeric_limits<std::uint64_t>::max();

// Signed keys map onto positions in the same order.
std::uint64_t PositionOf(std::int64_t key) {
  // Flipping the top bit puts the negative keys first: the smallest key becomes position 0, -1
  // becomes 2^63 - 1 and 0 becomes 2^63.
  return static_cast<std::uint64_t>(key) ^ (std::uint64_t{1} << 63);
}
std::int64_t KeyAt(std::uint64_t position) {
  return static_cast<std::int64_t>(position ^ (std::uint64_t{1} << 63));
}

std::uint32_t Half(std::int64_t key) {
  // Clamped rather than cut to 32 bits, so that a key out of range lands at the nearest end
  // instead of wrapping round to an unrelated position.
  key = std::clamp<std::int64_t>(key, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max());
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(key)) ^ 0x80000000u;
}
// (Category, SysID) as one position; both are 32-bit in the store.
std::uint64_t PositionOf(std::int64_t category, std::int64_t sysId) {
  // The category takes the high half, so positions sort as the pair does: (3, 5) becomes
  // 0x8000000380000005. One past the highest SysID of category 3 is the lowest SysID of category
  // 4, which lets the walk step from one category into the next.
  return (std::uint64_t{Half(category)} << 32) | Half(sysId);
}
std::int64_t HalfAt(std::uint32_t half) {
  return static_cast<std::int32_t>(half ^ 0x80000000u);
}

bool Readable(int rc) {
  return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// Writes the rows in one transaction; returns how many were written.
template <typename Table, typename Record>
std::size_t WriteAll(SqliteDatabase& fresh, Table& table,
                     const std::map<std::int32_t, Record>& rows) {
  if (rows.empty() || !fresh.Begin())
    return 0;
  std::size_t written = 0;
  // A row that fails to insert is left out of the count but does not stop the rows after it.
  for (const auto& [id, row] : rows)
    if (table.Insert(row))
      ++written;
  // Without the commit none of the rows are kept, so the answer is 0 however many inserts
  // succeeded, and the callers count all of them as lost.
  if (!fresh.Commit()) {
    fresh.Rollback();
    return 0;
  }
  return written;
}

// The copy in memory wins: a damaged page can still read as rows, with the
// damage in their texts.
template <typename Record>
void AddKnown(std::map<std::int32_t, Record>& found, std::vector<Record>&& known) {
  for (Record& record : known)
    found.insert_or_assign(record.sysId, std::move(record));
  known.clear();
}

// The damaged file as it lies. A file cut short still shows its first pages
// (SQLite refuses it whole otherwise).
bool OpenKept(SqliteDatabase& kept, const std::string& keptPath) {
  // When either step fails, the callers skip reading through SQLite and go on with the page scan
  // and the rows in memory.
  return kept.OpenImmutable(keptPath) == SQLITE_OK &&
         kept.Execute("PRAGMA writable_schema=ON") == SQLITE_OK;
}

// Whether the file is shorter than the pages its header counts.
bool CutShort(SqliteDatabase& kept, const std::string& keptPath) {
  std::string error;
  const std::optional<std::int64_t> pages = kept.QueryInt("PRAGMA page_count", error);
  const std::optional<std::int64_t> pageSize = kept.QueryInt("PRAGMA page_size", error);
  std::error_code failed;
  const std::uintmax_t size = std::filesystem::file_size(keptPath, failed);
  // A header counting 100 pages of 4096 bytes asks for 409600 bytes; a smaller file is cut short.
  // If any of the three numbers cannot be had, the answer is false.
  return pages && pageSize && !failed && static_cast<std::int64_t>(size) < *pages * *pageSize;
}

bool IsInteger(const ScannedValue& value) {
  return value.kind == ScannedValue::Kind::Integer;
}
bool IsId(const ScannedValue& value) {
  return IsInteger(value) && value.integer >= std::numeric_limits<std::int32_t>::min() &&
         value.integer <= std::numeric_limits<std::int32_t>::max();
}

// A CalcTokens row as the file stores it: (Category, SysID) first, then
// Protected, LeftArrow, LRScroll, UDScroll, Name, Description, Token.
std::optional<TokenRecord> TokenFromPage(const ScannedRecord& record) {
  const std::vector<ScannedValue>& v = record.values;
  // Indexing up to v[8] relies on ScanPages passing on only records with the nine columns asked
  // for. The kinds are checked as well, since a matching count alone does not make a record a
  // token.
  for (std::size_t i = 0; i < 6; ++i)
    if (!(i < 2 ? IsId(v[i]) : IsInteger(v[i])))
      return std::nullopt;
  for (std::size_t i = 6; i < 9; ++i)
    if (v[i].kind != ScannedValue::Kind::Text)
      return std::nullopt;
  TokenRecord token;
  token.category = static_cast<std::int32_t>(v[0].integer);
  token.sysId = static_cast<std::int32_t>(v[1].integer);
  token.protectedFlag = static_cast<std::uint8_t>(v[2].integer);
  token.leftArrow = static_cast<std::int16_t>(v[3].integer);
  token.lrScroll = static_cast<std::uint8_t>(v[4].integer);
  token.udScroll = static_cast<std::uint8_t>(v[5].integer);
  AssignFromUtf8(token.name, v[6].bytes, kTokenNameCapacity);
  AssignFromUtf8(token.description, v[7].bytes, kTokenDescriptionCapacity);
  AssignFromUtf8(token.token, v[8].bytes, kTokenTextCapacity);
  return token;
}

// A category row: SysID is the row id (its own column holds NULL), then
// CategoryType, Decription, ForeColor, BackColor, Hidden.
std::optional<CategoryRecord> CategoryFromPage(const ScannedRecord& record) {
  const std::vector<ScannedValue>& v = record.values;
  if (!record.rowid || *record.rowid < std::numeric_limits<std::int32_t>::min() ||
      *record.rowid > std::numeric_limits<std::int32_t>::max() ||
      v[0].kind != ScannedValue::Kind::Null || !IsId(v[1]) ||
      v[2].kind != ScannedValue::Kind::Text || !IsId(v[3]) || !IsId(v[4]) || !IsInteger(v[5]))
    return std::nullopt;
  CategoryRecord category;
  category.sysId = static_cast<std::int32_t>(*record.rowid);
  category.categoryType = static_cast<std::int32_t>(v[1].integer);
  AssignFromUtf8(category.decription, v[2].bytes, kCategoryNameCapacity);
  category.foreColor = static_cast<Colour>(v[3].integer);
  category.backColor = static_cast<Colour>(v[4].integer);
  category.hidden = static_cast<std::uint8_t>(v[5].integer);
  return category;
}

}  // namespace

void WalkReadableRows(const ReadFromPosition& readFrom) {
  // A probe: it refuses the first row offered, so nothing is kept and only the code tells whether
  // reading from there works. A position beyond the last row ends with SQLITE_DONE and counts as
  // readable too.
  const auto opens = [&readFrom](std::uint64_t position) {
    return Readable(readFrom(position, [](std::uint64_t) { return false; }));
  };
  std::uint64_t position = 0;
  for (;;) {
    std::optional<std::uint64_t> last;
    const int rc = readFrom(position, [&last](std::uint64_t at) {
      last = std::max(last.value_or(at), at);
      return true;
    });
    // Nothing can follow the last position, and adding 1 to it below would wrap to 0 and start the
    // walk again.
    if (Readable(rc) || last == kLastPosition)
      return;
    // Reading fails at `failed`: find a later position that reads, first by
    // doubling steps, then by halving back to the nearest one.
    std::uint64_t failed = last ? std::max(*last + 1, position) : position;
    std::optional<std::uint64_t> good;
    // If rows up to position 10 were read and reading works again from 20, `failed` starts at 11
    // and the probes go to 12, 14, 18 and 26. The last one opens, leaving the nearest good
    // position between 18 and 26.
    for (std::uint64_t step = 1;; step *= 2) {
      // The next step would reach or pass the end of the range, so the last position is tried
      // instead of letting the sum overflow.
      if (kLastPosition - failed <= step) {
        if (opens(kLastPosition))
          good = kLastPosition;
        break;
      }
      if (opens(failed + step)) {
        good = failed + step;
        break;
      }
      failed += step;
    }
    if (!good)
      return;
    // `failed` does not open and `good` does, and each halving keeps it so until they are
    // neighbours. From 18 and 26 the probes at 22 and 20 open and 19 fails, so the walk resumes at
    // 20.
    while (*good - failed > 1) {
      const std::uint64_t middle = failed + (*good - failed) / 2;
      if (opens(middle))
        good = middle;
      else
        failed = middle;
    }
    position = *good;
  }
}

SalvageResult SalvageTokens(const std::string& keptPath, SqliteDatabase& fresh,
                            std::vector<TokenRecord> known) {
  std::map<std::int32_t, TokenRecord> found;
  std::set<std::int64_t> indexed;
  SqliteDatabase kept;
  bool cutShort = false;
  if (OpenKept(kept, keptPath)) {
    cutShort = CutShort(kept, keptPath);
    TokenTable table(kept);
    WalkReadableRows([&](std::uint64_t position, const std::function<bool(std::uint64_t)>& onRow) {
      return table.ReadFrom(HalfAt(static_cast<std::uint32_t>(position >> 32)),
                            HalfAt(static_cast<std::uint32_t>(position)),
                            [&](const TokenRecord& token) {
                              // onRow is asked before the row is stored, so that the probes of the
                              // walk leave nothing in `found`.
                              if (!onRow(PositionOf(token.category, token.sysId)))
                                return false;
                              found.emplace(token.sysId, token);
                              return true;
                            });
    });
    WalkReadableRows([&](std::uint64_t position, const std::function<bool(std::uint64_t)>& onRow) {
      // This second walk collects only SysIDs. An id found here but in none of the row sources is
      // a row that existed and is lost.
      return table.ReadIdsFrom(KeyAt(position), [&](std::int64_t sysId) {
        if (!onRow(PositionOf(sysId)))
          return false;
        indexed.insert(sysId);
        return true;
      });
    });
  }
  // Rows beneath a damaged page that SQLite can no longer reach.
  ScanPages(keptPath, PageKind::Index, 9, [&found](const ScannedRecord& record) {
    // emplace does not replace, so a row SQLite already delivered stays as it was read. The scan
    // runs even when SQLite could not open the file.
    if (std::optional<TokenRecord> token = TokenFromPage(record))
      found.emplace(token->sysId, std::move(*token));
  });
  // This must come before the lost ids are worked out, or rows that memory still supplies would be
  // counted as lost.
  AddKnown(found, std::move(known));

  SalvageResult result;
  result.cutShort = cutShort;
  for (std::int64_t id : indexed)
    if (id >= std::numeric_limits<std::int32_t>::min() &&
        id <= std::numeric_limits<std::int32_t>::max() &&
        !found.contains(static_cast<std::int32_t>(id)))
      result.lostIds.insert(static_cast<std::int32_t>(id));
  TokenTable freshTable(fresh);
  result.recovered = WriteAll(fresh, freshTable, found);
  // Rows missing from every source, plus rows found but not written: with 2 lost ids, 100 rows
  // found and 97 written, 5 are lost.
  result.lost = result.lostIds.size() + (found.size() - result.recovered);
  return result;
}

SalvageResult SalvageCategories(const std::string& keptPath, const std::string& table,
                                SqliteDatabase& fresh, std::vector<CategoryRecord> known,
                                const std::set<std::int32_t>& referencedIds) {
  std::map<std::int32_t, CategoryRecord> found;
  SqliteDatabase kept;
  bool cutShort = false;
  if (OpenKept(kept, keptPath)) {
    cutShort = CutShort(kept, keptPath);
    CategoryTable keptTable(kept, table);
    WalkReadableRows([&](std::uint64_t position, const std::function<bool(std::uint64_t)>& onRow) {
      return keptTable.ReadFrom(KeyAt(position), [&](const CategoryRecord& category) {
        if (!onRow(PositionOf(category.sysId)))
          return false;
        found.emplace(category.sysId, category);
        return true;
      });
    });
  }
  ScanPages(keptPath, PageKind::RowidTable, 6, [&found](const ScannedRecord& record) {
    if (std::optional<CategoryRecord> category = CategoryFromPage(record))
      found.emplace(category->sysId, std::move(*category));
  });
  AddKnown(found, std::move(known));

  SalvageResult result;
  result.cutShort = cutShort;
  // No index of ids is walked here; the tokens' references stand in for it. The three excepted ids
  // never count as lost categories, and a lost category that no token refers to goes unnoticed.
  for (std::int32_t id : referencedIds)
    if (id != kNoCategoryId && id != 0 && id != kReservedHiddenId && !found.contains(id))
      result.lostIds.insert(id);
  CategoryTable freshTable(fresh, table);
  result.recovered = WriteAll(fresh, freshTable, found);
  result.lost = result.lostIds.size() + (found.size() - result.recovered);
  return result;
}

std::string SalvageSentence(const SalvageResult& result, const std::string& rowsName) {
  if (result.recovered == 0 && result.lost == 0)
    return {};
  return std::to_string(result.recovered) + " " + rowsName + " were recovered into it, " +
         std::to_string(result.lost) + " could not be read" +
         (result.cutShort ? "; the file was cut short, and the " + rowsName +
                                " of its missing end are lost too."
                          : ".");
}

}  // namespace zorv::tokens
