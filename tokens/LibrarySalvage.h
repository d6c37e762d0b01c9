#pragma once
// Reading back what can still be read of a damaged library file, row by row
// through SQLite, into the fresh file that replaces it. Rows keep their
// SysIDs, so tokens keep pointing at their categories. Where a stretch of the
// file cannot be read, the walk looks for the nearest key after it from which
// reading works again, so only the rows of the damaged pages are missed;
// rows beneath a damaged page, which SQLite can no longer reach, are then
// read from the pages themselves (PageScan).
// Rows the program still holds in memory fill what the file lost, and win
// over the file's (whose pages may read with damaged texts).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tokens/CategoryRecord.h"
#include "tokens/SqliteDatabase.h"
#include "tokens/TokenRecord.h"

namespace zorv::tokens {

struct SalvageResult {
  std::size_t recovered = 0;  // rows written into the fresh file
  std::size_t lost = 0;       // rows known to have been there, not recovered
  std::set<std::int32_t> lostIds;
  // The file ends before its last page: the rows that were there are not
  // in `lost`, which only counts what the file still shows.
  bool cutShort = false;
};

// Reads rows in key order from a position on: `readFrom(position, onRow)`
// calls onRow with each row's position (ascending) until it returns false,
// and gives back the SQLite code it stopped with. Rows are to be kept only
// when onRow returned true. WalkReadableRows reads every row it can reach,
// stepping over the stretches that fail.
using ReadFromPosition =
    std::function<int(std::uint64_t position, const std::function<bool(std::uint64_t)>& onRow)>;
void WalkReadableRows(const ReadFromPosition& readFrom);

// The token table of the damaged file `keptPath`, and `known` (the tokens as
// the program last listed them, where the file lost them), into `fresh`, an
// open and empty token file. The SysIDKey index of the damaged file tells
// which rows were there but could not be read.
SalvageResult SalvageTokens(const std::string& keptPath, SqliteDatabase& fresh,
                            std::vector<TokenRecord> known);

// The same for a category table. A category counts as lost when a token in
// `referencedIds` points at it and it was not recovered.
SalvageResult SalvageCategories(const std::string& keptPath, const std::string& table,
                                SqliteDatabase& fresh, std::vector<CategoryRecord> known,
                                const std::set<std::int32_t>& referencedIds);

// "N tokens were recovered into it, L could not be read." ("" when there was
// nothing to recover or lose), and for a file cut short that its end is
// lost too.
std::string SalvageSentence(const SalvageResult& result, const std::string& rowsName);

}  // namespace zorv::tokens
