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

constexpr Colour kUncatFg = 0x112233;
constexpr Colour kUncatBg = 0xCCDDEE;

class TokenStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(open()) << store.LastError(); }

  bool open(Colour fg = kUncatFg, Colour bg = kUncatBg) {
    return store.OpenTokenStore(dir.Path(), fg, bg, messages);
  }
  void reopen() {
    store.Close();
    ASSERT_TRUE(open()) << store.LastError();
  }

  CategoryRecord addCategory(const std::string& name, Colour back = kWhite) {
    EXPECT_TRUE(store.PrimeCategory());
    CategoryRecord category = store.CurrentCategory();
    category.categoryType = kListedCategoryType;
    category.decription = name;
    category.backColor = back;
    EXPECT_TRUE(store.InsertCategory(category)) << store.LastError();
    return store.CurrentCategory();
  }

  TokenRecord addToken(std::int32_t category, const std::string& name) {
    EXPECT_TRUE(store.PrimeToken());
    TokenRecord token = store.CurrentToken();
    token.category = category;
    token.name = name;
    EXPECT_TRUE(store.InsertToken(token)) << store.LastError();
    return store.CurrentToken();
  }

  // (SysID, Decription) of every CategoriesDisk row, read from the file.
  std::vector<std::vector<std::string>> diskCategories() {
    return QueryFile(dir.File("category.ktb"),
                     "SELECT SysID, Decription FROM CategoriesDisk ORDER BY SysID");
  }

  TempDirectory dir;
  RecordingMessageSink messages;
  TokenStore store;
};

TEST_F(TokenStoreTest, FirstOpenCreatesBothFilesAndHoldsOnlyTheReservedEntries) {
  EXPECT_TRUE(std::filesystem::exists(dir.File("Formulas.ktb")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("category.ktb")));
  EXPECT_EQ(store.TokenCount(), 0);
  EXPECT_TRUE(diskCategories().empty());

  std::vector<CategoryRecord> listed = store.ListedCategories();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0], (CategoryRecord{-7, 7, "-- no category --", kUncatFg, kUncatBg, 0}));
  EXPECT_EQ(store.CurrentCategory(), listed[0]);
  std::optional<CategoryRecord> hidden = store.FindCategory(1);
  ASSERT_TRUE(hidden);
  EXPECT_EQ(*hidden, (CategoryRecord{1, 8, "-- no category --", 0, 0xFFFFFF, 1}));

  ASSERT_TRUE(store.PrimeCategory());
  EXPECT_EQ(store.CurrentCategory(), (CategoryRecord{2, 7, "", 0, 0xFFFFFF, 0}));
  // A category added from the primed record, as the category form does, is listed.
  store.CurrentCategory().decription = "Mine";
  ASSERT_TRUE(store.InsertCategory());
  EXPECT_EQ(store.ListedCategories().size(), 2u);
  ASSERT_TRUE(store.PrimeToken());
  TokenRecord blank;
  blank.sysId = 1;
  EXPECT_EQ(store.CurrentToken(), blank);
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(TokenStoreTest, LoadingSkipsDiskCategoriesWithoutNameOrWithAReservedId) {
  store.Close();
  ASSERT_EQ(ExecuteOnFile(dir.File("category.ktb"),
                          "INSERT INTO CategoriesDisk VALUES (0, 7, 'Zero id', 0, 0, 0);"
                          "INSERT INTO CategoriesDisk VALUES (1, 7, 'Takes reserved', 0, 0, 0);"
                          "INSERT INTO CategoriesDisk VALUES (3, 7, 'Kept', 255, 65280, 1);"
                          "INSERT INTO CategoriesDisk VALUES (4, 7, '', 0, 0, 0);"
                          "INSERT INTO CategoriesDisk VALUES (5, 7, '   ', 0, 0, 0);"),
            0);
  ASSERT_TRUE(open());

  std::vector<CategoryRecord> listed = store.ListedCategories();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[1], (CategoryRecord{3, 7, "Kept", 255, 65280, 1}));
  EXPECT_EQ(store.FindCategory(1)->categoryType, kReservedCategoryType);
  EXPECT_FALSE(store.FindCategory(0));
  EXPECT_FALSE(store.FindCategory(4));
  // Ids held by unloaded disk records are not handed out again.
  ASSERT_TRUE(store.PrimeCategory());
  EXPECT_EQ(store.CurrentCategory().sysId, 6);
}

