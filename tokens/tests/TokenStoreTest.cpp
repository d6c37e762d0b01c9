/*
 * Exercises a store of tokens and categories through its public calls and checks the two SQLite
 * files behind it, Formulas.ktb and category.ktb, separately. Each test gets its own directory and
 * an open store; many of them close and reopen it, so that what they then find came from the
 * files. Categories are looked up in memory and mirrored to the CategoriesDisk table, so category
 * tests compare both sides. Priming reserves a SysID and fills the current record, which an insert
 * then writes. Messages for the user collect in a recording sink, and tests check both their text
 * and their absence.
 */
#include "tokens/TokenStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tokens/tests/TokenTestSupport.h"

namespace zorv::tokens {
namespace {

using testing::ExecuteOnFile;
using testing::QueryFile;
using testing::TempDirectory;

// Both colours differ from the 0 and 0xFFFFFF of the other reserved entry, so a test can tell that
// entry -7 took the colours passed on opening.
constexpr Colour kUncatFg = 0x112233;
constexpr Colour kUncatBg = 0xCCDDEE;

// Gives every test a store that is already open. Tests that prepare the files by hand first call
// store_.Close(), change the files with SQL and then call open() again.
class TokenStoreTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so no test runs on a store that did
  // not open.
  void SetUp() override { ASSERT_TRUE(open()) << store_.LastError(); }

  // Returns the result instead of asserting, so that the caller decides what a failure means and
  // can pass other colours.
  bool open(Colour fg = kUncatFg, Colour bg = kUncatBg) {
    return store_.OpenTokenStore(dir_.Path(), fg, bg, messages_);
  }
  // Drops what the store holds in memory, so later lookups show what reached the files. The ASSERT
  // leaves only this helper, not the calling test. Messages recorded earlier stay in messages_.
  void reopen() {
    store_.Close();
    ASSERT_TRUE(open()) << store_.LastError();
  }

  // Starts from the primed record, so the category carries the SysID the store reserved for it.
  // The checks are EXPECT because ASSERT needs a function returning void. The result is the
  // store's current record after the insert, which tests keep for its SysID.
  CategoryRecord addCategory(const std::string& name, Colour back = kWhite) {
    EXPECT_TRUE(store_.PrimeCategory());
    CategoryRecord category = store_.CurrentCategory();
    category.categoryType = kListedCategoryType;
    category.decription = name;
    category.backColor = back;
    EXPECT_TRUE(store_.InsertCategory(category)) << store_.LastError();
    return store_.CurrentCategory();
  }

  // The category need not exist: one test passes 42, which no category has, and the insert still
  // succeeds.
  TokenRecord addToken(std::int32_t category, const std::string& name) {
    EXPECT_TRUE(store_.PrimeToken());
    TokenRecord token = store_.CurrentToken();
    token.category = category;
    token.name = name;
    EXPECT_TRUE(store_.InsertToken(token)) << store_.LastError();
    return store_.CurrentToken();
  }

  // (SysID, Decription) of every CategoriesDisk row, read from the file.
  std::vector<std::vector<std::string>> diskCategories() {
    // Values come back as text, so SysID 2 is compared as "2". The query bypasses the store and so
    // shows what the disk holds even where memory differs.
    return QueryFile(dir_.File("category.ktb"),
                     "SELECT SysID, Decription FROM CategoriesDisk ORDER BY SysID");
  }

