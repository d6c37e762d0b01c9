#include "windows/config/ConfigWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <array>

#include "settings/Settings.h"
#include "settings/SettingsContext.h"
#include "windows/help/HelpChooser.h"
#include "windows/kit/AccessibleNames.h"
#include "windows/kit/DialogUnits.h"
#include "windows/kit/Dialogs.h"
#include "windows/kit/FrameBox.h"
#include "windows/kit/Images.h"
#include "windows/kit/Latin1Text.h"
#include "windows/kit/Theme.h"
#include "windows/kit/ThemedCheckBox.h"
#include "windows/kit/WindowPlacement.h"

namespace zorv::windows {

namespace {

// A font name shown in its own font: a name too long for the box at a large
// size is elided with "…" rather than cut.
class FontSampleLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), int(alignment()) | Qt::AlignVCenter,
                     ConfigWindow::ShownSampleText(*this));
  }
};

constexpr char kWindowName[] = "Win:Config";
constexpr char kSwatchColourProperty[] = "swatchColour";
constexpr char kIconFilter[] =
    "All Files (*);;Icon files (*.ico);;BMP files (*.bmp);;GIF files (*.gif);;"
    "JPG files (*.jpg)";
constexpr char kWallpaperFilter[] =
    "All Files (*);;BMP files (*.bmp);;GIF files (*.gif);;JPG files (*.jpg)";
constexpr std::array<int, 6> kThemeOfButton = {1, 3, 2, 4, 5, 6};
// The name entry takes fewer characters than the theme record could hold.
constexpr int kThemeNameEntryLength = 25;

// Tooltips are written with "\r\n" line breaks as the window's definition
// has them.
QString ToolTipText(const char* text) {
  QString tip = QString::fromLatin1(text);
  tip.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return tip;
}

std::string TrimmedRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string CutTo(std::string text, std::size_t capacity) {
  if (text.size() > capacity - 1)
    text.resize(capacity - 1);
  return text;
}

void SetBackground(QWidget& widget, Colour colour) {
  QPalette palette = widget.palette();
  const QColor wanted = ToQColor(colour);
  if (palette.color(QPalette::Window) == wanted && widget.autoFillBackground())
    return;
  palette.setColor(QPalette::Window, wanted);
  widget.setPalette(palette);
  widget.setAutoFillBackground(wanted.isValid());
}

void SetFontAndColour(QWidget& widget, const QFont& font, Colour colour) {
  if (widget.font() != font)
    widget.setFont(font);
  QPalette palette = widget.palette();
  const QColor wanted = ToQColor(colour);
  if (palette.color(QPalette::WindowText) != wanted) {
    palette.setColor(QPalette::WindowText, wanted);
    widget.setPalette(palette);
  }
}

void SetButtonPicture(QToolButton& button, const std::string& name) {
  const QPixmap picture = LoadPixmap(name, button.iconSize());
  button.setIcon(picture.isNull() ? QIcon() : QIcon(picture));
}

template <typename Widget>
Widget* Place(Widget* widget, const QFont& units, int x, int y, int width, int height) {
  widget->setGeometry(FromDialogUnits(units, x, y, width, height));
  return widget;
}

}  // namespace

std::string FontStyleDescription(int style) {
  const int weight = style % 4096;
  const int flags = style - weight;
  std::string text;
  switch (weight) {
    case 100:
      text = "Thin";
      break;
    case 400:
      text = "Regular";
      break;
    case 700:
      text = "Bold";
      break;
    default:
      break;
  }
  switch (flags) {
    case 4096:
      text += " ,Italic";
      break;
    case 8192:
      text += " ,Underline";
      break;
    case 16384:
      text += " ,Strikeout";
      break;
    case 12288:
      text += " ,Italic Underline";
      break;
    case 20480:
      text += " ,Italic Strikeout";
      break;
    default:
      break;
  }
  return text;
}

std::string RelativeWallpaperPath(std::string_view path, std::string_view currentDirectory) {
  const auto first = path.find_first_not_of(' ');
  if (first == std::string_view::npos)
    return {};
  const std::string trimmed(path.substr(first, path.find_last_not_of(' ') - first + 1));
  // Relative paths, and paths on another file system root, stay as chosen.
  if (trimmed.front() != '/' || currentDirectory.empty())
    return trimmed;
  std::string directory(currentDirectory);
  while (directory.size() > 1 && directory.back() == '/')
    directory.pop_back();
  if (trimmed == directory)
    return "./";
  // Only a whole directory name counts: /apps/calc2/a.bmp is not inside
  // /apps/calc.
  const std::string prefix = directory == "/" ? directory : directory + "/";
  if (trimmed.compare(0, prefix.size(), prefix) == 0)
    return "./" + trimmed.substr(prefix.size());
  return trimmed;
}

int ThemeOfButton(int button) {
  return button >= 1 && button <= 6 ? kThemeOfButton[button - 1] : 0;
}

