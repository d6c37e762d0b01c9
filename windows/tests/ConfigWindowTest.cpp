// The configuration window driven offscreen over a settings file in a
// temporary directory: theme switching, the colour, font and file dialogs,
// the check boxes that reset the theme, OK and Cancel.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/FileExists.h"
#include "platform/IniFile.h"
#include "settings/Settings.h"
#include "settings/SettingsContext.h"
#include "windows/config/ConfigWindow.h"
#include "windows/help/HelpChooser.h"
#include "windows/kit/dialogs/Dialogs.h"
#include "windows/kit/services/Latin1Text.h"
#include "windows/kit/services/OpenInstalledFile.h"
#include "windows/kit/theme/FrameBox.h"
#include "windows/kit/theme/Theme.h"
#include "windows/kit/theme/ThemedCheckBox.h"
#include "windows/tests/WindowTestSupport.h"

using zorv::settings::ThemeRecord;
using zorv::windows::ConfigWindow;

namespace {

// Drives the configuration window over a settings file in a temporary directory that is also the
// current directory. init loads the settings and open shows the window on them; a test then works
// the controls, which it finds by number, and compares three places: the theme in use, the table
// of themes and the file. Scripted dialogs, a recording message sink and a recording document
// opener stand in for the user and the desktop. Shortcuts press their buttons with a delay, so
// results of key presses are awaited, while those of mouse clicks can be read at once.
std::string Latin1(const QString& text) {
  return zorv::windows::ToLatin1(text);
}

// Reads in binary, so a comparison before and after sees the exact bytes, line ends included. A
// file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

// The window edits settings_->current, and what has been stored sits in settings_->themes, which
// themeAt reads. Comparing the two tells whether a control stores its value at once or leaves it
// for later.
class ConfigWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void opensOnTheDefaultTheme();
  void describesFontStyles();
  void keepsWallpaperPathsRelativeToTheCurrentDirectory();
  void ctrlKeysSwitchThemesAndKeepTheirEdits();
  void cancelReloadsTheFile();
  void okMakesTheThemeOnShowTheDefault();
  void okThatCannotSaveReportsOnceAndKeepsTheEdits();
  void useDefaultColorsDisablesTheColorsGroup();
  void disabledColorsGroupStaysLegibleInEveryTheme();
  void swatchesOpenTheColourDialog();
  void alternateTextColoursTheLabels();
  void fontDialogsChangeTheFontsAndTheirSamples();
  void largeFontSamplesFitOrAreElided();
  void fontDialogKeepsWhatTheUserLeft();
  void imageChoosersAreOffWhileTheDefaultIsUsed();
  void checkBoxesStoreWhenTheyResetOrTheTabChanges();
  void sizeBoxesKeepTheirRanges();
  void editMenuActsOnTheControlsValue();
  void helpOpensTheChooserWithInitialSettings();
  void aThemeNameWithTheEuroSignSurvivesTheFile();

 private:
  // Opens the window on the settings file at `path` (empty: the test's own).
  ConfigWindow& open(const std::string& path = {});
  // The one path that init loads from, open hands to the window and the tests read back, so they
  // agree on the file.
  std::string settingsPath() const {
    return zorv::settings::SettingsFilePath(Latin1(directory_->path()));
  }
  std::string directory() const { return Latin1(directory_->path()); }
  // Returns a copy. To change a theme, a test edits the copy, puts it back and fetches the theme
  // again before it opens the window.
  ThemeRecord themeAt(int position) const {
    ThemeRecord theme;
    settings_->themes.Get(position, theme);
    return theme;
  }

  // The window borrows the settings, the opener and the sink, so it is declared last and is
  // destroyed first.
  std::unique_ptr<QTemporaryDir> directory_;
  QString previousDirectory_;
  std::unique_ptr<zorv::settings::SettingsContext> settings_;
  std::unique_ptr<zorv::windows::ScriptedDialogs> dialogs_;
  zorv::RecordingMessageSink messages_;
  zorv::windows::RecordingDocumentOpener documents_;
  std::unique_ptr<ConfigWindow> window_;
};

void ConfigWindowTest::init() {
  directory_ = std::make_unique<QTemporaryDir>();
  QVERIFY(directory_->isValid());
  previousDirectory_ = QDir::currentPath();
  // Wallpaper paths are kept relative to the current directory, so the tests need one that they
  // know.
  QDir::setCurrent(directory_->path());
  settings_ = std::make_unique<zorv::settings::SettingsContext>();
  dialogs_ = std::make_unique<zorv::windows::ScriptedDialogs>();
  // The sink and the opener are plain members that live through the whole run, unlike the objects
  // made anew above, so they are emptied by hand.
  messages_.messages.clear();
  documents_.opened.clear();
  // The calculator loads the settings before the window opens.
  zorv::settings::LoadSettings(*settings_, settingsPath(), messages_);
}

// The window goes first because it uses the other objects. The old current directory is restored
// before the temporary one is removed, since a directory in use may not be removable.
void ConfigWindowTest::cleanup() {
  window_.reset();
  dialogs_.reset();
  QDir::setCurrent(previousDirectory_);
  directory_.reset();
}

ConfigWindow& ConfigWindowTest::open(const std::string& path) {
  // The new window is built before the assignment destroys the one before it, so a second call has
  // both alive for a moment.
  window_ = std::make_unique<ConfigWindow>(*settings_, path.empty() ? settingsPath() : path,
                                           directory(), documents_, messages_);
  window_->Open();
  // The shortcuts in the tests need an active window. Failing to get one is just a warning here,
  // as tests that use the mouse can still pass.
  window_->activateWindow();
  if (!QTest::qWaitForWindowActive(window_.get()))
    qWarning("window not active");
  return *window_;
}

