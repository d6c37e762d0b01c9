// What a damaged library file still holds comes back into the fresh file
// that replaces it, with its SysIDs and links; damage that appears while the
// library is open is found before the next write goes into the file.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/tests/WholeFile.h"
#include "tokens/LibrarySalvage.h"
#include "tokens/StandardTokens.h"
#include "tokens/TokenRowList.h"
#include "tokens/TokenStore.h"
#include "tokens/tests/TokenTestSupport.h"

namespace zorv::tokens {
namespace {

using testing::ExecuteOnFile;
using testing::FilesStartingWith;
using testing::OverwriteInPlace;
using testing::QueryFile;
using testing::TempDirectory;

using Rows = std::vector<std::vector<std::string>>;

constexpr int kUserCategories = 400;
constexpr int kCategories = 6 + kUserCategories;

// The 55 standard tokens, 400 user categories (SysID 8 on) and 3,001 user
// tokens spread over all categories.
void MakeLibrary(const TempDirectory& dir) {
  {
    RecordingMessageSink messages;
    TokenStore store;
    ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, 0xFFFFFF, messages));
    SeedStandardTokens(store, messages);
    ASSERT_TRUE(messages.messages.empty());
  }
  ASSERT_EQ(ExecuteOnFile(dir.File("category.ktb"),
                          "WITH RECURSIVE n(i) AS (SELECT 8 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < 407) INSERT INTO CategoriesDisk SELECT i, 7, "
                          "'category ' || i, i, 16777215 - i, 0 FROM n"),
            SQLITE_OK);
  ASSERT_EQ(ExecuteOnFile(dir.File("Formulas.ktb"),
                          "WITH RECURSIVE n(i) AS (SELECT 56 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < 3056) INSERT INTO CalcTokens SELECT i, 2 + i % 406, 0, "
                          "i % 7, 0, 0, 'token ' || i, 'about ' || i, "
                          "printf('%d * 2 {%.*c}', i, 200 + i % 300, 'x') FROM n"),
            SQLITE_OK);
}

Rows AllTokens(const std::string& path) {
  return QueryFile(path,
                   "SELECT SysID, Category, Protected, LeftArrow, LRScroll, UDScroll, Name, "
                   "Description, Token FROM CalcTokens ORDER BY SysID");
}
Rows AllCategories(const std::string& path) {
  return QueryFile(path, "SELECT * FROM CategoriesDisk ORDER BY SysID");
}

// Each row of `now` is a row of `before`, unchanged.
void ExpectSubset(const Rows& now, const Rows& before) {
  std::map<std::string, std::vector<std::string>> byId;
  for (const std::vector<std::string>& row : before)
    byId.emplace(row[0], row);
  for (const std::vector<std::string>& row : now) {
    auto found = byId.find(row[0]);
    ASSERT_NE(found, byId.end()) << "SysID " << row[0];
    EXPECT_EQ(row, found->second);
  }
}

// Every token's category is in Categories.
void ExpectEveryTokenHasItsCategory(TokenStore& store) {
  std::set<std::int32_t> missing;
  store.ForEachTokenInCategoryOrder([&](const TokenRecord& token, const CategoryRecord* category) {
    if (category == nullptr && token.category != 0)  // 0: none was chosen
      missing.insert(token.category);
  });
  EXPECT_TRUE(missing.empty()) << missing.size() << " categories missing, the first "
                               << *missing.begin();
}

struct FileCase {
  const char* label;
  const char* file;
  Rows (*rows)(const std::string& path);
};
const FileCase kFiles[] = {
    {"tokens", "Formulas.ktb", AllTokens},
    {"categories", "category.ktb", AllCategories},
};

