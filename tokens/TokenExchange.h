#pragma once
// The token library as a readable JSON file, for backups, other machines and
// colleagues: the categories with their colours and flags, each with its
// tokens and every field of them but the SysIDs, which belong to one library
// only. The same library always gives the same bytes. Importing adds the
// file's tokens to a library in one transaction over both library files.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Messages.h"
#include "tokens/CategoryRecord.h"
#include "tokens/TokenRecord.h"
#include "tokens/TokenStore.h"

namespace zorv::tokens {

inline constexpr std::string_view kTokenFileFormat = "zorvik-tokens";
inline constexpr int kTokenFileVersion = 1;

// Writes every listed category and the tokens of the store (only the
// unprotected ones unless `includeProtected`) as UTF-8 JSON. Tokens of the
// no-category entry go under its name "-- no category --"; tokens that have
// no category (0, or an id that names no listed category) under the name "".
// False, with `error` set, when the store cannot be read.
bool WriteTokenFile(TokenStore& store, bool includeProtected, std::string& out, std::string& error);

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

// Reads a token file. On a fault, nullopt with `error` as
// "LINE:COLUMN: what is wrong"; a text outside Latin-1 names its token.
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

// Adds the file to the library in `directory`: its categories are matched by
// name without regard to case and made when missing; a token whose name is
// in its category already is skipped, or with `replace` rewritten unless it
// is protected. A library without tokens first gets the standard ones, as the
// program's first start would give it. Everything is written in one
// transaction; on failure nothing is and `error` says why.
bool ImportTokenFile(std::string_view directory, const TokenFile& file, bool replace,
                     MessageSink& messages, ImportCounts& counts, std::string& error);

}  // namespace zorv::tokens
