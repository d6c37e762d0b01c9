/*
 * Supplies a table view with the rows of a completion list, one row per match. setMatches replaces
 * the matches together with the token list they point into, and the view then asks data for text
 * and colours cell by cell. The kind of a match decides where its text comes from: the token list,
 * the built-in summaries or the named-value summaries. The token list is held by plain pointer, so
 * it must outlive the matches shown from it.
 */
#include "windows/calculator/CompletionListModel.h"

#include "calculator/BuiltinSummaries.h"
#include "tokens/TokenRowList.h"
#include "windows/kit/services/Latin1Text.h"
#include "windows/kit/theme/Theme.h"
#include "windows/tokens/TokenListModel.h"

namespace zorv::windows {

using calculator::CompletionKind;
using calculator::NameSummary;

namespace {

// Must not be given a token match: any kind other than Builtin is looked up in the named-value
// table, where a token's index would mean nothing.
const NameSummary& SummaryOf(const calculator::CompletionMatch& match) {
  return match.kind == CompletionKind::Builtin ? calculator::BuiltinSummaries()[match.index]
                                               : calculator::NamedValueSummaries()[match.index];
}

}  // namespace

CompletionListModel::CompletionListModel(QObject* parent) : QAbstractTableModel(parent) {}

void CompletionListModel::setUncategorisedColours(Colour fore, Colour back) {
  uncatFg_ = fore;
  uncatBg_ = back;
}

void CompletionListModel::setMatches(std::vector<calculator::CompletionMatch> matches,
                                     const tokens::TokenRowList* tokens) {
  // Both members change inside the reset, since a token match's index is only meaningful against
  // the list it came with.
  beginResetModel();
  matches_ = std::move(matches);
  tokens_ = tokens;
  endResetModel();
}

QString CompletionListModel::nameOf(int row) const {
  const calculator::CompletionMatch& match = matches_.at(static_cast<std::size_t>(row));
  if (match.kind == CompletionKind::Token)
    return ToQString(tokens_->NameOf(match.index));
  const NameSummary& summary = SummaryOf(match);
  return ToQString(summary.name) + ToQString(summary.arguments);
}

int CompletionListModel::rowCount(const QModelIndex& parent) const {
  // A flat table: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : static_cast<int>(matches_.size());
}

int CompletionListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant CompletionListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount())
    return {};
  const calculator::CompletionMatch& match = matches_[static_cast<std::size_t>(index.row())];
  const bool token = match.kind == CompletionKind::Token;
  switch (role) {
    case Qt::DisplayRole:
      if (index.column() == kNameColumn)
        return nameOf(index.row());
      return token ? ToQString(tokens_->DescriptionOf(match.index))
                   : ToQString(SummaryOf(match).summary);
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
      // Without a colour from here the view paints functions and named values in its own palette.
      if (!token)
        return {};
      const CategoryColours colours =
          RowColours(tokens_->CategoryOf(match.index), uncatFg_, uncatBg_);
      return ToQColor(role == Qt::ForegroundRole ? colours.fore : colours.back);
    }
    default:
      return {};
  }
}

QVariant CompletionListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return {};
  return section == kNameColumn ? QStringLiteral("Name") : QStringLiteral("Description");
}

}  // namespace zorv::windows