void ConfigWindowTest::opensOnTheDefaultTheme() {
  ConfigWindow& window = open();
  QVERIFY(window.isVisible());
  QCOMPARE(window.windowName(), std::string("Win:Config"));
  QCOMPARE(window.windowTitle(), QStringLiteral("Theme options - Red -"));
  QCOMPARE(window.themeOnShow(), 1);
  QCOMPARE(window.wallpaper(), std::string("~Red.bmp"));
  ZORV_CONTROL(icon, QToolButton, ConfigWindow::kIcon);
  QVERIFY(!icon->icon().isNull());
  ZORV_CONTROL(themeName, QLineEdit, ConfigWindow::kThemeName);
  QCOMPARE(themeName->text(), QStringLiteral("Red"));
  ZORV_CONTROL(themeNamePrompt, QLabel, 10);
  QCOMPARE(themeNamePrompt->text(), QStringLiteral("Theme name:"));

  // The strip shows Red, Orange, Yellow, Green, Blue, Purple.
  const char* tips[] = {"Red (Ctrl-1)",   "Orange (Ctrl-2)", "Yellow (Ctrl-3)",
                        "Green (Ctrl-4)", "Blue (Ctrl-5)",   "Purple (Ctrl-6)"};
  // The strip's buttons carry the control numbers 1 to 6, so the loop counter finds the button
  // and, less one, its tip. They are not theme positions: button 3 shows Yellow, which is stored
  // at position 2.
  for (int button = 1; button <= 6; ++button) {
    ZORV_CONTROL(themeButton, QWidget, button);
    QCOMPARE(themeButton->toolTip(), QString::fromLatin1(tips[button - 1]));
  }
  struct Expected {
    int number;
    const char* name;
    const char* toolTip;
  };
  const Expected controls[] = {
      {.number = ConfigWindow::kHelp, .name = "?HELP", .toolTip = "help file\n(F10 Key)"},
      {.number = ConfigWindow::kOk, .name = "?OK", .toolTip = "Save new settings\n(Alt O)"},
      {.number = ConfigWindow::kCancel, .name = "?CANCEL", .toolTip = "Cancel\n(Alt C)"},
      {.number = ConfigWindow::kTileWallpaper,
       .name = "?TILEWALLPAPER",
       .toolTip = "Wallpapers will be tiled\ninstead of stretched for this drawer\nif checked."},
      {.number = ConfigWindow::kBgSwatch, .name = "?BG", .toolTip = "Formula background color"},
  };
  // Looks the controls up by number and then checks the name, which ties the two ways of naming a
  // control together.
  for (const Expected& expected : controls) {
    ZORV_CONTROL(numbered, QWidget, expected.number);
    QCOMPARE(numbered->objectName(), QString::fromLatin1(expected.name));
    QCOMPARE(numbered->toolTip(), QString::fromLatin1(expected.toolTip));
  }
  ZORV_CONTROL(sheet, QTabWidget, ConfigWindow::kSheet);
  QCOMPARE(sheet->tabText(0), QStringLiteral(" &1 Themes"));
  QCOMPARE(sheet->tabText(1), QStringLiteral(" &2 System defaults "));
  // The fonts show their names in themselves, with their styles below.
  ZORV_CONTROL(fontName, QLabel, ConfigWindow::kFontName);
  QCOMPARE(fontName->text(), QStringLiteral("Arial"));
  ZORV_CONTROL(fontStyle, QLabel, ConfigWindow::kFontStyle);
  QCOMPARE(fontStyle->text(), QStringLiteral("Regular"));
  ZORV_CONTROL(fixedFontName, QLabel, ConfigWindow::kFixedFontName);
  QCOMPARE(fixedFontName->font().family(), QStringLiteral("Courier New"));
  ZORV_CONTROL(bgSwatch, QToolButton, ConfigWindow::kBgSwatch);
  // 11908607 is 0xB5B5FF, the background that the Red theme has built in. A later test expects the
  // same number after the built-in colours are switched on again.
  QCOMPARE(ConfigWindow::SwatchColour(*bgSwatch), zorv::windows::ToQColor(11908607));
  // The colours group is off while the theme uses its built-in colours.
  ZORV_CONTROL(colours, QWidget, ConfigWindow::kColours);
  QVERIFY(!colours->isEnabled());
}

void ConfigWindowTest::describesFontStyles() {
  // A style is a weight plus 4096 for italic, 8192 for underline and 16384 for strikeout, so 700 +
  // 4096 + 16384 reads "Bold ,Italic Strikeout". Underline with strikeout but no italic adds no
  // words, a weight of 500 has no name and leaves the part before the comma blank, and 0 gives an
  // empty text.
  const std::pair<int, const char*> cases[] = {
      {400, "Regular"},
      {400 + 4096, "Regular ,Italic"},
      {700 + 8192, "Bold ,Underline"},
      {100 + 16384, "Thin ,Strikeout"},
      {400 + 4096 + 8192, "Regular ,Italic Underline"},
      {700 + 4096 + 16384, "Bold ,Italic Strikeout"},
      {400 + 8192 + 16384, "Regular"},
      {500 + 4096, " ,Italic"},
      {0, ""},
  };
  for (auto [style, text] : cases) {
    QCOMPARE(zorv::windows::FontStyleDescription(style), std::string(text));
  }
}

void ConfigWindowTest::keepsWallpaperPathsRelativeToTheCurrentDirectory() {
  // Each row holds a path, the current directory and the result. Blanks around the path and a
  // slash after the directory do not matter. The match has to end at a whole directory name, so
  // /apps/calc2 is not inside /apps/calc, and paths that are already relative or empty come back
  // unchanged.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"/apps/calc/walls/a.bmp", "/apps/calc", "./walls/a.bmp"},
      {"  /apps/calc/a.bmp ", "/apps/calc/", "./a.bmp"},
      {"/apps/calc", "/apps/calc", "./"},
      {"/pics/b.bmp", "/apps/calc", "/pics/b.bmp"},
      {"/apps/calc2/b.bmp", "/apps/calc", "/apps/calc2/b.bmp"},
      {"./walls/c.bmp", "/apps/calc", "./walls/c.bmp"},
      {"walls/c.bmp", "/apps/calc", "walls/c.bmp"},
      {"", "/apps/calc", ""},
  };
  for (auto [path, directory, expected] : cases) {
    QCOMPARE(zorv::windows::RelativeWallpaperPath(path, directory), std::string(expected));
  }
}

