// Every window of the screenshot set used from the keyboard alone: Tab goes
// round every control once (and Shift+Tab the same way back), every key a
// button announces in its tooltip presses it and no two controls of a window
// share a key, the lists move with the arrow, page and Home/End keys and typed
// letters, and the configuration window's swatches and theme buttons take
// Space.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "windows/config/ConfigWindow.h"
#include "windows/kit/dialogs/Dialogs.h"
#include "windows/tests/WindowGallery.h"

using namespace zorv::windows;

namespace {

bool Activate(QWidget& window) {
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window);
}

// The controls that Tab (or Shift+Tab) visits from the first one until it
// comes back, or stops moving.
QList<QWidget*> TabRound(QWidget& window, QWidget* first, Qt::KeyboardModifiers modifiers) {
  QList<QWidget*> visited;
  first->setFocus(Qt::TabFocusReason);
  for (QWidget* focus = first; focus != nullptr && visited.size() < 100;) {
    visited << focus;
    QTest::keyClick(focus, modifiers ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
    focus = QApplication::focusWidget();
    if (focus == first || focus == nullptr || focus->window() != &window || focus == visited.back())
      break;
  }
  return visited;
}

QStringList Names(const QList<QWidget*>& controls) {
  QStringList names;
  for (QWidget* control : controls)
    names << Describe(control);
  return names;
}

// Tab goes round every control that takes the focus exactly once, and
// Shift+Tab the same round backwards.
QStringList TabProblems(QWidget& window, const char* picture) {
  if (!Activate(window))
    return {QString::fromLatin1(picture) + QStringLiteral(": the window is not active")};
  QList<QWidget*> reachable;
  for (QWidget* control : FocusableControls(window)) {
    if (control->isEnabled() && (control->focusPolicy() & Qt::TabFocus))
      reachable << control;
  }
  if (reachable.isEmpty())
    return {};
  const QList<QWidget*> forward = TabRound(window, reachable.front(), Qt::NoModifier);
  QList<QWidget*> back = TabRound(window, reachable.front(), Qt::ShiftModifier);
  std::reverse(back.begin() + 1, back.end());
  const QString where = QString::fromLatin1(picture);
  if (forward.size() != reachable.size() || QSet<QWidget*>(forward.begin(), forward.end()) !=
                                                QSet<QWidget*>(reachable.begin(), reachable.end()))
    return {where + QStringLiteral(": Tab visits\n  %1\nof\n  %2")
                        .arg(Names(forward).join(QStringLiteral(", ")),
                             Names(reachable).join(QStringLiteral(", ")))};
  if (back != forward)
    return {where + QStringLiteral(": Shift+Tab visits\n  %1\nnot the reverse of\n  %2")
                        .arg(Names(back).join(QStringLiteral(", ")),
                             Names(forward).join(QStringLiteral(", ")))};
  return {};
}

// The Tab order the windows' definitions give (controls that are hidden in a
// picture, " Protected" for a new token, are left out of the round).
struct DefinedOrder {
  const char* picture;
  QStringList names;
};

const DefinedOrder kDefinedOrders[] = {
    {"calculator", {"?RESULT",     "?STO",         "?RPLUSS",
                    "?RCL",        "?SCLEAR",      "?HELP",
                    "?STORE",      "?FORMULA",     "?DOLLARFORMAT",
                    "?DATEFORMAT", "?TOCLIPBOARD", "?INSERTTOKEN",
                    "?OK",         "?LRSCROLL",    "?SETUP",
                    "?FIXEDFONT",  "?UDSCROLL",    "?GLO:NOCALCPROMPTS",
                    "?CLEAR",      "?CANCELBUTTON"}},
    {"token-form",
     {"?CallLookup", "?CAL:Category", "?CAL:Name", "?CAL:LeftArrow", "?CAL:Description",
      "?CAL:Token", "?CAL:LRScroll", "?CAL:UDScroll", "?FixedFont", "?Help", "?OK", "?Cancel"}},
};

QStringList DefinedOrderProblems(QWidget& window, const char* picture) {
  for (const DefinedOrder& order : kDefinedOrders) {
    if (QLatin1String(picture) != QLatin1String(order.picture))
      continue;
    if (!Activate(window))
      return {QString::fromLatin1(picture) + QStringLiteral(": the window is not active")};
    auto* first = window.findChild<QWidget*>(order.names.front());
    QStringList visited;
    for (QWidget* control : TabRound(window, first, Qt::NoModifier))
      visited << control->objectName();
    if (visited != order.names)
      return {QStringLiteral("%1: Tab visits\n  %2\nthe definition\n  %3")
                  .arg(QString::fromLatin1(picture), visited.join(QStringLiteral(", ")),
                       order.names.join(QStringLiteral(", ")))};
  }
  return {};
}

// The key a tooltip announces ("(Alt T)", "(Alt - $)", "(Alt plus)", "(F2)",
// "(F10 Key)"); empty when it names none.
QKeySequence AnnouncedKey(const QString& toolTip) {
  static const QRegularExpression kAlt(QStringLiteral("\\(Alt(?: -)? (\\S+)\\)"));
  static const QRegularExpression kFunction(QStringLiteral("\\(F(\\d+)(?: [Kk]ey)?\\)"));
  if (const QRegularExpressionMatch alt = kAlt.match(toolTip); alt.hasMatch()) {
    QString key = alt.captured(1);
    if (key == QLatin1String("plus"))
      key = QStringLiteral("+");
    else if (key == QLatin1String("minus"))
      key = QStringLiteral("-");
    return QKeySequence(QStringLiteral("Alt+") + key);
  }
  if (const QRegularExpressionMatch function = kFunction.match(toolTip); function.hasMatch())
    return QKeySequence(QStringLiteral("F") + function.captured(1));
  return {};
}

// The keys that reach a button: its Alt letter and its shortcut.
QList<QKeySequence> KeysOf(const QAbstractButton& button) {
  QList<QKeySequence> keys;
  if (const QKeySequence mnemonic = QKeySequence::mnemonic(button.text()); !mnemonic.isEmpty())
    keys << mnemonic;
  if (!button.shortcut().isEmpty())
    keys << button.shortcut();
  return keys;
}

// Keys the calculator window reads itself rather than through a button:
// Alt with keypad plus, and "=" typed anywhere (its own tests press them).
bool WindowReadsKey(const QAbstractButton& button) {
  return button.window()->objectName() == QLatin1String("Win:Zorvik") &&
         (button.objectName() == QLatin1String("?RPLUSS") ||
          button.objectName() == QLatin1String("?OK"));
}

// Alt letters the windows' definitions give to two controls: "&Description:"
// and " &Display alone" in the category form, "After insert &reposition" and
// " &r" in the token form. Alt with the letter then moves the focus from one
// to the other, and Space ticks the check box.
bool SharedInDefinition(const QWidget& window, const QString& key) {
  const QString name = window.objectName();
  return (name == QLatin1String("Frm:Categories") && key == QLatin1String("Alt+D")) ||
         (name == QLatin1String("Frm:CalcTokens") && key == QLatin1String("Alt+R"));
}

QStringList KeyProblems(QWidget& window, const char* picture) {
  QStringList problems;
  QMap<QString, QString> owners;
  const auto claim = [&](const QKeySequence& key, const QString& owner) {
    const QString name = key.toString();
    if (owners.contains(name) && owners[name] != owner && !SharedInDefinition(window, name))
      problems << QStringLiteral("%1: %2 and %3 both take %4")
                      .arg(QString::fromLatin1(picture), owners[name], owner, name);
    owners.insert(name, owner);
  };
  // Keys the window takes itself and hands to a button (F10 in the token form).
  QList<QKeySequence> windowKeys;
  for (const QShortcut* shortcut : window.findChildren<QShortcut*>())
    windowKeys << shortcut->key();
  for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(&window))
      continue;
    QList<QKeySequence> keys = KeysOf(*button);
    for (const QKeySequence& key : keys)
      claim(key, Describe(button));
    const QKeySequence announced = AnnouncedKey(button->toolTip());
    if (windowKeys.contains(announced))
      keys << announced;
    if (!announced.isEmpty() && !keys.contains(announced) && !WindowReadsKey(*button))
      problems << QStringLiteral("%1: %2 announces %3 but takes %4")
                      .arg(QString::fromLatin1(picture), Describe(button), announced.toString(),
                           keys.isEmpty() ? QStringLiteral("no key") : keys.front().toString());
  }
  for (QLabel* label : window.findChildren<QLabel*>()) {
    if (label->isVisibleTo(&window) && label->buddy() != nullptr)
      if (const QKeySequence key = QKeySequence::mnemonic(label->text()); !key.isEmpty())
        claim(key, Describe(label->buddy()));
  }
  return problems;
}