  // Members are destroyed in reverse order: the store goes first, while the message sink it was
  // given and the directory with its files still exist. Keep this order.
  TempDirectory dir_;
  RecordingMessageSink messages_;
  TokenStore store_;
};

TEST_F(TokenStoreTest, FirstOpenCreatesBothFilesAndHoldsOnlyTheReservedEntries) {
  EXPECT_TRUE(std::filesystem::exists(dir_.File("Formulas.ktb")));
  EXPECT_TRUE(std::filesystem::exists(dir_.File("category.ktb")));
  EXPECT_EQ(store_.TokenCount(), 0);
  EXPECT_TRUE(diskCategories().empty());

  // Two reserved entries exist, but the list holds only -7, of type 7. Entry 1 has type 8 and is
  // reached by its id alone.
  std::vector<CategoryRecord> listed = store_.ListedCategories();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0], (CategoryRecord{-7, 7, "-- no category --", kUncatFg, kUncatBg, 0}));
  EXPECT_EQ(store_.CurrentCategory(), listed[0]);
  std::optional<CategoryRecord> hidden = store_.FindCategory(1);
  ASSERT_TRUE(hidden);
  EXPECT_EQ(*hidden, (CategoryRecord{1, 8, "-- no category --", 0, 0xFFFFFF, 1}));

  // SysID 1 belongs to the hidden entry, so the first free category id is 2, while tokens start at
  // 1.
  ASSERT_TRUE(store_.PrimeCategory());
  EXPECT_EQ(store_.CurrentCategory(), (CategoryRecord{2, 7, "", 0, 0xFFFFFF, 0}));
  // A category added from the primed record, as the category form does, is listed.
  store_.CurrentCategory().decription = "Mine";
  // Without an argument the insert writes the current record, which was edited in place just
  // above.
  ASSERT_TRUE(store_.InsertCategory());
  EXPECT_EQ(store_.ListedCategories().size(), 2u);
  ASSERT_TRUE(store_.PrimeToken());
  TokenRecord blank;
  blank.sysId = 1;
  EXPECT_EQ(store_.CurrentToken(), blank);
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(TokenStoreTest, LoadingSkipsDiskCategoriesWithoutNameOrWithAReservedId) {
  store_.Close();
  // Of the five rows only SysID 3 loads: 0 is no valid id, 1 is reserved, 4 has an empty name and
  // 5 a name of spaces only.
  ASSERT_EQ(ExecuteOnFile(dir_.File("category.ktb"),
                          "INSERT INTO CategoriesDisk VALUES (0, 7, 'Zero id', 0, 0, 0);"
                          "INSERT INTO CategoriesDisk VALUES (1, 7, 'Takes reserved', 0, 0, 0);"
                          "INSERT INTO CategoriesDisk VALUES (3, 7, 'Kept', 255, 65280, 1);"
                          "INSERT INTO CategoriesDisk VALUES (4, 7, '', 0, 0, 0);"
                          "INSERT INTO CategoriesDisk VALUES (5, 7, '   ', 0, 0, 0);"),
            0);
  ASSERT_TRUE(open());

  std::vector<CategoryRecord> listed = store_.ListedCategories();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1], (CategoryRecord{3, 7, "Kept", 255, 65280, 1}));
  // The disk row with SysID 1 had type 7; the entry still has the reserved type, so the row did
  // not replace it.
  EXPECT_EQ(store_.FindCategory(1)->categoryType, kReservedCategoryType);
  EXPECT_FALSE(store_.FindCategory(0));
  EXPECT_FALSE(store_.FindCategory(4));
  // Ids held by unloaded disk records are not handed out again.
  ASSERT_TRUE(store_.PrimeCategory());
  // The highest loaded id is 3, but the disk holds 5, so the next one is 6.
  EXPECT_EQ(store_.CurrentCategory().sysId, 6);
}

