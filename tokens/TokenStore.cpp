#include "tokens/TokenStore.h"

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_map>

#include "common/Latin1.h"
#include "platform/FileExists.h"
#include "platform/InstallDirectory.h"
#include "tokens/CategoryTable.h"
#include "tokens/LibraryFile.h"
#include "tokens/SqliteDatabase.h"
#include "tokens/TokenRowList.h"
#include "tokens/TokenTable.h"

namespace zorv::tokens {

namespace {

constexpr std::string_view kNotOpen = "The token library is not open";
constexpr std::string_view kNoFreeId = "No free SysID is left";

CategoryRecord CutToCapacity(CategoryRecord record) {
  record.decription = CutTo(record.decription, kCategoryNameCapacity);
  return record;
}

TokenRecord CutToCapacity(TokenRecord record) {
  record.name = CutTo(record.name, kTokenNameCapacity);
  record.description = CutTo(record.description, kTokenDescriptionCapacity);
  record.token = CutTo(record.token, kTokenTextCapacity);
  return record;
}

bool IsNoCategoryName(std::string_view name) {
  return name == kNoCategoryName;
}

// Highest of the given ids + 1, at least 1; nullopt once a file holds the
// highest SysID there is (a file written by another program may).
std::optional<std::int32_t> NextId(std::initializer_list<std::optional<std::int64_t>> highest,
                                   const std::set<std::int32_t>& held) {
  std::int64_t next = 1;
  for (const std::optional<std::int64_t>& id : highest)
    if (id)
      next = std::max(next, *id + 1);
  if (!held.empty())
    next = std::max<std::int64_t>(next, *held.rbegin() + std::int64_t{1});
  if (next > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(next);
}

// A library file opened so that no write reaches it; a missing file is an
// empty table in memory.
bool OpenForReading(SqliteDatabase& db, const std::string& path, const TableSchema& schema,
                    std::string& error) {
  if (!platform::FileExists(path)) {
    if (db.OpenInMemory() == 0 && CreateTable(db, schema) == 0)
      return true;
  } else if (db.Open(path) == 0 && db.Execute("PRAGMA query_only=ON") == 0 &&
             db.Prepare("SELECT * FROM " + schema.table + " LIMIT 0").IsValid()) {
    return true;
  }
  error = path + ": " + db.ErrorText();
  db.Close();
  return false;
}

}  // namespace

struct TokenStore::Tables {
  SqliteDatabase tokenFile;
  SqliteDatabase categoryFile;
  SqliteDatabase memory;
  TokenTable calcTokens{tokenFile};
  CategoryTable categoriesDisk{categoryFile, "CategoriesDisk"};
  CategoryTable categories{memory, "Categories"};

  MessageSink* messages = nullptr;
  std::string tokenPath;
  std::string categoryPath;
  StoreAccess access = StoreAccess::ReadWrite;
  Colour uncatFg = kBlack;
  Colour uncatBg = kWhite;
  bool open = false;

  TokenRecord currentToken;
  CategoryRecord currentCategory;
  std::set<std::int32_t> heldTokenIds;
  std::set<std::int32_t> heldCategoryIds;
  std::string lastError;
  std::unique_ptr<TokenRowList> rows;  // loaded by TokenRows()

  void CategoriesWritten() {
    if (rows)
      rows->SetCategories(categories.All());
  }
  bool Fail(std::string_view error) {
    lastError = error;
    return false;
  }
  // The disk table counts too: a disk record that was not loaded must not
  // have its SysID given to a new category, whose copy would then be refused.
  std::optional<std::int32_t> NextCategoryId() {
    return NextId({categories.HighestId(), categoriesDisk.HighestId()}, heldCategoryIds);
  }
  std::optional<std::int32_t> NextTokenId() {
    return NextId({calcTokens.HighestId()}, heldTokenIds);
  }
  void Show(std::string title, std::string text, MessageIcon icon) {
    messages->Show({std::move(title), std::move(text), icon});
  }
  // A file that SQLite found damaged during the last operation is set aside
  // (reported once) and replaced by a fresh one before anything more is
  // written to it.
  void SetAsideDamagedFiles() {
    std::string error;
    if (tokenFile.SawDamage() &&
        !ReplaceDamagedFile(tokenFile, tokenPath, TokenTable::Schema(), *messages, error))
      lastError = error;
    if (categoryFile.SawDamage() &&
        !ReplaceDamagedFile(categoryFile, categoryPath, CategoryTable::Schema("CategoriesDisk"),
                            *messages, error))
      lastError = error;
  }