void ConfigWindowTest::ctrlKeysSwitchThemesAndKeepTheirEdits() {
  ConfigWindow& window = open();
  ZORV_CONTROL(name, QLineEdit, ConfigWindow::kThemeName);
  name->setText(QStringLiteral("Crimson"));

  // A key presses its button with an animated click, a moment later.
  QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
  // Ctrl+3 presses the third button of the strip, but the theme it shows is the one at position 2.
  QTRY_COMPARE(window.themeOnShow(), 2);
  QCOMPARE(window.windowTitle(), QStringLiteral("Theme options - Yellow -"));
  QCOMPARE(window.wallpaper(), std::string("~Yellow.bmp"));
  // Nobody pressed OK: leaving a theme is enough to store its edited name in the table.
  QCOMPARE(themeAt(1).nname, std::string("Crimson"));
  name->setText(QStringLiteral("Lemon"));

  ZORV_CONTROL(theme1Button, QWidget, 1);
  // A mouse click acts at once, so the checks after it need no waiting.
  QTest::mouseClick(theme1Button, Qt::LeftButton);
  QCOMPARE(window.windowTitle(), QStringLiteral("Theme options - Crimson -"));
  QCOMPARE(themeAt(2).nname, std::string("Lemon"));
  // The tips are built from the edited names, while the key in brackets stays with the button.
  QCOMPARE(theme1Button->toolTip(), QStringLiteral("Crimson (Ctrl-1)"));
  ZORV_CONTROL(theme3Button, QWidget, 3);
  QCOMPARE(theme3Button->toolTip(), QStringLiteral("Lemon (Ctrl-3)"));
}

void ConfigWindowTest::cancelReloadsTheFile() {
  // Taken before the window opens, so the comparison at the end also catches a write made on
  // opening or on switching themes.
  const std::string before = ReadFile(settingsPath());
  ConfigWindow& window = open();
  ZORV_CONTROL(themeName, QLineEdit, ConfigWindow::kThemeName);
  themeName->setText(QStringLiteral("Crimson"));
  ZORV_CONTROL(mouseWheel, QSpinBox, ConfigWindow::kMouseWheel);
  mouseWheel->setValue(7);
  ZORV_CONTROL(theme4Button, QWidget, 4);
  // Switching stores Crimson in the table, and the next edit is still in the entry. Cancel
  // therefore has to undo a stored change as well as one that was not stored yet.
  QTest::mouseClick(theme4Button, Qt::LeftButton);
  themeName->setText(QStringLiteral("Lime"));

  ZORV_CONTROL(cancel, QWidget, ConfigWindow::kCancel);
  QTest::mouseClick(cancel, Qt::LeftButton);
  QVERIFY(!window.isVisible());
  QCOMPARE(window.result(), int(QDialog::Rejected));
  QCOMPARE(ReadFile(settingsPath()), before);
  QCOMPARE(themeAt(1).nname, std::string("Red"));
  QCOMPARE(themeAt(4).nname, std::string("Green"));
  // The new wheel value of 7 is gone as well, so Cancel brings back the program-wide settings and
  // not just the themes.
  QCOMPARE(settings_->defaults.mouseWheel, 1);
  QCOMPARE(settings_->defaults.defaultNs, 1);
  QCOMPARE(settings_->current.id, 1);
  QVERIFY(messages_.messages.empty());
}

void ConfigWindowTest::okMakesTheThemeOnShowTheDefault() {
  ConfigWindow& window = open();
  // Button 4 and position 4 are both Green, so the same number is expected as the theme on show
  // and as the default.
  QTest::keyClick(&window, Qt::Key_4, Qt::ControlModifier);
  QTRY_COMPARE(window.themeOnShow(), 4);
  ZORV_CONTROL(mouseWheel, QSpinBox, ConfigWindow::kMouseWheel);
  mouseWheel->setValue(5);
  QTest::keyClick(&window, Qt::Key_O, Qt::AltModifier);
  QTRY_VERIFY(!window.isVisible());
  QCOMPARE(window.result(), int(QDialog::Accepted));

  QCOMPARE(settings_->defaults.defaultNs, 4);
  QCOMPARE(settings_->current.id, 4);
  // The theme in use has to be Green itself, with its wallpaper, and not just its number.
  QCOMPARE(settings_->current.wallpaper, std::string("~Green.bmp"));
  const std::string file = ReadFile(settingsPath());
  QVERIFY(file.find("<defaultns>4</defaultns>") != std::string::npos);
  QVERIFY(file.find("<mousewheel>5</mousewheel>") != std::string::npos);
  // OK writes the names the themes are shown with.
  QVERIFY(file.find("<nname>Green</nname>") != std::string::npos);
  QVERIFY(messages_.messages.empty());
}

void ConfigWindowTest::okThatCannotSaveReportsOnceAndKeepsTheEdits() {
  // A directory that cannot be written to (the tests may run as root, whom
  // permissions do not stop): the file's directory does not exist.
  const std::string unwritable = directory() + "/missing/Zorv.xml";
  ConfigWindow& window = open(unwritable);
  QTest::keyClick(&window, Qt::Key_4, Qt::ControlModifier);
  QTRY_COMPARE(window.themeOnShow(), 4);
  ZORV_CONTROL(mouseWheel, QSpinBox, ConfigWindow::kMouseWheel);
  mouseWheel->setValue(5);
  ZORV_CONTROL(themeName, QLineEdit, ConfigWindow::kThemeName);
  themeName->setText(QStringLiteral("Mine"));
  QTest::keyClick(&window, Qt::Key_O, Qt::AltModifier);
  QTRY_VERIFY(!window.isVisible());

  // One message for the whole save, even though a theme and the program-wide settings were both
  // changed.
  QCOMPARE(messages_.messages.size(), std::size_t{1});
  QVERIFY(!zorv::platform::FileExists(unwritable));
  // The settings in memory keep the edits after the failed save, so the program can go on with
  // them until it ends.
  QCOMPARE(settings_->defaults.defaultNs, 4);
  QCOMPARE(settings_->defaults.mouseWheel, 5);
  QCOMPARE(settings_->current.id, 4);
  // Compares the first four characters alone, so this check says nothing about what may follow
  // them in the stored name.
  QCOMPARE(settings_->current.nname.substr(0, 4), std::string("Mine"));
}