TEST_F(TokenStoreTest, NoCategoryEntryTakesTheColoursOfEachOpenAndNeverReachesTheDisk) {
  store_.Close();
  // SetUp opened with other colours; finding these shows that the entry is set up anew on each
  // open.
  ASSERT_TRUE(open(0x0000FF, 0x00FF00));
  std::optional<CategoryRecord> entry = store_.FindCategory(-7);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->foreColor, 0x0000FF);
  EXPECT_EQ(entry->backColor, 0x00FF00);

  entry->foreColor = 5;
  ASSERT_TRUE(store_.UpdateCategory(*entry));
  // The sync puts back the colours given on opening, so the 5 written above is gone and 0x0000FF
  // is read.
  ASSERT_TRUE(store_.SyncNoCategoryColors());
  EXPECT_EQ(store_.FindCategory(-7)->foreColor, 0x0000FF);
  EXPECT_TRUE(diskCategories().empty());
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(TokenStoreTest, CategoryWritesAreMirroredToTheDisk) {
  CategoryRecord category = addCategory("Finance", 0x123456);
  EXPECT_EQ(category.sysId, 2);
  EXPECT_EQ(diskCategories(), (std::vector<std::vector<std::string>>{{"2", "Finance"}}));

  category.decription = "Money";
  category.hidden = 1;
  ASSERT_TRUE(store_.UpdateCategory(category));
  reopen();
  // Comparing the optional with a record also fails when the category was not found.
  EXPECT_EQ(store_.FindCategory(2), (CategoryRecord{2, 7, "Money", 0, 0x123456, 1}));

  // A name of "-- no category --" stays in memory; the disk keeps the old one.
  category.decription = "-- no category --";
  ASSERT_TRUE(store_.UpdateCategory(category));
  EXPECT_EQ(store_.FindCategory(2)->decription, "-- no category --");
  EXPECT_EQ(diskCategories(), (std::vector<std::vector<std::string>>{{"2", "Money"}}));

  // The fetch makes category 2 current, as the update and delete without arguments work on the
  // current record. The name is set back first, since the reserved name is not written to disk.
  ASSERT_TRUE(store_.FetchCategoryById(2));
  store_.CurrentCategory().decription = "Money";
  ASSERT_TRUE(store_.UpdateCategory());
  ASSERT_TRUE(store_.DeleteCategory());
  EXPECT_FALSE(store_.FindCategory(2));
  EXPECT_TRUE(diskCategories().empty());
  EXPECT_TRUE(messages_.messages.empty());
}

TEST_F(TokenStoreTest, MissingDiskCopyIsReportedAndTheMemoryWriteStillHappens) {
  CategoryRecord category = addCategory("Physics");
  // Removes the row behind the open store, leaving the category in memory only.
  ASSERT_EQ(ExecuteOnFile(dir_.File("category.ktb"), "DELETE FROM CategoriesDisk"), 0);

  category.decription = "Chemistry";
  EXPECT_TRUE(store_.UpdateCategory(category));
  EXPECT_EQ(store_.FindCategory(category.sysId)->decription, "Chemistry");
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0],
            (Message{"ERROR", "Unable to find Disk record to Categories ID = 2.||Record not found",
                     MessageIcon::Information}));

  // The delete also succeeds in memory without a disk row, but reports it with a different title
  // and no icon.
  EXPECT_TRUE(store_.DeleteCategory(category));
  EXPECT_FALSE(store_.FindCategory(category.sysId));
  ASSERT_EQ(messages_.messages.size(), 2u);
  EXPECT_EQ(messages_.messages[1],
            (Message{"Error", "Unable to Delete CategoriesDisk", MessageIcon::None}));
}

TEST_F(TokenStoreTest, CategoryInUseIsNotDeleted) {
  CategoryRecord category = addCategory("Used");
  addToken(category.sysId, "User token");

  EXPECT_FALSE(store_.DeleteCategory(category));
  ASSERT_EQ(messages_.messages.size(), 1u);
  EXPECT_EQ(messages_.messages[0],
            (Message{"Referential Integrity Delete Error",
                     "This record is referenced from the file CalcTokens. This record cannot be "
                     "deleted while these references exist.",
                     MessageIcon::Information}));
  // The refusal comes before either copy is touched: the category is still in memory and its row
  // still on disk.
  EXPECT_TRUE(store_.FindCategory(category.sysId));
  EXPECT_EQ(diskCategories().size(), 1u);

  // The no-category entry is protected the same way.
  addToken(kNoCategoryId, "Loose token");
  EXPECT_FALSE(store_.DeleteCategory(*store_.FindCategory(kNoCategoryId)));
  EXPECT_TRUE(store_.FindCategory(kNoCategoryId));
}

