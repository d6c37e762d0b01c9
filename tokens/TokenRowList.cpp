#include "tokens/TokenRowList.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>

#include "common/Latin1.h"

namespace zorv::tokens {

namespace {

// Each block holds the texts of many tokens; one token's texts (at most
// 30 + 100 + 999 characters) always fit.
constexpr std::size_t kBlockSize = std::size_t{256} * 1024;

}  // namespace

TokenRowList::TokenRowList(std::vector<CategoryRecord> categories) {
  SetCategories(std::move(categories));
}

TokenRowList::Row TokenRowList::store(const TokenRecord& token) {
  const std::string_view name = std::string_view(token.name).substr(0, kTokenNameCapacity);
  const std::string_view description =
      std::string_view(token.description).substr(0, kTokenDescriptionCapacity);
  const std::string_view formula = std::string_view(token.token).substr(0, kTokenTextCapacity);
  const std::size_t length = name.size() + description.size() + formula.size();
  if (blocks_.empty() || blockUsed_ + length > kBlockSize) {
    blocks_.push_back(std::make_unique<char[]>(kBlockSize));
    blockUsed_ = 0;
  }
  char* text = blocks_.back().get() + blockUsed_;
  blockUsed_ += length;
  std::memcpy(text, name.data(), name.size());
  std::memcpy(text + name.size(), description.data(), description.size());
  std::memcpy(text + name.size() + description.size(), formula.data(), formula.size());
  return Row{token.sysId,
             token.category,
             text,
             static_cast<std::uint16_t>(formula.size()),
             static_cast<std::uint8_t>(name.size()),
             static_cast<std::uint8_t>(description.size()),
             token.leftArrow,
             token.protectedFlag,
             token.lrScroll,
             token.udScroll};
}

void TokenRowList::Append(const TokenRecord& token) {
  rows_.push_back(store(token));
}

void TokenRowList::Finish() {
  // The store reads in the standard order already; checking is far cheaper
  // than sorting again.
  if (!std::is_sorted(rows_.begin(), rows_.end(), standardLess))
    std::sort(rows_.begin(), rows_.end(), standardLess);
  changed();
}

TokenRecord TokenRowList::Token(std::size_t index) const {
  const Row& row = rows_[index];
  TokenRecord token;
  token.sysId = row.sysId;
  token.category = row.category;
  token.protectedFlag = row.protectedFlag;
  token.leftArrow = row.leftArrow;
  token.lrScroll = row.lrScroll;
  token.udScroll = row.udScroll;
  token.name = NameOf(index);
  token.description = DescriptionOf(index);
  token.token.assign(row.text + row.nameLength + row.descriptionLength, row.tokenLength);
  return token;
}

std::string_view TokenRowList::NameOf(std::size_t index) const {
  return {rows_[index].text, rows_[index].nameLength};
}

std::string_view TokenRowList::DescriptionOf(std::size_t index) const {
  return {rows_[index].text + rows_[index].nameLength, rows_[index].descriptionLength};
}

const CategoryRecord* TokenRowList::FindCategory(std::int32_t sysId) const {
  auto found = std::lower_bound(
      categories_.begin(), categories_.end(), sysId,
      [](const CategoryRecord& category, std::int32_t id) { return category.sysId < id; });
  return found != categories_.end() && found->sysId == sysId ? &*found : nullptr;
}

std::pair<std::size_t, std::size_t> TokenRowList::RangeOfCategory(std::int32_t category) const {
  auto first = std::lower_bound(rows_.begin(), rows_.end(), category,
                                [](const Row& row, std::int32_t id) { return row.category < id; });
  auto last = std::upper_bound(first, rows_.end(), category,
                               [](std::int32_t id, const Row& row) { return id < row.category; });
  return {static_cast<std::size_t>(first - rows_.begin()),
          static_cast<std::size_t>(last - rows_.begin())};
}

// Dense ranks of one text: rows whose texts compare equal, letter case
// ignored, share a rank.
template <typename Field>
std::vector<std::uint32_t> TokenRowList::ranksOf(Field field) const {
  std::vector<std::uint32_t> order(rows_.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return CompareNoCase((this->*field)(a), (this->*field)(b)) < 0;
  });
  std::vector<std::uint32_t> ranks(rows_.size());
  std::uint32_t rank = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && CompareNoCase((this->*field)(order[i - 1]), (this->*field)(order[i])) != 0)
      ++rank;
    ranks[order[i]] = rank;
  }
  return ranks;
}

const std::vector<std::uint32_t>& TokenRowList::NameRanks() const {
  if (nameRanks_.size() != rows_.size())
    nameRanks_ = ranksOf(&TokenRowList::NameOf);
  return nameRanks_;
}

const std::vector<std::uint32_t>& TokenRowList::DescriptionRanks() const {
  if (descriptionRanks_.size() != rows_.size())
    descriptionRanks_ = ranksOf(&TokenRowList::DescriptionOf);
  return descriptionRanks_;
}

void TokenRowList::changed() {
  nameRanks_.clear();
  descriptionRanks_.clear();
  ++generation_;
}

void TokenRowList::Put(const TokenRecord& token) {
  Remove(token.sysId);
  const Row row = store(token);
  rows_.insert(std::upper_bound(rows_.begin(), rows_.end(), row, standardLess), row);
  changed();
}

void TokenRowList::Replace(const TokenRecord& token) {
  if (Remove(token.sysId))
    Put(token);
}

bool TokenRowList::Remove(std::int32_t sysId) {
  // The stored token's category may differ from the one written, so search.
  auto found = std::find_if(rows_.begin(), rows_.end(),
                            [sysId](const Row& row) { return row.sysId == sysId; });
  if (found == rows_.end())
    return false;
  rows_.erase(found);
  changed();
  return true;
}

void TokenRowList::SetCategories(std::vector<CategoryRecord> categories) {
  categories_ = std::move(categories);
  std::sort(categories_.begin(), categories_.end(),
            [](const CategoryRecord& a, const CategoryRecord& b) { return a.sysId < b.sysId; });
}

}  // namespace zorv::tokens
