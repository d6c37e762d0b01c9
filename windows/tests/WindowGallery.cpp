/*
 * Opens the program's windows one after another on one theme and hands each, filled with sample
 * content, to a callback that takes a picture or runs a check. ShowEveryWindow first saves
 * settings with the theme in a scratch directory, then runs the Shoot functions in a fixed order;
 * each builds its window, fills it, passes it to Shot and closes it. They share the directory, so
 * a later function can meet what an earlier one stored. A failure turns the final answer false but
 * does not stop the tour. NoProblemInEveryWindow makes the same tour and collects the faults a
 * check reports.
 */
#include "windows/tests/WindowGallery.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <chrono>
#include <string>

#include "common/Messages.h"
#include "engine/FormulaEngine.h"
#include "engine/functions/Clock.h"
#include "history/HistoryStore.h"
#include "platform/IniFile.h"
#include "settings/Settings.h"
#include "settings/SettingsContext.h"
#include "tokens/StandardTokens.h"
#include "tokens/TokenStore.h"
#include "windows/calculator/CalculatorWindow.h"
#include "windows/calculator/CompletionList.h"
#include "windows/config/ConfigWindow.h"
#include "windows/help/HelpChooser.h"
#include "windows/help/SplashWindow.h"
#include "windows/history/HistoryWindow.h"
#include "windows/kit/dialogs/Dialogs.h"
#include "windows/kit/services/OpenInstalledFile.h"
#include "windows/tokens/CategoryBrowser.h"
#include "windows/tokens/CategoryForm.h"
#include "windows/tokens/PromptTokParmWindow.h"
#include "windows/tokens/TokenBrowser.h"
#include "windows/tokens/TokenForm.h"
#include "windows/tokens/TokenListModel.h"