ConfigWindow::ConfigWindow(settings::SettingsContext& settings, std::string settingsPath,
                           std::string helpDirectory, DocumentOpener& documents,
                           MessageSink& messages, QWidget* parent)
    : ThemedWindow(kWindowName, parent),
      settings_(settings),
      settingsPath_(std::move(settingsPath)),
      helpDirectory_(std::move(helpDirectory)),
      documents_(documents),
      messages_(messages) {
  setObjectName(QString::fromLatin1(kWindowName));
  setWindowTitle(QStringLiteral("Select Theme"));
  // No minimise button: the window is modal over the calculator.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(ThemeFont("Tahoma", 8, 400));
  UseLightPalette(*this);
  setIconName("~Toolbox.ico");
  buildControls();
}

ConfigWindow::~ConfigWindow() = default;

void ConfigWindow::addControl(int number, QWidget* widget, const char* objectName) {
  widget->setObjectName(QString::fromLatin1(objectName));
  controls_[number] = widget;
}

QWidget* ConfigWindow::control(int number) const {
  const auto found = controls_.find(number);
  return found != controls_.end() ? found->second : nullptr;
}

QString ConfigWindow::ShownSampleText(const QLabel& sample) {
  return sample.fontMetrics().elidedText(sample.text(), Qt::ElideRight,
                                         sample.contentsRect().width());
}

QColor ConfigWindow::SwatchColour(const QAbstractButton& swatch) {
  return swatch.property(kSwatchColourProperty).value<QColor>();
}

