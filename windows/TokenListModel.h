#pragma once
// The rows of the token browser: the tokens that pass the category filter,
// each joined with its category and painted in the category's colours.

#include <QAbstractTableModel>
#include <QColor>
#include <cstdint>
#include <vector>

#include "common/Colour.h"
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
  bool on() const { return noCategory || category != 0; }
  bool Passes(const tokens::TokenRow& row) const;
};

class TokenListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { NameColumn, DescriptionColumn, ColumnCount };

  TokenListModel(Colour uncatFg, Colour uncatBg, QObject* parent = nullptr);

  // Reads the tokens again in the standard order (category, then SysID),
  // keeps those that pass the filter and re-applies the header sort.
  void Reload(tokens::TokenStore& store, const TokenFilter& filter);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // A column of -1 clears the header sort and the standard order returns.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  const tokens::TokenRow& row(int index) const { return rows_[static_cast<std::size_t>(index)]; }
  CategoryColours coloursOf(int index) const;
  // The row of the token with this SysID, -1 when it is not listed.
  int rowOf(std::int32_t sysId) const;

 private:
  void applySort();

  Colour uncatFg_;
  Colour uncatBg_;
  std::vector<tokens::TokenRow> rows_;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace zorv::windows