namespace zorv::windows {

namespace {

// A key pressed and let go in `control`, as the keyboard sends it.
void PressKey(QWidget& control, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  // sendEvent delivers at once and does not take the event over, so both events can live on the
  // stack and the control has handled the press before the release is built.
  QApplication::sendEvent(&control, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(&control, &release);
}

// Lets Qt work off its pending events before the callback looks at the window, so that layouts and
// repaints queued by the last clicks and texts are done. The callback's answer is passed on
// unchanged.
bool Shot(const Shoot& shoot, QWidget& window, const char* name) {
  QApplication::processEvents();
  return shoot(window, name);
}

// A calculator with something in every box, as a person would see it.
bool ShootCalculator(const std::string& directory, const Shoot& shoot) {
  // The run's settings are not passed in: this context starts fresh, and the theme can reach the
  // window only through the directory, where ShowEveryWindow has saved it before.
  settings::SettingsContext settings;
  platform::IniFile placement(directory + "/Zorv.ini");
  engine::FormulaEngine engine;
  // A fixed time, 17 May 2024 at 10:30, so that nothing computed from the clock differs between
  // two runs.
  engine::FixedClock clock(engine::LocalDateTime{2024, 5, 17, 10, 30, 0, 0});
  RecordingDocumentOpener documents;
  CalculatorWindow window(CalculatorServices{settings, placement, engine, clock, documents,
                                             directory, std::chrono::milliseconds(1)});
  window.Open();
  auto* formula = window.findChild<QPlainTextEdit*>(QStringLiteral("?FORMULA"));
  formula->setPlainText(QStringLiteral("(2+3)*Pi {area}"));
  window.findChild<QPushButton*>(QStringLiteral("?OK"))->click();
  // Must follow the first OK and precede the second formula, which uses Memory: 15.707963 * 2 =
  // 31.415927, rounded to 0.01 gives 31.42, the result the history sample also lists.
  window.findChild<QPushButton*>(QStringLiteral("?STO"))->click();
  formula->setPlainText(QStringLiteral("ROUND(Memory*2, 0.01) {twice the area}"));
  window.findChild<QPushButton*>(QStringLiteral("?OK"))->click();
  bool saved = Shot(shoot, window, "calculator");

  // The same with both scroll bars, the fixed-pitch font and no token prompts.
  for (const char* name : {"?LRSCROLL", "?UDSCROLL", "?FIXEDFONT", "?GLO:NOCALCPROMPTS"})
    window.findChild<QAbstractButton*>(QString::fromLatin1(name))->click();
  // Shot stands left of && so that this picture is taken even when the one before it failed; the
  // other way round, a false `saved` would skip the call.
  saved = Shot(shoot, window, "calculator-switches") && saved;

  // The names that fit "S" after an operator, built-ins and tokens (unless
  // a check closed the window).
  if (window.isVisible()) {
    formula->setPlainText(QStringLiteral("2*S"));
    // setPlainText leaves the cursor at the start of the text; the completion is wanted for the
    // "S" at its end.
    formula->moveCursor(QTextCursor::End);
    formula->setFocus();
    PressKey(*formula, Qt::Key_Space, Qt::ControlModifier, QStringLiteral(" "));
    saved = Shot(shoot, window, "calculator-completion") && saved;
  }
  window.close();
  return saved;
}

// The history with a few computed formulas, then narrowed by its filter.
bool ShootHistory(settings::SettingsContext& settings, const std::string& directory,
                  const Shoot& shoot) {
  SilentMessageSink quiet;
  history::HistoryStore history;
  if (!history.Open(directory, quiet))
    return false;
  // The calculator pictures ran earlier in this same directory, so any formulas they left are
  // dropped and the list shows just the six samples.
  history.Clear();
  const std::pair<const char*, const char*> computed[] = {
      {"(2+3)*Pi {area}", "15.707963267949"},
      {"ROUND(Memory*2, 0.01) {twice the area}", "31.42"},
      {"DayName(TODAY())", "Friday"},
      {"SQRT(3^2+4^2)", "5"},
      {"FORMAT(1234.5,@N$13.2)", "$1,234.50"},
      {"(Pi*2.5^2)\r\n{circle of radius 2.5}", "19.6349540849375"},
  };
  std::int64_t time = 1715934600;  // 17 May 2024
  // The time is advanced before it is passed on, so the samples get distinct, rising times 97
  // seconds apart: the first 1715934697, the sixth 1715935182.
  for (const auto& [formula, result] : computed)
    history.Record(formula, result, time += 97);
  HistoryWindow window(
      HistoryWindowServices{history, settings.current, settings.defaults, nullptr, {}});
  window.Open();
  window.setCurrentRow(1);
  bool saved = Shot(shoot, window, "history");
  window.reject();
  // A window of its own: a screen reader learns of the narrowed rows from
  // the events Qt sends only while one listens.
  HistoryWindow filtered(
      HistoryWindowServices{history, settings.current, settings.defaults, nullptr, {}});
  filtered.Open();
  // Qt numbers its letter keys in alphabetical order from Key_A, so 'r' becomes Key_A + 17, which
  // is Key_R. This holds for the lower-case letters a to z alone; another character in the word
  // would need its own key code.
  for (const QChar letter : QStringLiteral("area"))
    PressKey(*filtered.filterEntry(), Qt::Key_A + (letter.unicode() - 'a'), Qt::NoModifier, letter);
  saved = Shot(shoot, filtered, "history-filter") && saved;
  filtered.reject();
  return saved;
}

bool ShootSplash(const settings::SettingsContext& settings, const Shoot& shoot) {
  SplashWindow splash(settings.defaults, nullptr, std::chrono::milliseconds(0));
  splash.Open();
  // The answer is kept in a variable because the window still has to be closed after the picture
  // and before the return.
  const bool saved = Shot(shoot, splash, "splash");
  splash.close();
  return saved;
}

bool ShootHelpChooser(settings::SettingsContext& settings, const std::string& directory,
                      const Shoot& shoot) {
  RecordingDocumentOpener documents;
  SilentMessageSink messages;
  HelpChooser chooser(settings.current, settings.defaults, directory, documents, messages);
  chooser.Open();
  const bool saved = Shot(shoot, chooser, "help");
  chooser.close();
  return saved;
}

// Both tabs of the configuration window on the theme of the run.
bool ShootConfig(settings::SettingsContext& settings, const std::string& directory,
                 const Shoot& shoot) {
  RecordingDocumentOpener documents;
  SilentMessageSink messages;
  ConfigWindow config(settings, settings::SettingsFilePath(directory), directory, documents,
                      messages);
  config.Open();
  bool saved = Shot(shoot, config, "config");
  // Index 1 is the second tab. It is switched on the window already open, so both pictures show
  // the same instance.
  config.control<QTabWidget>(ConfigWindow::kSheet)->setCurrentIndex(1);
  saved = Shot(shoot, config, "config-system") && saved;
  config.control<QAbstractButton>(ConfigWindow::kCancel)->click();
  return saved;
}

// Opens the token store in `directory` and seeds the standard tokens, as the
// program does on its first start.
bool OpenSeededStore(tokens::TokenStore& store, const settings::SettingsContext& settings,
                     const std::string& directory, MessageSink& messages) {
  if (!store.OpenTokenStore(directory, settings.defaults.uncatFg, settings.defaults.uncatBg,
                            messages))
    return false;
  // Runs at each opening, and three of the picture functions open the store in the same directory,
  // so the seeding also meets a store that already holds the tokens.
  tokens::SeedStandardTokens(store, messages);
  return true;
}

// The token form: a standard token (viewed only) and a new token in a
// coloured category with both scroll bars.
bool ShootTokenForm(settings::SettingsContext& settings, const std::string& directory,
                    const Shoot& shoot) {
  SilentMessageSink quiet;
  tokens::TokenStore store;
  if (!OpenSeededStore(store, settings, directory, quiet))
    return false;
  bool saved = true;
  for (const tokens::TokenRow& row : store.TokensInCategoryOrder()) {
    if (row.token.name != "Pi")
      continue;
    // The form is given the store and a request but no record: what it shows is the store's
    // current token, which therefore has to be set before the form is built.
    store.CurrentToken() = row.token;
    TokenForm view(store, settings.current, settings.defaults, nullptr, TokenRequest::Change);
    view.Open();
    saved = Shot(shoot, view, "token-form-view");
    view.reject();
  }
  // Starts a new record in place of the "Pi" token left there by the view above. The fields are
  // filled afterwards, through a reference to that same current record.
  store.PrimeToken();
  tokens::TokenRecord& token = store.CurrentToken();
  for (const tokens::CategoryRecord& category : store.ListedCategories()) {
    // A category of 0 means none has been chosen yet, so the first listed category with a real id
    // wins and the later ones are passed over.
    if (category.sysId != tokens::kNoCategoryId && token.category == 0)
      token.category = category.sysId;
  }
  token.name = "Circle area";
  token.description = "Area of a circle from its radius";
  token.token = "Pi * [NRadius of the circle]^2\r\n{the area in square units}";
  token.leftArrow = 0;
  token.lrScroll = 1;
  token.udScroll = 1;
  TokenForm form(store, settings.current, settings.defaults, nullptr, TokenRequest::Insert);
  form.Open();
  saved = Shot(shoot, form, "token-form") && saved;
  form.reject();
  // The next picture function opens a store of its own in the same directory, so this one is
  // closed first.
  store.Close();
  return saved;
}

// The category browser opened for selection, and the category form changing
// the first coloured standard category.
bool ShootCategories(settings::SettingsContext& settings, const std::string& directory,
                     const Shoot& shoot) {
  SilentMessageSink quiet;
  tokens::TokenStore store;
  if (!OpenSeededStore(store, settings, directory, quiet))
    return false;
  // One category shown alone, for the icon of the "Alone" column.
  for (tokens::CategoryRecord category : store.ListedCategories()) {
    if (category.decription == "Geometry") {
      category.hidden = 1;
      store.UpdateCategory(category);
    }
  }
  CategoryBrowser browser(store, settings.current, settings.defaults, nullptr,
                          CategoryBrowseMode::Select);
  browser.Open();
  browser.setCurrentRow(1);
  bool saved = Shot(shoot, browser, "category-browser");
  browser.reject();
  for (const tokens::CategoryRecord& category : store.ListedCategories()) {
    if (category.sysId != tokens::kNoCategoryId) {
      // Makes the category the store's current one, which the form below works on; as with the
      // token form, no record is passed. The loop ends at the first category that has a real id.
      store.FetchCategoryById(category.sysId);
      break;
    }
  }
  CategoryForm form(store, settings.current, settings.defaults, nullptr, CategoryRequest::Change);
  form.Open();
  saved = Shot(shoot, form, "category-form") && saved;
  form.reject();
  store.Close();
  return saved;
}

// The token browser over the standard tokens (Geometry is shown alone since
// the category pictures), a trigonometry token highlighted, and the prompt
// for a placeholder.
bool ShootTokenBrowser(settings::SettingsContext& settings, const std::string& directory,
                       const Shoot& shoot) {
  SilentMessageSink quiet;
  tokens::TokenStore store;
  if (!OpenSeededStore(store, settings, directory, quiet))
    return false;
  // Declared before the browser that is handed it, so that it is destroyed after the browser.
  WindowParameterPrompt prompt(settings.current, settings.defaults, nullptr, nullptr);
  TokenBrowser browser(
      TokenBrowserServices{
          store, settings.current, settings.defaults, nullptr, prompt, quiet, false, {}},
      std::string());
  browser.Open();
  // The row is looked up by the token's name, so the picture does not depend on how the list is
  // ordered or which categories come first. Without a match the highlight stays where Open left
  // it.
  for (int row = 0; row < browser.model().rowCount(); ++row) {
    if (browser.model().row(row).token.name == "SIN()")
      browser.setCurrentRow(row);
  }
  bool saved = Shot(shoot, browser, "token-browser");
  browser.reject();
  // The prompt below takes its texts directly and needs no store, so the store can be closed
  // already.
  store.Close();

  PromptTokParmWindow window(settings.current, settings.defaults, nullptr,
                             "From the length of the radius compute the area",
                             "[NRadius of the circle]", "Enter decimal value");
  window.Open();
  window.entry()->setText(QStringLiteral("2.5"));
  saved = Shot(shoot, window, "prompt-tok-parm") && saved;
  window.reject();
  return saved;
}

}  // namespace

// The scratch directory is removed when this function returns; by then the windows and stores of
// the picture functions are gone, as they are locals of those functions.
bool ShowEveryWindow(int theme, const Shoot& shoot) {
  QTemporaryDir scratch;
  const std::string directory = scratch.path().toStdString();
  const std::string settingsPath = settings::SettingsFilePath(directory);
  settings::SettingsContext settings;
  SilentMessageSink quiet;
  settings::LoadSettings(settings, settingsPath, quiet);  // first run: writes the file
  // The theme is set in the defaults, saved and read back, so that the windows start from what the
  // file holds. The save must come before the calculator, which is given the directory but not
  // this context.
  settings.defaults.defaultNs = theme;
  settings::SaveSettings(settings, settingsPath, quiet);
  settings::LoadSettings(settings, settingsPath, quiet);

  bool ok = ShootCalculator(directory, shoot);
  // The call stands before `&& ok`, so each window is opened even after an earlier one failed. The
  // order matters as well: ShootCategories marks Geometry in the store before ShootTokenBrowser
  // shows its list.
  ok = ShootSplash(settings, shoot) && ok;
  ok = ShootHelpChooser(settings, directory, shoot) && ok;
  ok = ShootCategories(settings, directory, shoot) && ok;
  ok = ShootTokenForm(settings, directory, shoot) && ok;
  ok = ShootTokenBrowser(settings, directory, shoot) && ok;
  ok = ShootHistory(settings, directory, shoot) && ok;
  ok = ShootConfig(settings, directory, shoot) && ok;
  return ok;
}

bool NoProblemInEveryWindow(int theme, const Check& check) {
  ScriptedDialogs dialogs;
  QStringList problems;
  // The callback answers true even when the check found faults, so a false from ShowEveryWindow
  // means here that a window could not be opened, for instance because its store failed, and adds
  // a line of its own.
  if (!ShowEveryWindow(theme, [&](QWidget& window, const char* picture) {
        problems << check(window, picture);
        return true;
      }))
    problems << QStringLiteral("theme %1: not every window opened").arg(theme);
  for (const QString& problem : problems)
    qWarning("%s", qPrintable(problem));
  return problems.isEmpty();
}

// The header test is needed because QHeaderView itself derives from QAbstractItemView and would
// otherwise pass as a list.
bool IsList(const QWidget& widget) {
  return qobject_cast<const QAbstractItemView*>(&widget) != nullptr &&
         qobject_cast<const QHeaderView*>(&widget) == nullptr;
}

QList<QWidget*> FocusableControls(QWidget& window) {
  QList<QWidget*> controls;
  for (QWidget* widget : window.findChildren<QWidget*>()) {
    // isVisibleTo asks whether the control would show if the window did, so the controls of a tab
    // page that is not selected are left out.
    if (!widget->isVisibleTo(&window) || widget->focusProxy() != nullptr ||
        qobject_cast<QHeaderView*>(widget) != nullptr)
      continue;
    // The policy is a set of bits: StrongFocus contains TabFocus and passes, ClickFocus alone does
    // not. A list is taken whatever its policy.
    if ((widget->focusPolicy() & Qt::TabFocus) != 0 || IsList(*widget))
      controls << widget;
  }
  return controls;
}

QString Describe(const QWidget* widget) {
  if (widget == nullptr)
    return QStringLiteral("nothing");
  // className gives the class the object was really made as, provided it carries Q_OBJECT, not the
  // QWidget of the pointer. Both values go into one arg call, so a "%1" inside an object name
  // would not be replaced.
  return QStringLiteral("%1 %2").arg(QString::fromLatin1(widget->metaObject()->className()),
                                     widget->objectName());
}

}  // namespace zorv::windows
