#include "tokens/TokenStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <set>
#include <unordered_map>

#include "common/Latin1.h"
#include "platform/FileExists.h"
#include "platform/InstallDirectory.h"
#include "tokens/CategoryTable.h"
#include "tokens/FileCheck.h"
#include "tokens/LibraryFile.h"
#include "tokens/LibrarySalvage.h"
#include "tokens/SqliteDatabase.h"
#include "tokens/StandardTokens.h"
#include "tokens/TokenRowList.h"
#include "tokens/TokenTable.h"

namespace zorv::tokens {

namespace {

constexpr std::string_view kNotOpen = "The token library is not open";
constexpr std::string_view kNoFreeId = "No free SysID is left";

// Takes the record by value, so the caller's copy keeps its full text until the result is assigned
// back.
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

// Compares the name exactly, letter case included, and ignores the SysID. Both reserved entries
// carry this name, and so does a user's category given the same text: none of them is mirrored to
// the disk table on insert.
bool IsNoCategoryName(std::string_view name) {
  return name == kNoCategoryName;
}

// Highest of the given ids + 1, at least 1; nullopt once a file holds the
// highest SysID there is (a file written by another program may).
std::optional<std::int32_t> NextId(std::initializer_list<std::optional<std::int64_t>> highest,
                                   const std::set<std::int32_t>& held) {
  // Counts in 64 bits so that adding 1 to the highest 32-bit id cannot overflow. With table maxima
  // 4 and 9 and a held id 10, next goes 1, 5, 10 and ends at 11. An empty optional is skipped, and
  // negative ids leave the start at 1.
  std::int64_t next = 1;
  for (const std::optional<std::int64_t>& id : highest)
    if (id)
      next = std::max(next, *id + 1);
  // The set is sorted, so its last element is the highest held id.
  if (!held.empty())
    next = std::max<std::int64_t>(next, *held.rbegin() + std::int64_t{1});
  // A highest id of 2147483647 gives 2147483648 here, which no longer fits a SysID. Gaps lower
  // down are not searched for.
  if (next > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(next);
}

// A library file opened so that no write reaches it; a missing file is an
// empty table in memory.
bool OpenForReading(SqliteDatabase& db, const std::string& path, const TableSchema& schema,
                    std::string& error) {
  // The missing file gets the same schema in memory, so the later queries run unchanged. For an
  // existing file, preparing the SELECT with LIMIT 0 makes SQLite read the schema, which fails
  // when the file is no database or lacks the table; no row is fetched.
  if (!platform::FileExists(path)) {
    if (db.OpenInMemory() == 0 && CreateTable(db, schema) == 0)
      return true;
  } else if (db.Open(path) == 0 && db.Execute("PRAGMA query_only=ON") == 0 &&
             db.Prepare("SELECT * FROM " + schema.table + " LIMIT 0").IsValid()) {
    return true;
  }
  // The error text is taken before Close, while the connection that produced it is still there.
  error = path + ": " + db.ErrorText();
  db.Close();
  return false;
}

// What tells a file changed on disk by someone else since the store last
// wrote or checked it: a write, a copy over it or a rename moves one of these
// (the change time cannot be set back by the writer).
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return {};
  return {info.st_dev, info.st_ino, info.st_size,
          info.st_mtim.tv_sec * 1'000'000'000 + info.st_mtim.tv_nsec,
          info.st_ctim.tv_sec * 1'000'000'000 + info.st_ctim.tv_nsec};
}

// Which files an operation writes.
enum Writes : unsigned { kWritesNothing = 0, kWritesTokens = 1, kWritesCategories = 2 };

}  // namespace

struct TokenStore::Tables {
  SqliteDatabase tokenFile;
  SqliteDatabase categoryFile;
  SqliteDatabase memory;
  TokenTable calcTokens{tokenFile};
  CategoryTable categoriesDisk{categoryFile, "CategoriesDisk"};
  CategoryTable categories{memory, "Categories"};