void ConfigWindowTest::disabledColorsGroupStaysLegibleInEveryTheme() {
  ConfigWindow& window = open();
  const Qt::Key keys[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6};
  for (Qt::Key key : keys) {
    QTest::keyClick(&window, key, Qt::ControlModifier);
    ZORV_CONTROL(colours, QWidget, ConfigWindow::kColours);
    // The themes use their built-in colours by default, which is what switches the group off and
    // makes its labels draw in the disabled colours.
    QVERIFY(!colours->isEnabled());
    const QColor fill = zorv::windows::ToQColor(settings_->current.bg);
    for (int label : {15, 17, 18, 19, 26, 27, 28, 29, 30, 31}) {
      ZORV_CONTROL(text, QWidget, label);
      // Reads the disabled part of the palette, because that is what a label in a switched-off
      // group is drawn with.
      const QColor shown = text->palette().color(QPalette::Disabled, text->foregroundRole());
      // On failure the message names the theme, the control and the two colours, since the loops
      // would otherwise hide which pair was too close.
      QVERIFY2(zorv::windows::ContrastRatio(shown, fill) >= 3.0,
               qPrintable(QStringLiteral("theme %1, control %2: %3 on %4")
                              .arg(window.themeOnShow())
                              .arg(label)
                              .arg(shown.name(), fill.name())));
    }
  }
}

void ConfigWindowTest::useDefaultColorsDisablesTheColorsGroup() {
  ThemeRecord red = themeAt(1);
  red.useDefaultColors = 0;
  red.bg = 0x123456;
  red.fg = 0x00FF00;
  QVERIFY(settings_->themes.Put(1, red));
  // Put changes the table alone. The fetch brings the entry into settings_->current, which is what
  // the window shows when it opens.
  zorv::settings::FetchTheme(*settings_, 1);
  open();
  ZORV_CONTROL(group, QWidget, ConfigWindow::kColours);
  ZORV_CONTROL(check, zorv::windows::ThemedCheckBox, ConfigWindow::kUseDefaultColours);
  ZORV_CONTROL(bg, QToolButton, ConfigWindow::kBgSwatch);
  ZORV_CONTROL(fg, QToolButton, ConfigWindow::kFgSwatch);
  QVERIFY(group->isEnabled());
  // The theme's own colour shows first, so the change after the tick below can be told from a
  // swatch that had the built-in colour all along.
  QCOMPARE(ConfigWindow::SwatchColour(*bg), zorv::windows::ToQColor(0x123456));

  // Ticking overwrites the theme's colours with the built-in ones and stores the theme at once,
  // without OK.
  QTest::mouseClick(check, Qt::LeftButton);
  QVERIFY(!group->isEnabled());
  QVERIFY(check->showsOnIcon());
  QCOMPARE(ConfigWindow::SwatchColour(*bg), zorv::windows::ToQColor(11908607));
  QCOMPARE(ConfigWindow::SwatchColour(*fg), QColor(Qt::black));
  QCOMPARE(themeAt(1).useDefaultColors, 1);

  // Unticking keeps the built-in colours until the user changes them.
  QTest::mouseClick(check, Qt::LeftButton);
  QVERIFY(group->isEnabled());
  QVERIFY(!check->showsOnIcon());
  QCOMPARE(themeAt(1).useDefaultColors, 0);
  // The 0x123456 from before does not come back, because the tick replaced it in the theme instead
  // of hiding it.
  QCOMPARE(ConfigWindow::SwatchColour(*bg), zorv::windows::ToQColor(11908607));
}

void ConfigWindowTest::swatchesOpenTheColourDialog() {
  ThemeRecord red = themeAt(1);
  // The colours group is off while the built-in colours are used, and its swatches could not be
  // clicked then.
  red.useDefaultColors = 0;
  QVERIFY(settings_->themes.Put(1, red));
  zorv::settings::FetchTheme(*settings_, 1);
  open();
  struct Case {
    int swatch;
    const char* title;
    // A pointer to the member lets one loop check six different fields of the theme.
    zorv::Colour ThemeRecord::*field;
  };
  const Case cases[] = {
      {.swatch = ConfigWindow::kRevTextSwatch,
       .title = "Select alternate text color",
       .field = &ThemeRecord::revText},
      {.swatch = ConfigWindow::kFgSwatch,
       .title = "Select foreground color",
       .field = &ThemeRecord::fg},
      {.swatch = ConfigWindow::kBgSwatch,
       .title = "Select background color",
       .field = &ThemeRecord::bg},
      {.swatch = ConfigWindow::kBorderSwatch,
       .title = "Select border color",
       .field = &ThemeRecord::border},
      {.swatch = ConfigWindow::kBrowseGridFSwatch,
       .title = "Select browse grid/headers foreground color",
       .field = &ThemeRecord::browseGridF},
      {.swatch = ConfigWindow::kBrowseGridSwatch,
       .title = "Select browse grid/headers background color",
       .field = &ThemeRecord::browseGrid},
  };
  zorv::Colour colour = 0x102030;
  for (const Case& test : cases) {
    const QByteArray label = QByteArray(test.title);
    dialogs_->Script().Clear();
    // Gives each swatch a colour of its own, from 0x102031 to 0x102036, so a colour left over from
    // the round before cannot pass for the new one.
    ++colour;
    // Cancel changes nothing; OK stores the colour and shows it.
    const ThemeRecord before = themeAt(1);
    // An empty answer stands for Cancel.
    dialogs_->Script().AnswerNextColour(std::nullopt);
    ZORV_CONTROL(swatch, QWidget, test.swatch);
    QTest::mouseClick(swatch, Qt::LeftButton);
    // Compares the whole record, so a cancelled dialog that touched another field would fail here
    // too.
    QVERIFY2(themeAt(1) == before, label);
    dialogs_->Script().AnswerNextColour(colour);
    QTest::mouseClick(swatch, Qt::LeftButton);
    QVERIFY2(themeAt(1).*test.field == colour, label);
    ZORV_CONTROL(swatchButton, QToolButton, test.swatch);
    QCOMPARE(ConfigWindow::SwatchColour(*swatchButton), zorv::windows::ToQColor(colour));
    // The cancelled dialog and the accepted one both count. The script was cleared at the start of
    // the round, so index 1 is the accepted one.
    QCOMPARE(dialogs_->Shown().size(), std::size_t{2});
    QCOMPARE(dialogs_->Shown()[1].title, std::string(test.title));
  }
  // The edit fields and the boxes take the background colour.
  ZORV_CONTROL(themeName, QWidget, ConfigWindow::kThemeName);
  // The last case leaves this colour behind: it changes another field, so the background still has
  // the value from its own round.
  QCOMPARE(zorv::windows::FrameBox::Of(*themeName)->fillColour(),
           zorv::windows::ToQColor(themeAt(1).bg));
}

