#pragma once
// The token library: the token table "Formulas.ktb" (CalcTokens), the disk
// category table "category.ktb" (CategoriesDisk) and the working category
// table Categories, which lives in memory only and also holds the two
// reserved entries. Every change of a category goes to Categories and is
// mirrored to CategoriesDisk.
//
// The windows work on the current record buffers: a lookup or a prime fills
// the buffer, the writes take it (or a record handed back, which becomes the
// buffer). Text fields are cut to their capacities on every write and
// wherever a record is read from a file.
//
// Every operation reports success or failure; LastError() holds the storage
// layer's text for the last failure. User-facing problems go to the
// MessageSink given to OpenTokenStore, which must outlive the open store.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Colour.h"
#include "common/Messages.h"
#include "tokens/CategoryRecord.h"
#include "tokens/TokenRecord.h"

namespace zorv::tokens {

inline constexpr std::string_view kCategoriesFileName = "category.ktb";
inline constexpr std::string_view kTokensFileName = "Formulas.ktb";

enum class StoreAccess { ReadWrite, ReadOnly };

// A token joined with its category; the category is empty when the token's
// Category names no entry of Categories.
struct TokenRow {
  TokenRecord token;
  std::optional<CategoryRecord> category;
};

class TokenRowList;

class TokenStore {
 public:
  TokenStore();
  ~TokenStore();
  TokenStore(const TokenStore&) = delete;
  TokenStore& operator=(const TokenStore&) = delete;

  // Opens (creating when missing) both files in `directory`, starts an empty
  // Categories and runs LoadCategories. The no-category entry takes the
  // colours uncatFg and uncatBg. A file that is not a readable token library
  // is renamed aside and replaced by a fresh one holding every row that can
  // still be read of it (and of the store's memory), with the standard
  // tokens and categories that were lost added back; this is reported once,
  // with the counts. The same happens when an operation later finds a file
  // damaged, and before a write into a file that changed on disk since the
  // store last wrote it and no longer reads whole. A file that cannot be
  // opened at all is reported with its path and the reason.
  // ReadOnly creates, renames and writes nothing on disk (the writes fail),
  // and a missing file reads as an empty table.
  bool OpenTokenStore(std::string_view directory, Colour uncatFg, Colour uncatBg,
                      MessageSink& messages, StoreAccess access = StoreAccess::ReadWrite);
  bool IsOpen() const;
  // Closes the disk tables, discards Categories and clears the buffers.
  void Close();

  // From the next OpenTokenStore on (read-write only): the files' pages are
  // read whole on a thread of their own instead of before the open returns,
  // so a large library does not hold the start back. The store is usable at
  // once; reads go ahead meanwhile, and every write waits for the check's
  // answer. A damaged file is then set aside, salvaged and reported as at
  // opening, when the store's next operation runs or SettleFileChecks is
  // called, on the caller's thread. `whenAnswered` (may be empty) is called
  // on the check's thread when a file's answer is there; it must neither
  // call the store nor wait for the store's thread, but may ask that thread
  // to call SettleFileChecks.
  void CheckFilesInBackground(std::function<void()> whenAnswered);
  // Takes the answers that are there without waiting; true while a check
  // is still running.
  bool SettleFileChecks();

  // Adds the reserved hidden entry, copies the disk categories into
  // Categories and runs SyncNoCategoryColors.
  bool LoadCategories();
  // Adds or recolours the no-category entry with the colours given at open,
  // and leaves it in the current category buffer.
  bool SyncNoCategoryColors();

  TokenRecord& CurrentToken();
  CategoryRecord& CurrentCategory();

  // Fill the buffer with a blank record holding the next free SysID (highest
  // present + 1); a primed category is white, type 7. The id stays held until
  // the record is inserted or released.
  bool PrimeCategory();
  bool PrimeToken();
  void ReleasePrimedCategory();
  void ReleasePrimedToken();

  // Category writes; each keeps CategoriesDisk in step, except for records
  // named "-- no category --". Disk failures never stop the in-memory write.
  bool InsertCategory();
  bool InsertCategory(const CategoryRecord& record);
  bool UpdateCategory();
  bool UpdateCategory(const CategoryRecord& record);
  // Refused while any token refers to the category.
  bool DeleteCategory();
  bool DeleteCategory(const CategoryRecord& record);

  // Plain writes of the token table. A SysID of 0 is given the next free id.
  bool InsertToken();
  bool InsertToken(const TokenRecord& record);
  bool UpdateToken();
  bool UpdateToken(const TokenRecord& record);
  bool DeleteToken();
  bool DeleteToken(const TokenRecord& record);

  // Lookups that fill the current buffer when they find the record.
  bool FetchCategoryById(std::int32_t sysId);
  // By CategoryKey: the type and the name, letter case ignored; the lowest
  // SysID wins among equal keys. The name is cut to its capacity first.
  bool FetchCategoryByKey(std::int32_t categoryType, std::string_view decription);
  bool FetchToken(std::int32_t sysId);

  // Lookups that leave the buffers alone.
  std::optional<CategoryRecord> FindCategory(std::int32_t sysId);
  std::optional<TokenRecord> FindToken(std::int32_t sysId);

  // Tokens by Category, then SysID, each with its category from Categories.
  // The records passed to `visit` live for the call only; `visit` must not
  // write to the store.
  void ForEachTokenInCategoryOrder(
      const std::function<void(const TokenRecord&, const CategoryRecord*)>& visit);
  std::vector<TokenRow> TokensInCategoryOrder();
  // The token list's rows, read on first use and changed with every write
  // until Close; null while the store is closed.
  const TokenRowList* TokenRows();
  // Categories of type 7 by name, letter case ignored, then SysID.
  std::vector<CategoryRecord> ListedCategories();
  // -1 when the table cannot be read.
  int TokenCount();
  // True only when the token table is known to hold no record (a table
  // that cannot be read is not empty); reads one row, not the whole table.
  bool TokenTableEmpty();

  // The standard seed writes both files in one transaction each, so a kill
  // leaves all of its rows or none: BeginSeed, then per row BeginSeedRow
  // and EndSeedRow (a savepoint, so a failing row leaves no part behind and
  // the seed goes on), then CommitSeed, or AbandonSeed to drop everything.
  // BeginSeedRow fails once the transaction has ended (a file went bad).
  bool BeginSeed();
  bool BeginSeedRow();
  void EndSeedRow(bool tokenAdded);
  bool CommitSeed();
  void AbandonSeed();

  const std::string& LastError() const;

 private:
  struct Tables;
  std::unique_ptr<Tables> tables_;
};

}  // namespace zorv::tokens
