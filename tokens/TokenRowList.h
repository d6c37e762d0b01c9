#pragma once
// The token list's rows in the standard order (Category, then SysID), read
// from the store once and changed by the store with each write, so that the
// token browser filters and sorts in memory. A row refers to its token, whose
// texts lie back to back in large blocks, and to its category; nothing is
// copied per row of a view.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "tokens/CategoryRecord.h"
#include "tokens/TokenRecord.h"

namespace zorv::tokens {

// One row as a view hands it out: a copy of the token and its category, null
// when Categories has no entry with the token's Category.
struct TokenListRow {
  TokenRecord token;
  const CategoryRecord* category;
};

class TokenRowList {
 public:
  explicit TokenRowList(std::vector<CategoryRecord> categories);

  // Loading: tokens in any order, then Finish() once.
  void Reserve(std::size_t tokens) { rows_.reserve(tokens); }
  void Append(const TokenRecord& token);
  void Finish();

  std::size_t Size() const { return rows_.size(); }
  TokenRecord Token(std::size_t index) const;
  std::int32_t SysIdOf(std::size_t index) const { return rows_[index].sysId; }
  std::string_view NameOf(std::size_t index) const;
  std::string_view DescriptionOf(std::size_t index) const;
  const CategoryRecord* CategoryOf(std::size_t index) const {
    return FindCategory(rows_[index].category);
  }
  const CategoryRecord* FindCategory(std::int32_t sysId) const;

  // The rows of one category: [first, last) in the standard order.
  std::pair<std::size_t, std::size_t> RangeOfCategory(std::int32_t category) const;

  // Per row, the rank of its Name (or Description) among all rows, letter
  // case ignored; equal texts share a rank. Worked out on first use after a
  // token write.
  const std::vector<std::uint32_t>& NameRanks() const;
  const std::vector<std::uint32_t>& DescriptionRanks() const;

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
  // 32 bytes; the name, description and formula follow one another at text.
  struct Row {
    std::int32_t sysId;
    std::int32_t category;
    const char* text;
    std::uint16_t tokenLength;
    std::uint8_t nameLength;
    std::uint8_t descriptionLength;
    std::int16_t leftArrow;
    std::uint8_t protectedFlag;
    std::uint8_t lrScroll;
    std::uint8_t udScroll;
  };
  static bool standardLess(const Row& a, const Row& b) {
    return std::pair(a.category, a.sysId) < std::pair(b.category, b.sysId);
  }
  Row store(const TokenRecord& token);
  template <typename Field>
  std::vector<std::uint32_t> ranksOf(Field field) const;
  void changed();

  std::vector<Row> rows_;
  // Blocks that are only ever appended to, so the texts never move; a
  // rewritten or deleted token leaves its old texts behind.
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t blockUsed_ = 0;
  std::vector<CategoryRecord> categories_;  // by SysID
  mutable std::vector<std::uint32_t> nameRanks_;
  mutable std::vector<std::uint32_t> descriptionRanks_;
  std::uint64_t generation_ = 0;
};

}  // namespace zorv::tokens