TEST_F(TokenStoreTest, CategoryKeyIgnoresLetterCaseForAsciiAndLatin1) {
  // "\xE9" is e acute, "\xC4" A umlaut, "\xE4" a umlaut.
  for (const char* name : {"zeta", "\xE9pice", "Alpha", "\xC4pfel", "beta", "ALPHA", "1st"})
    addCategory(name);

  std::vector<std::string> order;
  for (const CategoryRecord& category : store_.ListedCategories())
    order.push_back(category.decription);
  // Alpha and ALPHA are equal under the key, so their SysIDs, 4 and 7, decide. The accented names
  // follow zeta because their byte values lie above the ASCII letters.
  EXPECT_EQ(order, (std::vector<std::string>{"-- no category --", "1st", "Alpha", "ALPHA", "beta",
                                             "zeta", "\xC4pfel", "\xE9pice"}));

  ASSERT_TRUE(store_.FetchCategoryByKey(7, "alpha"));
  EXPECT_EQ(store_.CurrentCategory().decription, "Alpha");  // the lower SysID of the two
  ASSERT_TRUE(store_.FetchCategoryByKey(7, "\xE4PFEL"));
  EXPECT_EQ(store_.CurrentCategory().decription, "\xC4pfel");
  // The type is part of the key, and the name must match whole: neither type 8 nor the beginning
  // "alph" finds anything.
  EXPECT_FALSE(store_.FetchCategoryByKey(8, "alpha"));
  EXPECT_FALSE(store_.FetchCategoryByKey(7, "alph"));
}

TEST_F(TokenStoreTest, TextsAreKeptUpToTheirCapacityAndCutBeyond) {
  const std::string latin1 = "\xE9\xFF";  // stored as multi-byte UTF-8
  // With extra 0 each text just fits, for example 29 + 1 = 30 characters of name. With extra 1 it
  // is one too long, and the accented letter at the end is what gets cut.
  for (std::size_t extra : {0, 1}) {
    SCOPED_TRACE(extra);
    TokenRecord token;
    token.name = std::string(29 + extra, 'n') + latin1.substr(0, 1);
    token.description = std::string(99 + extra, 'd') + latin1.substr(1, 1);
    token.token = std::string(999 + extra, 't');
    ASSERT_TRUE(store_.InsertToken(token));
    // The record was inserted without a SysID, so the one assigned is read from the current
    // record.
    std::int32_t id = store_.CurrentToken().sysId;

    CategoryRecord category;
    category.categoryType = 7;
    category.decription = std::string(24 + extra, 'c') + latin1.substr(0, 1);
    ASSERT_TRUE(store_.InsertCategory(category));
    std::int32_t categoryId = store_.CurrentCategory().sysId;

    reopen();
    std::optional<TokenRecord> stored = store_.FindToken(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, token.name.substr(0, 30));
    EXPECT_EQ(stored->description, token.description.substr(0, 100));
    EXPECT_EQ(stored->token, token.token.substr(0, 999));
    EXPECT_EQ(store_.FindCategory(categoryId)->decription, category.decription.substr(0, 25));
  }
  // The file holds UTF-8, so other programs read the library as it is.
  auto rows = QueryFile(dir_.File("Formulas.ktb"), "SELECT Name FROM CalcTokens WHERE SysID = 1");
  ASSERT_EQ(rows.size(), 1u);
  // Capacity counts characters, not UTF-8 bytes: this name has 30 characters but takes 31 bytes in
  // the file.
  EXPECT_EQ(rows[0][0], std::string(29, 'n') + "\xC3\xA9");
}

// A file written by another program may hold texts of any length: each
// record is cut to its capacities as it is read, in every lookup and list.
TEST_F(TokenStoreTest, OversizedTextsInTheFilesAreCutWhereRecordsAreRead) {
  store_.Close();
  // 'é' is two bytes of UTF-8, '€' (outside Latin-1) three.
  ASSERT_EQ(ExecuteOnFile(dir_.File("Formulas.ktb"),
                          "INSERT INTO CalcTokens VALUES (1, 5, 0, 0, 0, 0, "
                          "printf('%.40000c', 'n'), 'é' || printf('%.200000c', 'd'), "
                          "replace(printf('%.2000000c', 'x'), 'x', '€'))"),
            0);
  ASSERT_EQ(ExecuteOnFile(dir_.File("category.ktb"),
                          "INSERT INTO CategoriesDisk VALUES (5, 7, "
                          "replace(printf('%.1000c', 'x'), 'x', 'é'), 0, 0, 0)"),
            0);
  ASSERT_TRUE(open()) << store_.LastError();
  const std::string expectedName(30, 'n');
  const std::string expectedDescription = "\xE9" + std::string(99, 'd');
  // Each euro sign becomes the single byte \x80 of Windows-1252, so 999 of them fill the capacity
  // although each took three bytes in the file.
  const std::string expectedToken(999, '\x80');
  const std::string expectedCategory(25, '\xE9');

  std::optional<TokenRecord> found = store_.FindToken(1);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, expectedName);
  EXPECT_EQ(found->description, expectedDescription);
  EXPECT_EQ(found->token, expectedToken);
  std::vector<TokenRow> rows = store_.TokensInCategoryOrder();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].token, *found);
  ASSERT_TRUE(rows[0].category);
  EXPECT_EQ(rows[0].category->decription, expectedCategory);
  ASSERT_EQ(store_.ListedCategories().size(), 2u);
  // The cut name finds the category, so the key is built from the text after cutting.
  EXPECT_TRUE(store_.FetchCategoryByKey(7, expectedCategory));
}

