/*
 * Shows the names that fit the word before the formula box's caret in a table laid over the
 * window, and hands the picked one on through chosen. OpenAtCaret finds the word and keeps its
 * document position in wordStart_; Narrow matches the text from that position to the caret again.
 * Matches from either go through showMatches, which fills the model before it places the table.
 * The index belongs to one token list: Prepare and OpenAtCaret rebuild it once it is no longer
 * current, while Narrow uses it as it stands.
 */
#include "windows/calculator/CompletionList.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>

#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"
#include "tokens/TokenRowList.h"
#include "windows/calculator/CompletionListModel.h"
#include "windows/kit/controls/BrowseList.h"
#include "windows/kit/services/Latin1Text.h"
#include "windows/kit/theme/Theme.h"

namespace zorv::windows {

namespace {

// The formula's text from the start of the caret's line to the caret (the
// word never reaches further back).
std::string BeforeCaret(const QPlainTextEdit& formula, int& lineStart) {
  // The callers add the length of the returned text to lineStart to get document positions, which
  // works because Latin-1 has one byte per character.
  const QTextCursor cursor = formula.textCursor();
  const QTextBlock block = cursor.block();
  lineStart = block.position();
  return ToLatin1(block.text().left(cursor.position() - lineStart));
}

}  // namespace

CompletionList::CompletionList(QPlainTextEdit& formula, QWidget& window,
                               const settings::SystemDefaults& defaults)
    : QTableView(&window),
      formula_(formula),
      window_(window),
      defaults_(defaults),
      model_(new CompletionListModel(this)),
      rowDelegate_(new CurrentRowDelegate(this)) {
  setObjectName(QStringLiteral("CompletionList"));
  setAccessibleName(QStringLiteral("Completions"));
  setModel(model_);
  setItemDelegate(rowDelegate_);
  // The formula box keeps the focus and its caret while the list is open, so its keys have to be
  // handed over through TakeKey.
  setFocusPolicy(Qt::NoFocus);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  setShowGrid(false);
  verticalHeader()->hide();
  // Rows of one fixed height let place() work out the table's height by multiplication.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(CompletionListModel::kNameColumn,
                                           QHeaderView::ResizeToContents);
  horizontalHeader()->setStretchLastSection(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setAutoScroll(true);
  hide();
  window.installEventFilter(this);
  connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
    if (index.isValid())
      emit chosen(model_->matches()[static_cast<std::size_t>(index.row())]);
  });
}

CompletionList::~CompletionList() = default;

// Does the slow work ahead of the first opening. Null tokens still give an index; just the ranking
// is skipped.
void CompletionList::Prepare(const tokens::TokenRowList* tokens) {
  if (!index_ || !index_->IsCurrent(tokens))
    index_.emplace(tokens);
  if (tokens != nullptr)
    tokens->NameRanks();  // the order of the token names, worked out once
}

bool CompletionList::OpenAtCaret(const tokens::TokenRowList* tokens,
                                 const settings::ThemeRecord& theme) {
  if (!index_ || !index_->IsCurrent(tokens))
    index_.emplace(tokens);
  int lineStart = 0;
  const std::string before = BeforeCaret(formula_, lineStart);
  calculator::Completion completion = index_->Complete(before);
  if (completion.matches.empty()) {
    Close();
    return false;
  }
  // From an offset in the line to a document position: a line starting at 40 with the word at
  // offset 6 gives 46.
  wordStart_ = lineStart + static_cast<int>(completion.wordStart);
  ApplyListTheme(*this, defaults_, theme);
  model_->setUncategorisedColours(defaults_.uncatFg, defaults_.uncatBg);
  // The highlighted row in the theme's browse colours and framed, as in the
  // token list: the highlight may be the colour of a token's category.
  ApplyBrowseHighlight(*this, *rowDelegate_, theme.browseGrid, theme.browseGridF);
  // Has to be set before showMatches, because place() reads the row height from it.
  verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 4);
  showMatches(std::move(completion.matches));
  return true;
}

// Emptying the model as well leaves highlighted() nothing to return and drops the model's token
// list.
void CompletionList::Close() {
  hide();
  model_->setMatches({}, nullptr);
}