TEST_F(TokenStoreTest, NoCategoryEntryTakesTheColoursOfEachOpenAndNeverReachesTheDisk) {
  store.Close();
  ASSERT_TRUE(open(0x0000FF, 0x00FF00));
  std::optional<CategoryRecord> entry = store.FindCategory(-7);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->foreColor, 0x0000FF);
  EXPECT_EQ(entry->backColor, 0x00FF00);

  entry->foreColor = 5;
  ASSERT_TRUE(store.UpdateCategory(*entry));
  ASSERT_TRUE(store.SyncNoCategoryColors());
  EXPECT_EQ(store.FindCategory(-7)->foreColor, 0x0000FF);
  EXPECT_TRUE(diskCategories().empty());
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(TokenStoreTest, CategoryWritesAreMirroredToTheDisk) {
  CategoryRecord category = addCategory("Finance", 0x123456);
  EXPECT_EQ(category.sysId, 2);
  EXPECT_EQ(diskCategories(), (std::vector<std::vector<std::string>>{{"2", "Finance"}}));

  category.decription = "Money";
  category.hidden = 1;
  ASSERT_TRUE(store.UpdateCategory(category));
  reopen();
  EXPECT_EQ(store.FindCategory(2), (CategoryRecord{2, 7, "Money", 0, 0x123456, 1}));

  // A name of "-- no category --" stays in memory; the disk keeps the old one.
  category.decription = "-- no category --";
  ASSERT_TRUE(store.UpdateCategory(category));
  EXPECT_EQ(store.FindCategory(2)->decription, "-- no category --");
  EXPECT_EQ(diskCategories(), (std::vector<std::vector<std::string>>{{"2", "Money"}}));

  ASSERT_TRUE(store.FetchCategoryById(2));
  store.CurrentCategory().decription = "Money";
  ASSERT_TRUE(store.UpdateCategory());
  ASSERT_TRUE(store.DeleteCategory());
  EXPECT_FALSE(store.FindCategory(2));
  EXPECT_TRUE(diskCategories().empty());
  EXPECT_TRUE(messages.messages.empty());
}

TEST_F(TokenStoreTest, MissingDiskCopyIsReportedAndTheMemoryWriteStillHappens) {
  CategoryRecord category = addCategory("Physics");
  ASSERT_EQ(ExecuteOnFile(dir.File("category.ktb"), "DELETE FROM CategoriesDisk"), 0);

  category.decription = "Chemistry";
  EXPECT_TRUE(store.UpdateCategory(category));
  EXPECT_EQ(store.FindCategory(category.sysId)->decription, "Chemistry");
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0],
            (Message{"ERROR", "Unable to find Disk record to Categories ID = 2.||Record not found",
                     MessageIcon::Information}));

  EXPECT_TRUE(store.DeleteCategory(category));
  EXPECT_FALSE(store.FindCategory(category.sysId));
  ASSERT_EQ(messages.messages.size(), 2u);
  EXPECT_EQ(messages.messages[1],
            (Message{"Error", "Unable to Delete CategoriesDisk", MessageIcon::None}));
}

TEST_F(TokenStoreTest, CategoryInUseIsNotDeleted) {
  CategoryRecord category = addCategory("Used");
  addToken(category.sysId, "User token");

  EXPECT_FALSE(store.DeleteCategory(category));
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0],
            (Message{"Referential Integrity Delete Error",
                     "This record is referenced from the file CalcTokens. This record cannot be "
                     "deleted while these references exist.",
                     MessageIcon::Information}));
  EXPECT_TRUE(store.FindCategory(category.sysId));
  EXPECT_EQ(diskCategories().size(), 1u);

  // The no-category entry is protected the same way.
  addToken(kNoCategoryId, "Loose token");
  EXPECT_FALSE(store.DeleteCategory(*store.FindCategory(kNoCategoryId)));
  EXPECT_TRUE(store.FindCategory(kNoCategoryId));
}

TEST_F(TokenStoreTest, CategoryKeyIgnoresLetterCaseForAsciiAndLatin1) {
  // "\xE9" is e acute, "\xC4" A umlaut, "\xE4" a umlaut.
  for (const char* name : {"zeta", "\xE9pice", "Alpha", "\xC4pfel", "beta", "ALPHA", "1st"})
    addCategory(name);

  std::vector<std::string> order;
  for (const CategoryRecord& category : store.ListedCategories())
    order.push_back(category.decription);
  EXPECT_EQ(order, (std::vector<std::string>{"-- no category --", "1st", "Alpha", "ALPHA", "beta",
                                             "zeta", "\xC4pfel", "\xE9pice"}));

  ASSERT_TRUE(store.FetchCategoryByKey(7, "alpha"));
  EXPECT_EQ(store.CurrentCategory().decription, "Alpha");  // the lower SysID of the two
  ASSERT_TRUE(store.FetchCategoryByKey(7, "\xE4PFEL"));
  EXPECT_EQ(store.CurrentCategory().decription, "\xC4pfel");
  EXPECT_FALSE(store.FetchCategoryByKey(8, "alpha"));
  EXPECT_FALSE(store.FetchCategoryByKey(7, "alph"));
}

