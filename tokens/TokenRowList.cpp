#include "tokens/TokenRowList.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "common/Latin1.h"

namespace zorv::tokens {

namespace {

bool StandardLess(const TokenRecord& a, const TokenRecord& b) {
  return std::pair(a.category, a.sysId) < std::pair(b.category, b.sysId);
}

// Dense ranks of one text field: rows whose texts compare equal, letter case
// ignored, share a rank.
template <typename Field>
std::vector<std::uint32_t> RanksOf(const std::vector<TokenRecord>& tokens, Field field) {
  std::vector<std::uint32_t> order(tokens.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return CompareNoCase(tokens[a].*field, tokens[b].*field) < 0;
  });
  std::vector<std::uint32_t> ranks(tokens.size());
  std::uint32_t rank = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && CompareNoCase(tokens[order[i - 1]].*field, tokens[order[i]].*field) != 0)
      ++rank;
    ranks[order[i]] = rank;
  }
  return ranks;
}

}  // namespace

TokenRowList::TokenRowList(std::vector<TokenRecord> tokens, std::vector<CategoryRecord> categories)
    : tokens_(std::move(tokens)) {
  // The store reads in the standard order already; checking is far cheaper
  // than sorting again.
  if (!std::is_sorted(tokens_.begin(), tokens_.end(), StandardLess))
    std::sort(tokens_.begin(), tokens_.end(), StandardLess);
  SetCategories(std::move(categories));
}

const CategoryRecord* TokenRowList::FindCategory(std::int32_t sysId) const {
  auto found = std::lower_bound(
      categories_.begin(), categories_.end(), sysId,
      [](const CategoryRecord& category, std::int32_t id) { return category.sysId < id; });
  return found != categories_.end() && found->sysId == sysId ? &*found : nullptr;
}

std::pair<std::size_t, std::size_t> TokenRowList::RangeOfCategory(std::int32_t category) const {
  auto first = std::lower_bound(
      tokens_.begin(), tokens_.end(), category,
      [](const TokenRecord& token, std::int32_t id) { return token.category < id; });
  auto last = std::upper_bound(
      first, tokens_.end(), category,
      [](std::int32_t id, const TokenRecord& token) { return id < token.category; });
  return {static_cast<std::size_t>(first - tokens_.begin()),
          static_cast<std::size_t>(last - tokens_.begin())};
}

const std::vector<std::uint32_t>& TokenRowList::NameRanks() const {
  if (nameRanks_.size() != tokens_.size())
    nameRanks_ = RanksOf(tokens_, &TokenRecord::name);
  return nameRanks_;
}

const std::vector<std::uint32_t>& TokenRowList::DescriptionRanks() const {
  if (descriptionRanks_.size() != tokens_.size())
    descriptionRanks_ = RanksOf(tokens_, &TokenRecord::description);
  return descriptionRanks_;
}

void TokenRowList::Put(const TokenRecord& token) {
  Remove(token.sysId);
  tokens_.insert(std::upper_bound(tokens_.begin(), tokens_.end(), token, StandardLess), token);
  nameRanks_.clear();
  descriptionRanks_.clear();
  ++generation_;
}

void TokenRowList::Replace(const TokenRecord& token) {
  if (Remove(token.sysId))
    Put(token);
}

bool TokenRowList::Remove(std::int32_t sysId) {
  // The stored token's category may differ from the one written, so search.
  auto found = std::find_if(tokens_.begin(), tokens_.end(),
                            [sysId](const TokenRecord& token) { return token.sysId == sysId; });
  if (found == tokens_.end())
    return false;
  tokens_.erase(found);
  nameRanks_.clear();
  descriptionRanks_.clear();
  ++generation_;
  return true;
}

void TokenRowList::SetCategories(std::vector<CategoryRecord> categories) {
  categories_ = std::move(categories);
  std::sort(categories_.begin(), categories_.end(),
            [](const CategoryRecord& a, const CategoryRecord& b) { return a.sysId < b.sysId; });
}

}  // namespace zorv::tokens