void ConfigWindowTest::alternateTextColoursTheLabels() {
  ThemeRecord red = themeAt(1);
  red.useDefaultColors = 0;
  red.revText = 0x00C0FF;
  QVERIFY(settings_->themes.Put(1, red));
  zorv::settings::FetchTheme(*settings_, 1);
  open();
  // A missing label fails the test and has no colour.
  const auto textColour = [this](int number) {
    const QWidget* label =
        zorv::windows::RequiredControl<QWidget>(*window_, number, ZORV_TEST_PLACE);
    return label == nullptr ? QColor()
                            : label->palette().color(QPalette::Active, label->foregroundRole());
  };
  // Black before the click shows that storing the alternate colour does nothing as long as its
  // check box is off.
  QCOMPARE(textColour(39), QColor(Qt::black));
  ZORV_CONTROL(reverseText, QWidget, ConfigWindow::kReverseText);
  QTest::mouseClick(reverseText, Qt::LeftButton);
  QCOMPARE(themeAt(1).reverseText, 1);
  // Every label and group title at once, on both tabs.
  for (int number : {10, 15, 17, 18, 26, 37, 39, 46, 52, 54, 62, 64, 70}) {
    QCOMPARE(textColour(number), zorv::windows::ToQColor(0x00C0FF));
  }
  // The unticked boxes follow, lazy display among them.
  for (int number : {ConfigWindow::kTitlesTransparent, ConfigWindow::kLazyDisplay}) {
    QCOMPARE(textColour(number), zorv::windows::ToQColor(0x00C0FF));
  }
  // The icon keeps its own setting.
  QCOMPARE(themeAt(1).defaultIcon, red.defaultIcon);
  QTest::mouseClick(reverseText, Qt::LeftButton);
  QCOMPARE(textColour(39), QColor(Qt::black));
  QCOMPARE(textColour(15), QColor(Qt::black));

  // Opened with it on: the same.
  QTest::mouseClick(reverseText, Qt::LeftButton);
  QTest::keyClick(window_.get(), Qt::Key_O, Qt::AltModifier);
  open();
  for (int number : {10, 15, 17, 39, 62, 70})
    QCOMPARE(textColour(number), zorv::windows::ToQColor(0x00C0FF));
}

void ConfigWindowTest::largeFontSamplesFitOrAreElided() {
  open();
  // Both lookups get the same large font. An answer serves one dialog, so it is queued again for
  // the second.
  for (int lookup : {ConfigWindow::kFontLookup, ConfigWindow::kFixedFontLookup}) {
    dialogs_->Script().AnswerNextFont(zorv::windows::FontChoice{"DejaVu Serif", 16, 400});
    ZORV_CONTROL(fontLookup, QWidget, lookup);
    QTest::mouseClick(fontLookup, Qt::LeftButton);
  }
  for (int number : {ConfigWindow::kFontName, ConfigWindow::kFixedFontName}) {
    ZORV_CONTROL(sample, QLabel, number);
    QCOMPARE(sample->text(), QStringLiteral("DejaVu Serif"));
    // The label's text stays the full name, while this is the text as drawn, which may be
    // shortened to fit.
    const QString shown = ConfigWindow::ShownSampleText(*sample);
    QVERIFY(sample->fontMetrics().horizontalAdvance(shown) <= sample->contentsRect().width());
    // 0x2026 is the ellipsis character. A shortened name has to end in it, so a name cut off
    // without a sign would fail.
    QVERIFY2(shown == sample->text() || shown.endsWith(QChar(0x2026)), qPrintable(shown));
  }
}

// The real font dialog, accepted as it opened or after a new size: what the
// user left as it was stays, even a family the dialog's list does not hold.
void ConfigWindowTest::fontDialogKeepsWhatTheUserLeft() {
  open();
  ThemeRecord& theme = settings_->current;
  zorv::settings::SystemDefaults& defaults = settings_->defaults;
  // Points at the three values of one font, so the same loop can set and check fonts kept in the
  // theme and in the program-wide settings.
  struct Font {
    std::string* name;
    std::int32_t* size;
    std::int32_t* style;
  };
  const Font note{&theme.fontName, &theme.fontSize, &theme.fontStyle};
  const Font fixed{&theme.ffontName, &theme.ffontSize, &theme.ffontStyle};
  const Font list{&defaults.lNoteFontName, &defaults.lNoteFontSize, &defaults.lNoteFontStyle};
  const struct {
    int lookup;
    Font font;
    const char* name;
    int style;
    int newSize;  // 0: OK without a change
  } kCases[] = {
      {ConfigWindow::kFontLookup, note, "Arial", 400, 0},
      {ConfigWindow::kFixedFontLookup, fixed, "Tahoma", 400 + 4096, 0},
      {ConfigWindow::kListFontLookup, list, "Arial", 700, 0},
      {ConfigWindow::kFontLookup, note, "Arial", 700 + 8192, 14},
  };
  // Switches the scripted answers off, so the lookups open the real dialog.
  dialogs_->Script().SetEnabled(false);
  for (const auto& test : kCases) {
    *test.font.name = test.name;
    *test.font.style = test.style;
    // Copied before the dialog runs, because the pointer gives the new size afterwards.
    const int size = *test.font.size;
    bool answered = false;
    // The click below does not return while the font dialog is open. The timer keeps firing in the
    // dialog's own event loop and answers it from there.
    QTimer poll;
    poll.setInterval(5);
    connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
      // The timer can fire before the dialog is up and again after it was accepted, and neither
      // time may count as an answer.
      if (dialog == nullptr || answered)
        return;
      answered = true;
      if (test.newSize != 0) {
        // Changes the size of the font the dialog already holds, so the name and the style are
        // left as the user found them.
        QFont font = dialog->currentFont();
        font.setPointSize(test.newSize);
        dialog->setCurrentFont(font);
      }
      dialog->accept();
    });
    poll.start();
    ZORV_CONTROL(fontLookup, QWidget, test.lookup);
    QTest::mouseClick(fontLookup, Qt::LeftButton);
    poll.stop();
    // Without this, a lookup that opened no dialog would pass the cases that expect no change.
    QVERIFY(answered);
    QCOMPARE(*test.font.name, std::string(test.name));
    QCOMPARE(*test.font.style, test.style);
    QCOMPARE(*test.font.size, test.newSize != 0 ? test.newSize : size);
  }
  dialogs_->Script().SetEnabled(true);
}