void ConfigWindow::buildControls() {
  const QFont units = font();
  setFixedSize(SizeFromDialogUnits(units, 290, 290));

  const auto makeButton = [&](QWidget* parent, int number, const char* name, const char* icon,
                              const char* tip, QRect place) {
    auto* button = new QToolButton(parent);
    addControl(number, button, name);
    button->setGeometry(place);
    button->setIconSize(place.size() * 3 / 4);
    if (icon != nullptr)
      button->setIcon(LoadIcon(icon));
    button->setToolTip(ToolTipText(tip));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
  };
  const auto makeLabel = [&](QWidget* parent, int number, const char* name, const char* text,
                             QRect place) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    addControl(number, label, name);
    label->setGeometry(place);
    return label;
  };
  const auto makeSample = [&](QWidget* parent, int number, const char* name, QRect place) {
    auto* label = new FontSampleLabel(parent);
    addControl(number, label, name);
    label->setGeometry(place);
    return label;
  };
  const auto makeCheck = [&](QWidget* parent, int number, const char* name, const char* text,
                             const char* tip, QRect place) {
    auto* check = new ThemedCheckBox(QString::fromLatin1(text), parent);
    addControl(number, check, name);
    // The filled background covers the text, not the whole place.
    check->setGeometry(place.x(), place.y(), qMin(place.width(), check->sizeHint().width()),
                       place.height());
    check->setToolTip(ToolTipText(tip));
    checks_[number] = check;
    connect(check, &QCheckBox::clicked, this, [this, number] { checkClicked(number); });
    return check;
  };
  const auto makeSpin = [&](QWidget* parent, int number, const char* name, int least, int most,
                            QRect place) {
    auto* spin = new QSpinBox(parent);
    addControl(number, spin, name);
    spin->setRange(least, most);
    spin->setSingleStep(1);
    spin->setGeometry(place);
    return spin;
  };
  // A group and its heading box: the box is the group's coloured panel,
  // lying just behind it.
  const auto makeGroup = [&](QWidget* parent, int number, const char* name, const char* title,
                             int boxNumber, QRect place) {
    auto* box = new FrameBox(parent);
    controls_[boxNumber] = box;
    box->setObjectName(QString::fromLatin1(name) + QStringLiteral("Box"));
    box->setGeometry(place);
    headingBoxes_.push_back(box);
    auto* group = new QGroupBox(QString::fromLatin1(title), parent);
    addControl(number, group, name);
    group->setGeometry(place);
    group->setFlat(true);
    return group;
  };

  // The strip of theme buttons and help along the top.
  for (int button = 1; button <= 6; ++button) {
    const settings::BuiltInTheme* builtIn = settings::BuiltInThemeAt(ThemeOfButton(button));
    const std::string name = "?THEME" + std::to_string(button);
    QToolButton* themeButton = makeButton(this, button, name.c_str(), nullptr, "",
                                          FromDialogUnits(units, 4 + (button - 1) * 22, 4, 20, 18));
    themeButton->setIcon(LoadIcon(builtIn->icon));
    themeButton->setAccessibleName(QStringLiteral("Theme %1").arg(button));
    themeButton->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + button)));
    connect(themeButton, &QToolButton::clicked, this, [this, button] { selectTheme(button); });
  }
  QToolButton* help = makeButton(this, kHelp, "?HELP", "~Help256.ico", "help file\r\n(F10 Key)",
                                 FromDialogUnits(units, 4 + 6 * 22 + 6, 4, 20, 18));
  help->setShortcut(QKeySequence(Qt::Key_F10));
  NameFromToolTip(*help);
  connect(help, &QToolButton::clicked, this, &ConfigWindow::openHelp);

  icon_ = makeButton(this, kIcon, "?ICON", nullptr, "Click to change the icon",
                     FromDialogUnits(units, 4, 26, 24, 22));
  connect(icon_, &QToolButton::clicked, this, &ConfigWindow::chooseIcon);
  NameFromToolTip(*icon_);
  makeCheck(this, kDefaultIcon, "?DEFAULTICON", "Use Default Icon",
            "The icon  for this drawer \r\nwill be the default if checked or\r\nyour choice is not "
            "found at run time.",
            FromDialogUnits(units, 32, 32, 76, 10));
  makeLabel(this, 10, "?NNAMEPROMPT", "Theme name:", FromDialogUnits(units, 116, 33, 50, 10));
  themeName_ = new QLineEdit(this);
  addControl(kThemeName, themeName_, "?NNAME");
  themeName_->setMaxLength(kThemeNameEntryLength);
  Place(themeName_, units, 166, 31, 118, 12);
  control<QLabel>(10)->setBuddy(themeName_);

  sheet_ = new QTabWidget(this);
  addControl(kSheet, sheet_, "?SHEET");
  Place(sheet_, units, 4, 52, 282, 214);
  auto* themesPage = new QWidget;
  addControl(13, themesPage, "?TAB1");
  auto* systemPage = new QWidget;
  addControl(61, systemPage, "?TAB2");
  sheet_->addTab(themesPage, QStringLiteral(" &1 Themes"));
  sheet_->addTab(systemPage, QStringLiteral(" &2 System defaults "));
  connect(sheet_, &QTabWidget::currentChanged, this, [this] {
    // Leaving a tab keeps the theme's edits in the list.
    updateFromScreen();
    settings::StoreTheme(settings_);
  });

  // Themes tab: colours.
  makeCheck(themesPage, kUseDefaultColours, "?USEDEFAULTCOLORS", "Use default colors", "",
            FromDialogUnits(units, 6, 4, 100, 10));
  QGroupBox* colours = makeGroup(themesPage, kColours, "?COLORS", " Colors ", 16,
                                 FromDialogUnits(units, 6, 16, 268, 54));
  makeLabel(colours, 17, "?ALTTEXTPROMPT", "Alternate text", FromDialogUnits(units, 6, 10, 56, 9));
  makeLabel(colours, 18, "?FORMULAPROMPT", "Formula colors", FromDialogUnits(units, 86, 10, 90, 9));
  makeLabel(colours, 19, "?BROWSEPROMPT", "Browse heading colors",
            FromDialogUnits(units, 176, 10, 90, 9));
  struct Swatch {
    int number;
    const char* name;
    int x;
    const char* tip;
    int label;
    const char* labelText;
    Colour settings::ThemeRecord::*field;
    const char* title;
  };
  static const Swatch kSwatches[] = {
      {kRevTextSwatch, "?REVTEXT", 10,
       "Use this color for the form \r\ntext controls instead of black\r\nNote not all controls "
       "may not \r\nbehave as you expect.",
       29, "Screen Text", &settings::ThemeRecord::revText, "Select alternate text color"},
      {kFgSwatch, "?FG", 66, "Formula text color", 26, "Text", &settings::ThemeRecord::fg,
       "Select foreground color"},
      {kBgSwatch, "?BG", 108, "Formula background color", 28, "Background",
       &settings::ThemeRecord::bg, "Select background color"},
      {kBorderSwatch, "?BORDER", 150, "Formula border color", 27, "Border",
       &settings::ThemeRecord::border, "Select border color"},
      {kBrowseGridFSwatch, "?BROWSEGRIDF", 186, "Browse header\r\ntext color", 30, "Text",
       &settings::ThemeRecord::browseGridF, "Select browse grid/headers foreground color"},
      {kBrowseGridSwatch, "?BROWSEGRID", 222, "Browse header \r\nbackground color", 31,
       "Background", &settings::ThemeRecord::browseGrid,
       "Select browse grid/headers background color"},
  };
  for (const Swatch& swatch : kSwatches) {
    QToolButton* button = makeButton(colours, swatch.number, swatch.name, nullptr, swatch.tip,
                                     FromDialogUnits(units, swatch.x + 4, 21, 22, 14));
    const std::string labelName = std::string(swatch.name) + "PROMPT";
    QLabel* label = makeLabel(colours, swatch.label, labelName.c_str(), swatch.labelText,
                              FromDialogUnits(units, swatch.x - 5, 38, 40, 9));
    label->setAlignment(Qt::AlignHCenter);
    // The labels repeat ("Text", "Background"); the dialog titles do not.
    button->setAccessibleName(QString::fromLatin1(swatch.title));
    connect(button, &QToolButton::clicked, this, [this, field = swatch.field, swatch] {
      chooseColour(settings_.current.*field, swatch.title);
    });
  }
  makeCheck(themesPage, kTitlesTransparent, "?BROWSETITLESTRANS", "Titles transparent",
            "Titles above the browse \r\nwindow will now be \r\ntransparent with colored\r\ntext. "
            "The background color is \r\nignored for this drawer.",
            FromDialogUnits(units, 6, 74, 88, 10));
  makeCheck(themesPage, kReverseText, "?REVERSETEXT", "Use alternate text",
            "On forms reverse the form text \r\nto white instead of black.\r\nAlternate text "
            "above not used \r\nunless lselected here.",
            FromDialogUnits(units, 98, 74, 88, 10));
  makeCheck(themesPage, kBrowseTransparent, "?BROWSETRANSPARENT", "Browse transparent",
            "Browse rows will now be \r\ntransparent with colored\r\ntext. The background color "
            "is \r\nignored for this drawer.",
            FromDialogUnits(units, 190, 74, 84, 10));

  // Themes tab: the two note fonts on the left.
  struct FontGroup {
    int group, box, namePrompt, name, lookup, sizePrompt, size, stylePrompt, style;
    const char* prefix;
    const char* title;
    const char* lookupTip;
    int y;
  };
  static const FontGroup kFontGroups[] = {
      {37, 38, 39, kFontName, kFontLookup, 42, kFontSize, 44, kFontStyle, "FONT",
       " Proportional font ", "", 88},
      {52, 53, 54, kFixedFontName, kFixedFontLookup, 57, kFixedFontSize, 59, kFixedFontStyle,
       "FFONT", " Fxed pitch font ", "Select fixed \r\nfont", 136},
  };
  for (const FontGroup& spec : kFontGroups) {
    const std::string prefix = std::string("?") + spec.prefix;
    QGroupBox* group = makeGroup(themesPage, spec.group, (prefix + "GROUP").c_str(), spec.title,
                                 spec.box, FromDialogUnits(units, 6, spec.y, 136, 46));
    makeLabel(group, spec.namePrompt, (prefix + "NAMEPROMPT").c_str(),
              "Font name:", FromDialogUnits(units, 4, 11, 40, 10));
    QLabel* name = makeSample(group, spec.name, (prefix + "NAME").c_str(),
                              FromDialogUnits(units, 46, 10, 70, 11));
    QToolButton* lookup = makeButton(group, spec.lookup, (prefix + "LOOKUP").c_str(), "~LOOKUP.ICO",
                                     spec.lookupTip, FromDialogUnits(units, 118, 9, 14, 12));
    makeLabel(group, spec.sizePrompt, (prefix + "SIZEPROMPT").c_str(),
              "Font size:", FromDialogUnits(units, 4, 23, 40, 10));
    QSpinBox* size = makeSpin(group, spec.size, (prefix + "SIZE").c_str(), 6, 16,
                              FromDialogUnits(units, 46, 22, 30, 11));
    makeLabel(group, spec.stylePrompt, (prefix + "STYLEPROMPT").c_str(),
              "Text style:", FromDialogUnits(units, 4, 34, 40, 10));
    QLabel* style = makeLabel(group, spec.style, (prefix + "STYLE").c_str(), "",
                              FromDialogUnits(units, 46, 34, 86, 10));
    const bool fixedPitch = spec.size == kFixedFontSize;
    (fixedPitch ? fixedFontName_ : fontName_) = name;
    (fixedPitch ? fixedFontSize_ : fontSize_) = size;
    (fixedPitch ? fixedFontStyle_ : fontStyle_) = style;
    lookup->setAccessibleName(fixedPitch ? QStringLiteral("Select fixed pitch font")
                                         : QStringLiteral("Select proportional font"));
    size->setAccessibleName(fixedPitch ? QStringLiteral("Fixed pitch font size")
                                       : QStringLiteral("Proportional font size"));
    connect(lookup, &QToolButton::clicked, this,
            [this, fixedPitch] { chooseNoteFont(fixedPitch); });
    connect(size, &QSpinBox::valueChanged, this, [this, fixedPitch](int value) {
      if (redisplaying_)
        return;
      (fixedPitch ? settings_.current.ffontSize : settings_.current.fontSize) = value;
      applyNoteFonts();
    });
  }

  // Themes tab: the wallpaper on the right.
  QGroupBox* wallpaper = makeGroup(themesPage, 46, "?WALLPAPERGROUP", " Wallpaper ", 47,
                                   FromDialogUnits(units, 148, 88, 126, 94));
  wallpaperButton_ =
      makeButton(wallpaper, kWallpaper, "?WALLPAPER", nullptr, "Click to select a new wallpaper",
                 FromDialogUnits(units, 6, 11, 114, 52));
  wallpaperButton_->setIconSize(wallpaperButton_->size() - QSize(6, 6));
  connect(wallpaperButton_, &QToolButton::clicked, this, &ConfigWindow::chooseWallpaper);
  makeCheck(wallpaper, kDefaultWallpaper, "?DEFAULTWALLAPAPER", "Use default wallpaper",
            "This drawer background\r\nwill use the default if checked\r\nor your choice is not "
            "found at \r\nruntime.",
            FromDialogUnits(units, 6, 67, 114, 10));
  makeCheck(wallpaper, kTileWallpaper, "?TILEWALLPAPER", "Tile wallpaper",
            "Wallpapers will be tiled\r\ninstead of stretched for this drawer\r\nif checked.",
            FromDialogUnits(units, 6, 79, 114, 10));

  // System defaults tab.
  QGroupBox* list = makeGroup(systemPage, kListGroup, "?LISTGROUP", " List box ", 72,
                              FromDialogUnits(units, 6, 6, 230, 72));
  makeButton(list, kListFontLookup, "?LNOTEFONTLOOKUP", "~LOOKUP.ICO", "Select Fixed \r\nFont",
             FromDialogUnits(units, 180, 9, 14, 12));
  makeLabel(list, 64, "?LNOTEFONTNAMEPROMPT", "Font name:", FromDialogUnits(units, 4, 11, 40, 10));
  listFontName_ =
      makeSample(list, kListFontName, "?LNOTEFONTNAME", FromDialogUnits(units, 46, 10, 130, 11));
  listFontSize_ = makeSpin(list, kListFontSize, "?LNOTEFONTSIZE", 6, 14,
                           FromDialogUnits(units, 46, 23, 30, 11));
  makeLabel(list, 67, "?LNOTEFONTSIZEPROMPT", "Font size:", FromDialogUnits(units, 4, 24, 40, 10));
  makeLabel(list, 68, "?LNOTEFONTSTYLEPROMPT",
            "Text style:", FromDialogUnits(units, 4, 37, 40, 10));
  listFontStyle_ = makeLabel(list, kListFontStyle, "?LNOTEFONTSTYLE", "",
                             FromDialogUnits(units, 46, 37, 130, 10));
  QLabel* wheelPrompt =
      makeLabel(list, 70, "?MOUSEWHEELPROMPT",
                "Lines to scroll with mouse wheel:", FromDialogUnits(units, 4, 54, 130, 10));
  wheelPrompt->setToolTip(
      ToolTipText("Some mouse drivers allow setting\r\nper application and will override \r\nany "
                  "setting you make here."));
  mouseWheel_ =
      makeSpin(list, kMouseWheel, "?MOUSEWHEEL", 1, 20, FromDialogUnits(units, 136, 53, 30, 11));
  mouseWheel_->setToolTip(wheelPrompt->toolTip());
  wheelPrompt->setBuddy(mouseWheel_);
  listFontSize_->setAccessibleName(QStringLiteral("List box font size"));
  control<QToolButton>(kListFontLookup)->setAccessibleName(QStringLiteral("Select list font"));
  makeCheck(systemPage, kLazyDisplay, "?LAZYDISPLAY", " Enable lazy display",
            "This setting sometimes improves\r\nthe perception of how fast the display "
            "\r\nrefreshes. Other times it may\r\ndecrease the appearance quality.",
            FromDialogUnits(units, 6, 84, 120, 10));
  connect(control<QToolButton>(kListFontLookup), &QToolButton::clicked, this,
          &ConfigWindow::chooseListFont);
  connect(listFontSize_, &QSpinBox::valueChanged, this, [this](int value) {
    if (redisplaying_)
      return;
    settings_.defaults.lNoteFontSize = value;
    applyListFont();
  });

  // OK and Cancel at the bottom right; their text gives the Alt keys.
  QToolButton* ok = makeButton(this, kOk, "?OK", "~OK.ICO", "Save new settings\r\n(Alt O)",
                               FromDialogUnits(units, 238, 270, 20, 16));
  ok->setText(QStringLiteral("&O"));
  QToolButton* cancel = makeButton(this, kCancel, "?CANCEL", "~CLOSE.ICO", "Cancel\r\n(Alt C)",
                                   FromDialogUnits(units, 264, 270, 20, 16));
  cancel->setText(QStringLiteral("&C"));
  connect(ok, &QToolButton::clicked, this, &ConfigWindow::accepted);
  connect(cancel, &QToolButton::clicked, this, &ConfigWindow::cancelled);

  // The edit menu of the name entry and the size boxes.
  for (int number : {kThemeName, kFontSize, kFixedFontSize, kListFontSize}) {
    QWidget* edit = control(number);
    QWidget* target = edit;
    if (auto* spin = qobject_cast<QSpinBox*>(edit))
      target = spin->findChild<QLineEdit*>();
    target->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(target, &QWidget::customContextMenuRequested, this,
            [this, edit, target](const QPoint& position) {
              showEditMenu(*edit, target->mapTo(edit, position));
            });
  }
}

