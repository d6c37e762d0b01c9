#include "tokens/TokenRowList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/Latin1.h"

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

// Texts that share long beginnings, differ in letter case only, are the
// beginning of one another, hold Latin-1 letters of both cases and bytes that
// fold to nothing else (\xDF, \xF7), Windows-1252 letters (\x8A, \x9A, \x9F
// with \xFF), and pass the capacities.
std::vector<std::string> MixedTexts(std::size_t count, std::size_t longest, bool withNul) {
  const std::string prefixes[] = {"", "Token ", "token ", "Computes something useful, number "};
  std::string letters = "aAbBzZ \xE9\xC9\xDF\xF7\xFF\x9F\x8A\x9A\x80\xE0\xC0~";
  if (withNul)
    letters.push_back('\0');
  std::mt19937 random(7);
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < count; ++i) {
    std::string text = prefixes[random() % std::size(prefixes)];
    const std::size_t tail = random() % 4 == 0 ? random() % (longest + 8) : random() % 6;
    for (std::size_t j = 0; j < tail; ++j)
      text.push_back(letters[random() % letters.size()]);
    texts.push_back(text);
  }
  return texts;
}

// The order the list must give: by the texts cut to their capacity, letter
// case ignored, equal texts in row order; and the dense ranks along it.
TokenRowList::TextOrder ExpectedOrder(std::vector<std::string> texts, std::size_t capacity) {
  for (std::string& text : texts)
    text = text.substr(0, capacity);
  TokenRowList::TextOrder order;
  order.rows.resize(texts.size());
  std::iota(order.rows.begin(), order.rows.end(), 0u);
  std::stable_sort(order.rows.begin(), order.rows.end(), [&](std::uint32_t a, std::uint32_t b) {
    return CompareNoCase(texts[a], texts[b]) < 0;
  });
  order.ranks.resize(texts.size());
  std::uint32_t rank = 0;
  for (std::size_t i = 0; i < order.rows.size(); ++i) {
    if (i > 0 && CompareNoCase(texts[order.rows[i - 1]], texts[order.rows[i]]) != 0)
      ++rank;
    order.ranks[order.rows[i]] = rank;
  }
  return order;
}

// The texts of the rows in list order.
std::vector<std::string> TextsOf(const TokenRowList& list, TokenText text) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < list.Size(); ++i)
    texts.emplace_back(text == TokenText::Name ? list.NameOf(i) : list.DescriptionOf(i));
  return texts;
}

void ExpectOrdersOf(const TokenRowList& list) {
  const std::vector<std::string> names = TextsOf(list, TokenText::Name);
  const std::vector<std::string> descriptions = TextsOf(list, TokenText::Description);
  const TokenRowList::TextOrder byName = ExpectedOrder(names, kTokenNameCapacity);
  const TokenRowList::TextOrder byDescription =
      ExpectedOrder(descriptions, kTokenDescriptionCapacity);
  EXPECT_TRUE(list.OrderBy(TokenText::Name).rows == byName.rows);
  EXPECT_TRUE(list.OrderBy(TokenText::Name).ranks == byName.ranks);
  EXPECT_TRUE(list.OrderBy(TokenText::Description).rows == byDescription.rows);
  EXPECT_TRUE(list.OrderBy(TokenText::Description).ranks == byDescription.ranks);
}

TEST(TokenRowList, OrdersByTextAsACaseInsensitiveStableSortWould) {
  for (const std::size_t count : {0u, 1u, 2u, 31u, 33u, 500u, 5000u}) {
    SCOPED_TRACE(count);
    const std::vector<std::string> names = MixedTexts(count, 40, true);
    const std::vector<std::string> descriptions = MixedTexts(count, 110, true);
    TokenRowList list({});
    for (std::size_t i = 0; i < count; ++i) {
      // Categories out of SysID order, so that the row order is neither.
      const auto id = static_cast<std::int32_t>(i + 1);
      list.Append(Token(id, id % 3 == 0 ? -7 : (id * 7) % 5, names[i], descriptions[i]));
    }
    list.Finish();
    ExpectOrdersOf(list);
  }
  // Every text alike but one, which differs in the middle.
  TokenRowList alike({});
  for (std::int32_t id = 1; id <= 60; ++id)
    alike.Append(Token(
        id, 0, id == 2 ? "All the same to the end, or not" : "All the same to the end, of it"));
  alike.Finish();
  ExpectOrdersOf(alike);
  EXPECT_EQ(alike.OrderBy(TokenText::Name).rows.back(), 1u);
}