  // Not owned; set by OpenTokenStore and used by Show and by the replacement of damaged files.
  MessageSink* messages = nullptr;
  std::string tokenPath;
  std::string categoryPath;
  StoreAccess access = StoreAccess::ReadWrite;
  Colour uncatFg = kBlack;
  Colour uncatBg = kWhite;
  bool open = false;

  TokenRecord currentToken;
  CategoryRecord currentCategory;
  // Ids given out by the prime methods whose records are not inserted yet. The tables do not know
  // them, so NextId has to be told of them separately.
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
  FileStamp tokenStamp;
  FileStamp categoryStamp;
  bool checkInBackground = false;
  std::function<void()> whenChecked;
  FileCheck tokenCheck;
  FileCheck categoryCheck;

  // Takes the background checks' answers (waiting for them when `wait`); a
  // damaged file is marked so, for SetAsideDamagedFiles. True while a check
  // still runs.
  bool TakeCheckAnswers(bool wait) {
    bool running = false;
    const auto take = [&](FileCheck& check, SqliteDatabase& db) {
      const FileCheck::Verdict verdict = wait ? check.Wait() : check.Poll();
      if (verdict == FileCheck::Verdict::Pending) {
        running = true;
        return;
      }
      if (verdict == FileCheck::Verdict::Damaged)
        db.MarkDamaged();
      check.Stop();  // joins the finished thread: the answer is taken once
    };
    take(tokenCheck, tokenFile);
    take(categoryCheck, categoryFile);
    return running;
  }
  void StopChecks() {
    tokenCheck.Stop();
    categoryCheck.Stop();
  }
  // Tokens that a damaged file held but that could not be read back.
  std::set<std::int32_t> lostTokenIds;
  bool salvaged = false;  // since the last RestoreAndReport
  bool settling = false;  // in SetAsideDamagedFiles: no second round inside

  void Stamp(unsigned written) {
    if (written & kWritesTokens)
      tokenStamp = StampOf(tokenPath);
    if (written & kWritesCategories)
      categoryStamp = StampOf(categoryPath);
  }

  // Damage written into the file by someone else while it is open does not
  // show until SQLite reads the damaged pages, and a write may never read
  // them. So before a write into a file that changed on disk since the
  // store last wrote or checked it, its pages are read whole.
  void CheckBeforeWrite(unsigned writes) {
    const auto check = [](SqliteDatabase& db, const std::string& path, FileStamp& stamp) {
      if (!db.IsOpen() || db.InTransaction() || StampOf(path) == stamp)
        return;
      if (!FilePagesAreSound(path))
        db.MarkDamaged();
      stamp = StampOf(path);
    };
    if (writes & kWritesTokens)
      check(tokenFile, tokenPath, tokenStamp);
    if (writes & kWritesCategories)
      check(categoryFile, categoryPath, categoryStamp);
  }

  // What can still be read of a damaged file goes into the fresh one: rows of
  // the file, and the rows the store holds in memory where the file lost
  // them (the token list once loaded, and Categories).
  std::string SalvageTokens(SqliteDatabase& fresh, const std::string& kept) {
    std::vector<TokenRecord> known;
    // A list of keys only would read its tokens from the damaged file.
    if (rows && rows->KeepsWholeTokens()) {
      known.reserve(rows->Size());
      for (std::size_t i = 0; i < rows->Size(); ++i)
        known.push_back(rows->Token(i));
    }
    SalvageResult result = tokens::SalvageTokens(kept, fresh, std::move(known));
    lostTokenIds.insert(result.lostIds.begin(), result.lostIds.end());
    salvaged = true;
    return SalvageSentence(result, "tokens");
  }
  std::string SalvageCategories(SqliteDatabase& fresh, const std::string& kept) {
    std::vector<CategoryRecord> known;
    if (memory.IsOpen())
      for (CategoryRecord& category : categories.All())
        if (!IsNoCategoryName(category.decription))
          known.push_back(std::move(category));
    std::set<std::int32_t> referenced;
    if (tokenFile.IsOpen())
      referenced = calcTokens.CategoriesInUse();
    SalvageResult result =
        tokens::SalvageCategories(kept, "CategoriesDisk", fresh, std::move(known), referenced);
    salvaged = true;
    return SalvageSentence(result, "categories");
  }
  SalvageDamagedFile TokenSalvage() {
    return [this](SqliteDatabase& fresh, const std::string& kept) {
      return SalvageTokens(fresh, kept);
    };
  }
  SalvageDamagedFile CategorySalvage() {
    return [this](SqliteDatabase& fresh, const std::string& kept) {
      return SalvageCategories(fresh, kept);
    };
  }

