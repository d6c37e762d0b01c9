/*
 * Turns the history's records into table rows through one upper-cased search text. setRecords
 * builds that text and the table of start offsets, setFilter folds the filter the same way, and
 * both end in applyFilter, which rebuilds rows_ inside a model reset. Views ask data(), which goes
 * from the row through rows_ to the record itself, so the texts shown keep their own letter case.
 */
#include "windows/history/HistoryListModel.h"

#include <algorithm>

#include "common/Latin1.h"
#include "windows/kit/services/Latin1Text.h"

namespace zorv::windows {

HistoryListModel::HistoryListModel(QObject* parent) : QAbstractTableModel(parent) {}

void HistoryListModel::setRecords(const std::vector<history::HistoryRecord>& records) {
  records_ = &records;
  folded_.clear();
  starts_.clear();
  starts_.reserve(records.size() + 1);
  for (auto record = records.rbegin(); record != records.rend(); ++record) {
    starts_.push_back(static_cast<std::uint32_t>(folded_.size()));
    for (const std::string* text : {&record->formula, &record->result}) {
      for (char c : *text)
        folded_.push_back(ToUpperLatin1(c));
      folded_.push_back('\0');
    }
  }
  // One entry past the last record closes the table. With a newest record "3", "3" and an older
  // "1+1", "2", the texts take 4 and 6 characters and starts_ is 0, 4, 10.
  starts_.push_back(static_cast<std::uint32_t>(folded_.size()));
  applyFilter();
}

void HistoryListModel::setFilter(const std::string& filter) {
  // A '\0' would match across the end of a text.
  std::string folded = UpperLatin1(filter);
  folded.erase(std::remove(folded.begin(), folded.end(), '\0'), folded.end());
  // A filter that differs only in letter case folds to the same text, so the rows and the view's
  // current row are left alone.
  if (folded == filter_)
    return;
  filter_ = std::move(folded);
  applyFilter();
}

void HistoryListModel::applyFilter() {
  beginResetModel();
  rows_.clear();
  const std::size_t count = starts_.empty() ? 0 : starts_.size() - 1;
  const auto recordOfNewest = [&](std::size_t newest) {
    return static_cast<std::uint32_t>(count - 1 - newest);
  };
  if (filter_.empty()) {
    rows_.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
      rows_.push_back(recordOfNewest(i));
  } else {
    // One search through all the texts; a record is taken once, at its
    // first hit.
    const std::string_view texts = folded_;
    std::size_t at = texts.find(filter_);
    while (at != std::string_view::npos) {
      // The first start beyond the hit belongs to the following record, so the one before it owns
      // the hit. With starts 0, 4, 10 and a hit at 5, next points to 10, the position from the
      // newest is 1, and the record index is 2 - 1 - 1 = 0. The closing entry keeps *next valid
      // for the last record too.
      const auto next =
          std::upper_bound(starts_.begin(), starts_.end(), static_cast<std::uint32_t>(at));
      rows_.push_back(recordOfNewest(static_cast<std::size_t>(next - starts_.begin() - 1)));
      at = texts.find(filter_, *next);
    }
  }
  endResetModel();
}

const history::HistoryRecord& HistoryListModel::record(int row) const {
  // at() throws for a row outside the list, but the index into the records is not checked, so
  // setRecords must follow each change to them.
  return (*records_)[rows_.at(static_cast<std::size_t>(row))];
}

int HistoryListModel::rowOf(std::int64_t id) const {
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    if ((*records_)[rows_[row]].id == id)
      return static_cast<int>(row);
  }
  return -1;
}

int HistoryListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int HistoryListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount())
    return {};
  const history::HistoryRecord& shown = record(index.row());
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case kTimeColumn:
        return ToQString(history::HistoryTimeText(shown.time));
      case kFormulaColumn:
        return ToQString(FirstLine(shown.formula));
      case kResultColumn:
        return ToQString(shown.result);
      default:
        return {};
    }
  }
  // The whole formula when its first line is not all of it.
  if (role == Qt::ToolTipRole && index.column() == kFormulaColumn &&
      FirstLine(shown.formula) != shown.formula)
    return ToQString(shown.formula);
  return {};
}

QVariant HistoryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return {};
  switch (section) {
    case kTimeColumn:
      return QStringLiteral("Time");
    case kFormulaColumn:
      return QStringLiteral("Formula");
    case kResultColumn:
      return QStringLiteral("Result");
    default:
      return {};
  }
}

// Either line-end character cuts the text: "1+2\r\n3" becomes "1+2...". A formula that merely ends
// in a line break gets the dots too.
std::string HistoryListModel::FirstLine(const std::string& formula) {
  const std::size_t end = formula.find_first_of("\r\n");
  if (end == std::string::npos)
    return formula;
  return formula.substr(0, end) + "...";
}

}  // namespace zorv::windows