// Another program reading the file (the sqlite3 tool, a backup) holds off a
// save only until it lets go.
TEST_F(TokenStoreTest, SaveWaitsForAReaderOfTheFile) {
  for (const char* file : {"Formulas.ktb", "category.ktb"}) {
    SCOPED_TRACE(file);
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dir_.File(file).c_str(), &reader, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    // BEGIN alone takes no lock in SQLite; the SELECT starts the read that stands in the way of a
    // writer until COMMIT.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    std::thread release([reader] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    });
    TokenRecord token;
    token.name = "saved";
    // Must outlast the 300 ms of the reader. Use EXPECT until the join: leaving the test with the
    // thread still joinable would end the program.
    EXPECT_TRUE(store_.InsertToken(token)) << store_.LastError();
    CategoryRecord category{0, 7, std::string("saved ") + file, 0, 0, 0};
    EXPECT_TRUE(store_.InsertCategory(category));
    release.join();
    sqlite3_close(reader);
  }
  reopen();
  EXPECT_EQ(store_.TokenCount(), 2);
  EXPECT_EQ(diskCategories().size(), 2u);
}

// A library that cannot be opened at all (a directory that cannot be
// written, a full disk) is reported once, with the file and the reason.
TEST_F(TokenStoreTest, LibraryThatCannotBeOpenedIsReportedWithItsPathAndReason) {
  store_.Close();
  const std::string missing = dir_.File("gone");
  // The directory does not exist and is not created. Opening stops with one message, not one for
  // each file.
  EXPECT_FALSE(store_.OpenTokenStore(missing, kUncatFg, kUncatBg, messages_));
  EXPECT_FALSE(store_.IsOpen());
  ASSERT_EQ(messages_.messages.size(), 1u);
  const Message& message = messages_.messages[0];
  EXPECT_EQ(message.title, "Token library");
  EXPECT_NE(message.text.find(missing + "/Formulas.ktb"), std::string::npos) << message.text;
  EXPECT_NE(message.text.find("No such file or directory"), std::string::npos) << message.text;
}

TEST_F(TokenStoreTest, SysIdsFollowTheHighestAndPrimedIdsAreHeldUntilReleased) {
  for (int i = 0; i < 3; ++i)
    addToken(0, "t" + std::to_string(i));
  // Leaves a gap at 2 that is not filled again: the highest id is 3, so priming gives 4.
  ASSERT_TRUE(store_.DeleteToken(*store_.FindToken(2)));
  ASSERT_TRUE(store_.PrimeToken());
  EXPECT_EQ(store_.CurrentToken().sysId, 4);
  ASSERT_TRUE(store_.PrimeToken());  // while 4 is being edited elsewhere
  EXPECT_EQ(store_.CurrentToken().sysId, 5);
  // Releases only the latest reservation, 5, which the next priming hands out again; 4 stays held.
  store_.ReleasePrimedToken();
  ASSERT_TRUE(store_.PrimeToken());
  EXPECT_EQ(store_.CurrentToken().sysId, 5);

  ASSERT_TRUE(store_.PrimeCategory());
  EXPECT_EQ(store_.CurrentCategory().sysId, 2);
  store_.ReleasePrimedCategory();
  EXPECT_EQ(addCategory("Next").sysId, 2);
}