std::optional<calculator::CompletionMatch> CompletionList::highlighted() const {
  const QModelIndex current = currentIndex();
  if (!current.isValid() || current.row() >= model_->rowCount())
    return std::nullopt;
  return model_->matches()[static_cast<std::size_t>(current.row())];
}

void CompletionList::Narrow() {
  if (!IsOpen() || !index_)
    return;
  int lineStart = 0;
  const std::string before = BeforeCaret(formula_, lineStart);
  const int caret = lineStart + static_cast<int>(before.size());
  // The caret has left the word, to a later line or before its start. With wordStart_ 46 and
  // lineStart 40, caret 45 closes the list and caret 49 matches three characters. The check also
  // keeps the substr offset below from going negative.
  if (wordStart_ < lineStart || caret < wordStart_) {
    Close();
    return;
  }
  std::vector<calculator::CompletionMatch> matches;
  index_->Match(std::string_view(before).substr(static_cast<std::size_t>(wordStart_ - lineStart)),
                matches);
  // Typed past every name: the list goes, and Enter and Tab belong to the box
  // again.
  if (matches.empty()) {
    Close();
    return;
  }
  showMatches(std::move(matches));
}

bool CompletionList::TakeKey(QKeyEvent& event) {
  if (!IsOpen())
    return false;
  switch (event.key()) {
    case Qt::Key_Escape:
      Close();
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
      // The match is a copy, so it stays valid if a receiver of chosen closes the list and empties
      // the model.
      if (const std::optional<calculator::CompletionMatch> match = highlighted()) {
        emit chosen(*match);
      } else {
        Close();
      }
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // With Ctrl these keys stay with the formula box, where Ctrl+Up and Ctrl+Down step through
      // the history.
      if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
      QTableView::keyPressEvent(&event);
      return true;
    default:
      return false;
  }
}

bool CompletionList::eventFilter(QObject* watched, QEvent* event) {
  // The geometry was worked out for the old window size. The event itself still goes on to the
  // window.
  if (watched == &window_ && event->type() == QEvent::Resize && IsOpen())
    Close();
  return QTableView::eventFilter(watched, event);
}

void CompletionList::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
      TakeKey(*event);
      break;
    default:
      QTableView::keyPressEvent(event);
  }
}

void CompletionList::showMatches(std::vector<calculator::CompletionMatch> matches) {
  const tokens::TokenRowList* tokens = index_ ? index_->tokens() : nullptr;
  model_->setMatches(std::move(matches), tokens);
  if (model_->rowCount() > 0) {
    // Each new set of matches starts at its first row, so Enter can pick at once.
    setCurrentIndex(model_->index(0, CompletionListModel::kNameColumn));
    selectRow(0);
  }
  place();
  QTableView::show();
  raise();
}

// Under the caret, or above it when the window has no room below; never
// beyond the window's edges.
void CompletionList::place() {
  const QRect caret = formula_.cursorRect();
  const QPoint below = formula_.viewport()->mapTo(&window_, caret.bottomLeft());
  const QPoint above = formula_.viewport()->mapTo(&window_, caret.topLeft());
  const int rowHeight = verticalHeader()->defaultSectionSize();
  const int rows = std::clamp(model_->rowCount(), 1, kRowsShown);
  const int height = rows * rowHeight + 2 * frameWidth();
  // Three quarters of the window but at least 240, within a margin of 4 on each side: a window 600
  // wide gives 450, 300 gives 240, 200 gives 192.
  const int width = std::min(window_.width() - 8, std::max(window_.width() * 3 / 4, 240));
  int x = std::clamp(below.x(), 4, std::max(4, window_.width() - width - 4));
  int y = below.y() + 2;
  // Goes above just when it fits there; otherwise the clamp below pushes it up from the bottom
  // edge, possibly over the caret's line.
  if (y + height > window_.height() - 4 && above.y() - height - 2 >= 4)
    y = above.y() - height - 2;
  // The inner max keeps the upper bound from falling under 4 in a very low window, as std::clamp
  // requires.
  y = std::clamp(y, 4, std::max(4, window_.height() - height - 4));
  setGeometry(x, y, width, height);
}

}  // namespace zorv::windows