void ConfigWindow::Open() {
  setDoubleBuffered(true);
  setLazyDisplay(settings_.defaults.lazyDisplay != 0);
  FrameOptions frame;
  frame.transparent = true;
  frame.flat = true;
  frame.keepBorder = true;
  frame.skipColours = true;
  for (int number : {kFontSize, kFixedFontSize, kThemeName, kListFontSize, kMouseWheel}) {
    FrameBox& box = AddFrameBox(*control(number), frame, settings_.current);
    controls_[number + 2000] = &box;
  }
  if (iconName().empty())
    setIconName("~CALC.ICO");
  control(kColours)->setEnabled(settings_.current.useDefaultColors == 0);
  settings::ApplyThemeDefaults(settings_, settings_.current.id, true);
  refreshThemeButtons();
  reset();
  ShowThemed();
  MoveOntoDesktop(*this);
}

void ConfigWindow::updateFromScreen() {
  settings::ThemeRecord& theme = settings_.current;
  theme.nname = CutTo(ToLatin1(themeName_->text()), settings::kThemeNameCapacity);
  theme.fontSize = fontSize_->value();
  theme.ffontSize = fixedFontSize_->value();
  settings_.defaults.lNoteFontSize = listFontSize_->value();
  settings_.defaults.mouseWheel = mouseWheel_->value();
  theme.defaultIcon = checks_[kDefaultIcon]->isChecked() ? 1 : 0;
  theme.useDefaultColors = checks_[kUseDefaultColours]->isChecked() ? 1 : 0;
  theme.browseTitlesTrans = checks_[kTitlesTransparent]->isChecked() ? 1 : 0;
  theme.reverseText = checks_[kReverseText]->isChecked() ? 1 : 0;
  theme.browseTransparent = checks_[kBrowseTransparent]->isChecked() ? 1 : 0;
  theme.defaultWallpaper = checks_[kDefaultWallpaper]->isChecked() ? 1 : 0;
  theme.tileWallpaper = checks_[kTileWallpaper]->isChecked() ? 1 : 0;
  settings_.defaults.lazyDisplay = checks_[kLazyDisplay]->isChecked() ? 1 : 0;
}