// The first row whose text in `column` starts with a letter no other row's
// text starts with, or -1.
int RowWithOwnLetter(const QAbstractItemModel& model, int column) {
  QMap<QChar, int> rows;
  QMap<QChar, int> counts;
  for (int row = 0; row < model.rowCount(); ++row) {
    const QString text = model.index(row, column).data().toString();
    if (text.isEmpty() || !text.front().isLetter())
      continue;
    const QChar letter = text.front().toLower();
    ++counts[letter];
    if (!rows.contains(letter))
      rows.insert(letter, row);
  }
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() == 1 && rows[it.key()] > 0)
      return rows[it.key()];
  }
  return -1;
}

QStringList ListKeyProblems(QWidget& window, const char* picture) {
  if (!Activate(window))
    return {QString::fromLatin1(picture) + QStringLiteral(": the window is not active")};
  QStringList problems;
  for (QAbstractItemView* list : window.findChildren<QAbstractItemView*>()) {
    if (!IsList(*list) || !list->isVisibleTo(&window) || list->model() == nullptr ||
        list->model()->rowCount() < 3)
      continue;
    const QAbstractItemModel& model = *list->model();
    const QString where = QString::fromLatin1(picture) + QStringLiteral(": ") + Describe(list);
    list->setFocus(Qt::TabFocusReason);
    const auto row = [list] { return list->currentIndex().row(); };
    const auto press = [list](Qt::Key key) { QTest::keyClick(list, key); };
    const int last = model.rowCount() - 1;
    press(Qt::Key_Home);
    if (row() != 0)
      problems << where + QStringLiteral(": Home goes to row %1").arg(row());
    press(Qt::Key_Down);
    if (row() != 1)
      problems << where + QStringLiteral(": Down goes from row 0 to row %1").arg(row());
    press(Qt::Key_Up);
    if (row() != 0)
      problems << where + QStringLiteral(": Up goes from row 1 to row %1").arg(row());
    press(Qt::Key_End);
    if (row() != last)
      problems << where + QStringLiteral(": End goes to row %1 of %2").arg(row()).arg(last);
    press(Qt::Key_PageUp);
    if (row() >= last)
      problems << where + QStringLiteral(": Page Up stays on row %1").arg(row());
    press(Qt::Key_Home);
    press(Qt::Key_PageDown);
    if (row() <= 0)
      problems << where + QStringLiteral(": Page Down stays on row %1").arg(row());
    // Typed letters look in the column the user reads: the first with text.
    int column = 0;
    while (column + 1 < model.columnCount() && model.index(0, column).data().toString().isEmpty())
      ++column;
    const int target = RowWithOwnLetter(model, column);
    if (target > 0) {
      press(Qt::Key_Home);
      QTest::qWait(QApplication::keyboardInputInterval() + 10);  // a new search
      const QString text = model.index(target, column).data().toString();
      QTest::keyClicks(list, text.left(1));
      if (row() != target)
        problems << where + QStringLiteral(": typing \"%1\" goes to row %2, not %3 (\"%4\")")
                                .arg(text.left(1))
                                .arg(row())
                                .arg(target)
                                .arg(text);
    }
  }
  return problems;
}

}  // namespace

