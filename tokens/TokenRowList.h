#pragma once
// The token list's rows in the standard order (Category, then SysID), kept
// by the store in step with each write, so that the token browser filters and
// sorts in memory. A library of up to 200,000 tokens is kept whole, its
// texts back to back in one block, so that the store can also salvage from
// it. Beyond that a row is only its token's key: the texts of the rows a
// window shows are read when asked for, and a header sort reads the one text
// it sorts by for every row, on several threads, and keeps only the order.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tokens/CategoryRecord.h"
#include "tokens/TokenRecord.h"

namespace zorv::tokens {

class RowTexts;

// One row as a view hands it out: a copy of the token and its category, null
// when Categories has no entry with the token's Category.
struct TokenListRow {
  TokenRecord token;
  const CategoryRecord* category;
};

// Where a list over the token file reads: the file itself (opened read-only
// by the list for the whole-list reads), and one token through the store's
// own connection, which sees what the store has written.
struct TokenFileAccess {
  std::string path;
  std::function<std::optional<TokenRecord>(std::int32_t sysId)> find;
  // A library of at most this many tokens is kept whole.
  std::size_t wholeTokensUpTo = 200000;
};

// The texts a header sort orders by.
enum class TokenText { Name, Description };

class TokenRowList {
 public:
  // A list of the tokens given to Append (then Finish) and Put, kept whole.
  explicit TokenRowList(std::vector<CategoryRecord> categories);
  // The rows of the token file, read now.
  TokenRowList(std::vector<CategoryRecord> categories, TokenFileAccess file);
  ~TokenRowList();
  TokenRowList(const TokenRowList&) = delete;
  TokenRowList& operator=(const TokenRowList&) = delete;
  TokenRowList(TokenRowList&&) noexcept;
  TokenRowList& operator=(TokenRowList&&) noexcept;

  // True when the list holds every token whole (not only its key).
  bool KeepsWholeTokens() const { return keepsWhole_; }
  // Why the token file could not be read (the list is then empty); empty
  // when it was read.
  const std::string& LoadError() const { return loadError_; }

  // Loading a list of given tokens: in any order, then Finish() once.
  void Reserve(std::size_t tokens) {
    rows_.reserve(tokens);
    whole_.reserve(tokens);
  }
  void Append(const TokenRecord& token);
  void Finish();

  std::size_t Size() const { return rows_.size(); }
  // The token of a row; of a token that can no longer be read, only the key.
  TokenRecord Token(std::size_t index) const;
  std::int32_t SysIdOf(std::size_t index) const { return rows_[index].sysId; }
  std::int32_t CategoryIdOf(std::size_t index) const { return rows_[index].category; }
  // The texts stay valid until the next call on the list or change of it.
  std::string_view NameOf(std::size_t index) const;
  std::string_view DescriptionOf(std::size_t index) const;
  // Calls visit(index, name) for every row in order: far quicker than NameOf
  // row by row, as a list of keys only reads all the names at once.
  void ForEachName(const std::function<void(std::size_t, std::string_view)>& visit) const;
  const CategoryRecord* CategoryOf(std::size_t index) const {
    return FindCategory(rows_[index].category);
  }
  const CategoryRecord* FindCategory(std::int32_t sysId) const;

  // The rows of one category: [first, last) in the standard order.
  std::pair<std::size_t, std::size_t> RangeOfCategory(std::int32_t category) const;

  // The rows ordered by one text, letter case ignored; rows with equal texts
  // keep the standard order. Worked out on first use after a token write.
  struct TextOrder {
    std::vector<std::uint32_t> rows;   // row indices, in that order
    std::vector<std::uint32_t> ranks;  // per row; equal texts share a rank
  };
  const TextOrder& OrderBy(TokenText text) const;
  const std::vector<std::uint32_t>& NameRanks() const { return OrderBy(TokenText::Name).ranks; }
  const std::vector<std::uint32_t>& DescriptionRanks() const {
    return OrderBy(TokenText::Description).ranks;
  }

  // Changes with every token write: row indices taken before are stale.
  std::uint64_t Generation() const { return generation_; }

  // The store's hooks, called after each successful write. Put adds a token
  // or replaces the one with its SysID; Replace changes a listed token only.
  // A token whose Category changed moves to its new place.
  void Put(const TokenRecord& token);
  void Replace(const TokenRecord& token);
  bool Remove(std::int32_t sysId);
  void SetCategories(std::vector<CategoryRecord> categories);

 private:
  struct Row {
    std::int32_t sysId;
    std::int32_t category;
  };
  static bool standardLess(const Row& a, const Row& b) {
    return std::pair(a.category, a.sysId) < std::pair(b.category, b.sysId);
  }
  // A token kept whole: its name, description and formula follow one
  // another at `text` in wholeTexts_.
  struct WholeToken {
    std::size_t text;
    std::uint16_t tokenLength;
    std::uint8_t nameLength;
    std::uint8_t descriptionLength;
    std::int16_t leftArrow;
    std::uint8_t protectedFlag;
    std::uint8_t lrScroll;
    std::uint8_t udScroll;
  };
  WholeToken keep(const TokenRecord& token);
  bool readWhole(const std::string& path);
  static void sortByCategory(std::vector<Row>& rows);
  // A few recently shown tokens, by row index.
  struct ShownToken {
    std::uint64_t generation = 0;
    std::size_t index = 0;
    TokenRecord token;
  };
  const TokenRecord& shown(std::size_t index) const;
  TokenRecord read(std::size_t index) const;
  // Every row's text into `texts`, each through `map` when given.
  void readTexts(TokenText text, const unsigned char* map, RowTexts& texts) const;
  TextOrder orderOf(TokenText text) const;
  void changed();

  std::vector<Row> rows_;
  std::vector<CategoryRecord> categories_;  // by SysID
  std::optional<TokenFileAccess> file_;
  bool keepsWhole_ = true;
  std::vector<WholeToken> whole_;  // beside rows_, while keepsWhole_
  std::string wholeTexts_;         // only ever appended to
  std::string loadError_;
  mutable std::vector<ShownToken> shown_;
  mutable std::optional<TextOrder> nameOrder_;
  mutable std::optional<TextOrder> descriptionOrder_;
  std::uint64_t generation_ = 1;
};

}  // namespace zorv::tokens