void ConfigWindow::redisplay() {
  // Showing values must not run the size boxes' actions on stale fields.
  redisplaying_ = true;
  const settings::ThemeRecord& theme = settings_.current;
  const settings::SystemDefaults& defaults = settings_.defaults;
  if (ToLatin1(themeName_->text()) != TrimmedRight(theme.nname))
    themeName_->setText(ToQString(TrimmedRight(theme.nname)));
  fontSize_->setValue(theme.fontSize);
  fixedFontSize_->setValue(theme.ffontSize);
  listFontSize_->setValue(defaults.lNoteFontSize);
  mouseWheel_->setValue(defaults.mouseWheel);
  fontName_->setText(ToQString(theme.fontName));
  fixedFontName_->setText(ToQString(theme.ffontName));
  listFontName_->setText(ToQString(defaults.lNoteFontName));
  fontStyle_->setText(ToQString(FontStyleDescription(theme.fontStyle)));
  fixedFontStyle_->setText(ToQString(FontStyleDescription(theme.ffontStyle)));
  listFontStyle_->setText(ToQString(FontStyleDescription(defaults.lNoteFontStyle)));
  const std::pair<int, bool> values[] = {
      {kDefaultIcon, theme.defaultIcon != 0},
      {kUseDefaultColours, theme.useDefaultColors != 0},
      {kTitlesTransparent, theme.browseTitlesTrans != 0},
      {kReverseText, theme.reverseText != 0},
      {kBrowseTransparent, theme.browseTransparent != 0},
      {kDefaultWallpaper, theme.defaultWallpaper != 0},
      {kTileWallpaper, theme.tileWallpaper != 0},
      {kLazyDisplay, defaults.lazyDisplay != 0},
  };
  for (auto [number, on] : values)
    checks_[number]->setChecked(on);
  // Values outside a box's range are kept inside it, in the fields too.
  updateFromScreen();
  redisplaying_ = false;
}

