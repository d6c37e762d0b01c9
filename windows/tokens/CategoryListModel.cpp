/*
 * Turns the store's categories into a two-column table whose cells carry their colours already
 * worked out. setCategories filters the records and prepares a row for each one kept; data then
 * only picks values out of those rows. Two lists are held: storeOrder_ keeps the order in which
 * the categories came, and rows_ is the sorted copy that the view sees. Both setCategories and
 * sort rebuild rows_ from storeOrder_, so row numbers hold only until the next call of either.
 */
#include "windows/tokens/CategoryListModel.h"

#include <algorithm>

#include "common/Latin1.h"
#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"
#include "windows/kit/services/Latin1Text.h"
#include "windows/kit/theme/Images.h"
#include "windows/kit/theme/Theme.h"

namespace zorv::windows {

namespace {

CategoryListRow RowOf(const tokens::CategoryRecord& category, const settings::ThemeRecord& theme,
                      const settings::SystemDefaults& defaults) {
  CategoryListRow row;
  row.category = category;
  row.icon = category.hidden == 1 ? 1 : 0;
  // Both colours at 0 count as no colours chosen, and the defaults step in; a text colour of 0 on
  // any other background is kept as it is.
  const bool uncoloured = category.foreColor == 0 && category.backColor == 0;
  CellColours& name = row.cells[CategoryListModel::kCategoryColumn];
  name.text = ToQColor(uncoloured ? defaults.nfg : category.foreColor);
  name.background = ToQColor(uncoloured ? defaults.nbg : category.backColor);
  name.highlightedText = ToQColor(theme.browseGridF);
  name.highlightedBackground = ToQColor(theme.browseGrid);
  CellColours& alone = row.cells[CategoryListModel::kAloneColumn];
  // With a transparent browse these two colours stay invalid, and ColourOrDefault hands the view
  // nothing for them.
  if (theme.browseTransparent == 0) {
    // Text and background alike, so that only the icon shows.
    alone.text = name.background;
    alone.background = name.background;
  }
  alone.highlightedText = ToQColor(theme.browseGrid);
  alone.highlightedBackground = ToQColor(theme.browseGrid);
  return row;
}

// An empty value makes the view fall back to its own palette.
QVariant ColourOrDefault(const QColor& colour) {
  return colour.isValid() ? QVariant(colour) : QVariant();
}

}  // namespace

CategoryListModel::CategoryListModel(QObject* parent) : QAbstractTableModel(parent) {}

void CategoryListModel::setCategories(const std::vector<tokens::CategoryRecord>& categories,
                                      const settings::ThemeRecord& theme,
                                      const settings::SystemDefaults& defaults) {
  beginResetModel();
  storeOrder_.clear();
  for (const tokens::CategoryRecord& category : categories) {
    if (category.categoryType == tokens::kListedCategoryType) {
      storeOrder_.push_back(RowOf(category, theme, defaults));
    }
  }
  // applySort works in place and emits nothing, so it may run inside the reset; the sort chosen
  // earlier thus survives a reload.
  rows_ = storeOrder_;
  applySort();
  endResetModel();
}

int CategoryListModel::rowOf(std::int32_t sysId) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].category.sysId == sysId) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Searches from the top of the shown order, not from the current row, and ignores case: 'b' finds
// whichever of "Beta" and "bold" is shown first. Empty names are skipped, as front() needs a
// character.
int CategoryListModel::rowStartingWith(unsigned char letter) const {
  const char wanted = ToUpperLatin1(static_cast<char>(letter));
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const std::string& name = rows_[i].category.decription;
    if (!name.empty() && ToUpperLatin1(name.front()) == wanted) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int CategoryListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CategoryListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant CategoryListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) {
    return {};
  }
  const CategoryListRow& shown = row(index.row());
  const CellColours& colours = shown.cells[static_cast<std::size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole:
      return index.column() == kCategoryColumn ? QVariant(ToQString(shown.category.decription))
                                               : QVariant();
    case Qt::DecorationRole:
      return index.column() == kAloneColumn && shown.icon == 1 ? QVariant(LoadIcon(kAloneIconName))
                                                               : QVariant();
    case Qt::TextAlignmentRole:
      return index.column() == kAloneColumn ? QVariant(int(Qt::AlignCenter))
                                            : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::ForegroundRole:
      return ColourOrDefault(colours.text);
    case Qt::BackgroundRole:
      return ColourOrDefault(colours.background);
    case kHighlightedTextRole:
      return ColourOrDefault(colours.highlightedText);
    case kHighlightedBackgroundRole:
      return ColourOrDefault(colours.highlightedBackground);
    default:
      return {};
  }
}

QVariant CategoryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) {
    return {};
  }
  if (role == Qt::DisplayRole) {
    return section == kAloneColumn ? QStringLiteral("Alone") : QStringLiteral("Category");
  }
  if (role == Qt::TextAlignmentRole) {
    return section == kAloneColumn ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
  }
  return {};
}

void CategoryListModel::sort(int column, Qt::SortOrder order) {
  emit layoutAboutToBeChanged();
  sortColumn_ = column;
  sortOrder_ = order;
  // Starting from the store's order again keeps an earlier sort from deciding the ties.
  rows_ = storeOrder_;
  applySort();
  emit layoutChanged();
}

void CategoryListModel::applySort() {
  // Any other column, such as -1, leaves rows_ in the store's order.
  if (sortColumn_ != kAloneColumn && sortColumn_ != kCategoryColumn) {
    return;
  }
  // The store's order breaks ties, so the sort is stable over it.
  const auto less = [this](const CategoryListRow& a, const CategoryListRow& b) {
    if (sortColumn_ == kAloneColumn) {
      return a.category.hidden < b.category.hidden;
    }
    return CompareNoCase(a.category.decription, b.category.decription) < 0;
  };
  if (sortOrder_ == Qt::AscendingOrder) {
    std::stable_sort(rows_.begin(), rows_.end(), less);
  } else {
    // Swapping the arguments, instead of reversing an ascending result, keeps ties in the store's
    // order. With hidden values A 1, B 0, C 1 this gives A, C, B; a reversed ascending list would
    // give C, A, B.
    std::stable_sort(
        rows_.begin(), rows_.end(),
        [&less](const CategoryListRow& a, const CategoryListRow& b) { return less(b, a); });
  }
}

}  // namespace zorv::windows
