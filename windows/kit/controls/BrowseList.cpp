#include "windows/kit/controls/BrowseList.h"

#include <qdrawutil.h>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPainter>

#include "windows/kit/theme/Theme.h"

namespace zorv::windows {

namespace {

constexpr int kFrameWidth = 2;
constexpr int kTextMargin = 3;

}  // namespace

void MakeSelectedRowCurrent(QAbstractItemView& list) {
  QItemSelectionModel* selection = list.selectionModel();
  QObject::connect(selection, &QItemSelectionModel::selectionChanged, &list, [selection] {
    const QModelIndexList rows = selection->selectedRows();
    if (rows.size() != 1 || rows.front().row() == selection->currentIndex().row())
      return;
    selection->setCurrentIndex(rows.front(), QItemSelectionModel::NoUpdate);
  });
}

QColor HeadingColour(Colour colour, const QColor& system) {
  return colour < 0 ? system : ToQColor(colour);
}

void BrowseHeader::setColours(const QColor& fill, const QColor& text) {
  fill_ = fill;
  text_ = text;
  viewport()->update();
}

QFont BrowseHeader::listFont() const {
  return parentWidget() != nullptr ? parentWidget()->font() : font();
}

void BrowseHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  painter->save();
  QPalette edge;
  edge.setColor(QPalette::Light, fill_.lighter(160));
  edge.setColor(QPalette::Dark, fill_.darker(160));
  const QBrush fill(fill_);
  qDrawShadePanel(painter, rect, edge, false, 1, &fill);
  painter->setPen(text_);
  painter->setFont(listFont());
  const QVariant alignment =
      model()->headerData(logicalIndex, orientation(), Qt::TextAlignmentRole);
  const int flags = alignment.isValid() ? alignment.toInt() : int(Qt::AlignCenter);
  painter->drawText(rect.adjusted(kTextMargin, 0, -kTextMargin, 0), flags | Qt::AlignVCenter,
                    model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString());
  painter->restore();
}

QSize BrowseHeader::sectionSizeFromContents(int logicalIndex) const {
  // As high as the list's font needs, whatever the header's own font.
  QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
  size.setHeight(qMax(size.height(), QFontMetrics(listFont()).height() + 2 * kTextMargin));
  return size;
}

void DrawCurrentRowFrame(QPainter& painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index, const QColor& colour) {
  if ((option.state & QStyle::State_Selected) == 0)
    return;
  const QRect cell = option.rect;
  painter.save();
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawRect(cell.left(), cell.top(), cell.width(), kFrameWidth);
  painter.drawRect(cell.left(), cell.bottom() - kFrameWidth + 1, cell.width(), kFrameWidth);
  if (index.column() == 0)
    painter.drawRect(cell.left(), cell.top(), kFrameWidth, cell.height());
  if (index.model() != nullptr && index.column() == index.model()->columnCount() - 1)
    painter.drawRect(cell.right() - kFrameWidth + 1, cell.top(), kFrameWidth, cell.height());
  painter.restore();
}

void CurrentRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
  DrawCurrentRowFrame(*painter, option, index, frame_);
}

BrowseHighlight ApplyBrowseHighlight(QAbstractItemView& list, CurrentRowDelegate& delegate,
                                     Colour browseGrid, Colour browseGridF) {
  QPalette palette = list.palette();
  const BrowseHighlight colours{
      HeadingColour(browseGrid, palette.color(QPalette::Highlight)),
      HeadingColour(browseGridF, palette.color(QPalette::HighlightedText))};
  palette.setColor(QPalette::Highlight, colours.fill);
  palette.setColor(QPalette::HighlightedText, colours.text);
  list.setPalette(palette);
  delegate.setFrameColour(colours.text);
  return colours;
}

}  // namespace zorv::windows