  // Runs SetAsideDamagedFiles when an operation on the files ends.
  class DamageCheck {
   public:
    explicit DamageCheck(Tables& tables) : tables_(tables) {}
    // A store opened read-only renames nothing.
    ~DamageCheck() {
      if (tables_.open && tables_.access == StoreAccess::ReadWrite)
        tables_.SetAsideDamagedFiles();
    }
    DamageCheck(const DamageCheck&) = delete;
    DamageCheck& operator=(const DamageCheck&) = delete;

   private:
    Tables& tables_;
  };
};

namespace {

constexpr std::string_view kSeedRow = "seed_row";
constexpr std::string_view kSeedEnded = "The standard tokens' transaction has ended";

}  // namespace

TokenStore::TokenStore() : tables_(std::make_unique<Tables>()) {}

TokenStore::~TokenStore() {
  Close();
}

bool TokenStore::OpenTokenStore(std::string_view directory, Colour uncatFg, Colour uncatBg,
                                MessageSink& messages, StoreAccess access) {
  Close();
  Tables& t = *tables_;
  t.messages = &messages;
  t.uncatFg = uncatFg;
  t.uncatBg = uncatBg;
  t.lastError.clear();
  if (t.memory.OpenInMemory() != 0 ||
      CreateTable(t.memory, CategoryTable::Schema("Categories")) != 0)
    return t.Fail(t.memory.ErrorText());
  t.tokenPath = platform::FileInDirectory(directory, kTokensFileName);
  t.categoryPath = platform::FileInDirectory(directory, kCategoriesFileName);
  t.access = access;
  auto openFile = [&](SqliteDatabase& db, const std::string& path, const TableSchema& schema) {
    return access == StoreAccess::ReadOnly
               ? OpenForReading(db, path, schema, t.lastError)
               : OpenLibraryFile(db, path, schema, messages, t.lastError);
  };
  if (!openFile(t.tokenFile, t.tokenPath, TokenTable::Schema()) ||
      !openFile(t.categoryFile, t.categoryPath, CategoryTable::Schema("CategoriesDisk"))) {
    Close();
    return false;
  }
  t.open = true;
  return LoadCategories();
}

bool TokenStore::IsOpen() const {
  return tables_->open;
}

void TokenStore::Close() {
  Tables& t = *tables_;
  t.tokenFile.Close();
  t.categoryFile.Close();
  t.memory.Close();
  t.open = false;
  t.currentToken = TokenRecord{};
  t.currentCategory = CategoryRecord{};
  t.heldTokenIds.clear();
  t.heldCategoryIds.clear();
  t.rows.reset();
}

bool TokenStore::LoadCategories() {
  Tables& t = *tables_;
  const Tables::DamageCheck damageCheck(t);
  if (!t.open)
    return t.Fail(kNotOpen);
  if (!t.categories.FindById(kReservedHiddenId))
    t.categories.Insert(CategoryRecord{kReservedHiddenId, kReservedCategoryType,
                                       std::string(kNoCategoryName), kBlack, kWhite, 1});
  for (const CategoryRecord& disk : t.categoriesDisk.All()) {
    if (TrimSpaces(disk.decription).empty() || disk.sysId == 0)
      continue;
    if (t.categories.FindById(disk.sysId))
      continue;
    t.categories.Insert(CutToCapacity(disk));
  }
  return SyncNoCategoryColors();
}

bool TokenStore::SyncNoCategoryColors() {
  Tables& t = *tables_;
  if (!t.open)
    return t.Fail(kNotOpen);
  std::optional<CategoryRecord> entry = t.categories.FindById(kNoCategoryId);
  if (!entry) {
    entry = CategoryRecord{kNoCategoryId, kListedCategoryType, std::string(kNoCategoryName),
                           t.uncatFg,     t.uncatBg,           0};
    if (!t.categories.Insert(*entry))
      return t.Fail(t.categories.ErrorText());
  } else if (entry->foreColor != t.uncatFg || entry->backColor != t.uncatBg) {
    entry->foreColor = t.uncatFg;
    entry->backColor = t.uncatBg;
    if (!t.categories.Update(*entry))
      return t.Fail(t.categories.ErrorText());
  }
  t.currentCategory = *entry;
  t.CategoriesWritten();
  return true;
}

TokenRecord& TokenStore::CurrentToken() {
  return tables_->currentToken;
}

CategoryRecord& TokenStore::CurrentCategory() {
  return tables_->currentCategory;
}

bool TokenStore::PrimeCategory() {
  Tables& t = *tables_;
  const Tables::DamageCheck damageCheck(t);
  if (!t.open)
    return t.Fail(kNotOpen);
  std::optional<std::int32_t> id = t.NextCategoryId();
  if (!id)
    return t.Fail(kNoFreeId);
  t.heldCategoryIds.insert(*id);
  t.currentCategory = CategoryRecord{};
  t.currentCategory.sysId = *id;
  // Only type 7 is listed: a new category of type 0 would never be seen again.
  t.currentCategory.categoryType = kListedCategoryType;
  t.currentCategory.backColor = kWhite;
  return true;
}

bool TokenStore::PrimeToken() {
  Tables& t = *tables_;
  const Tables::DamageCheck damageCheck(t);
  if (!t.open)
    return t.Fail(kNotOpen);
  std::optional<std::int32_t> id = t.NextTokenId();
  if (!id)
    return t.Fail(kNoFreeId);
  t.heldTokenIds.insert(*id);
  t.currentToken = TokenRecord{};
  t.currentToken.sysId = *id;
  return true;
}

void TokenStore::ReleasePrimedCategory() {
  tables_->heldCategoryIds.erase(tables_->currentCategory.sysId);
}

void TokenStore::ReleasePrimedToken() {
  tables_->heldTokenIds.erase(tables_->currentToken.sysId);
}

bool TokenStore::InsertCategory() {
  Tables& t = *tables_;
  const Tables::DamageCheck damageCheck(t);
  if (!t.open)
    return t.Fail(kNotOpen);
  CategoryRecord record = CutToCapacity(t.currentCategory);
  if (record.sysId == 0) {
    std::optional<std::int32_t> id = t.NextCategoryId();
    if (!id)
      return t.Fail(kNoFreeId);
    record.sysId = *id;
  }
  if (t.categories.FindById(record.sysId))
    return t.Fail("A category with SysID " + std::to_string(record.sysId) + " already exists");
  if (!IsNoCategoryName(record.decription))
    t.categoriesDisk.Insert(record);
  if (!t.categories.Insert(record))
    return t.Fail(t.categories.ErrorText());
  t.heldCategoryIds.erase(record.sysId);
  t.currentCategory = record;
  t.CategoriesWritten();
  return true;
}

bool TokenStore::UpdateCategory() {
  Tables& t = *tables_;
  const Tables::DamageCheck damageCheck(t);
  if (!t.open)
    return t.Fail(kNotOpen);
  CategoryRecord record = CutToCapacity(t.currentCategory);
  if (!IsNoCategoryName(record.decription)) {
    if (t.categoriesDisk.FindById(record.sysId)) {
      t.categoriesDisk.Update(record);
    } else {
      t.Show("ERROR",
             "Unable to find Disk record to Categories ID = " + std::to_string(record.sysId) +
                 ".||" + t.categoriesDisk.ErrorText(),
             MessageIcon::Information);
    }
  }
  t.currentCategory = record;
  if (!t.categories.Update(record))
    return t.Fail(t.categories.ErrorText());
  t.CategoriesWritten();
  return true;
}

bool TokenStore::DeleteCategory() {
  Tables& t = *tables_;
  const Tables::DamageCheck damageCheck(t);
  if (!t.open)
    return t.Fail(kNotOpen);
  const CategoryRecord& record = t.currentCategory;
  int references = t.calcTokens.CountInCategory(record.sysId);
  if (references < 0)
    return t.Fail(t.calcTokens.ErrorText());
  if (references > 0) {
    t.Show("Referential Integrity Delete Error",
           "This record is referenced from the file CalcTokens. This record cannot be deleted "
           "while these references exist.",
           MessageIcon::Information);
    return t.Fail("The category is in use by tokens");
  }
  std::optional<CategoryRecord> stored = t.categories.FindById(record.sysId);
  if (!stored)
    return t.Fail(t.categories.ErrorText());
  if (!IsNoCategoryName(stored->decription)) {
    if (!t.categoriesDisk.FindById(record.sysId) || !t.categoriesDisk.Delete(record.sysId))
      t.Show("Error", "Unable to Delete CategoriesDisk", MessageIcon::None);
  }
  if (!t.categories.Delete(record.sysId))
    return t.Fail(t.categories.ErrorText());
  t.CategoriesWritten();
  return true;
}

bool TokenStore::InsertToken() {
  Tables& t = *tables_;
  const Tables::DamageCheck damageCheck(t);
  if (!t.open)
    return t.Fail(kNotOpen);
  t.currentToken = CutToCapacity(t.currentToken);
  if (t.currentToken.sysId == 0) {
    std::optional<std::int32_t> id = t.NextTokenId();
    if (!id)
      return t.Fail(kNoFreeId);
    t.currentToken.sysId = *id;
  }
  if (!t.calcTokens.Insert(t.currentToken))
    return t.Fail(t.calcTokens.ErrorText());
  t.heldTokenIds.erase(t.currentToken.sysId);
  if (t.rows)
    t.rows->Put(t.currentToken);
  return true;
}

bool TokenStore::UpdateToken() {
  Tables& t = *tables_;
  const Tables::DamageCheck damageCheck(t);
  if (!t.open)
    return t.Fail(kNotOpen);
  t.currentToken = CutToCapacity(t.currentToken);
  if (!t.calcTokens.Update(t.currentToken))
    return t.Fail(t.calcTokens.ErrorText());
  if (t.rows)
    t.rows->Replace(t.currentToken);
  return true;
}

bool TokenStore::DeleteToken() {
  Tables& t = *tables_;
  const Tables::DamageCheck damageCheck(t);
  if (!t.open)
    return t.Fail(kNotOpen);
  if (!t.calcTokens.Delete(t.currentToken.sysId))
    return t.Fail(t.calcTokens.ErrorText());
  if (t.rows)
    t.rows->Remove(t.currentToken.sysId);
  return true;
}

bool TokenStore::InsertCategory(const CategoryRecord& record) {
  tables_->currentCategory = record;
  return InsertCategory();
}

bool TokenStore::UpdateCategory(const CategoryRecord& record) {
  tables_->currentCategory = record;
  return UpdateCategory();
}

bool TokenStore::DeleteCategory(const CategoryRecord& record) {
  tables_->currentCategory = record;
  return DeleteCategory();
}

bool TokenStore::InsertToken(const TokenRecord& record) {
  tables_->currentToken = record;
  return InsertToken();
}

bool TokenStore::UpdateToken(const TokenRecord& record) {
  tables_->currentToken = record;
  return UpdateToken();
}

bool TokenStore::DeleteToken(const TokenRecord& record) {
  tables_->currentToken = record;
  return DeleteToken();
}

bool TokenStore::FetchCategoryById(std::int32_t sysId) {
  std::optional<CategoryRecord> found = FindCategory(sysId);
  if (found)
    tables_->currentCategory = *found;
  return found.has_value();
}

bool TokenStore::FetchCategoryByKey(std::int32_t categoryType, std::string_view decription) {
  Tables& t = *tables_;
  if (!t.open)
    return t.Fail(kNotOpen);
  std::optional<CategoryRecord> found =
      t.categories.FindByKey(categoryType, CutTo(decription, kCategoryNameCapacity));
  if (!found)
    return t.Fail(t.categories.ErrorText());
  t.currentCategory = *found;
  return true;
}

bool TokenStore::FetchToken(std::int32_t sysId) {
  std::optional<TokenRecord> found = FindToken(sysId);
  if (found)
    tables_->currentToken = *found;
  return found.has_value();
}

std::optional<CategoryRecord> TokenStore::FindCategory(std::int32_t sysId) {
  Tables& t = *tables_;
  if (!t.open) {
    t.Fail(kNotOpen);
    return std::nullopt;
  }
  std::optional<CategoryRecord> found = t.categories.FindById(sysId);
  if (!found)
    t.Fail(t.categories.ErrorText());
  return found;
}

std::optional<TokenRecord> TokenStore::FindToken(std::int32_t sysId) {
  Tables& t = *tables_;
  const Tables::DamageCheck damageCheck(t);
  if (!t.open) {
    t.Fail(kNotOpen);
    return std::nullopt;
  }
  std::optional<TokenRecord> found = t.calcTokens.FindById(sysId);
  if (!found)
    t.Fail(t.calcTokens.ErrorText());
  return found;
}

void TokenStore::ForEachTokenInCategoryOrder(
    const std::function<void(const TokenRecord&, const CategoryRecord*)>& visit) {
  Tables& t = *tables_;
  const Tables::DamageCheck damageCheck(t);
  if (!t.open) {
    t.Fail(kNotOpen);
    return;
  }
  std::unordered_map<std::int32_t, CategoryRecord> categories;
  for (CategoryRecord& category : t.categories.All())
    categories.emplace(category.sysId, std::move(category));
  bool ok = t.calcTokens.ForEachInCategoryOrder([&](const TokenRecord& token) {
    auto found = categories.find(token.category);
    visit(token, found == categories.end() ? nullptr : &found->second);
  });
  if (!ok)
    t.Fail(t.calcTokens.ErrorText());
}

std::vector<TokenRow> TokenStore::TokensInCategoryOrder() {
  std::vector<TokenRow> rows;
  ForEachTokenInCategoryOrder([&rows](const TokenRecord& token, const CategoryRecord* category) {
    rows.push_back(TokenRow{token, category ? std::optional<CategoryRecord>(*category)
                                            : std::optional<CategoryRecord>()});
  });
  return rows;
}

const TokenRowList* TokenStore::TokenRows() {
  Tables& t = *tables_;
  if (!t.open)
    return nullptr;
  if (!t.rows) {
    // The list reads single tokens through this connection, which sees the
    // store's own writes, without the damage check and its message: it reads
    // while a window paints.
    t.rows = std::make_unique<TokenRowList>(t.categories.All(),
                                            TokenFileAccess{t.tokenPath, [&t](std::int32_t sysId) {
                                                              return t.calcTokens.FindById(sysId);
                                                            }});
    if (!t.rows->LoadError().empty())
      t.Fail(t.rows->LoadError());
  }
  return t.rows.get();
}

std::vector<CategoryRecord> TokenStore::ListedCategories() {
  Tables& t = *tables_;
  if (!t.open) {
    t.Fail(kNotOpen);
    return {};
  }
  return t.categories.OfTypeInKeyOrder(kListedCategoryType);
}

int TokenStore::TokenCount() {
  Tables& t = *tables_;
  const Tables::DamageCheck damageCheck(t);
  if (!t.open) {
    t.Fail(kNotOpen);
    return -1;
  }
  int count = t.calcTokens.Count();
  if (count < 0)
    t.Fail(t.calcTokens.ErrorText());
  return count;
}

bool TokenStore::BeginSeed() {
  Tables& t = *tables_;
  if (!t.open)
    return t.Fail(kNotOpen);
  const Tables::DamageCheck damageCheck(t);
  if (!t.categoryFile.Begin())
    return t.Fail(t.categoryFile.ErrorText());
  if (!t.tokenFile.Begin()) {
    t.Fail(t.tokenFile.ErrorText());
    t.categoryFile.Rollback();
    return false;
  }
  return true;
}

bool TokenStore::BeginSeedRow() {
  Tables& t = *tables_;
  if (!t.open || !t.tokenFile.InTransaction() || !t.categoryFile.InTransaction())
    return t.Fail(kSeedEnded);
  const Tables::DamageCheck damageCheck(t);
  return t.categoryFile.Savepoint(kSeedRow) && t.tokenFile.Savepoint(kSeedRow);
}

// A category the row made stays, as it stays in Categories; the row's token
// file writes go when its token was not added.
void TokenStore::EndSeedRow(bool tokenAdded) {
  Tables& t = *tables_;
  const Tables::DamageCheck damageCheck(t);
  t.categoryFile.ReleaseSavepoint(kSeedRow);
  if (tokenAdded)
    t.tokenFile.ReleaseSavepoint(kSeedRow);
  else
    t.tokenFile.RollbackToSavepoint(kSeedRow);
}

// The categories first: a kill between the two commits leaves them without
// tokens, and the next start's seed reuses them by name.
bool TokenStore::CommitSeed() {
  Tables& t = *tables_;
  if (!t.open)
    return t.Fail(kNotOpen);
  const Tables::DamageCheck damageCheck(t);
  const auto abandon = [&](std::string_view error) {
    t.Fail(error);
    AbandonSeed();
    return false;
  };
  if (!t.categoryFile.InTransaction() || !t.tokenFile.InTransaction())
    return abandon(kSeedEnded);
  if (!t.categoryFile.Commit())
    return abandon(t.categoryFile.ErrorText());
  if (!t.tokenFile.Commit())
    return abandon(t.tokenFile.ErrorText());
  return true;
}

void TokenStore::AbandonSeed() {
  Tables& t = *tables_;
  t.categoryFile.Rollback();
  t.tokenFile.Rollback();
}

const std::string& TokenStore::LastError() const {
  return tables_->lastError;
}

}  // namespace zorv::tokens
