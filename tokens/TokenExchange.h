#pragma once
// The token library as a readable JSON file, for backups, other machines and
// colleagues: the categories with their colours and flags, each with its
// tokens and every field of them but the SysIDs, which belong to one library
// only. The same library always gives the same bytes. Importing adds the
// file's tokens to a library in one transaction over both library files.
//
// Both directions stream: the export is written as the library is read, and
// the import reads the file in pieces and writes each token as it comes, so
// neither holds the library or the file in memory, whatever their size.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Messages.h"
#include "tokens/CategoryRecord.h"
#include "tokens/Json.h"
#include "tokens/TokenRecord.h"

namespace zorv::tokens {

inline constexpr std::string_view kTokenFileFormat = "zorvik-tokens";
inline constexpr int kTokenFileVersion = 1;

// Where an export goes, piece by piece.
class TokenFileOutput {
 public:
  virtual ~TokenFileOutput() = default;
  // False when the bytes could not be written; the export then stops.
  virtual bool Write(std::string_view utf8) = 0;
};

// Writes every listed category of the library in `directory` and its tokens
// (only the unprotected ones unless `includeProtected`) as UTF-8 JSON.
// Tokens of the no-category entry go under its name "-- no category --";
// tokens that have no category (0, or an id that names no listed category)
// under the name "". Reads only; a missing file is an empty table. False,
// with `error` set, when the library cannot be read (or `out` refused).
bool WriteTokenFile(std::string_view directory, bool includeProtected, TokenFileOutput& out,
                    std::string& error);

// Where a category of the file takes its tokens.
enum class FileCategoryKind { Named, NoCategory, None };

struct FileCategory {
  FileCategoryKind kind = FileCategoryKind::Named;
  CategoryRecord record;            // Named: name, colours and flag (SysID and type unset)
  std::vector<TokenRecord> tokens;  // SysID and Category unset
};

// A file read whole and checked, its texts in Latin-1 cut to their capacities.
struct TokenFile {
  std::vector<FileCategory> categories;
};

// Reads a token file into memory (for small files). On a fault, nullopt with
// `error` as "LINE:COLUMN: what is wrong"; a text outside Latin-1 or holding
// NUL names its token.
std::optional<TokenFile> ReadTokenFile(std::string_view utf8, std::string& error);

struct ImportCounts {
  int categoriesAdded = 0;
  int tokensAdded = 0;
  int tokensReplaced = 0;
  // A token whose name (letter case ignored) is in its category already and
  // was not replaced; protected tokens are never replaced.
  int tokensSkipped = 0;
  int protectedSkipped = 0;  // of tokensSkipped
};

enum class ImportResult {
  Imported,
  FileFault,  // the file is not a token file: `error` is "LINE:COLUMN: what"
  Failed,     // the library could not be written: `error` says why
};

// Adds the file to the library in `directory`: its categories are matched by
// name without regard to case and made when missing; a token whose name is
// in its category already is skipped, or with `replace` rewritten unless it
// is protected. A library without tokens first gets the standard ones, as the
// program's first start would give it (only once the whole file is known to
// be sound). Everything is written in one transaction; on any failure
// nothing is, and the files are rolled back before the call returns.
ImportResult ImportTokenFile(std::string_view directory, JsonSource& file, bool replace,
                             MessageSink& messages, ImportCounts& counts, std::string& error);
// The same for a file read with ReadTokenFile.
bool ImportTokenFile(std::string_view directory, const TokenFile& file, bool replace,
                     MessageSink& messages, ImportCounts& counts, std::string& error);

}  // namespace zorv::tokens
