/*
 * Turns the store's row list into table rows by index. Reload stores the list indices that pass
 * the filter in filtered_, applySort derives shown_ from those, and lookups by view row go through
 * listIndex, which maps a position in shown_ back to the list. The list is held by pointer with
 * the generation seen at Reload; once its generation differs, rows read as empty until Reload runs
 * again. Rebuilds of shown_ sit between beginResetModel and endResetModel, as attached views
 * require.
 */
#include "windows/tokens/TokenListModel.h"

#include <algorithm>

#include "common/Latin1.h"
#include "windows/kit/services/Latin1Text.h"
#include "windows/kit/theme/Theme.h"

namespace zorv::windows {

CategoryColours RowColours(const tokens::CategoryRecord* category, Colour uncatFg, Colour uncatBg) {
  // Text in its own background colour would be unreadable, so 5 on 5 falls back to the
  // uncategorised pair, while 0 on 5 is kept.
  if (category == nullptr || (category->foreColor == 0 && category->backColor == 0) ||
      category->foreColor == category->backColor) {
    return {uncatFg, uncatBg};
  }
  return {category->foreColor, category->backColor};
}

bool TokenFilter::Passes(const tokens::TokenRecord& token,
                         const tokens::CategoryRecord* category) const {
  // The flag is tested first, so it wins over a category id set at the same time.
  if (noCategory)
    return token.category == tokens::kNoCategoryId;
  // Returning here skips the hidden test, so a hidden category can still be listed by asking for
  // its id.
  if (this->category != 0)
    return token.category == this->category;
  return category == nullptr || category->hidden == 0;
}

TokenListModel::TokenListModel(Colour uncatFg, Colour uncatBg, QObject* parent)
    : QAbstractTableModel(parent), uncatFg_(uncatFg), uncatBg_(uncatBg) {}

void TokenListModel::Reload(tokens::TokenStore& store, const TokenFilter& filter) {
  beginResetModel();
  list_ = store.TokenRows();
  filtered_.clear();
  if (list_ != nullptr) {
    generation_ = list_->Generation();
    // The list is in the standard order, so one category is one range and
    // the unfiltered list needs one category look-up per range.
    auto addRange = [this](std::size_t first, std::size_t last) {
      for (std::size_t i = first; i < last; ++i)
        filtered_.push_back(static_cast<std::uint32_t>(i));
    };
    if (filter.IsOn()) {
      const auto [first, last] =
          list_->RangeOfCategory(filter.noCategory ? tokens::kNoCategoryId : filter.category);
      addRange(first, last);
    } else {
      filtered_.reserve(list_->Size());
      // Passes reads only the category of the token it is given, so one key with that field set
      // can stand for a whole range.
      tokens::TokenRecord key;
      for (std::size_t first = 0; first < list_->Size();) {
        key.category = list_->CategoryIdOf(first);
        // Ranges are half-open: with categories 3, 3, 5 the first pass covers rows 0 to 1 and
        // continues at 2.
        const std::size_t last = list_->RangeOfCategory(key.category).second;
        if (filter.Passes(key, list_->CategoryOf(first)))
          addRange(first, last);
        first = last;
      }
    }
  }
  applySort();
  endResetModel();
}

void TokenListModel::Clear() {
  beginResetModel();
  // The list pointer and the sort choice are kept; with shown_ empty, listIndex rejects every row.
  filtered_.clear();
  shown_.clear();
  endResetModel();
}

std::optional<std::size_t> TokenListModel::listIndex(int index) const {
  // The negative test must precede the cast, which would turn -1 into a huge unsigned value.
  if (list_ == nullptr || index < 0 || static_cast<std::size_t>(index) >= shown_.size() ||
      list_->Generation() != generation_)
    return std::nullopt;
  return shown_[static_cast<std::size_t>(index)];
}

tokens::TokenListRow TokenListModel::row(int index) const {
  const std::optional<std::size_t> at = listIndex(index);
  if (!at)
    return {tokens::TokenRecord{}, nullptr};
  return {list_->Token(*at), list_->CategoryOf(*at)};
}

int TokenListModel::rowCount(const QModelIndex& parent) const {
  // A table has no child rows, so a valid parent reports none.
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int TokenListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant TokenListModel::data(const QModelIndex& index, int role) const {
  const std::optional<std::size_t> at = index.isValid() ? listIndex(index.row()) : std::nullopt;
  if (!at)
    return {};
  switch (role) {
    case Qt::DisplayRole:
      return ToQString(index.column() == NameColumn ? list_->NameOf(*at)
                                                    : list_->DescriptionOf(*at));
    case Qt::ForegroundRole:
      return ToQColor(RowColours(list_->CategoryOf(*at), uncatFg_, uncatBg_).fore);
    case Qt::BackgroundRole:
      return ToQColor(RowColours(list_->CategoryOf(*at), uncatFg_, uncatBg_).back);
    default:
      return {};
  }
}

QVariant TokenListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return {};
  return section == NameColumn ? QStringLiteral("Name") : QStringLiteral("Description");
}

void TokenListModel::sort(int column, Qt::SortOrder order) {
  // Remembered so that a later Reload applies the same sort again.
  sortColumn_ = column;
  sortOrder_ = order;
  beginResetModel();
  applySort();
  endResetModel();
}

void TokenListModel::applySort() {
  if (list_ == nullptr || sortColumn_ < 0 || sortColumn_ >= ColumnCount) {
    shown_ = filtered_;
    return;
  }
  // The list's order by the text, ties in the standard order, keeps only
  // the rows that pass the filter; descending, the groups of equal texts go
  // in reverse, each still in the standard order.
  const tokens::TokenRowList::TextOrder& order = list_->OrderBy(
      sortColumn_ == NameColumn ? tokens::TokenText::Name : tokens::TokenText::Description);
  std::vector<bool> listed;
  // The lookup table is built only when the filter dropped rows; left empty, it means that every
  // row passes.
  if (filtered_.size() != list_->Size()) {
    listed.assign(list_->Size(), false);
    for (const std::uint32_t row : filtered_)
      listed[row] = true;
  }
  auto passes = [&listed](std::uint32_t row) { return listed.empty() || listed[row]; };
  shown_.clear();
  shown_.reserve(filtered_.size());
  if (sortOrder_ != Qt::DescendingOrder) {
    for (const std::uint32_t row : order.rows) {
      if (passes(row))
        shown_.push_back(row);
    }
    return;
  }
  // Walks back one group of equal ranks at a time. If rows are 4, 1, 7 with ranks 0, 1, 1, the
  // result is 1, 7, 4, where a plain reversal would give 7, 1, 4.
  for (std::size_t last = order.rows.size(); last > 0;) {
    std::size_t first = last - 1;
    // Ranks are looked up by list index, not by sorted position.
    const std::uint32_t rank = order.ranks[order.rows[first]];
    while (first > 0 && order.ranks[order.rows[first - 1]] == rank)
      --first;
    for (std::size_t i = first; i < last; ++i) {
      if (passes(order.rows[i]))
        shown_.push_back(order.rows[i]);
    }
    last = first;
  }
}

CategoryColours TokenListModel::coloursOf(int index) const {
  const std::optional<std::size_t> at = listIndex(index);
  return RowColours(at ? list_->CategoryOf(*at) : nullptr, uncatFg_, uncatBg_);
}

int TokenListModel::rowOf(std::int32_t sysId) const {
  // A linear search in displayed order, so the result changes with the sort; stale rows never
  // match.
  for (int i = 0; i < rowCount(); ++i) {
    const std::optional<std::size_t> at = listIndex(i);
    if (at && list_->SysIdOf(*at) == sysId)
      return i;
  }
  return -1;
}

}  // namespace zorv::windows
