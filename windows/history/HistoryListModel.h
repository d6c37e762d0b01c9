#pragma once
// The rows of the history window: the history's records, newest first, as a
// filter leaves them (letter case ignored, anywhere in the formula or the
// result). The rows refer to the store's records, which must not change
// while the model shows them without setRecords being called again.

#include <QAbstractTableModel>
#include <cstdint>
#include <string>
#include <vector>

#include "history/HistoryStore.h"

namespace zorv::windows {

class HistoryListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kTimeColumn = 0, kFormulaColumn = 1, kResultColumn = 2, kColumnCount = 3 };

  explicit HistoryListModel(QObject* parent = nullptr);

  // Shows `records` (oldest first, as the store keeps them) through the
  // present filter.
  void setRecords(const std::vector<history::HistoryRecord>& records);
  // Latin-1; empty shows every record.
  void setFilter(const std::string& filter);
  const std::string& filter() const { return filter_; }

  const history::HistoryRecord& record(int row) const;
  // The row of the record with that id, -1 when it is not shown.
  int rowOf(std::int64_t id) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The formula's first line, and "..." when more lines follow.
  static std::string FirstLine(const std::string& formula);

 private:
  void applyFilter();

  const std::vector<history::HistoryRecord>* records_ = nullptr;
  std::string filter_;
  // The formulas and results upper-cased, newest record first, each text
  // ended by '\0'; record r's texts start at starts_[r].
  std::string folded_;
  std::vector<std::uint32_t> starts_;
  std::vector<std::uint32_t> rows_;  // indices into *records_, newest first
};

}  // namespace zorv::windows
