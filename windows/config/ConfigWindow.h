#pragma once
// "Win:Config": edits the six themes and the program-wide defaults in memory.
// OK writes the settings file and makes the theme on show the default one;
// Cancel reloads the file and so drops every edit. The window previews the
// theme it shows: wallpaper, colour swatches, font samples and label colour.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/Messages.h"
#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"
#include "windows/kit/theme/ThemedWindow.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace zorv::platform {
class IniFile;
}

namespace zorv::settings {
struct SettingsContext;
}

namespace zorv::windows {

class DocumentOpener;
class FrameBox;
class ThemedCheckBox;

// "Regular ,Italic" for 400 + 4096: the weight's name (Thin, Regular, Bold or
// nothing) followed by the flags' names for the combinations the window names.
std::string FontStyleDescription(int style);

// The wallpaper path as the theme keeps it: a file inside `currentDirectory`
// becomes "./" followed by its path below it; any other path is kept
// (without surrounding spaces).
std::string RelativeWallpaperPath(std::string_view path, std::string_view currentDirectory);

// The theme button (1..6) that shows theme `theme`, and back; the strip
// shows Red, Orange, Yellow, Green, Blue, Purple.
int ThemeOfButton(int button);

class ConfigWindow : public ThemedWindow {
  Q_OBJECT

 public:
  // Control numbers of the window's definition, used to look controls up.
  enum Control {
    kHelp = 7,
    kIcon = 8,
    kDefaultIcon = 9,
    kThemeName = 11,
    kSheet = 12,
    kUseDefaultColours = 14,
    kColours = 15,
    kRevTextSwatch = 20,
    kFgSwatch = 21,
    kBgSwatch = 22,
    kBorderSwatch = 23,
    kBrowseGridFSwatch = 24,
    kBrowseGridSwatch = 25,
    kTitlesTransparent = 32,
    kReverseText = 33,
    kBrowseTransparent = 34,
    kFontName = 40,
    kFontLookup = 41,
    kFontSize = 43,
    kFontStyle = 45,
    kWallpaper = 49,
    kDefaultWallpaper = 50,
    kTileWallpaper = 51,
    kFixedFontName = 55,
    kFixedFontLookup = 56,
    kFixedFontSize = 58,
    kFixedFontStyle = 60,
    kListGroup = 62,
    kListFontLookup = 63,
    kListFontName = 65,
    kListFontSize = 66,
    kListFontStyle = 69,
    kMouseWheel = 71,
    kLazyDisplay = 73,
    kOk = 74,
    kCancel = 75,
  };

  // `settingsPath` is the settings file; `helpDirectory` where the help
  // chooser looks for the manuals.
  ConfigWindow(settings::SettingsContext& settings, std::string settingsPath,
               std::string helpDirectory, DocumentOpener& documents, MessageSink& messages,
               QWidget* parent = nullptr);
  ~ConfigWindow() override;

  // The placement file, handed to the help chooser so that it opens and is
  // saved where it is from the calculator; without one it keeps none.
  void setPlacementFile(platform::IniFile* file) { placement_ = file; }

  void Open() override;
  // Escape and the close box cancel.
  void reject() override;

  // The control numbered `number` in the window's definition (1..6 are the
  // theme buttons, 13 and 61 the two tab pages); nullptr for none.
  QWidget* control(int number) const;
  template <typename T>
  T* control(int number) const {
    return qobject_cast<T*>(control(number));
  }
  // What a font-name sample shows of its name: all of it, or as much as
  // fits followed by "…".
  static QString ShownSampleText(const QLabel& sample);
  // The colour a swatch shows (invalid for "none").
  static QColor SwatchColour(const QAbstractButton& swatch);
  // The theme on show (1..6).
  int themeOnShow() const { return themeOnShow_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void buildControls();
  void wireButtons();
  void wireThemeEdits();
  void wireEditMenus();

  void updateFromScreen();
  void redisplay();
  void refreshThemeButtons();
  void reset();
  void colourEditControls();
  void storeAndReset();
  std::vector<QWidget*> alternateTextControls() const;
  void applyAlternateText();
  void applyNoteFonts();
  void applyListFont();

  // Actions.
  void selectTheme(int button);
  void openHelp();
  void chooseIcon();
  void chooseWallpaper();
  void chooseColour(Colour& field, const char* title);
  void chooseNoteFont(bool fixedPitch);
  void chooseListFont();
  void checkClicked(int number);
  void showEditMenu(QWidget& control, const QPoint& position);
  void accepted();
  void cancelled();

  settings::SettingsContext& settings_;
  std::string settingsPath_;
  std::string helpDirectory_;
  platform::IniFile* placement_ = nullptr;
  DocumentOpener& documents_;
  MessageSink& messages_;
  // What a window on a thread of its own would see: the initial settings.
  settings::ThemeRecord helpTheme_;
  settings::SystemDefaults helpDefaults_;

  int themeOnShow_ = 6;
  bool closing_ = false;
  bool redisplaying_ = false;
  std::map<int, QWidget*> controls_;
  std::map<int, ThemedCheckBox*> checks_;
  std::vector<FrameBox*> headingBoxes_;
  QTabWidget* sheet_ = nullptr;
  QLineEdit* themeName_ = nullptr;
  QSpinBox* fontSize_ = nullptr;
  QSpinBox* fixedFontSize_ = nullptr;
  QSpinBox* listFontSize_ = nullptr;
  QSpinBox* mouseWheel_ = nullptr;
  QLabel* fontName_ = nullptr;
  QLabel* fixedFontName_ = nullptr;
  QLabel* listFontName_ = nullptr;
  QLabel* fontStyle_ = nullptr;
  QLabel* fixedFontStyle_ = nullptr;
  QLabel* listFontStyle_ = nullptr;
  QToolButton* icon_ = nullptr;
  QToolButton* wallpaperButton_ = nullptr;
};

}  // namespace zorv::windows