  // The token list follows the fresh file: rows it lost go, rows read back
  // differently are put.
  void SyncRowsWithFile() {
    if (!rows)
      return;
    std::unordered_map<std::int32_t, TokenRecord> inFile;
    calcTokens.ForEachInCategoryOrder(
        [&inFile](const TokenRecord& token) { inFile.emplace(token.sysId, token); });
    std::vector<std::int32_t> gone;
    for (std::size_t i = 0; i < rows->Size(); ++i) {
      auto found = inFile.find(rows->SysIdOf(i));
      if (found == inFile.end())
        gone.push_back(rows->SysIdOf(i));
      else if (found->second == rows->Token(i))
        inFile.erase(found);
    }
    for (std::int32_t id : gone)
      rows->Remove(id);
    for (const auto& [id, token] : inFile)
      rows->Put(token);
  }

  // After a salvage: the lost standard tokens are added back, and the
  // messages held meanwhile are shown, the count of those added with the
  // last of them (each damaged file has one).
  void RestoreAndReport(TokenStore& store, RecordingMessageSink& held) {
    std::size_t restored = 0;
    if (salvaged && open && access == StoreAccess::ReadWrite)
      restored = RestoreStandardTokens(store, lostTokenIds);
    salvaged = false;
    for (std::size_t i = 0; i < held.messages.size(); ++i) {
      Message message = held.messages[i];
      if (restored > 0 && i + 1 == held.messages.size())
        message.text += "|" + std::to_string(restored) +
                        " standard categories and tokens that were lost have been added again.";
      messages->Show(message);
    }
    held.messages.clear();
  }

  // A file that SQLite found damaged during the last operation is set aside
  // (reported once), replaced by a fresh one holding what could still be read
  // of it, before anything more is written to it.
  void SetAsideDamagedFiles(TokenStore& store) {
    if (settling || (!tokenFile.SawDamage() && !categoryFile.SawDamage()))
      return;
    settling = true;
    // Both files are written (the standard tokens added back) and stamped
    // below, so the other one, if it changed on disk, is checked first: its
    // damage must not be stamped over.
    if (!tokenFile.SawDamage())
      CheckBeforeWrite(kWritesTokens);
    if (!categoryFile.SawDamage())
      CheckBeforeWrite(kWritesCategories);
    // The answer of a check of a file being replaced no longer matters.
    if (tokenFile.SawDamage())
      tokenCheck.Stop();
    if (categoryFile.SawDamage())
      categoryCheck.Stop();
    RecordingMessageSink held;
    std::string error;
    if (tokenFile.SawDamage()) {
      if (!ReplaceDamagedFile(tokenFile, tokenPath, TokenTable::Schema(), held, error,
                              TokenSalvage()))
        lastError = error;
      SyncRowsWithFile();
      Stamp(kWritesTokens);
    }
    if (categoryFile.SawDamage()) {
      if (!ReplaceDamagedFile(categoryFile, categoryPath, CategoryTable::Schema("CategoriesDisk"),
                              held, error, CategorySalvage()))
        lastError = error;
      Stamp(kWritesCategories);
    }
    RestoreAndReport(store, held);
    Stamp(kWritesTokens | kWritesCategories);
    settling = false;
  }

