#include "tokens/TokenRowList.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tokens/TokenStore.h"
#include "tokens/tests/TokenTestSupport.h"

namespace zorv::tokens {
namespace {

using testing::TempDirectory;

TokenRecord Token(std::int32_t sysId, std::int32_t category, std::string name,
                  std::string description = "") {
  TokenRecord token;
  token.sysId = sysId;
  token.category = category;
  token.name = std::move(name);
  token.description = std::move(description);
  return token;
}

// The rows as (SysID, category name or "-") in list order.
std::vector<std::pair<std::int32_t, std::string>> Rows(const TokenRowList& list) {
  std::vector<std::pair<std::int32_t, std::string>> rows;
  for (std::size_t i = 0; i < list.Size(); ++i) {
    const CategoryRecord* category = list.CategoryOf(i);
    rows.emplace_back(list.Token(i).sysId, category ? category->decription : "-");
  }
  return rows;
}

// The list read from the store must follow every write made through it, and
// agree with a fresh read of the files afterwards.
TEST(TokenRowList, FollowsEveryWriteOfTheStore) {
  TempDirectory dir;
  SilentMessageSink messages;
  TokenStore store;
  ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, kWhite, messages));
  ASSERT_TRUE(store.InsertCategory(CategoryRecord{5, 7, "Five", 0, 0xFF, 0}));
  ASSERT_TRUE(store.InsertToken(Token(3, 5, "c")));
  ASSERT_TRUE(store.InsertToken(Token(1, 5, "a")));
  ASSERT_TRUE(store.InsertToken(Token(2, 0, "b")));

  const TokenRowList* list = store.TokenRows();
  ASSERT_NE(list, nullptr);
  using Expected = std::vector<std::pair<std::int32_t, std::string>>;
  EXPECT_EQ(Rows(*list), (Expected{{2, "-"}, {1, "Five"}, {3, "Five"}}));

  const std::uint64_t before = list->Generation();
  ASSERT_TRUE(store.InsertToken(Token(4, -7, "d")));
  ASSERT_TRUE(store.UpdateToken(Token(2, 5, "b moved")));  // a new category moves it
  ASSERT_TRUE(store.DeleteToken(Token(1, 5, "a")));
  ASSERT_TRUE(store.UpdateCategory(CategoryRecord{5, 7, "Renamed", 0, 0xFF, 0}));
  EXPECT_NE(list->Generation(), before);
  EXPECT_EQ(Rows(*list), (Expected{{4, "-- no category --"}, {2, "Renamed"}, {3, "Renamed"}}));
  EXPECT_EQ(list->Token(1).name, "b moved");

  // Updating a token that is not stored adds no row.
  store.UpdateToken(Token(99, 5, "ghost"));
  EXPECT_EQ(list->Size(), 3u);

  std::vector<std::pair<std::int32_t, std::string>> kept = Rows(*list);
  store.Close();
  EXPECT_EQ(store.TokenRows(), nullptr);
  ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, kWhite, messages));
  EXPECT_EQ(Rows(*store.TokenRows()), kept);
}

TEST(TokenRowList, RangesAndRanksFollowTheStandardOrderAndIgnoreCase) {
  TokenRowList list({CategoryRecord{9, 7, "Nine", 0, 0, 0}});
  for (const TokenRecord& token : {Token(4, 9, "beta", "Same"), Token(1, 2, "Alpha", "same"),
                                   Token(2, 9, "alpha", "other"), Token(3, 2, "Gamma", "")})
    list.Append(token);
  list.Finish();
  // Read in any order, kept by category, then SysID.
  ASSERT_EQ(list.Token(0).sysId, 1);
  ASSERT_EQ(list.Token(3).sysId, 4);
  EXPECT_EQ(list.RangeOfCategory(2), (std::pair<std::size_t, std::size_t>{0, 2}));
  EXPECT_EQ(list.RangeOfCategory(9), (std::pair<std::size_t, std::size_t>{2, 4}));
  EXPECT_EQ(list.RangeOfCategory(5).first, list.RangeOfCategory(5).second);
  EXPECT_EQ(list.CategoryOf(0), nullptr);
  ASSERT_NE(list.CategoryOf(2), nullptr);

  // "Alpha" and "alpha", "same" and "Same" share a rank.
  EXPECT_EQ(list.NameRanks(), (std::vector<std::uint32_t>{0, 2, 0, 1}));
  EXPECT_EQ(list.DescriptionRanks(), (std::vector<std::uint32_t>{2, 0, 1, 2}));
  // A new row goes to its place in the standard order; the ranks follow.
  list.Put(Token(5, 2, "AAA"));
  EXPECT_EQ(list.Token(2).sysId, 5);
  EXPECT_EQ(list.NameRanks(), (std::vector<std::uint32_t>{1, 3, 0, 1, 2}));
}

}  // namespace
}  // namespace zorv::tokens