class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void tabGoesRoundEveryControlOnceAndShiftTabBack() {
    QVERIFY2(NoProblemInEveryWindow(1, TabProblems), "see the warnings above");
  }

  void tabFollowsTheDefinedOrder() {
    QVERIFY2(NoProblemInEveryWindow(1, DefinedOrderProblems), "see the warnings above");
  }

  void buttonsTakeTheKeysTheyAnnounceAndNoKeyIsTakenTwice() {
    QVERIFY2(NoProblemInEveryWindow(1, KeyProblems), "see the warnings above");
  }

  void listsMoveWithArrowsPagesHomeEndAndLetters() {
    int lists = 0;
    QVERIFY2(NoProblemInEveryWindow(1,
                                    [&lists](QWidget& window, const char* picture) {
                                      for (QAbstractItemView* view :
                                           window.findChildren<QAbstractItemView*>())
                                        lists += IsList(*view) ? 1 : 0;
                                      return ListKeyProblems(window, picture);
                                    }),
             "see the warnings above");
    QVERIFY(lists >= 2);
  }

  void swatchesAndThemeButtonsTakeSpace() {
    ScriptedDialogs dialogs;
    QStringList pressed;
    QVERIFY(ShowEveryWindow(1, [&](QWidget& window, const char* picture) {
      if (QLatin1String(picture) != QLatin1String("config"))
        return true;
      if (!Activate(window))
        return false;
      // The swatches are off while the theme uses the default colours.
      auto* useDefaults = window.findChild<QAbstractButton*>(QStringLiteral("?USEDEFAULTCOLORS"));
      if (useDefaults->isChecked()) {
        useDefaults->setFocus(Qt::TabFocusReason);
        QTest::keyClick(useDefaults, Qt::Key_Space);
      }
      // The swatches first: a theme button chooses a theme with its own colours.
      for (const char* name : {"?REVTEXT", "?FG", "?BG", "?BORDER", "?BROWSEGRIDF", "?BROWSEGRID",
                               "?THEME1", "?THEME2", "?THEME3", "?THEME4", "?THEME5", "?THEME6"}) {
        auto* button = window.findChild<QAbstractButton*>(QString::fromLatin1(name));
        if (button == nullptr || !button->isEnabled())
          continue;
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        if (clicks.size() == 1)
          pressed << QString::fromLatin1(name);
      }
      return true;
    }));
    QCOMPARE(pressed.size(), 12);
  }
};

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