// Damage written into a file while the store has it open (three 3,000-byte
// runs, SQLite's change counter untouched) is found before the next write
// goes into it. The damaged file is kept as it was; the fresh one holds
// every row, those the damaged file lost coming from what the store holds in
// memory (the listed tokens, Categories), and then the write.
TEST(LibrarySalvageTest, DamageWhileOpenIsFoundBeforeTheNextWriteAndNothingIsLost) {
  for (const FileCase& file : kFiles) {
    SCOPED_TRACE(file.label);
    TempDirectory dir;
    MakeLibrary(dir);
    if (HasFatalFailure())
      return;
    const Rows before = file.rows(dir.File(file.file));
    RecordingMessageSink messages;
    TokenStore store;
    ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, 0xFFFFFF, messages));
    ASSERT_NE(store.TokenRows(), nullptr);  // the browser lists them
    ASSERT_EQ(store.TokenRows()->Size(), 3056u);

    const std::string path = dir.File(file.file);
    const std::size_t size = ReadWholeFile(path).size();
    for (int i = 1; i <= 3; ++i)
      OverwriteInPlace(path, size * i / 4, std::string(3000, '\x5A'));
    const std::string damaged = ReadWholeFile(path);

    TokenRecord token;
    token.name = "written after the damage";
    ASSERT_TRUE(store.InsertToken(token)) << store.LastError();
    ASSERT_TRUE(store.InsertCategory(CategoryRecord{0, 7, "made after the damage", 0, 0, 0}));
    std::vector<std::filesystem::path> kept =
        FilesStartingWith(dir.Path(), std::string(file.file) + ".damaged-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(ReadWholeFile(kept[0]), damaged) << "nothing was written into the damaged file";
    ASSERT_EQ(messages.messages.size(), 1u);
    const std::size_t rowCount = file.rows == AllTokens ? 3056 : kCategories;
    EXPECT_NE(messages.messages[0].text.find("|" + std::to_string(rowCount) + " " + file.label +
                                             " were recovered into it, 0 could not be read."),
              std::string::npos)
        << messages.messages[0].text;
    EXPECT_EQ(store.TokenRows()->Size(), 3057u);
    store.Close();

    ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, 0xFFFFFF, messages));
    EXPECT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(store.TokenCount(), 3057);
    EXPECT_TRUE(store.FetchCategoryByKey(7, "made after the damage"));
    Rows now = file.rows(path);
    now.erase(std::remove_if(now.begin(), now.end(),
                             [](const std::vector<std::string>& row) {
                               return std::find(row.begin(), row.end(),
                                                "written after the damage") != row.end() ||
                                      std::find(row.begin(), row.end(), "made after the damage") !=
                                          row.end();
                             }),
              now.end());
    ASSERT_EQ(now.size(), before.size());
    for (std::size_t i = 0; i < now.size(); ++i)
      ASSERT_EQ(now[i], before[i]) << i;
    ExpectEveryTokenHasItsCategory(store);
  }
}

// The start of the page that holds `text`.
std::size_t PageHolding(const std::string& path, const std::string& text) {
  const std::string bytes = ReadWholeFile(path);
  const std::size_t at = bytes.find(text);
  EXPECT_NE(at, std::string::npos) << text;
  return at == std::string::npos ? 0 : at / 4096 * 4096;
}

struct OpeningCase {
  const char* label;
  const char* file;
  const char* text;         // the page holding it is overwritten
  std::int32_t standardId;  // the standard row lost with it
  Rows (*rows)(const std::string& path);
  std::size_t total;
};

// Damage found when the library opens: every row that can still be read is
// recovered unchanged with its SysID, the rows lost are counted, and the lost
// standard rows come back under their SysIDs, so the tokens that point at
// them keep their links.
TEST(LibrarySalvageTest, DamageAtOpeningRecoversWhatCanBeReadAndRestoresLostStandardRows) {
  const OpeningCase cases[] = {
      {"token Pi", "Formulas.ktb", "The value of Pi = ", 23, AllTokens, 3056},
      {"category Trigonometry", "category.ktb", "Trigonometry", 4, AllCategories, kCategories},
  };
  for (const OpeningCase& c : cases) {
    SCOPED_TRACE(c.label);
    TempDirectory dir;
    MakeLibrary(dir);
    if (HasFatalFailure())
      return;
    const std::string path = dir.File(c.file);
    const Rows before = c.rows(path);
    OverwriteInPlace(path, PageHolding(path, c.text), std::string(4096, '\x5A'));

    RecordingMessageSink messages;
    TokenStore store;
    ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, 0xFFFFFF, messages));
    ASSERT_EQ(messages.messages.size(), 1u);
    const std::string& text = messages.messages[0].text;
    const std::size_t recoveredAt = text.find(" were recovered into it, ");
    ASSERT_NE(recoveredAt, std::string::npos) << text;
    const std::size_t lineStart = text.rfind('|', recoveredAt) + 1;
    const std::size_t recovered = std::stoul(text.substr(lineStart));
    const std::size_t lost = std::stoul(text.substr(text.find(", ", recoveredAt) + 2));
    EXPECT_GT(recovered, c.total / 2);
    EXPECT_GT(lost, 0u);
    EXPECT_EQ(recovered + lost, c.total) << text;
    EXPECT_NE(text.find("standard categories and tokens that were lost have been added again"),
              std::string::npos)
        << text;

    const Rows now = c.rows(path);
    ExpectSubset(now, before);
    EXPECT_GT(now.size(), recovered) << "the lost standard rows are back";
    // Every standard row is there as the seed made it, with its SysID.
    const std::int32_t standardCount = c.rows == AllTokens ? 55 : 7;
    for (const std::vector<std::string>& row : before)
      if (std::stoi(row[0]) <= standardCount) {
        EXPECT_NE(std::find(now.begin(), now.end(), row), now.end()) << "SysID " << row[0];
      }
    EXPECT_NE(std::find_if(now.begin(), now.end(),
                           [&](const auto& row) { return row[0] == std::to_string(c.standardId); }),
              now.end());
    for (std::int32_t id = 1; id <= 55; ++id) {
      std::optional<TokenRecord> token = store.FindToken(id);
      ASSERT_TRUE(token.has_value()) << id;
      EXPECT_TRUE(store.FindCategory(token->category).has_value()) << id;
    }
  }
}