void ConfigWindowTest::fontDialogsChangeTheFontsAndTheirSamples() {
  open();
  dialogs_->Script().AnswerNextFont(zorv::windows::FontChoice{
      "A typeface with a name far longer than thirty-one", 12, 700 + 4096});
  ZORV_CONTROL(fontLookup, QWidget, ConfigWindow::kFontLookup);
  QTest::mouseClick(fontLookup, Qt::LeftButton);
  QCOMPARE(dialogs_->Shown().back().title, std::string("Choose note display font"));
  // A reference, so the checks below see the changes that later dialogs make to the same theme.
  const ThemeRecord& theme = settings_->current;
  // The name is cut to 31 characters, which ends it in the middle of the word longer.
  QCOMPARE(theme.fontName, std::string("A typeface with a name far long"));
  QCOMPARE(theme.fontSize, 12);
  ZORV_CONTROL(fontSize, QSpinBox, ConfigWindow::kFontSize);
  QCOMPARE(fontSize->value(), 12);
  ZORV_CONTROL(fontStyle, QLabel, ConfigWindow::kFontStyle);
  // 700 + 4096 is a bold weight with italic added, as the style label spells out.
  QCOMPARE(fontStyle->text(), QStringLiteral("Bold ,Italic"));
  ZORV_CONTROL(fontName, QWidget, ConfigWindow::kFontName);
  QVERIFY(fontName->font().italic());

  dialogs_->Script().AnswerNextFont(zorv::windows::FontChoice{"DejaVu Sans Mono", 9, 400 + 8192});
  ZORV_CONTROL(fixedFontLookup, QWidget, ConfigWindow::kFixedFontLookup);
  QTest::mouseClick(fixedFontLookup, Qt::LeftButton);
  QCOMPARE(theme.ffontName, std::string("DejaVu Sans Mono"));
  ZORV_CONTROL(fixedFontStyle, QLabel, ConfigWindow::kFixedFontStyle);
  QCOMPARE(fixedFontStyle->text(), QStringLiteral("Regular ,Underline"));
  // A size typed into the box changes the sample at once.
  ZORV_CONTROL(fixedFontSize, QSpinBox, ConfigWindow::kFixedFontSize);
  // Setting the box has to reach both the theme and the sample, without a dialog.
  fixedFontSize->setValue(14);
  QCOMPARE(theme.ffontSize, 14);
  ZORV_CONTROL(fixedFontName, QWidget, ConfigWindow::kFixedFontName);
  QCOMPARE(fixedFontName->font().pointSize(), 14);

  dialogs_->Script().AnswerNextFont(std::nullopt);
  ZORV_CONTROL(listFontLookup, QWidget, ConfigWindow::kListFontLookup);
  QTest::mouseClick(listFontLookup, Qt::LeftButton);
  QCOMPARE(dialogs_->Shown().back().title, std::string("Choose list font"));
  // The cancelled dialog was shown, yet the font is still the one the settings began with. It
  // belongs to the program-wide settings and not to a theme.
  QCOMPARE(settings_->defaults.lNoteFontName, std::string("Arial"));
  dialogs_->Script().AnswerNextFont(zorv::windows::FontChoice{"Liberation Serif", 11, 700});
  QTest::mouseClick(listFontLookup, Qt::LeftButton);
  QCOMPARE(settings_->defaults.lNoteFontName, std::string("Liberation Serif"));
  QCOMPARE(settings_->defaults.lNoteFontSize, 11);
  ZORV_CONTROL(listFontStyle, QLabel, ConfigWindow::kListFontStyle);
  QCOMPARE(listFontStyle->text(), QStringLiteral("Bold"));
  ZORV_CONTROL(listFontName, QWidget, ConfigWindow::kListFontName);
  QCOMPARE(listFontName->font().pointSize(), 11);
}