TEST_F(TokenStoreTest, HighestPossibleSysIdInAFileLeavesNoNextIdInsteadOfWrapping) {
  store_.Close();
  // 2147483647 is the largest 32-bit signed value, so adding one would overflow.
  ASSERT_EQ(
      ExecuteOnFile(dir_.File("Formulas.ktb"),
                    "INSERT INTO CalcTokens VALUES (2147483647, 0, 0, 0, 0, 0, 'last', '', '')"),
      0);
  ASSERT_EQ(ExecuteOnFile(dir_.File("category.ktb"),
                          "INSERT INTO CategoriesDisk VALUES (2147483647, 7, 'Last', 0, 0, 0)"),
            0);
  ASSERT_TRUE(open());

  EXPECT_FALSE(store_.PrimeToken());
  EXPECT_EQ(store_.LastError(), "No free SysID is left");
  // A record with SysID 0 needs a new id, so the insert fails just as priming does and the counts
  // below stay unchanged.
  EXPECT_FALSE(store_.InsertToken(TokenRecord{}));
  EXPECT_FALSE(store_.PrimeCategory());
  EXPECT_FALSE(store_.InsertCategory(CategoryRecord{0, 7, "More", 0, 0, 0}));
  EXPECT_EQ(store_.TokenCount(), 1);
  EXPECT_EQ(store_.ListedCategories().size(), 2u);
}

TEST_F(TokenStoreTest, TokenWritesAndLookups) {
  TokenRecord token = addToken(0, "Mine");
  token.description = "Changed";
  token.lrScroll = 1;
  ASSERT_TRUE(store_.UpdateToken(token));
  reopen();
  ASSERT_TRUE(store_.FetchToken(token.sysId));
  EXPECT_EQ(store_.CurrentToken(), token);

  TokenRecord missing = token;
  missing.sysId = 99;
  // Update and delete report a missing token by returning false and do not create it.
  EXPECT_FALSE(store_.UpdateToken(missing));
  EXPECT_FALSE(store_.DeleteToken(missing));
  EXPECT_FALSE(store_.FetchToken(99));
  EXPECT_FALSE(store_.LastError().empty());

  ASSERT_TRUE(store_.DeleteToken(token));
  EXPECT_EQ(store_.TokenCount(), 0);
  // A record with a taken SysID is refused, not overwritten.
  addToken(0, "First");
  TokenRecord clash;
  clash.sysId = 1;
  clash.name = "Clash";
  EXPECT_FALSE(store_.InsertToken(clash));
  EXPECT_EQ(store_.FindToken(1)->name, "First");
}

TEST_F(TokenStoreTest, TokensIterateInCategoryKeyOrderJoinedWithTheirCategory) {
  CategoryRecord later = addCategory("Later");  // SysID 2
  CategoryRecord first = addCategory("First");  // SysID 3
  addToken(first.sysId, "a");
  addToken(later.sysId, "b");
  addToken(0, "c");
  addToken(first.sysId, "d");
  addToken(kNoCategoryId, "e");
  addToken(42, "f");

  std::vector<std::pair<std::string, std::string>> seen;
  for (const TokenRow& row : store_.TokensInCategoryOrder())
    seen.emplace_back(row.token.name, row.category ? row.category->decription : "(none)");
  // Rows are ordered by category number, not name: -7, 0, 2, 3, 42. Within category 3, "a" comes
  // before "d" by SysID. Numbers 0 and 42 have no category record, so their tokens are listed with
  // none.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"e", "-- no category --"},
                                                                    {"c", "(none)"},
                                                                    {"b", "Later"},
                                                                    {"a", "First"},
                                                                    {"d", "First"},
                                                                    {"f", "(none)"}}));
}

TEST_F(TokenStoreTest, ClosedStoreRefusesEveryOperation) {
  store_.Close();
  EXPECT_FALSE(store_.IsOpen());
  EXPECT_FALSE(store_.PrimeToken());
  EXPECT_FALSE(store_.InsertCategory(CategoryRecord{}));
  // -1 tells a closed store from an open one without tokens, which gives 0.
  EXPECT_EQ(store_.TokenCount(), -1);
  EXPECT_TRUE(store_.TokensInCategoryOrder().empty());
  EXPECT_EQ(store_.LastError(), "The token library is not open");
}

}  // namespace
}  // namespace zorv::tokens
