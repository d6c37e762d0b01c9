/*
 * Holds a filtered, sorted copy of the store's tokens and serves it to Qt views as a two-column
 * table. Reload refills the rows and sort reorders them; both go through applySort inside a model
 * reset, so views drop their old indexes. The chosen sort column and order are kept between
 * reloads. Painting asks data, which takes its colours from the row's category by way of
 * RowColours.
 */
#include "windows/TokenListModel.h"

#include <algorithm>

#include "common/Latin1.h"
#include "windows/Latin1Text.h"
#include "windows/Theme.h"

namespace zorv::windows {

CategoryColours RowColours(const tokens::CategoryRecord* category, Colour uncatFg, Colour uncatBg) {
  // Equal colours would make the text invisible, so they count as unset, just like a pair of
  // zeros.
  if (category == nullptr || (category->foreColor == 0 && category->backColor == 0) ||
      category->foreColor == category->backColor) {
    return {uncatFg, uncatBg};
  }
  return {category->foreColor, category->backColor};
}

bool TokenFilter::Passes(const tokens::TokenRow& row) const {
  // The flag is tested first, so it wins when a category id is set as well.
  if (noCategory)
    return row.token.category == tokens::kNoCategoryId;
  if (category != 0)
    return row.token.category == category;
  // The hidden mark counts only in the unfiltered list: choosing a hidden category by its id still
  // shows its tokens.
  return !row.category || row.category->hidden == 0;
}

TokenListModel::TokenListModel(Colour uncatFg, Colour uncatBg, QObject* parent)
    : QAbstractTableModel(parent), uncatFg_(uncatFg), uncatBg_(uncatBg) {}

void TokenListModel::Reload(tokens::TokenStore& store, const TokenFilter& filter) {
  beginResetModel();
  rows_.clear();
  for (tokens::TokenRow& row : store.TokensInCategoryOrder()) {
    if (filter.Passes(row))
      rows_.push_back(std::move(row));
  }
  applySort();
  endResetModel();
}

int TokenListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells of a flat table have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TokenListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant TokenListModel::data(const QModelIndex& index, int role) const {
  // row() does not check its index, so the range is checked here first.
  if (!index.isValid() || index.row() >= rowCount())
    return {};
  const tokens::TokenRecord& token = row(index.row()).token;
  switch (role) {
    case Qt::DisplayRole:
      return ToQString(index.column() == NameColumn ? token.name : token.description);
    case Qt::ForegroundRole:
      return ToQColor(coloursOf(index.row()).fore);
    case Qt::BackgroundRole:
      return ToQColor(coloursOf(index.row()).back);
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
  sortColumn_ = column;
  sortOrder_ = order;
  beginResetModel();
  applySort();
  endResetModel();
}

void TokenListModel::applySort() {
  auto standard = [](const tokens::TokenRow& a, const tokens::TokenRow& b) {
    return std::pair(a.token.category, a.token.sysId) < std::pair(b.token.category, b.token.sysId);
  };
  // With no header sort, or a column out of range, the standard order applies and sortOrder_ is
  // ignored.
  if (sortColumn_ < 0 || sortColumn_ >= ColumnCount) {
    std::stable_sort(rows_.begin(), rows_.end(), standard);
    return;
  }
  const bool byName = sortColumn_ == NameColumn;
  const bool descending = sortOrder_ == Qt::DescendingOrder;
  std::stable_sort(rows_.begin(), rows_.end(), [&](const auto& a, const auto& b) {
    const std::string& left = byName ? a.token.name : a.token.description;
    const std::string& right = byName ? b.token.name : b.token.description;
    const int order = CompareNoCase(left, right);
    if (order != 0)
      return descending ? order > 0 : order < 0;
    // Ties fall back to the standard order in both directions: with equal names in one category,
    // SysID 4 stays before 9 even when descending.
    return standard(a, b);
  });
}

CategoryColours TokenListModel::coloursOf(int index) const {
  const tokens::TokenRow& found = row(index);
  return RowColours(found.category ? &*found.category : nullptr, uncatFg_, uncatBg_);
}

int TokenListModel::rowOf(std::int32_t sysId) const {
  // The result holds only until the next sort or reload moves the rows.
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].token.sysId == sysId)
      return static_cast<int>(i);
  }
  return -1;
}

}  // namespace zorv::windows
