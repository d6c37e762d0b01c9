#pragma once
// The token list's rows in the standard order (Category, then SysID), read
// from the store once and changed by the store with each write, so that the
// token browser filters and sorts in memory. A row refers to its token and to
// its category; nothing is copied per row.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tokens/CategoryRecord.h"
#include "tokens/TokenRecord.h"

namespace zorv::tokens {

// One row: the token and its category, null when Categories has no entry
// with the token's Category.
struct TokenRowRef {
  const TokenRecord& token;
  const CategoryRecord* category;
};

class TokenRowList {
 public:
  // `tokens` in any order; `categories` is the whole Categories table.
  TokenRowList(std::vector<TokenRecord> tokens, std::vector<CategoryRecord> categories);

  std::size_t size() const { return tokens_.size(); }
  const TokenRecord& token(std::size_t index) const { return tokens_[index]; }
  const CategoryRecord* categoryOf(std::size_t index) const {
    return FindCategory(tokens_[index].category);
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
  std::uint64_t generation() const { return generation_; }

  // The store's hooks, called after each successful write. Put adds a token
  // or replaces the one with its SysID; Replace changes a listed token only.
  // A token whose Category changed moves to its new place.
  void Put(const TokenRecord& token);
  void Replace(const TokenRecord& token);
  bool Remove(std::int32_t sysId);
  void SetCategories(std::vector<CategoryRecord> categories);

 private:
  std::vector<TokenRecord> tokens_;
  std::vector<CategoryRecord> categories_;  // by SysID
  mutable std::vector<std::uint32_t> nameRanks_;
  mutable std::vector<std::uint32_t> descriptionRanks_;
  std::uint64_t generation_ = 0;
};

}  // namespace zorv::tokens