void ConfigWindow::refreshThemeButtons() {
  const int id = settings_.current.id;
  themeOnShow_ = id >= 1 && id <= 6 ? id : 6;
  for (int button = 1; button <= 6; ++button) {
    settings::ThemeRecord theme;
    settings_.themes.Get(ThemeOfButton(button), theme);
    auto* themeButton = control<QToolButton>(button);
    themeButton->setIcon(LoadIcon(theme.icon));
    themeButton->setToolTip(
        ToQString(TrimmedRight(theme.nname) + " (Ctrl-" + std::to_string(button) + ")"));
  }
  settings::FetchTheme(settings_, themeOnShow_);
  control<QLabel>(10)->setText(QStringLiteral("Theme name:"));
  colourEditControls();
}

void ConfigWindow::colourEditControls() {
  const settings::ThemeRecord& theme = settings_.current;
  for (int number : {kThemeName, kFontSize, kFixedFontSize, kListFontSize}) {
    ApplyFieldColours(*control(number), theme);
  }
  for (int number : {kFontSize, kFixedFontSize, kThemeName, kListFontSize, kMouseWheel}) {
    if (FrameBox* frame = FrameBox::Of(*control(number)))
      FillBox(*frame, theme);
  }
  for (FrameBox* box : headingBoxes_)
    FillBox(*box, theme);
  // The Colors group is off in every theme's first-run state: its labels
  // stay legible on the group's fill.
  QWidget& colours = *control(kColours);
  const QColor fill = ToQColor(theme.bg == kColourNone ? kWhite : theme.bg);
  const QColor disabledText = LegibleDisabledText(fill);
  QPalette palette = colours.palette();
  if (palette.color(QPalette::Disabled, QPalette::WindowText) != disabledText) {
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
      palette.setColor(QPalette::Disabled, role, disabledText);
    colours.setPalette(palette);
  }
}

std::vector<QWidget*> ConfigWindow::alternateTextControls() const {
  std::vector<QWidget*> list;
  for (int number : {13, 61, 14, 18, 19, 26, 28, 27, 30, 31, 32, 34, 37, 39, 42, 44, 46, 52, 54,
                     59, 50, 51, 33, 57, 60, 45, 17, 29, 10, 71, 66, 68, 67, 64, 69, 65, 70}) {
    list.push_back(control(number));
  }
  return list;
}

