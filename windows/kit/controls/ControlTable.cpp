#include "windows/kit/controls/ControlTable.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QStringList>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtGlobal>
#include <string>
#include <vector>

#include "windows/kit/controls/ButtonKeys.h"
#include "windows/kit/controls/PlainTextPaste.h"
#include "windows/kit/services/Latin1Text.h"
#include "windows/kit/theme/DialogUnits.h"
#include "windows/kit/theme/FrameBox.h"
#include "windows/kit/theme/Images.h"
#include "windows/kit/theme/Theme.h"
#include "windows/kit/theme/ThemedCheckBox.h"

namespace zorv::windows {

namespace {

constexpr int kRegularStyle = 400;

bool Has(const ControlRow& row, ControlFlag flag) {
  return (row.flags & flag) != 0;
}

QString Latin1(const char* text) {
  return text != nullptr ? ToQString(text) : QString();
}

// Makes the row's control inside `parent`; a page goes onto its tab widget,
// a splitter's pane into the splitter.
QWidget* MakeControl(const ControlRow& row, QWidget& parent) {
  const QString text = Latin1(row.text);
  switch (row.kind) {
    case ControlKind::Label:
    case ControlKind::Picture:
      return new QLabel(text, &parent);
    case ControlKind::LineEdit:
      return new QLineEdit(text, &parent);
    case ControlKind::PlainTextEdit:
      return new QPlainTextEdit(text, &parent);
    case ControlKind::PushButton:
      return new QPushButton(text, &parent);
    case ControlKind::ToolButton: {
      auto* button = new QToolButton(&parent);
      button->setText(text);
      return button;
    }
    case ControlKind::CheckBox:
      return new ThemedCheckBox(text, &parent);
    case ControlKind::SpinBox:
      return new QSpinBox(&parent);
    case ControlKind::FrameBox:
      return new FrameBox(&parent);
    case ControlKind::GroupBox:
      return new QGroupBox(text, &parent);
    case ControlKind::TabWidget:
      return new QTabWidget(&parent);
    case ControlKind::Page: {
      auto* page = new QWidget;
      if (auto* tabs = qobject_cast<QTabWidget*>(&parent))
        tabs->addTab(page, text);
      else
        page->setParent(&parent);
      return page;
    }
    case ControlKind::Panel:
      return new QWidget(&parent);
    case ControlKind::List:
      return new QTableView(&parent);
    case ControlKind::Splitter:
      return new QSplitter(Qt::Vertical, &parent);
  }
  return new QWidget(&parent);
}

// What only one kind of control takes from its row.
void SetUpKind(const ControlRow& row, QWidget& control) {
  if (auto* label = qobject_cast<QLabel*>(&control)) {
    if (Has(row, kPlainText))
      label->setTextFormat(Qt::PlainText);
    if (row.align != Qt::Alignment())
      label->setAlignment(row.align);
  } else if (auto* line = qobject_cast<QLineEdit*>(&control)) {
    if (row.maxLength > 0)
      line->setMaxLength(row.maxLength);
    line->setReadOnly(Has(row, kReadOnly));
    if (row.align != Qt::Alignment())
      line->setAlignment(row.align);
  } else if (auto* edit = qobject_cast<QPlainTextEdit*>(&control)) {
    if (row.maxLength > 0)
      SetTextCapacity(*edit, row.maxLength);
    edit->setReadOnly(Has(row, kReadOnly));
    edit->setTabChangesFocus(Has(row, kTabMovesFocus));
    if (Has(row, kNoFrame))
      edit->setFrameShape(QFrame::NoFrame);
  } else if (auto* push = qobject_cast<QPushButton*>(&control)) {
    push->setAutoDefault(Has(row, kAutoDefault) || Has(row, kDefaultButton));
    push->setDefault(Has(row, kDefaultButton));
  } else if (auto* tool = qobject_cast<QToolButton*>(&control)) {
    const bool both = !tool->text().isEmpty() && row.image != nullptr && !Has(row, kIconOnly);
    tool->setToolButtonStyle(both ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    tool->setAutoRaise(Has(row, kAutoRaise));
  } else if (auto* spin = qobject_cast<QSpinBox*>(&control)) {
    if (row.most > row.least)
      spin->setRange(row.least, row.most);
  } else if (auto* group = qobject_cast<QGroupBox*>(&control)) {
    group->setFlat(Has(row, kFlat));
  } else if (auto* list = qobject_cast<QTableView*>(&control)) {
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setStretchLastSection(true);
    list->horizontalHeader()->setSectionsClickable(true);
    if (Has(row, kNoFrame))
      list->setFrameShape(QFrame::NoFrame);
  } else if (auto* splitter = qobject_cast<QSplitter*>(&control)) {
    splitter->setChildrenCollapsible(false);
  }
  if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
    if (row.image != nullptr)
      button->setIcon(LoadIcon(row.image));
    if (!Has(row, kTabFocusOnly))
      button->setFocusPolicy(Qt::StrongFocus);
  }
}

// Text, tooltip, font and the window's own menu: what any control takes.
void SetUpCommon(const ControlRow& row, QWidget& window, QWidget& control) {
  control.setObjectName(Latin1(row.name));
  if (auto* button = qobject_cast<QAbstractButton*>(&control))
    ClickAtOnceOnKey(*button, window);
  const QString tip = ToolTipOf(row);
  if (!tip.isEmpty())
    control.setToolTip(tip);
  if (row.statusTip != nullptr)
    control.setStatusTip(Latin1(row.statusTip));
  const ControlFont& font = row.font;
  if (font.family != nullptr || font.points != 0 || font.style != 0) {
    const QFont& base = window.font();
    control.setFont(ThemeFont(font.family != nullptr ? font.family : ToLatin1(base.family()),
                              font.points != 0 ? font.points : base.pointSize(),
                              font.style != 0 ? font.style : kRegularStyle));
  }
  if (Has(row, kCustomMenu))
    control.setContextMenuPolicy(Qt::CustomContextMenu);
  if (Has(row, kNoFocus))
    control.setFocusPolicy(Qt::NoFocus);
  if (row.key == QKeyCombination())
    return;
  if (auto* button = qobject_cast<QAbstractButton*>(&control)) {
    button->setShortcut(QKeySequence(row.key));
  } else {
    auto* shortcut = new QShortcut(QKeySequence(row.key), &window);
    QObject::connect(shortcut, &QShortcut::activated, &control,
                     [&control] { control.setFocus(Qt::ShortcutFocusReason); });
  }
}

// What a button's text and icon need, or a line of another control's text.
QSize TextNeed(const QWidget& control) {
  const QFontMetrics metrics(control.font());
  const auto* button = qobject_cast<const QAbstractButton*>(&control);
  if (button == nullptr)
    return {0, control.sizeHint().height()};
  const auto* tool = qobject_cast<const QToolButton*>(button);
  const bool textShows = tool == nullptr || tool->toolButtonStyle() != Qt::ToolButtonIconOnly;
  const QString plain = textShows ? WithoutAltMarks(button->text()) : QString();
  const int textWidth = plain.isEmpty() ? 0 : metrics.horizontalAdvance(plain) + metrics.height();
  const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 8;
  return {textWidth + iconWidth, metrics.height() + 6};
}

// Places the control as its row says; the icon takes its share of the place.
void Place(const ControlRow& row, const QFont& units, QWidget& control) {
  const DialogPlace& at = row.place;
  const QRect place = FromDialogUnits(units, at.x, at.y, at.width, at.height);
  if (auto* button = qobject_cast<QAbstractButton*>(&control); button && row.iconShare > 0) {
    const QSize base = Has(row, kSquareIcon) ? QSize(place.height(), place.height()) : place.size();
    button->setIconSize(base * row.iconShare / 100);
  }
  QSize size = place.size();
  if (row.leastWidthShare > 0)  // of the rounded width, so the share keeps its pixels
    size.setWidth(size.width() * row.leastWidthShare / 100);
  if (Has(row, kGrowsToText))
    size = size.expandedTo(TextNeed(control));
  switch (row.placing) {
    case Placing::None:
      break;
    case Placing::Geometry:
      if (qobject_cast<ThemedCheckBox*>(&control) != nullptr)  // filled behind its text only
        size.setWidth(qMin(size.width(), control.sizeHint().width()));
      control.move(place.topLeft());
      if (at.width == 0 || at.height == 0)
        control.adjustSize();
      control.resize(at.width != 0 ? size.width() : control.width(),
                     at.height != 0 ? size.height() : control.height());
      break;
    case Placing::Fixed:
    case Placing::Minimum: {
      const bool fixed = row.placing == Placing::Fixed;
      if (at.width != 0)
        fixed ? control.setFixedWidth(size.width()) : control.setMinimumWidth(size.width());
      if (at.height != 0)
        fixed ? control.setFixedHeight(size.height()) : control.setMinimumHeight(size.height());
      break;
    }
  }
  if (auto* picture = qobject_cast<QLabel*>(&control);
      picture && row.kind == ControlKind::Picture) {
    picture->setPixmap(LoadPixmap(row.image, control.size() * control.devicePixelRatioF()));
    picture->setScaledContents(true);
  }
}

// The name a control's own visible text gives it, if any.
QString NameFromText(const ControlRow& row) {
  switch (row.kind) {
    case ControlKind::Label:
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::GroupBox:
    case ControlKind::Page:
      return WithoutAltMarks(Latin1(row.text));
    case ControlKind::ToolButton:
      return Has(row, kIconOnly) ? QString() : WithoutAltMarks(Latin1(row.text));
    default:
      return {};
  }
}

QString NameFromLabel(const QString& labelText) {
  QString name = WithoutAltMarks(labelText);
  if (name.endsWith(QLatin1Char(':')))
    name = name.chopped(1).trimmed();
  return name;
}

}  // namespace

QWidget* BuiltControls::Find(std::string_view name) const {
  const auto found = byName_.find(name);
  return found != byName_.end() ? found->second : nullptr;
}

QWidget* BuiltControls::Find(int number) const {
  const auto found = byNumber_.find(number);
  return found != byNumber_.end() ? found->second : nullptr;
}

void BuiltControls::Add(const ControlRow& row, QWidget& control) {
  if (!byName_.emplace(row.name, &control).second)
    fail("a second row named", row.name);
  if (row.number != 0 && !byNumber_.emplace(row.number, &control).second)
    fail("a second row numbered", std::to_string(row.number));
}

void BuiltControls::fail(const char* fault, std::string_view what) {
  const std::string text(what);
  qFatal("Control table: %s %s", fault, text.c_str());
}

QString ToolTipOf(const ControlRow& row) {
  QStringList lines;
  for (const char* line : row.tip) {
    if (line != nullptr)
      lines << Latin1(line);
  }
  QString tip = lines.join(QLatin1Char('\n'));
  tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return tip;
}

QString WithoutAltMarks(const QString& text) {
  QString plain;
  plain.reserve(text.size());
  for (qsizetype at = 0; at < text.size(); ++at) {
    if (text[at] == QLatin1Char('&') && at + 1 < text.size())
      ++at;  // "&&" keeps the second "&", "&x" the x
    else if (text[at] == QLatin1Char('&'))
      continue;
    plain += text[at];
  }
  return plain.trimmed();
}

namespace {

// Names last: a label may name a control that comes before or after it.
void NameControls(const BuiltControls& built, std::span<const ControlRow> rows) {
  std::vector<const ControlRow*> unnamed;
  for (const ControlRow& row : rows) {
    QWidget* control = built.Find(row.name);
    const QString name =
        row.accessibleName != nullptr ? Latin1(row.accessibleName) : NameFromText(row);
    if (!name.isEmpty())
      control->setAccessibleName(name);
    else
      unnamed.push_back(&row);
    if (row.buddy != nullptr)
      built.Get<QLabel>(row.name)->setBuddy(built.Get<QWidget>(row.buddy));
  }
  for (const ControlRow* row : unnamed) {
    QWidget* control = built.Find(row->name);
    for (const ControlRow& label : rows) {
      if (label.buddy != nullptr && std::string_view(label.buddy) == row->name)
        control->setAccessibleName(NameFromLabel(Latin1(label.text)));
    }
    if (control->accessibleName().isEmpty())
      control->setAccessibleName(ToolTipOf(*row).section(QLatin1Char('\n'), 0, 0).trimmed());
  }
}

}  // namespace

BuiltControls BuildControls(QWidget& window, std::span<const ControlRow> rows) {
  BuiltControls built;
  const QFont units = window.font();
  for (const ControlRow& row : rows) {
    QWidget* parent = row.parent != nullptr ? built.Get<QWidget>(row.parent) : &window;
    QWidget* control = row.make != nullptr ? row.make(*parent) : MakeControl(row, *parent);
    built.Add(row, *control);
    SetUpCommon(row, window, *control);
    SetUpKind(row, *control);
    Place(row, units, *control);
    if (auto* splitter = qobject_cast<QSplitter*>(parent))
      splitter->addWidget(control);
  }
  NameControls(built, rows);
  return built;
}

}  // namespace zorv::windows
