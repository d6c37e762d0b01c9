#pragma once
// The look the two browse lists (tokens and categories) share: headings drawn
// by the window in the theme's browse colours with a raised edge, and a frame
// around the current row, so that it stands out even where the theme's
// highlight is nearly the colour of the rows.

#include <QColor>
#include <QHeaderView>
#include <QStyledItemDelegate>

#include "common/Colour.h"

class QAbstractItemView;

namespace zorv::windows {

// A browse heading colour: below 0 names a system colour, for which
// `system` stands in.
QColor HeadingColour(Colour colour, const QColor& system);

// Headings filled with NS:BROWSEGRID, written in NS:BROWSEGRIDF in the list's
// font, each cell with a raised edge and its column's heading alignment.
class BrowseHeader : public QHeaderView {
 public:
  explicit BrowseHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

  void setColours(const QColor& fill, const QColor& text);
  const QColor& fillColour() const { return fill_; }
  const QColor& textColour() const { return text_; }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  QSize sectionSizeFromContents(int logicalIndex) const override;

 private:
  QFont listFont() const;

  QColor fill_ = QColor(192, 192, 192);
  QColor text_ = Qt::black;
};

// Draws the current row's frame over a cell of it, in `colour`: a line along
// the top and the bottom of every cell, and along the outer side of the
// first and the last column.
void DrawCurrentRowFrame(QPainter& painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index, const QColor& colour);

// Makes the row selected by other means than the keys and the mouse (a
// screen reader selecting it through the accessibility interface) the
// list's current row too, which the window's actions work on. Called after
// the list has its model.
void MakeSelectedRowCurrent(QAbstractItemView& list);

// The list's own drawing of a cell, then the current row's frame.
class CurrentRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void setFrameColour(const QColor& colour) { frame_ = colour; }
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  QColor frame_ = Qt::black;
};

// Gives `list` its highlighted row in the theme's browse colours
// (NS:BROWSEGRID, NS:BROWSEGRIDF; a system colour where they name one) and
// frames its current row in the text colour, so that the highlight stands
// out even where it is a row's own colour. The two colours, for headings.
struct BrowseHighlight {
  QColor fill;
  QColor text;
};
BrowseHighlight ApplyBrowseHighlight(QAbstractItemView& list, CurrentRowDelegate& delegate,
                                     Colour browseGrid, Colour browseGridF);

}  // namespace zorv::windows
