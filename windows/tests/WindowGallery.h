#pragma once
// Every window of the program opened as a person would see it, with something
// in every box, in one of the six themes: the set of `make screenshots`, also
// walked by the accessibility, palette and keyboard tests.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace zorv::windows {

// Called once for each picture while its window is open and themed, with the
// picture's name ("calculator", "config-system", ...); answers whether the
// picture was taken.
using Shoot = std::function<bool(QWidget& window, const char* name)>;

// Opens every window in turn on theme `theme` (1 to 6) in a scratch
// installation directory; answers whether every picture was taken.
bool ShowEveryWindow(int theme, const Shoot& shoot);

// What a check finds wrong in one picture of a window, one line per fault.
using Check = std::function<QStringList(QWidget& window, const char* picture)>;
// Runs `check` on every picture of theme `theme` (with every dialog scripted),
// logs each fault as a warning and answers whether there was none.
bool NoProblemInEveryWindow(int theme, const Check& check);

// A list control (a table or list view, not a header).
bool IsList(const QWidget& widget);

// The controls of a window that the user reaches with Tab or clicks into, and
// its lists, in the order they were made; a part that hands its focus to
// another control counts as that control, a list's header as its list.
QList<QWidget*> FocusableControls(QWidget& window);

// A control as a fault names it: its class and object name ("QToolButton
// ?OK"), "nothing" for none.
QString Describe(const QWidget* widget);

}  // namespace zorv::windows
