#pragma once
// What the windows' tests share: finding the window's controls, where a
// missing control fails the running test function (naming the control, at
// the line that wanted it) instead of stopping the whole test program.
//   ZORV_CONTROL(formula, QPlainTextEdit, "?FORMULA");  // by object name
//   ZORV_CONTROL(icon, QToolButton, ConfigWindow::kIcon);  // by number
// and comparing a table of buttons with the window's:
//   ZORV_COMPARE_BUTTONS(QPushButton, kButtons);
// A Qt Test function returns at the first failure, so ZORV_CONTROL returns
// from the function that uses it, as QVERIFY does.

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <QtTest>
#include <span>
#include <string>

namespace zorv::windows {

// The test's line that asked, for the failure report (the macros below give
// it; clang 14, which clang-tidy runs on, has no std::source_location).
struct TestPlace {
  const char* file = "";
  int line = 0;
};
#define ZORV_TEST_PLACE (::zorv::windows::TestPlace{__FILE__, __LINE__})

// Records the failure of a missing control as QVERIFY2 would at `where`.
inline void ReportMissingControl(const std::string& what, TestPlace where) {
  QTest::qFail(("control " + what + " missing").c_str(), where.file, where.line);
}

// The window's control of that object name and class; nullptr (the failure
// recorded) when it has none.
template <typename T>
T* RequiredControl(const QWidget& window, const char* name, TestPlace where = {}) {
  T* found = window.findChild<T*>(QString::fromLatin1(name));
  if (found == nullptr)
    ReportMissingControl(name, where);
  return found;
}

// The control of that number of a window that numbers its controls
// (`window.control<T>(number)`); nullptr (the failure recorded) when missing.
template <typename T, typename Window>
T* RequiredControl(const Window& window, int number, TestPlace where = {}) {
  T* found = window.template control<T>(number);
  if (found == nullptr)
    ReportMissingControl(std::to_string(number), where);
  return found;
}

// A button as the window's control table should make it.
struct ExpectedButton {
  const char* name = "";
  const char* text = "";
  const char* toolTip = "";
  const char* statusTip = nullptr;  // null: not compared
};

// Compares each button of the table, a `Button`, with the window's: its
// text, tooltip and status tip. A missing button or the first difference
// fails the running test function (ZORV_COMPARE_BUTTONS then returns).
template <typename Button>
void CompareButtons(const QWidget& window, std::span<const ExpectedButton> buttons,
                    TestPlace where = {}) {
  for (const ExpectedButton& expected : buttons) {
    const Button* button = RequiredControl<Button>(window, expected.name, where);
    if (button == nullptr)
      return;
    QCOMPARE(button->text(), QString::fromLatin1(expected.text));
    QCOMPARE(button->toolTip(), QString::fromLatin1(expected.toolTip));
    if (expected.statusTip != nullptr)
      QCOMPARE(button->statusTip(), QString::fromLatin1(expected.statusTip));
  }
}

}  // namespace zorv::windows

// A row of a data-driven test may hold a button.
Q_DECLARE_METATYPE(zorv::windows::ExpectedButton)

// Declares `variable` as the control of the test's window `window_` that
// `which` names or numbers; a missing control fails the test function and
// returns from it.
#define ZORV_CONTROL(variable, Type, which)                                                    \
  auto* variable = ::zorv::windows::RequiredControl<Type>(*window_, (which), ZORV_TEST_PLACE); \
  if (variable == nullptr)                                                                     \
  return

// Compares the table `buttons` with the buttons of the test's window
// `window_`; a missing button or a difference fails the test function and
// returns from it.
#define ZORV_COMPARE_BUTTONS(Button, buttons)                                    \
  ::zorv::windows::CompareButtons<Button>(*window_, (buttons), ZORV_TEST_PLACE); \
  if (QTest::currentTestFailed())                                                \
  return
