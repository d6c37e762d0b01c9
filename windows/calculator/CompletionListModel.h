#pragma once
// The rows of the formula box's completion list: a built-in function with its
// argument list and summary, a named value, or a token with its description
// in its category's colours.

#include <QAbstractTableModel>
#include <vector>

#include "calculator/FormulaCompletion.h"
#include "common/Colour.h"

namespace zorv::tokens {
class TokenRowList;
}

namespace zorv::windows {

class CompletionListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kNameColumn = 0, kDescriptionColumn = 1, kColumnCount = 2 };

  explicit CompletionListModel(QObject* parent = nullptr);

  // The colours of a token without a category of its own (UNCAT:FG, UNCAT:BG).
  void setUncategorisedColours(Colour fore, Colour back);

  // `tokens` is the list the matches' token rows refer to (may be null).
  void setMatches(std::vector<calculator::CompletionMatch> matches,
                  const tokens::TokenRowList* tokens);
  const std::vector<calculator::CompletionMatch>& matches() const { return matches_; }
  const tokens::TokenRowList* tokens() const { return tokens_; }

  // What the Name column shows: "ROUND(x, step)", "Pi", a token's name.
  QString nameOf(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  Colour uncatFg_ = kBlack;
  Colour uncatBg_ = kWhite;
  std::vector<calculator::CompletionMatch> matches_;
  const tokens::TokenRowList* tokens_ = nullptr;
};

}  // namespace zorv::windows