  // Around an operation on the files: before a write, a file changed on disk
  // is checked; at the end, a file found damaged is set aside, and the files
  // written are stamped.
  class DamageCheck {
   public:
    explicit DamageCheck(TokenStore& store, unsigned writes = kWritesNothing)
        : store_(store), writes_(writes) {
      Tables& t = *store_.tables_;
      if (t.open && t.access == StoreAccess::ReadWrite) {
        // A write waits for the background check; a read takes what is
        // there.
        t.TakeCheckAnswers(writes_ != kWritesNothing);
        if (writes_ != kWritesNothing)
          t.CheckBeforeWrite(writes_);
        t.SetAsideDamagedFiles(store_);
      }
    }
    // A store opened read-only renames nothing.
    ~DamageCheck() {
      Tables& t = *store_.tables_;
      if (t.open && t.access == StoreAccess::ReadWrite) {
        t.SetAsideDamagedFiles(store_);
        t.Stamp(writes_);
      }
    }
    DamageCheck(const DamageCheck&) = delete;
    DamageCheck& operator=(const DamageCheck&) = delete;

   private:
    TokenStore& store_;
    unsigned writes_;
  };
};

namespace {

// Savepoints belong to a connection, so one name serves both files, and each seed row uses it
// anew.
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
  // The reports of damaged files wait until the lost standard tokens have
  // been added back, so that each file is reported once, with its counts.
  RecordingMessageSink held;
  const bool deferPageCheck = t.checkInBackground && access == StoreAccess::ReadWrite;
  auto openFile = [&](SqliteDatabase& db, const std::string& path, const TableSchema& schema,
                      const SalvageDamagedFile& salvage) {
    return access == StoreAccess::ReadOnly
               ? OpenForReading(db, path, schema, t.lastError)
               : OpenLibraryFile(db, path, schema, held, t.lastError, salvage, deferPageCheck);
  };
  if (!openFile(t.tokenFile, t.tokenPath, TokenTable::Schema(), t.TokenSalvage()) ||
      !openFile(t.categoryFile, t.categoryPath, CategoryTable::Schema("CategoriesDisk"),
                t.CategorySalvage())) {
    t.RestoreAndReport(*this, held);
    Close();
    return false;
  }
  t.open = true;
  t.Stamp(kWritesTokens | kWritesCategories);
  if (deferPageCheck) {
    t.tokenCheck.Start(t.tokenPath, t.whenChecked);
    t.categoryCheck.Start(t.categoryPath, t.whenChecked);
  }
  const bool loaded = LoadCategories();
  t.RestoreAndReport(*this, held);
  return loaded;
}

bool TokenStore::IsOpen() const {
  return tables_->open;
}

void TokenStore::Close() {
  Tables& t = *tables_;
  t.StopChecks();
  t.tokenFile.Close();
  t.categoryFile.Close();
  t.memory.Close();
  t.open = false;
  t.currentToken = TokenRecord{};
  t.currentCategory = CategoryRecord{};
  t.heldTokenIds.clear();
  t.heldCategoryIds.clear();
  t.rows.reset();
  t.lostTokenIds.clear();
  t.salvaged = false;
}

void TokenStore::CheckFilesInBackground(std::function<void()> whenAnswered) {
  tables_->checkInBackground = true;
  tables_->whenChecked = std::move(whenAnswered);
}

bool TokenStore::SettleFileChecks() {
  Tables& t = *tables_;
  if (!t.open || t.access != StoreAccess::ReadWrite)
    return false;
  const bool running = t.TakeCheckAnswers(false);
  t.SetAsideDamagedFiles(*this);
  return running;
}

bool TokenStore::LoadCategories() {
  Tables& t = *tables_;
  const Tables::DamageCheck damageCheck(*this);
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
  // Three cases: a missing entry is added, one with other colours is recoloured, and one that
  // already matches is not written. The disk table is not touched in any of them.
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
  // Called even when the entry itself did not change, because LoadCategories relies on it to pass
  // its own inserts on to a loaded row list.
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
  const Tables::DamageCheck damageCheck(*this);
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
  const Tables::DamageCheck damageCheck(*this);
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

// The id comes from the buffer, so the primed record must still be in it when this is called. An
// id that is not held is ignored.
void TokenStore::ReleasePrimedCategory() {
  tables_->heldCategoryIds.erase(tables_->currentCategory.sysId);
}

void TokenStore::ReleasePrimedToken() {
  tables_->heldTokenIds.erase(tables_->currentToken.sysId);
}

bool TokenStore::InsertCategory() {
  Tables& t = *tables_;
  const Tables::DamageCheck damageCheck(*this, kWritesCategories);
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
  const Tables::DamageCheck damageCheck(*this, kWritesCategories);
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
  const Tables::DamageCheck damageCheck(*this, kWritesCategories);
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
  const Tables::DamageCheck damageCheck(*this, kWritesTokens);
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
  const Tables::DamageCheck damageCheck(*this, kWritesTokens);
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
  const Tables::DamageCheck damageCheck(*this, kWritesTokens);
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
  // Stored names were cut to the same capacity, so an overlong name has to be cut as well to match
  // its own record.
  std::optional<CategoryRecord> found =
      t.categories.FindByKey(categoryType, CutTo(decription, kCategoryNameCapacity));
  if (!found)
    return t.Fail(t.categories.ErrorText());
  t.currentCategory = *found;
  return true;
}

bool TokenStore::FetchToken(std::int32_t sysId) {
  std::optional<TokenRecord> found = FindToken(sysId);
  // The buffer keeps its previous record when nothing is found.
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
  // Reads the in-memory table only, so no DamageCheck is needed.
  std::optional<CategoryRecord> found = t.categories.FindById(sysId);
  if (!found)
    t.Fail(t.categories.ErrorText());
  return found;
}

std::optional<TokenRecord> TokenStore::FindToken(std::int32_t sysId) {
  Tables& t = *tables_;
  const Tables::DamageCheck damageCheck(*this);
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
  const Tables::DamageCheck damageCheck(*this);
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
    // Copies both records, because the references are valid only during the visit.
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
  const Tables::DamageCheck damageCheck(*this);
  if (!t.open) {
    t.Fail(kNotOpen);
    return -1;
  }
  int count = t.calcTokens.Count();
  if (count < 0)
    t.Fail(t.calcTokens.ErrorText());
  return count;
}

bool TokenStore::TokenTableEmpty() {
  Tables& t = *tables_;
  const Tables::DamageCheck damageCheck(*this);
  if (!t.open) {
    t.Fail(kNotOpen);
    return false;
  }
  const bool empty = t.calcTokens.IsEmpty();
  if (!empty)
    t.lastError = t.calcTokens.ErrorText();
  return empty;
}

bool TokenStore::BeginSeed() {
  Tables& t = *tables_;
  if (!t.open)
    return t.Fail(kNotOpen);
  const Tables::DamageCheck damageCheck(*this, kWritesTokens | kWritesCategories);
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
  const Tables::DamageCheck damageCheck(*this);
  return t.categoryFile.Savepoint(kSeedRow) && t.tokenFile.Savepoint(kSeedRow);
}

// A category the row made stays, as it stays in Categories; the row's token
// file writes go when its token was not added.
void TokenStore::EndSeedRow(bool tokenAdded) {
  Tables& t = *tables_;
  const Tables::DamageCheck damageCheck(*this, kWritesTokens | kWritesCategories);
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
  const Tables::DamageCheck damageCheck(*this, kWritesTokens | kWritesCategories);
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

// CommitSeed may call this when only one of the two files still has a transaction.
void TokenStore::AbandonSeed() {
  Tables& t = *tables_;
  t.categoryFile.Rollback();
  t.tokenFile.Rollback();
}

const std::string& TokenStore::LastError() const {
  return tables_->lastError;
}

}  // namespace zorv::tokens
