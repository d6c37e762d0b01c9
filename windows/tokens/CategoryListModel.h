#pragma once
// The rows of the category browser: the listed categories (type 7) with the
// text and background colours of their two cells, normal and highlighted.

#include <QAbstractTableModel>
#include <QColor>
#include <array>
#include <optional>
#include <vector>

#include "tokens/CategoryRecord.h"

namespace zorv::settings {
struct SystemDefaults;
struct ThemeRecord;
}  // namespace zorv::settings

namespace zorv::windows {

// An invalid colour means the list's own default.
struct CellColours {
  QColor text;
  QColor background;
  QColor highlightedText;
  QColor highlightedBackground;

  bool operator==(const CellColours&) const = default;
};

struct CategoryListRow {
  tokens::CategoryRecord category;
  std::array<CellColours, 2> cells;  // "Alone", "Category"
  int icon = 0;                      // 1: "~CONFIRM.ICO" in the "Alone" cell

  bool operator==(const CategoryListRow&) const = default;
};

class CategoryListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kAloneColumn = 0, kCategoryColumn = 1, kColumnCount = 2 };
  // The cell's highlighted text and background colours.
  static constexpr int kHighlightedTextRole = Qt::UserRole + 1;
  static constexpr int kHighlightedBackgroundRole = Qt::UserRole + 2;
  static constexpr const char* kAloneIconName = "~CONFIRM.ICO";

  explicit CategoryListModel(QObject* parent = nullptr);

  // Replaces the rows with `categories` (already in the store's order) and
  // colours them from the theme and the defaults; a header sort in force is
  // applied again.
  void setCategories(const std::vector<tokens::CategoryRecord>& categories,
                     const settings::ThemeRecord& theme, const settings::SystemDefaults& defaults);

  const CategoryListRow& row(int index) const { return rows_.at(static_cast<std::size_t>(index)); }
  const std::vector<CategoryListRow>& rows() const { return rows_; }
  // The row of the category with that SysID, -1 when not listed.
  int rowOf(std::int32_t sysId) const;
  // The first row whose name begins with `letter`, letter case ignored; -1
  // when none does.
  int rowStartingWith(unsigned char letter) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // "Alone" sorts by the flag, "Category" by name; both then by the store's
  // order, which a column of -1 restores.
  void sort(int column, Qt::SortOrder order) override;
  int sortColumn() const { return sortColumn_; }
  Qt::SortOrder sortOrder() const { return sortOrder_; }

 private:
  void applySort();

  std::vector<CategoryListRow> rows_;
  std::vector<CategoryListRow> storeOrder_;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace zorv::windows