TEST_F(TokenStoreTest, TextsAreKeptUpToTheirCapacityAndCutBeyond) {
  const std::string latin1 = "\xE9\xFF";  // stored as multi-byte UTF-8
  for (std::size_t extra : {0, 1}) {
    SCOPED_TRACE(extra);
    TokenRecord token;
    token.name = std::string(29 + extra, 'n') + latin1.substr(0, 1);
    token.description = std::string(99 + extra, 'd') + latin1.substr(1, 1);
    token.token = std::string(999 + extra, 't');
    ASSERT_TRUE(store.InsertToken(token));
    std::int32_t id = store.CurrentToken().sysId;

    CategoryRecord category;
    category.categoryType = 7;
    category.decription = std::string(24 + extra, 'c') + latin1.substr(0, 1);
    ASSERT_TRUE(store.InsertCategory(category));
    std::int32_t categoryId = store.CurrentCategory().sysId;

    reopen();
    std::optional<TokenRecord> stored = store.FindToken(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, token.name.substr(0, 30));
    EXPECT_EQ(stored->description, token.description.substr(0, 100));
    EXPECT_EQ(stored->token, token.token.substr(0, 999));
    EXPECT_EQ(store.FindCategory(categoryId)->decription, category.decription.substr(0, 25));
  }
  // The file holds UTF-8, so other programs read the library as it is.
  auto rows = QueryFile(dir.File("Formulas.ktb"), "SELECT Name FROM CalcTokens WHERE SysID = 1");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], std::string(29, 'n') + "\xC3\xA9");
}

// A file written by another program may hold texts of any length: each
// record is cut to its capacities as it is read, in every lookup and list.
TEST_F(TokenStoreTest, OversizedTextsInTheFilesAreCutWhereRecordsAreRead) {
  store.Close();
  // 'é' is two bytes of UTF-8, '€' (outside Latin-1) three.
  ASSERT_EQ(ExecuteOnFile(dir.File("Formulas.ktb"),
                          "INSERT INTO CalcTokens VALUES (1, 5, 0, 0, 0, 0, "
                          "printf('%.40000c', 'n'), 'é' || printf('%.200000c', 'd'), "
                          "replace(printf('%.2000000c', 'x'), 'x', '€'))"),
            0);
  ASSERT_EQ(ExecuteOnFile(dir.File("category.ktb"),
                          "INSERT INTO CategoriesDisk VALUES (5, 7, "
                          "replace(printf('%.1000c', 'x'), 'x', 'é'), 0, 0, 0)"),
            0);
  ASSERT_TRUE(open()) << store.LastError();
  const std::string expectedName(30, 'n');
  const std::string expectedDescription = "\xE9" + std::string(99, 'd');
  const std::string expectedToken(999, '?');
  const std::string expectedCategory(25, '\xE9');

  std::optional<TokenRecord> found = store.FindToken(1);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, expectedName);
  EXPECT_EQ(found->description, expectedDescription);
  EXPECT_EQ(found->token, expectedToken);
  std::vector<TokenRow> rows = store.TokensInCategoryOrder();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].token, *found);
  ASSERT_TRUE(rows[0].category);
  EXPECT_EQ(rows[0].category->decription, expectedCategory);
  ASSERT_EQ(store.ListedCategories().size(), 2u);
  EXPECT_TRUE(store.FetchCategoryByKey(7, expectedCategory));
}

