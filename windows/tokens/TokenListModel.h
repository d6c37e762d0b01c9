#pragma once
// The rows of the token browser: the tokens that pass the category filter,
// each joined with its category and painted in the category's colours. The
// model holds indices into the store's row list, in the standard order and,
// while a header sort is on, in the sorted order.

#include <QAbstractTableModel>
#include <QColor>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/Colour.h"
#include "tokens/TokenRowList.h"
#include "tokens/TokenStore.h"

namespace zorv::windows {

// The two colours a row's cells are painted in when not highlighted.
struct CategoryColours {
  Colour fore = kBlack;
  Colour back = kWhite;
  bool operator==(const CategoryColours&) const = default;
};

// The colours a token's row takes: UNCAT:FG on UNCAT:BG when the category is
// missing, or its colours are both 0 or equal; its own colours otherwise.
CategoryColours RowColours(const tokens::CategoryRecord* category, Colour uncatFg, Colour uncatBg);

// Which tokens are listed: the no-category flag lists Category -7 only; a
// category id lists that category only; otherwise every token whose category
// is not "Display alone" (a token without a category included).
struct TokenFilter {
  std::int32_t category = 0;
  bool noCategory = false;
  bool IsOn() const { return noCategory || category != 0; }
  bool Passes(const tokens::TokenRecord& token, const tokens::CategoryRecord* category) const;
};

class TokenListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { NameColumn, DescriptionColumn, ColumnCount };

  TokenListModel(Colour uncatFg, Colour uncatBg, QObject* parent = nullptr);

  // Takes the tokens that pass the filter from the store's row list, in the
  // standard order (category, then SysID), and re-applies the header sort.
  void Reload(tokens::TokenStore& store, const TokenFilter& filter);
  // Lists nothing until the next Reload.
  void Clear();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // A column of -1 clears the header sort and the standard order returns.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  // A row index out of range, or one taken before a token write the model
  // has not been reloaded after, gives an empty token without category.
  tokens::TokenListRow row(int index) const;
  CategoryColours coloursOf(int index) const;
  // The row of the token with this SysID, -1 when it is not listed.
  int rowOf(std::int32_t sysId) const;

 private:
  void applySort();
  // The list index of a row, nullopt when out of range or stale.
  std::optional<std::size_t> listIndex(int index) const;

  Colour uncatFg_;
  Colour uncatBg_;
  const tokens::TokenRowList* list_ = nullptr;
  std::uint64_t generation_ = 0;
  std::vector<std::uint32_t> filtered_;  // standard order
  std::vector<std::uint32_t> shown_;     // filtered_, header-sorted when asked
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace zorv::windows