void ConfigWindowTest::imageChoosersAreOffWhileTheDefaultIsUsed() {
  ConfigWindow& window = open();
  ZORV_CONTROL(wallpaper, QWidget, ConfigWindow::kWallpaper);
  QTest::mouseClick(wallpaper, Qt::LeftButton);
  ZORV_CONTROL(icon, QWidget, ConfigWindow::kIcon);
  QTest::mouseClick(icon, Qt::LeftButton);
  // Both images still use the theme's default, so neither click may open a chooser.
  QVERIFY(dialogs_->Shown().empty());

  ZORV_CONTROL(defaultWallpaper, QWidget, ConfigWindow::kDefaultWallpaper);
  QTest::mouseClick(defaultWallpaper, Qt::LeftButton);
  QCOMPARE(themeAt(1).defaultWallpaper, 0);
  // The chosen file lies below the current directory, so it is stored as ./walls/a.bmp. It need
  // not exist for this.
  dialogs_->Script().AnswerNextFile(directory() + "/walls/a.bmp");
  QTest::mouseClick(wallpaper, Qt::LeftButton);
  QCOMPARE(dialogs_->Shown().back().title, std::string("Select Wallpaper"));
  QCOMPARE(settings_->current.wallpaper, std::string("./walls/a.bmp"));
  QCOMPARE(window.wallpaper(), std::string("./walls/a.bmp"));
  // A cancelled chooser leaves the field blank.
  QTest::mouseClick(wallpaper, Qt::LeftButton);
  QCOMPARE(settings_->current.wallpaper, std::string());

  ZORV_CONTROL(defaultIcon, QWidget, ConfigWindow::kDefaultIcon);
  QTest::mouseClick(defaultIcon, Qt::LeftButton);
  // This path lies outside the current directory and is therefore kept in full.
  dialogs_->Script().AnswerNextFile(std::string("/pics/mine.ico"));
  QTest::mouseClick(icon, Qt::LeftButton);
  QCOMPARE(dialogs_->Shown().back().title, std::string("Select the normal icon"));
  QCOMPARE(settings_->current.icon, std::string("/pics/mine.ico"));
  // Ticking the box again brings the theme's own icon back.
  QTest::mouseClick(defaultIcon, Qt::LeftButton);
  QCOMPARE(settings_->current.icon, std::string("~NotePin.ico"));
}

void ConfigWindowTest::checkBoxesStoreWhenTheyResetOrTheTabChanges() {
  ThemeRecord red = themeAt(1);
  // With the built-in colours on, the transparency boxes in the colours group could not be relied
  // on to take a click, so the theme starts with its own.
  red.useDefaultColors = 0;
  // A wallpaper of the user's own: the built-in one is never tiled.
  red.defaultWallpaper = 0;
  red.wallpaper = "./walls/mine.bmp";
  QVERIFY(settings_->themes.Put(1, red));
  zorv::settings::FetchTheme(*settings_, 1);
  ConfigWindow& window = open();
  struct Case {
    int check;
    std::uint8_t ThemeRecord::*field;
    // True for the box that writes the theme into the table on the click. The others change the
    // theme in use and wait.
    bool storedAtOnce;
  };
  const Case cases[] = {
      {.check = ConfigWindow::kTitlesTransparent,
       .field = &ThemeRecord::browseTitlesTrans,
       .storedAtOnce = false},
      {.check = ConfigWindow::kBrowseTransparent,
       .field = &ThemeRecord::browseTransparent,
       .storedAtOnce = false},
      {.check = ConfigWindow::kTileWallpaper,
       .field = &ThemeRecord::tileWallpaper,
       .storedAtOnce = true},
  };
  for (const Case& test : cases) {
    ZORV_CONTROL(check, zorv::windows::ThemedCheckBox, test.check);
    QTest::mouseClick(check, Qt::LeftButton);
    QVERIFY2(check->showsOnIcon(), qPrintable(check->objectName()));
    QCOMPARE(settings_->current.*test.field, 1);
    // The table still holds 0 for the two transparency boxes, though the theme in use already has
    // 1.
    QCOMPARE(themeAt(1).*test.field, test.storedAtOnce ? 1 : 0);
  }
  QVERIFY(window.wallpaperTiled());
  // Leaving the tab stores the rest.
  ZORV_CONTROL(sheet, QTabWidget, ConfigWindow::kSheet);
  // Changing the tab writes the theme in use to the table, which brings in the two values held
  // back above.
  sheet->setCurrentIndex(1);
  QCOMPARE(themeAt(1).browseTitlesTrans, 1);
  QCOMPARE(themeAt(1).browseTransparent, 1);
  // Lazy display is a program-wide setting, kept by OK.
  ZORV_CONTROL(lazyDisplay, QWidget, ConfigWindow::kLazyDisplay);
  QTest::mouseClick(lazyDisplay, Qt::LeftButton);
  QCOMPARE(settings_->defaults.lazyDisplay, 1);
  ZORV_CONTROL(ok, QWidget, ConfigWindow::kOk);
  // Clicked with the mouse, so the file is written by the time the click returns and can be read
  // on the next line.
  QTest::mouseClick(ok, Qt::LeftButton);
  QVERIFY(ReadFile(settingsPath()).find("<lazydisplay>1</lazydisplay>") != std::string::npos);
}

void ConfigWindowTest::sizeBoxesKeepTheirRanges() {
  ThemeRecord red = themeAt(1);
  // The sizes lie outside what the boxes allow. On opening, 30 comes down to 16, 2 goes up to 6,
  // and 15 in the list font comes down to 14.
  red.fontSize = 30;
  red.ffontSize = 2;
  QVERIFY(settings_->themes.Put(1, red));
  zorv::settings::FetchTheme(*settings_, 1);
  settings_->defaults.lNoteFontSize = 15;
  open();
  ZORV_CONTROL(fontSize, QSpinBox, ConfigWindow::kFontSize);
  QCOMPARE(fontSize->value(), 16);
  ZORV_CONTROL(fixedFontSize, QSpinBox, ConfigWindow::kFixedFontSize);
  QCOMPARE(fixedFontSize->value(), 6);
  ZORV_CONTROL(listFontSize, QSpinBox, ConfigWindow::kListFontSize);
  QCOMPARE(listFontSize->value(), 14);
  // The limited value is also written back to the settings, so the box and the font in use cannot
  // disagree.
  QCOMPARE(settings_->current.fontSize, 16);
  QCOMPARE(settings_->defaults.lNoteFontSize, 14);
}