// A damaged page high in a b-tree cuts SQLite off from every page beneath
// it; those are read from the pages themselves, so only the rows the damaged
// page held are lost: in the token table, whose interior pages hold rows,
// just those; in the category table, whose interior pages hold none, none.
TEST(LibrarySalvageTest, DamagedInteriorPageLosesOnlyItsOwnRows) {
  const struct {
    const char* file;
    const char* table;
    const char* rowsName;
    std::size_t total;
  } cases[] = {
      {"Formulas.ktb", "CalcTokens", "tokens", 3056},
      {"category.ktb", "CategoriesDisk", "categories", kCategories},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    TempDirectory dir;
    MakeLibrary(dir);
    if (HasFatalFailure())
      return;
    const std::string path = dir.File(c.file);
    // The root, an interior page with every other page beneath it, and the
    // rows it holds.
    const Rows interior =
        QueryFile(path, std::string("SELECT pageno, ncell FROM dbstat WHERE name = '") + c.table +
                            "' AND pagetype = 'internal' ORDER BY path LIMIT 1");
    ASSERT_EQ(interior.size(), 1u);
    const std::size_t page = std::stoul(interior[0][0]);
    const std::size_t held = c.file == std::string("Formulas.ktb") ? std::stoul(interior[0][1]) : 0;
    OverwriteInPlace(path, (page - 1) * 4096, std::string(4096, '\x5A'));

    RecordingMessageSink messages;
    TokenStore store;
    ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, 0xFFFFFF, messages));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].text.find("|" + std::to_string(c.total - held) + " " +
                                             c.rowsName + " were recovered into it, " +
                                             std::to_string(held) + " could not be read."),
              std::string::npos)
        << messages.messages[0].text;
  }
}

// The walk over positions 0..n: `bad` rows fail when read or sought.
struct WalkCase {
  const char* label;
  std::vector<std::uint64_t> rows;
  std::set<std::uint64_t> bad;
};

std::vector<std::uint64_t> Range(std::uint64_t first, std::uint64_t last) {
  std::vector<std::uint64_t> rows;
  for (std::uint64_t i = first; i <= last; ++i)
    rows.push_back(i);
  return rows;
}

std::set<std::uint64_t> Set(std::initializer_list<std::pair<std::uint64_t, std::uint64_t>> ranges) {
  std::set<std::uint64_t> rows;
  for (auto [first, last] : ranges)
    for (std::uint64_t i = first; i <= last; ++i)
      rows.insert(i);
  return rows;
}

TEST(LibrarySalvageTest, WalkReadsEveryRowOutsideTheDamagedStretches) {
  constexpr std::uint64_t kTop = ~std::uint64_t{0};
  const WalkCase cases[] = {
      {"sound", Range(0, 99), {}},
      {"one stretch", Range(0, 99), Set({{10, 19}})},
      {"the first row", Range(0, 99), Set({{0, 0}})},
      {"the last rows", Range(0, 99), Set({{97, 99}})},
      {"several stretches", Range(0, 999), Set({{1, 1}, {50, 300}, {302, 302}, {998, 998}})},
      {"all", Range(0, 20), Set({{0, 20}})},
      {"far apart",
       {5, 1ull << 40, (1ull << 40) + 1, 1ull << 62, kTop - 1, kTop},
       {1ull << 40, kTop - 1}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::uint64_t> read;
    WalkReadableRows([&](std::uint64_t from, const std::function<bool(std::uint64_t)>& onRow) {
      for (std::uint64_t row : c.rows) {
        if (row < from)
          continue;
        if (c.bad.contains(row))
          return SQLITE_CORRUPT;
        if (!onRow(row))
          return SQLITE_ROW;
        read.push_back(row);
      }
      return SQLITE_DONE;
    });
    std::vector<std::uint64_t> expected;
    for (std::uint64_t row : c.rows)
      if (!c.bad.contains(row))
        expected.push_back(row);
    EXPECT_EQ(read, expected);
  }
}

}  // namespace
}  // namespace zorv::tokens