// Lists large enough to be split in place and sorted on several threads,
// which must still give equal texts in row order and one rank.
TEST(TokenRowList, OrdersLargeListsOfAlikeTextsAsAStableSortWould) {
  struct Case {
    const char* what;
    std::string (*text)(std::size_t row);
  };
  const Case cases[] = {
      {"one text in two cases",
       [](std::size_t row) -> std::string {
         return row % 3 == 0 ? "Same for all" : "SAME for ALL";
       }},
      {"a few texts", [](std::size_t row) { return "Token " + std::to_string(row * 7 % 5); }},
      {"beginnings of one another",
       [](std::size_t row) { return std::string(row * 13 % 97, row % 2 == 0 ? 'a' : 'A'); }},
      {"one long beginning",
       [](std::size_t row) { return std::string(70, 'x') + std::to_string(row * 7919 % 3001); }},
      {"every byte after a beginning",
       [](std::size_t row) {
         return std::string("Computes ") + static_cast<char>(row * 31 % 256) +
                static_cast<char>(row % 256);
       }},
  };
  constexpr std::size_t kRows = 60000;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    TokenRowList list({});
    for (std::size_t i = 0; i < kRows; ++i) {
      const auto id = static_cast<std::int32_t>(i + 1);
      list.Append(Token(id, (id * 7) % 5, test.text(i).substr(0, kTokenNameCapacity),
                        test.text(kRows - 1 - i)));
    }
    list.Finish();
    ExpectOrdersOf(list);
  }
}

// A library large enough to be read and sorted on several threads, written
// into the file in one transaction; the list over the file must order as a
// list of the same tokens kept in memory would.
TEST(TokenRowList, OrdersALargeFileAsTheSameTokensInMemory) {
  TempDirectory dir;
  SilentMessageSink messages;
  TokenStore store;
  ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, kWhite, messages));
  store.Close();
  constexpr std::size_t kTokens = 70000;
  const std::vector<std::string> names = MixedTexts(kTokens, 40, false);
  const std::vector<std::string> descriptions = MixedTexts(kTokens, 110, false);
  TokenRowList kept({});
  {
    SqliteDatabase db;
    ASSERT_EQ(db.Open(dir.File("Formulas.ktb")), 0);
    ASSERT_TRUE(db.Begin());
    for (std::size_t i = 0; i < kTokens; ++i) {
      const auto id = static_cast<std::int32_t>(i + 1);
      const TokenRecord token = Token(id, (id * 7919) % 41 - 7, names[i], descriptions[i]);
      kept.Append(token);
      SqliteStatement insert =
          db.Prepare("INSERT INTO CalcTokens VALUES (?1, ?2, 0, 0, 0, 0, ?3, ?4, '')");
      insert.Bind(1, token.sysId).Bind(2, token.category);
      insert.BindText(3, token.name).BindText(4, token.description);
      ASSERT_TRUE(insert.Run());
    }
    ASSERT_TRUE(db.Commit());
  }
  kept.Finish();
  ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, kWhite, messages));
  // The store keeps a library of this size whole; a list of the keys only
  // reads the texts from the file.
  ASSERT_TRUE(store.TokenRows()->KeepsWholeTokens());
  ExpectOrdersOf(*store.TokenRows());
  TokenRowList keys({},
                    TokenFileAccess{dir.File("Formulas.ktb"),
                                    [&store](std::int32_t id) { return store.FindToken(id); }, 0});
  const TokenRowList* list = &keys;
  ASSERT_FALSE(list->KeepsWholeTokens());
  ASSERT_EQ(list->Size(), kTokens);
  for (std::size_t i = 0; i < kTokens; i += 997) {
    EXPECT_EQ(list->SysIdOf(i), kept.SysIdOf(i));
    EXPECT_EQ(list->NameOf(i), kept.NameOf(i));
  }
  ExpectOrdersOf(*list);
  // All the names at once, as read from the file, are the names kept.
  std::size_t named = 0;
  list->ForEachName([&](std::size_t index, std::string_view name) {
    EXPECT_EQ(index, named++);
    EXPECT_EQ(name, kept.NameOf(index)) << index;
  });
  EXPECT_EQ(named, kTokens);
  for (const TokenText text : {TokenText::Name, TokenText::Description}) {
    EXPECT_TRUE(list->OrderBy(text).rows == kept.OrderBy(text).rows);
    EXPECT_TRUE(list->OrderBy(text).ranks == kept.OrderBy(text).ranks);
  }
  // A write makes the next sort read the file again: the new token, last of
  // its category, has the empty name, the lowest rank.
  const TokenRecord added = Token(kTokens + 1, -7, "", "");
  ASSERT_TRUE(store.InsertToken(added));
  keys.Put(added);
  const TokenRowList::TextOrder& byName = list->OrderBy(TokenText::Name);
  ASSERT_EQ(byName.rows.size(), kTokens + 1);
  EXPECT_EQ(byName.ranks[list->RangeOfCategory(-7).second - 1], 0u);
  EXPECT_EQ(store.TokenRows()->OrderBy(TokenText::Name).rows, byName.rows);
}

}  // namespace
}  // namespace zorv::tokens
