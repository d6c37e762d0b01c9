// zorv-screenshots: renders every window of the program in each of the six
// themes to <output>/<window>-<theme>.png, offscreen, in a scratch
// installation directory. Usage: zorv-screenshots <output directory>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/FormulaEngine.h"
#include "engine/functions/Clock.h"
#include "platform/IniFile.h"
#include "settings/Settings.h"
#include "settings/SettingsContext.h"
#include "tokens/StandardTokens.h"
#include "tokens/TokenStore.h"
#include "windows/CalculatorWindow.h"
#include "windows/CategoryBrowser.h"
#include "windows/CategoryForm.h"
#include "windows/ConfigWindow.h"
#include "windows/Dialogs.h"
#include "windows/HelpChooser.h"
#include "windows/OpenInstalledFile.h"
#include "windows/PromptTokParmWindow.h"
#include "windows/SplashWindow.h"
#include "windows/TokenBrowser.h"
#include "windows/TokenForm.h"
#include "windows/TokenListModel.h"

namespace {

using namespace zorv;

bool Save(QWidget& window, const QDir& output, const char* name, int theme) {
  QApplication::processEvents();
  const QString file =
      output.filePath(QStringLiteral("%1-%2.png").arg(QString::fromLatin1(name)).arg(theme));
  if (!window.grab().save(file)) {
    std::fprintf(stderr, "zorv-screenshots: cannot write %s\n", qPrintable(file));
    return false;
  }
  return true;
}

// A calculator with something in every box, as a person would see it.
bool ShootCalculator(const std::string& directory, const QDir& output, int theme) {
  settings::SettingsContext settings;
  platform::IniFile placement(directory + "/Zorv.ini");
  engine::FormulaEngine engine;
  engine::FixedClock clock(engine::LocalDateTime{2024, 5, 17, 10, 30, 0, 0});
  windows::RecordingDocumentOpener documents;
  windows::CalculatorWindow window(windows::CalculatorServices{
      settings, placement, engine, clock, documents, directory, std::chrono::milliseconds(1)});
  window.Open();
  auto* formula = window.findChild<QPlainTextEdit*>(QStringLiteral("?FORMULA"));
  formula->setPlainText(QStringLiteral("(2+3)*Pi {area}"));
  window.findChild<QPushButton*>(QStringLiteral("?OK"))->click();
  window.findChild<QPushButton*>(QStringLiteral("?STO"))->click();
  formula->setPlainText(QStringLiteral("ROUND(Memory*2, 0.01) {twice the area}"));
  window.findChild<QPushButton*>(QStringLiteral("?OK"))->click();
  bool saved = Save(window, output, "calculator", theme);

  // The same with both scroll bars, the fixed-pitch font and no token prompts.
  for (const char* name : {"?LRSCROLL", "?UDSCROLL", "?FIXEDFONT", "?GLO:NOCALCPROMPTS"})
    window.findChild<QAbstractButton*>(QString::fromLatin1(name))->click();
  saved = Save(window, output, "calculator-switches", theme) && saved;
  window.close();
  return saved;
}

bool ShootSplash(const settings::SettingsContext& settings, const QDir& output, int theme) {
  windows::SplashWindow splash(settings.defaults, nullptr, std::chrono::milliseconds(0));
  splash.Open();
  const bool saved = Save(splash, output, "splash", theme);
  splash.close();
  return saved;
}

bool ShootHelpChooser(settings::SettingsContext& settings, const std::string& directory,
                      const QDir& output, int theme) {
  windows::RecordingDocumentOpener documents;
  SilentMessageSink messages;
  windows::HelpChooser chooser(settings.current, settings.defaults, directory, documents, messages);
  chooser.Open();
  const bool saved = Save(chooser, output, "help", theme);
  chooser.close();
  return saved;
}

// Both tabs of the configuration window on the theme of the run.
bool ShootConfig(settings::SettingsContext& settings, const std::string& directory,
                 const QDir& output, int theme) {
  windows::RecordingDocumentOpener documents;
  SilentMessageSink messages;
  windows::ConfigWindow config(settings, settings::SettingsFilePath(directory), directory,
                               documents, messages);
  config.Open();
  bool saved = Save(config, output, "config", theme);
  config.control<QTabWidget>(windows::ConfigWindow::kSheet)->setCurrentIndex(1);
  saved = Save(config, output, "config-system", theme) && saved;
  config.control<QAbstractButton>(windows::ConfigWindow::kCancel)->click();
  return saved;
}

// Opens the token store in `directory` and seeds the standard tokens, as the
// program does on its first start.
bool OpenSeededStore(tokens::TokenStore& store, const settings::SettingsContext& settings,
                     const std::string& directory, MessageSink& messages) {
  if (!store.OpenTokenStore(directory, settings.defaults.uncatFg, settings.defaults.uncatBg,
                            messages))
    return false;
  tokens::SeedStandardTokens(store, messages);
  return true;
}

// The token form: a standard token (viewed only) and a new token in a
// coloured category with both scroll bars.
bool ShootTokenForm(settings::SettingsContext& settings, const std::string& directory,
                    const QDir& output, int theme) {
  SilentMessageSink quiet;
  tokens::TokenStore store;
  if (!OpenSeededStore(store, settings, directory, quiet))
    return false;
  bool saved = true;
  for (const tokens::TokenRow& row : store.TokensInCategoryOrder()) {
    if (row.token.name != "Pi")
      continue;
    store.CurrentToken() = row.token;
    windows::TokenForm view(store, settings.current, settings.defaults, nullptr,
                            windows::TokenRequest::Change);
    view.Open();
    saved = Save(view, output, "token-form-view", theme);
    view.reject();
  }
  store.PrimeToken();
  tokens::TokenRecord& token = store.CurrentToken();
  for (const tokens::CategoryRecord& category : store.ListedCategories()) {
    if (category.sysId != tokens::kNoCategoryId && token.category == 0)
      token.category = category.sysId;
  }
  token.name = "Circle area";
  token.description = "Area of a circle from its radius";
  token.token = "Pi * [NRadius of the circle]^2\r\n{the area in square units}";
  token.leftArrow = 0;
  token.lrScroll = 1;
  token.udScroll = 1;
  windows::TokenForm form(store, settings.current, settings.defaults, nullptr,
                          windows::TokenRequest::Insert);
  form.Open();
  saved = Save(form, output, "token-form", theme) && saved;
  form.reject();
  store.Close();
  return saved;
}

// The category browser opened for selection, and the category form changing
// the first coloured standard category.
bool ShootCategories(settings::SettingsContext& settings, const std::string& directory,
                     const QDir& output, int theme) {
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
  windows::CategoryBrowser browser(store, settings.current, settings.defaults, nullptr,
                                   windows::CategoryBrowseMode::Select);
  browser.Open();
  browser.setCurrentRow(1);
  bool saved = Save(browser, output, "category-browser", theme);
  browser.reject();
  for (const tokens::CategoryRecord& category : store.ListedCategories()) {
    if (category.sysId != tokens::kNoCategoryId) {
      store.FetchCategoryById(category.sysId);
      break;
    }
  }
  windows::CategoryForm form(store, settings.current, settings.defaults, nullptr,
                             windows::CategoryRequest::Change);
  form.Open();
  saved = Save(form, output, "category-form", theme) && saved;
  form.reject();
  store.Close();
  return saved;
}

// The token browser over the standard tokens (Geometry is shown alone since
// the category pictures), a trigonometry token highlighted, and the prompt
// for a placeholder.
bool ShootTokenBrowser(settings::SettingsContext& settings, const std::string& directory,
                       const QDir& output, int theme) {
  SilentMessageSink quiet;
  tokens::TokenStore store;
  if (!OpenSeededStore(store, settings, directory, quiet))
    return false;
  windows::WindowParameterPrompt prompt(settings.current, settings.defaults, nullptr, nullptr);
  windows::TokenBrowser browser(
      windows::TokenBrowserServices{
          store, settings.current, settings.defaults, nullptr, prompt, quiet, false, {}},
      std::string());
  browser.Open();
  for (int row = 0; row < browser.model().rowCount(); ++row) {
    if (browser.model().row(row).token.name == "SIN()")
      browser.setCurrentRow(row);
  }
  bool saved = Save(browser, output, "token-browser", theme);
  browser.reject();
  store.Close();

  windows::PromptTokParmWindow window(settings.current, settings.defaults, nullptr,
                                      "From the length of the radius compute the area",
                                      "[NRadius of the circle]", "Enter decimal value");
  window.Open();
  window.entry()->setText(QStringLiteral("2.5"));
  saved = Save(window, output, "prompt-tok-parm", theme) && saved;
  window.reject();
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: zorv-screenshots <output directory>\n");
    return 2;
  }
  const QDir output(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(output.path())) {
    std::fprintf(stderr, "zorv-screenshots: cannot create %s\n", argv[1]);
    return 1;
  }
  windows::ScriptedDialogs dialogs;  // nothing modal may wait for an answer

  bool ok = true;
  for (int theme = 1; theme <= settings::kUserThemeCount; ++theme) {
    QTemporaryDir scratch;
    const std::string directory = scratch.path().toStdString();
    const std::string settingsPath = settings::SettingsFilePath(directory);
    settings::SettingsContext settings;
    SilentMessageSink quiet;
    settings::LoadSettings(settings, settingsPath, quiet);  // first run: writes the file
    settings.defaults.defaultNs = theme;
    settings::SaveSettings(settings, settingsPath, quiet);
    settings::LoadSettings(settings, settingsPath, quiet);

    ok = ShootCalculator(directory, output, theme) && ok;
    ok = ShootSplash(settings, output, theme) && ok;
    ok = ShootHelpChooser(settings, directory, output, theme) && ok;
    ok = ShootCategories(settings, directory, output, theme) && ok;
    ok = ShootTokenForm(settings, directory, output, theme) && ok;
    ok = ShootTokenBrowser(settings, directory, output, theme) && ok;
    ok = ShootConfig(settings, directory, output, theme) && ok;
  }
  std::printf("zorv-screenshots: pictures in %s\n", qPrintable(output.absolutePath()));
  return ok ? 0 : 1;
}
