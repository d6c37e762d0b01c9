#pragma once
// Rows read straight from the pages of a damaged SQLite file, for those that
// SQLite itself cannot reach any more: a damaged page high in a b-tree cuts
// off every page beneath it, though they are sound. Every cell of every page
// of the kind asked for is decoded as a record; pages on the file's free
// list are skipped, so rows deleted long ago do not come back.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zorv::tokens {

struct ScannedValue {
  enum class Kind { Null, Integer, Real, Text, Blob } kind = Kind::Null;
  std::int64_t integer = 0;
  std::string bytes;  // text as stored (UTF-8), or a blob
};

struct ScannedRecord {
  std::optional<std::int64_t> rowid;  // for the rows of a rowid table
  std::vector<ScannedValue> values;
};

enum class PageKind {
  RowidTable,  // table b-tree leaves: the rows of an ordinary table
  Index,       // index b-trees, leaves and interior pages: the rows of a
               // WITHOUT ROWID table, and index entries
};

// Calls `visit` with every record of `columns` values found on the pages of
// that kind. A file that cannot be read gives nothing.
void ScanPages(const std::string& path, PageKind kind, std::size_t columns,
               const std::function<void(const ScannedRecord&)>& visit);

}  // namespace zorv::tokens