// Another program reading the file (the sqlite3 tool, a backup) holds off a
// save only until it lets go.
TEST_F(TokenStoreTest, SaveWaitsForAReaderOfTheFile) {
  for (const char* file : {"Formulas.ktb", "category.ktb"}) {
    SCOPED_TRACE(file);
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(dir.File(file).c_str(), &reader, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_schema;", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    std::thread release([reader] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    });
    TokenRecord token;
    token.name = "saved";
    EXPECT_TRUE(store.InsertToken(token)) << store.LastError();
    CategoryRecord category{0, 7, std::string("saved ") + file, 0, 0, 0};
    EXPECT_TRUE(store.InsertCategory(category));
    release.join();
    sqlite3_close(reader);
  }
  reopen();
  EXPECT_EQ(store.TokenCount(), 2);
  EXPECT_EQ(diskCategories().size(), 2u);
}

// A library that cannot be opened at all (a directory that cannot be
// written, a full disk) is reported once, with the file and the reason.
TEST_F(TokenStoreTest, LibraryThatCannotBeOpenedIsReportedWithItsPathAndReason) {
  store.Close();
  const std::string missing = dir.File("gone");
  EXPECT_FALSE(store.OpenTokenStore(missing, kUncatFg, kUncatBg, messages));
  EXPECT_FALSE(store.IsOpen());
  ASSERT_EQ(messages.messages.size(), 1u);
  const Message& message = messages.messages[0];
  EXPECT_EQ(message.title, "Token library");
  EXPECT_NE(message.text.find(missing + "/Formulas.ktb"), std::string::npos) << message.text;
  EXPECT_NE(message.text.find("No such file or directory"), std::string::npos) << message.text;
}

TEST_F(TokenStoreTest, SysIdsFollowTheHighestAndPrimedIdsAreHeldUntilReleased) {
  for (int i = 0; i < 3; ++i)
    addToken(0, "t" + std::to_string(i));
  ASSERT_TRUE(store.DeleteToken(*store.FindToken(2)));
  ASSERT_TRUE(store.PrimeToken());
  EXPECT_EQ(store.CurrentToken().sysId, 4);
  ASSERT_TRUE(store.PrimeToken());  // while 4 is being edited elsewhere
  EXPECT_EQ(store.CurrentToken().sysId, 5);
  store.ReleasePrimedToken();
  ASSERT_TRUE(store.PrimeToken());
  EXPECT_EQ(store.CurrentToken().sysId, 5);

  ASSERT_TRUE(store.PrimeCategory());
  EXPECT_EQ(store.CurrentCategory().sysId, 2);
  store.ReleasePrimedCategory();
  EXPECT_EQ(addCategory("Next").sysId, 2);
}

TEST_F(TokenStoreTest, HighestPossibleSysIdInAFileLeavesNoNextIdInsteadOfWrapping) {
  store.Close();
  ASSERT_EQ(
      ExecuteOnFile(dir.File("Formulas.ktb"),
                    "INSERT INTO CalcTokens VALUES (2147483647, 0, 0, 0, 0, 0, 'last', '', '')"),
      0);
  ASSERT_EQ(ExecuteOnFile(dir.File("category.ktb"),
                          "INSERT INTO CategoriesDisk VALUES (2147483647, 7, 'Last', 0, 0, 0)"),
            0);
  ASSERT_TRUE(open());

  EXPECT_FALSE(store.PrimeToken());
  EXPECT_EQ(store.LastError(), "No free SysID is left");
  EXPECT_FALSE(store.InsertToken(TokenRecord{}));
  EXPECT_FALSE(store.PrimeCategory());
  EXPECT_FALSE(store.InsertCategory(CategoryRecord{0, 7, "More", 0, 0, 0}));
  EXPECT_EQ(store.TokenCount(), 1);
  EXPECT_EQ(store.ListedCategories().size(), 2u);
}

TEST_F(TokenStoreTest, TokenWritesAndLookups) {
  TokenRecord token = addToken(0, "Mine");
  token.description = "Changed";
  token.lrScroll = 1;
  ASSERT_TRUE(store.UpdateToken(token));
  reopen();
  ASSERT_TRUE(store.FetchToken(token.sysId));
  EXPECT_EQ(store.CurrentToken(), token);

  TokenRecord missing = token;
  missing.sysId = 99;
  EXPECT_FALSE(store.UpdateToken(missing));
  EXPECT_FALSE(store.DeleteToken(missing));
  EXPECT_FALSE(store.FetchToken(99));
  EXPECT_FALSE(store.LastError().empty());

  ASSERT_TRUE(store.DeleteToken(token));
  EXPECT_EQ(store.TokenCount(), 0);
  // A record with a taken SysID is refused, not overwritten.
  addToken(0, "First");
  TokenRecord clash;
  clash.sysId = 1;
  clash.name = "Clash";
  EXPECT_FALSE(store.InsertToken(clash));
  EXPECT_EQ(store.FindToken(1)->name, "First");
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
  for (const TokenRow& row : store.TokensInCategoryOrder())
    seen.emplace_back(row.token.name, row.category ? row.category->decription : "(none)");
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{{"e", "-- no category --"},
                                                                    {"c", "(none)"},
                                                                    {"b", "Later"},
                                                                    {"a", "First"},
                                                                    {"d", "First"},
                                                                    {"f", "(none)"}}));
}

TEST_F(TokenStoreTest, ClosedStoreRefusesEveryOperation) {
  store.Close();
  EXPECT_FALSE(store.IsOpen());
  EXPECT_FALSE(store.PrimeToken());
  EXPECT_FALSE(store.InsertCategory(CategoryRecord{}));
  EXPECT_EQ(store.TokenCount(), -1);
  EXPECT_TRUE(store.TokensInCategoryOrder().empty());
  EXPECT_EQ(store.LastError(), "The token library is not open");
}

}  // namespace
}  // namespace zorv::tokens