void ConfigWindow::applyAlternateText() {
  // Control by control: one that already shows the colour (the first of the
  // list, which inherits the window's) must not keep the others from taking
  // it. The group titles without a number of their own in the list follow.
  const settings::ThemeRecord& theme = settings_.current;
  std::vector<QWidget*> controls = alternateTextControls();
  controls.push_back(control(kColours));
  controls.push_back(control(kListGroup));
  for (QWidget* text : controls)
    ApplyAlternateTextColour({text}, theme);
}

void ConfigWindow::applyNoteFonts() {
  const settings::ThemeRecord& theme = settings_.current;
  SetBackground(*fixedFontName_, theme.bg);
  fixedFontStyle_->setText(ToQString(FontStyleDescription(theme.ffontStyle)));
  ApplyNoteFont(*fixedFontName_, true, theme);
  fontStyle_->setText(ToQString(FontStyleDescription(theme.fontStyle)));
  ApplyNoteFont(*fontName_, false, theme);
  SetBackground(*fontName_, theme.bg);
}

void ConfigWindow::applyListFont() {
  const settings::SystemDefaults& defaults = settings_.defaults;
  listFontStyle_->setText(ToQString(FontStyleDescription(defaults.lNoteFontStyle)));
  SetFontAndColour(
      *listFontName_,
      ThemeFont(defaults.lNoteFontName, defaults.lNoteFontSize, defaults.lNoteFontStyle),
      settings_.current.fg);
  SetBackground(*listFontName_, settings_.current.bg);
}

void ConfigWindow::reset() {
  settings::ApplyThemeDefaults(settings_, themeOnShow_, false);
  const settings::ThemeRecord& theme = settings_.current;
  applyAlternateText();
  setWindowTitle(ToQString("Theme options - " + TrimmedRight(theme.nname) + " -"));
  SetButtonPicture(*wallpaperButton_, theme.wallpaper);
  SetButtonPicture(*icon_, theme.icon);
  setWallpaper(theme.wallpaper);
  setWallpaperTiled(theme.tileWallpaper != 0);

  const std::pair<int, Colour> swatches[] = {
      {kRevTextSwatch, theme.revText},
      {kFgSwatch, theme.fg},
      {kBgSwatch, theme.bg},
      {kBorderSwatch, theme.border},
      {kBrowseGridSwatch, theme.browseGrid},
      {kBrowseGridFSwatch, theme.browseGridF},
  };
  for (auto [number, colour] : swatches) {
    auto* swatch = control<QToolButton>(number);
    const QColor shown = ToQColor(colour);
    if (SwatchColour(*swatch) == shown && !swatch->icon().isNull())
      continue;
    swatch->setProperty(kSwatchColourProperty, shown);
    QPixmap picture(swatch->iconSize());
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    if (shown.isValid())
      painter.setBrush(shown);
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    painter.end();
    // The colour shows also while the group is disabled.
    QIcon icon(picture);
    icon.addPixmap(picture, QIcon::Disabled);
    swatch->setIcon(icon);
  }
  colourEditControls();
  applyNoteFonts();
  applyListFont();
  redisplay();
  // Here every box, lazy display included, shows the alternate text colour
  // when off; only a click on lazy display paints it plainly.
  for (auto [number, check] : checks_) {
    SetCheckIcon(*check, check->isChecked(), false, theme);
  }
}

void ConfigWindow::storeAndReset() {
  settings::StoreTheme(settings_);
  reset();
}

void ConfigWindow::selectTheme(int button) {
  updateFromScreen();
  settings::StoreTheme(settings_);
  settings::ApplyThemeDefaults(settings_, ThemeOfButton(button), false);
  refreshThemeButtons();
  control(kColours)->setEnabled(settings_.current.useDefaultColors == 0);
  reset();
}

void ConfigWindow::openHelp() {
  updateFromScreen();
  {
    // The chooser sees the settings a window of its own thread would: the
    // initial ones, not the edits of this window.
    helpTheme_ = settings::ThemeRecord();
    helpDefaults_ = settings::SystemDefaults();
    HelpChooser chooser(helpTheme_, helpDefaults_, helpDirectory_, documents_, messages_, this);
    chooser.setPlacementFile(placement_);
    chooser.Run();
  }
  settings::StoreTheme(settings_);
  reset();
}

void ConfigWindow::chooseIcon() {
  updateFromScreen();
  if (settings_.current.defaultIcon != 0)
    return;
  const std::optional<std::string> chosen =
      ChooseOpenFileName(this, "Select the normal icon", helpDirectory_, kIconFilter);
  settings_.current.icon = CutTo(chosen.value_or(std::string()), settings::kPathCapacity);
  SetButtonPicture(*icon_, settings_.current.icon);
}

void ConfigWindow::chooseWallpaper() {
  updateFromScreen();
  settings::ThemeRecord& theme = settings_.current;
  if (theme.defaultWallpaper != 0)
    return;
  const std::optional<std::string> chosen =
      ChooseOpenFileName(this, "Select Wallpaper", helpDirectory_, kWallpaperFilter);
  theme.wallpaper = CutTo(RelativeWallpaperPath(chosen.value_or(std::string()), helpDirectory_),
                          settings::kPathCapacity);
  setWallpaper(theme.wallpaper);
  SetButtonPicture(*wallpaperButton_, theme.wallpaper);
}