void ConfigWindowTest::editMenuActsOnTheControlsValue() {
  open();
  ZORV_CONTROL(name, QLineEdit, ConfigWindow::kThemeName);
  // Opens the edit menu of a control and triggers the named entry. The check inside returns from
  // the lambda alone, so after a failure the test function still goes on.
  const auto run = [this](QWidget* target, const char* action) {
    // Emits the signal that a right click would cause, with a point inside the control.
    emit target->customContextMenuRequested(QPoint(2, 2));
    QMenu* menu = nullptr;
    // Menus from earlier calls may still be children of the window, so the visible one is taken.
    for (QMenu* shown : window_->findChildren<QMenu*>(QStringLiteral("EditMenu")))
      if (shown->isVisible())
        menu = shown;
    QVERIFY(menu != nullptr);
    for (QAction* item : menu->actions())
      if (item->text() == QString::fromLatin1(action))
        item->trigger();
    // Closed by hand, because triggering an action from code does not close the menu and the next
    // call looks for a visible one.
    menu->close();
  };
  run(name, "Copy");
  QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Red"));
  run(name, "Cut");
  QCOMPARE(name->text(), QString());
  QApplication::clipboard()->setText(QStringLiteral("Scarlet"));
  run(name, "Paste");
  QCOMPARE(name->text(), QStringLiteral("Scarlet"));
  run(name, "Delete");
  QCOMPARE(name->text(), QString());
  // The entry takes at most 25 characters.
  QApplication::clipboard()->setText(QStringLiteral("Scarlet with a long description"));
  run(name, "Paste");
  // The paste stops after 25 characters, 20 up to the blank behind long and 5 of the next word.
  QCOMPARE(name->text(), QStringLiteral("Scarlet with a long descr"));

  ZORV_CONTROL(size, QSpinBox, ConfigWindow::kFontSize);
  QApplication::clipboard()->setText(QStringLiteral("12"));
  // A spin box keeps its text in an inner line edit, and the menu belongs to that. The pasted 12
  // then has to reach the box's value and the theme.
  run(size->findChild<QLineEdit*>(), "Paste");
  QCOMPARE(size->value(), 12);
  QCOMPARE(settings_->current.fontSize, 12);
}

void ConfigWindowTest::helpOpensTheChooserWithInitialSettings() {
  ConfigWindow& window = open();
  // The chooser is placed and saved under "Win:MainHelp", as from the
  // calculator.
  zorv::platform::IniFile placement(directory() + "/Zorv.ini");
  // Written before the chooser opens, which is when the place is read. The numbers are picked so
  // that a default position is unlikely to match.
  QVERIFY(placement.Write("Win:MainHelp", "Maximize", "No"));
  QVERIFY(placement.WriteInt("Win:MainHelp", "XPos", 130));
  QVERIFY(placement.WriteInt("Win:MainHelp", "YPos", 95));
  window.setPlacementFile(&placement);
  bool chooserSeen = false;
  // An empty wallpaper is the expected result, so the start value has to differ from it to show
  // that the chooser was really read.
  std::string chooserWallpaper = "unseen";
  QPoint chooserPlace;
  QTimer poll;
  poll.setInterval(5);
  // The chooser holds up the window while it is open, so it is found and closed from a timer. Its
  // place is read before the move, and the move comes before Cancel, so that the new place is the
  // one saved.
  connect(&poll, &QTimer::timeout, [&chooserSeen, &chooserWallpaper, &chooserPlace] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* chooser = qobject_cast<zorv::windows::HelpChooser*>(widget);
      if (chooser != nullptr && chooser->isVisible()) {
        chooserSeen = true;
        chooserWallpaper = chooser->wallpaper();
        chooserPlace = chooser->pos();
        chooser->move(140, 100);
        chooser->cancelButton()->click();
      }
    }
  });
  poll.start();
  QTest::keyClick(&window, Qt::Key_F10);
  QTRY_VERIFY(chooserSeen);
  poll.stop();
  // A window of a thread of its own would see no loaded theme.
  QCOMPARE(chooserWallpaper, std::string());
  QCOMPARE(chooserPlace, QPoint(130, 95));
  // The values 140 and 100 come from the move in the timer, so the chooser saves its place even
  // when it is cancelled.
  QCOMPARE(placement.ReadInt("Win:MainHelp", "XPos"), 140);
  QCOMPARE(placement.ReadInt("Win:MainHelp", "YPos"), 100);
  // The chooser must leave no modal window behind, and the configuration window stays open with
  // its title unchanged.
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  QVERIFY(window.isVisible());
  QCOMPARE(window.windowTitle(), QStringLiteral("Theme options - Red -"));
}

// "5 €" typed into a theme's name is saved as a character reference in the
// ISO-8859-1 file and shows again when the window opens on it.
void ConfigWindowTest::aThemeNameWithTheEuroSignSurvivesTheFile() {
  ConfigWindow& window = open();
  ZORV_CONTROL(name, QLineEdit, ConfigWindow::kThemeName);
  // Selects Red, so that the typed text replaces it instead of being added to it.
  name->selectAll();
  QTest::keyClicks(name, QStringLiteral("5 "));
  // The euro sign has no key of its own here, so it is sent as the text of a key event with an
  // unknown key.
  QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(QChar(0x20AC)), Qt::NoModifier);
  QTest::keyClick(&window, Qt::Key_O, Qt::AltModifier);
  QTRY_VERIFY(!window.isVisible());
  // In memory the sign is the single byte 0x80, its place in Windows-1252. The file has &#8364;
  // instead, the decimal form of 0x20AC, because ISO-8859-1 has no euro sign.
  QCOMPARE(settings_->current.nname, std::string("5 \x80"));
  QVERIFY(ReadFile(settingsPath()).find("<nname>5 &#8364;</nname>") != std::string::npos);

  // The window refers to the settings, so it has to go before they are replaced.
  window_.reset();
  settings_ = std::make_unique<zorv::settings::SettingsContext>();
  // Loads into a new context, so the name on show can come from the file alone and not from what
  // was left in memory.
  zorv::settings::LoadSettings(*settings_, settingsPath(), messages_);
  ConfigWindow& reopened = open();
  ZORV_CONTROL(themeName, QLineEdit, ConfigWindow::kThemeName);
  QCOMPARE(themeName->text(), QStringLiteral("5 ") + QChar(0x20AC));
  reopened.reject();
}

QTEST_MAIN(ConfigWindowTest)
#include "ConfigWindowTest.moc"