void ConfigWindow::chooseColour(Colour& field, const char* title) {
  updateFromScreen();
  if (const std::optional<Colour> chosen = ChooseColour(this, field, title)) {
    field = *chosen;
    storeAndReset();
  }
}

void ConfigWindow::chooseNoteFont(bool fixedPitch) {
  updateFromScreen();
  settings::ThemeRecord& theme = settings_.current;
  std::string& name = fixedPitch ? theme.ffontName : theme.fontName;
  std::int32_t& size = fixedPitch ? theme.ffontSize : theme.fontSize;
  std::int32_t& style = fixedPitch ? theme.ffontStyle : theme.fontStyle;
  const std::optional<FontChoice> chosen =
      ChooseFont(this, FontChoice{name, size, style, theme.fg}, "Choose note display font");
  if (!chosen)
    return;
  name = CutTo(chosen->name, settings::kThemeFontNameCapacity);
  size = chosen->size;
  style = chosen->style;
  applyNoteFonts();
  redisplay();
}

void ConfigWindow::chooseListFont() {
  updateFromScreen();
  settings::SystemDefaults& defaults = settings_.defaults;
  const std::optional<FontChoice> chosen =
      ChooseFont(this,
                 FontChoice{defaults.lNoteFontName, defaults.lNoteFontSize, defaults.lNoteFontStyle,
                            settings_.current.fg},
                 "Choose list font");
  if (!chosen)
    return;
  defaults.lNoteFontName = CutTo(chosen->name, settings::kFontNameCapacity);
  defaults.lNoteFontSize = chosen->size;
  defaults.lNoteFontStyle = chosen->style;
  redisplay();
  applyListFont();
}

void ConfigWindow::checkClicked(int number) {
  ThemedCheckBox& check = *checks_[number];
  const bool on = check.isChecked();
  const settings::ThemeRecord& theme = settings_.current;
  updateFromScreen();
  SetCheckIcon(check, on, number == kLazyDisplay, theme);
  switch (number) {
    case kDefaultIcon:
      if (on)
        storeAndReset();
      break;
    case kUseDefaultColours:
      control(kColours)->setEnabled(!on);
      storeAndReset();
      SetCheckIcon(check, check.isChecked(), false, settings_.current);
      break;
    case kReverseText:
      applyAlternateText();
      storeAndReset();
      break;
    case kDefaultWallpaper:
    case kTileWallpaper:
      storeAndReset();
      break;
    default:
      break;
  }
}

void ConfigWindow::showEditMenu(QWidget& edit, const QPoint& position) {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("EditMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QLineEdit* line = qobject_cast<QLineEdit*>(&edit);
  if (line == nullptr)
    line = edit.findChild<QLineEdit*>();
  const auto setText = [&edit, line](const QString& text) {
    line->setText(text);
    if (auto* spin = qobject_cast<QSpinBox*>(&edit))
      spin->interpretText();
  };
  menu->addAction(QStringLiteral("Cut"), this, [line, setText] {
    QApplication::clipboard()->setText(line->text());
    setText(QString());
  });
  menu->addAction(QStringLiteral("Copy"), this,
                  [line] { QApplication::clipboard()->setText(line->text()); });
  menu->addAction(QStringLiteral("Paste"), this,
                  [setText] { setText(ToQString(ToLatin1(QApplication::clipboard()->text()))); });
  menu->addAction(QStringLiteral("Delete"), this, [setText] { setText(QString()); });
  menu->addAction(QStringLiteral("Select All"), this, [line] {
    line->setFocus();
    line->selectAll();
  });
  menu->popup(edit.mapToGlobal(position));
}

void ConfigWindow::accepted() {
  updateFromScreen();
  settings::StoreTheme(settings_);
  settings_.defaults.defaultNs = settings_.current.id;
  // A failed save (a read-only installation directory) is reported once,
  // and the edits stay in memory: reloading would drop them, and would try
  // to write a missing file again.
  RecordingMessageSink saveProblems;
  settings::SaveSettings(settings_, settingsPath_, saveProblems);
  if (saveProblems.messages.empty())
    settings::LoadSettings(settings_, settingsPath_, messages_);
  else
    messages_.Show(saveProblems.messages.front());
  settings::FetchTheme(settings_, settings_.defaults.defaultNs);
  closing_ = true;
  accept();
}

void ConfigWindow::cancelled() {
  updateFromScreen();
  const int defaultNs = settings_.defaults.defaultNs;
  settings::LoadSettings(settings_, settingsPath_, messages_);
  settings_.defaults.defaultNs = defaultNs;
  settings::FetchTheme(settings_, defaultNs);
  closing_ = true;
  ThemedWindow::reject();
}

void ConfigWindow::reject() {
  if (!closing_)
    cancelled();
}

void ConfigWindow::changeEvent(QEvent* event) {
  // A request to minimise the window is ignored.
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
    setWindowState(windowState() & ~Qt::WindowMinimized);
  ThemedWindow::changeEvent(event);
}

}  // namespace zorv::windows
