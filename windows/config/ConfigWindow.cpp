/*
 * Runs the dialog in which themes and some system-wide defaults are edited. The controls are made
 * once from a table and found by number, while the values being edited live in settings_.current
 * and settings_.defaults. Handlers call updateFromScreen to move the widgets' values into those
 * records, change a field, and where the look changes store the theme and call reset, which
 * redraws the window from the records. Open has to run before the window is used, as it adds the
 * frames and settles themeOnShow_. OK saves the settings file; Cancel loads it again to drop the
 * edits.
 */
#include "windows/config/ConfigWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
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
#include "windows/config/ConfigWindowControls.h"
#include "windows/help/HelpChooser.h"
#include "windows/kit/controls/ControlTable.h"
#include "windows/kit/controls/PlainTextPaste.h"
#include "windows/kit/dialogs/Dialogs.h"
#include "windows/kit/services/Latin1Text.h"
#include "windows/kit/services/WindowPlacement.h"
#include "windows/kit/theme/DialogUnits.h"
#include "windows/kit/theme/FrameBox.h"
#include "windows/kit/theme/Images.h"
#include "windows/kit/theme/Theme.h"
#include "windows/kit/theme/ThemedCheckBox.h"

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
// The dynamic property in which reset keeps the colour a swatch was last painted with;
// SwatchColour reads it back.
constexpr char kSwatchColourProperty[] = "swatchColour";
constexpr char kIconFilter[] =
    "All Files (*);;Icon files (*.ico);;BMP files (*.bmp);;GIF files (*.gif);;"
    "JPG files (*.jpg)";
constexpr char kWallpaperFilter[] =
    "All Files (*);;BMP files (*.bmp);;GIF files (*.gif);;JPG files (*.jpg)";
// Indexed by button number less one. Buttons 2 and 3 are crossed: button 2 stands for theme 3 and
// button 3 for theme 2, so a button number must never be used as a theme id directly.
constexpr std::array<int, 6> kThemeOfButton = {1, 3, 2, 4, 5, 6};

// For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
// text is erased.
std::string TrimmedRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Keeps at most capacity - 1 characters: with a capacity of 32, a text of 40 is cut to 31. The
// capacity must be at least 1, because 0 - 1 wraps to the largest size and nothing would be cut.
std::string CutTo(std::string text, std::size_t capacity) {
  if (text.size() > capacity - 1)
    text.resize(capacity - 1);
  return text;
}

// Leaves the widget alone when it already fills itself with the colour, which spares a palette
// change and its repaint. A colour that converts to an invalid QColor switches the fill off, so
// the widget no longer paints a background of its own.
void SetBackground(QWidget& widget, Colour colour) {
  QPalette palette = widget.palette();
  const QColor wanted = ToQColor(colour);
  if (palette.color(QPalette::Window) == wanted && widget.autoFillBackground())
    return;
  palette.setColor(QPalette::Window, wanted);
  widget.setPalette(palette);
  widget.setAutoFillBackground(wanted.isValid());
}

// Font and colour are each set only when they differ, since setting either makes Qt send change
// events and repaint even though a reset often alters neither.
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

// A name that gives no picture clears the button, so the picture of the theme shown before does
// not linger.
void SetButtonPicture(QToolButton& button, const std::string& name) {
  const QPixmap picture = LoadPixmap(name, button.iconSize());
  button.setIcon(picture.isNull() ? QIcon() : QIcon(picture));
}

}  // namespace

// The label belongs to its parent, which deletes it. Callers get a plain QWidget because the
// label's class is private to this file.
QWidget* MakeFontSample(QWidget& parent) {
  return new FontSampleLabel(&parent);
}

namespace {

// The swatches, the theme field each edits and the title of its colour
// dialog.
struct SwatchField {
  int number;
  // A pointer to member rather than an address: it is applied to settings_.current at the click,
  // so the swatch edits whichever theme is on show then.
  Colour settings::ThemeRecord::*field;
  const char* title;
};
constexpr SwatchField kSwatchFields[] = {
    {ConfigWindow::kRevTextSwatch, &settings::ThemeRecord::revText, kRevTextTitle},
    {ConfigWindow::kFgSwatch, &settings::ThemeRecord::fg, kFgTitle},
    {ConfigWindow::kBgSwatch, &settings::ThemeRecord::bg, kBgTitle},
    {ConfigWindow::kBorderSwatch, &settings::ThemeRecord::border, kBorderTitle},
    {ConfigWindow::kBrowseGridFSwatch, &settings::ThemeRecord::browseGridF, kBrowseGridFTitle},
    {ConfigWindow::kBrowseGridSwatch, &settings::ThemeRecord::browseGrid, kBrowseGridTitle},
};

}  // namespace

// The style number is a weight plus flags in multiples of 4096. 4796 splits into weight 4796 %
// 4096 = 700 and flags 4096, which gives "Bold ,Italic"; 400 has no flags and gives "Regular". A
// weight or flag sum without a case adds no text.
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

// Turns a path inside the directory into one starting with "./": "/apps/calc/pics/a.bmp" under
// "/apps/calc/" becomes "./pics/a.bmp". Surrounding blanks are dropped first, and a path of blanks
// only gives an empty result.
std::string RelativeWallpaperPath(std::string_view path, std::string_view currentDirectory) {
  const auto first = path.find_first_not_of(' ');
  if (first == std::string_view::npos)
    return {};
  std::string trimmed(path.substr(first, path.find_last_not_of(' ') - first + 1));
  // Relative paths, and paths on another file system root, stay as chosen.
  if (trimmed.front() != '/' || currentDirectory.empty())
    return trimmed;
  std::string directory(currentDirectory);
  // Trailing slashes go so that the comparisons below see one form of the directory. The size test
  // keeps the root "/" from being emptied.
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

// Gives 0 for a number outside 1 to 6, which keeps the array index in range.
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
  // The window keeps no place of its own; it opens brought onto the desktop.
  setPlacement({.unplaced = Unplaced::BroughtOntoDesktop});
  setWindowTitle(QStringLiteral("Select Theme"));
  // No minimise button: the window is modal over the calculator.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // The font must be set before buildControls, which works out the window's size in pixels from
  // dialog units of this font.
  setFont(ThemeFont("Tahoma", 8, 400));
  UseLightPalette(*this);
  setIconName("~Toolbox.ico");
  buildControls();
}

ConfigWindow::~ConfigWindow() = default;

// Gives null for a number that was never filed. Most callers use the result without a test, so the
// numbers they pass must stay in the control table.
QWidget* ConfigWindow::control(int number) const {
  const auto found = controls_.find(number);
  return found != controls_.end() ? found->second : nullptr;
}

// Elides only what is drawn; the label's text() keeps the full font name. The width is that of the
// contents rectangle at the time of the call, so the result follows the label's current size and
// font.
QString ConfigWindow::ShownSampleText(const QLabel& sample) {
  return sample.fontMetrics().elidedText(sample.text(), Qt::ElideRight,
                                         sample.contentsRect().width());
}

// A swatch that has not been painted yet has no such property and gives an invalid QColor.
QColor ConfigWindow::SwatchColour(const QAbstractButton& swatch) {
  return swatch.property(kSwatchColourProperty).value<QColor>();
}

// Makes the controls, files them by number, keeps typed pointers to the ones used often, and only
// then connects the signals. The wiring looks controls up by number and uses the size-box and
// sheet pointers, so it has to come last.
void ConfigWindow::buildControls() {
  setFixedSize(SizeFromDialogUnits(font(), 290, 290));
  const BuiltControls built = BuildControls(*this, kConfigWindowControls);
  for (const ControlRow& row : kConfigWindowControls) {
    QWidget* made = built.Find(row.name);
    // A row numbered 0 is created but not filed, so control() cannot find it afterwards.
    if (row.number != 0)
      controls_[row.number] = made;
    if (row.kind == ControlKind::CheckBox)
      checks_[row.number] = built.Get<ThemedCheckBox>(row.number);
    if (row.kind == ControlKind::FrameBox)
      headingBoxes_.push_back(built.Get<FrameBox>(row.number));
  }
  sheet_ = built.Get<QTabWidget>(kSheet);
  themeName_ = built.Get<QLineEdit>(kThemeName);
  fontSize_ = built.Get<QSpinBox>(kFontSize);
  fixedFontSize_ = built.Get<QSpinBox>(kFixedFontSize);
  listFontSize_ = built.Get<QSpinBox>(kListFontSize);
  mouseWheel_ = built.Get<QSpinBox>(kMouseWheel);
  fontName_ = built.Get<QLabel>(kFontName);
  fixedFontName_ = built.Get<QLabel>(kFixedFontName);
  listFontName_ = built.Get<QLabel>(kListFontName);
  fontStyle_ = built.Get<QLabel>(kFontStyle);
  fixedFontStyle_ = built.Get<QLabel>(kFixedFontStyle);
  listFontStyle_ = built.Get<QLabel>(kListFontStyle);
  icon_ = built.Get<QToolButton>(kIcon);
  wallpaperButton_ = built.Get<QToolButton>(kWallpaper);
  // The picture fills the wallpaper button but for a narrow rim.
  wallpaperButton_->setIconSize(wallpaperButton_->size() - QSize(6, 6));
  // Pictures for the time before Open: they come from the built-in themes, and refreshThemeButtons
  // later replaces them with the icons of the themes in the settings.
  for (int button = 1; button <= 6; ++button) {
    const settings::BuiltInTheme* builtIn = settings::BuiltInThemeAt(ThemeOfButton(button));
    control<QToolButton>(button)->setIcon(LoadIcon(builtIn->icon));
  }
  wireButtons();
  wireThemeEdits();
  wireEditMenus();
}

void ConfigWindow::wireButtons() {
  for (int button = 1; button <= 6; ++button) {
    // The button number is captured by value, as the loop variable is gone when the click comes.
    connect(control<QToolButton>(button), &QToolButton::clicked, this,
            [this, button] { selectTheme(button); });
  }
  const std::pair<int, void (ConfigWindow::*)()> actions[] = {
      {kHelp, &ConfigWindow::openHelp},
      {kIcon, &ConfigWindow::chooseIcon},
      {kWallpaper, &ConfigWindow::chooseWallpaper},
      {kListFontLookup, &ConfigWindow::chooseListFont},
      {kOk, &ConfigWindow::accepted},
      {kCancel, &ConfigWindow::cancelled},
  };
  for (auto [number, action] : actions)
    connect(control<QToolButton>(number), &QToolButton::clicked, this, action);
  for (const SwatchField& swatch : kSwatchFields) {
    connect(control<QToolButton>(swatch.number), &QToolButton::clicked, this,
            [this, swatch] { chooseColour(settings_.current.*swatch.field, swatch.title); });
  }
  for (auto [number, check] : checks_) {
    connect(check, &QCheckBox::clicked, this, [this, number = number] { checkClicked(number); });
  }
  connect(sheet_, &QTabWidget::currentChanged, this, [this] {
    // Leaving a tab keeps the theme's edits in the list.
    updateFromScreen();
    settings::StoreTheme(settings_);
  });
}

// The font lookups and size boxes: a new size shows in the sample at once.
void ConfigWindow::wireThemeEdits() {
  for (bool fixedPitch : {false, true}) {
    connect(control<QToolButton>(fixedPitch ? kFixedFontLookup : kFontLookup),
            &QToolButton::clicked, this, [this, fixedPitch] { chooseNoteFont(fixedPitch); });
    // valueChanged also fires when the program calls setValue. The redisplaying_ test in the
    // handler keeps redisplay from writing one box's value and restyling the samples while the
    // other boxes still show old values.
    connect(fixedPitch ? fixedFontSize_ : fontSize_, &QSpinBox::valueChanged, this,
            [this, fixedPitch](int value) {
              if (redisplaying_)
                return;
              (fixedPitch ? settings_.current.ffontSize : settings_.current.fontSize) = value;
              applyNoteFonts();
            });
  }
  connect(listFontSize_, &QSpinBox::valueChanged, this, [this](int value) {
    if (redisplaying_)
      return;
    // The list font belongs to the system defaults, not to the theme, so it stays the same when
    // another theme is selected.
    settings_.defaults.lNoteFontSize = value;
    applyListFont();
  });
}

// The edit menu of the name entry and the size boxes.
void ConfigWindow::wireEditMenus() {
  for (int number : {kThemeName, kFontSize, kFixedFontSize, kListFontSize}) {
    QWidget* edit = control(number);
    QWidget* target = edit;
    // A spin box receives its mouse events in the line edit inside it, so the menu request has to
    // be caught there. The position is then mapped back to the outer control, whose coordinates
    // showEditMenu expects.
    if (auto* spin = qobject_cast<QSpinBox*>(edit))
      target = spin->findChild<QLineEdit*>();
    target->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(target, &QWidget::customContextMenuRequested, this,
            [this, edit, target](const QPoint& position) {
              showEditMenu(*edit, target->mapTo(edit, position));
            });
  }
}

// Prepares the window and shows it. refreshThemeButtons has to run before reset, because it sets
// themeOnShow_, which reset applies, and the frames are added before both so that they are
// coloured with the rest.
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
    // The frame of control n is filed as n + 2000, so control() finds it by that number. The
    // table's own numbers must stay clear of that range.
    controls_[number + 2000] = &box;
  }
  if (iconName().empty())
    setIconName("~CALC.ICO");
  control(kColours)->setEnabled(settings_.current.useDefaultColors == 0);
  settings::ApplyThemeDefaults(settings_, settings_.current.id, true);
  refreshThemeButtons();
  reset();
  showPlaced();
}

// The counterpart of redisplay: copies names, sizes and check boxes into the records in memory,
// without writing a file. Font names, styles, colours and picture paths are not read here, because
// their dialogs write straight into the fields. Handlers call it before they redraw, since
// redisplay would otherwise put old field values over what the user has just entered.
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
  // The name is set only when it differs, as setText moves the cursor to the end and drops the
  // selection and undo history. Trailing blanks in the stored name do not count as a difference.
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
  // setChecked does not emit clicked, so filling the boxes does not run checkClicked.
  for (auto [number, on] : values)
    checks_[number]->setChecked(on);
  // Values outside a box's range are kept inside it, in the fields too.
  updateFromScreen();
  redisplaying_ = false;
}

void ConfigWindow::refreshThemeButtons() {
  const int id = settings_.current.id;
  // An id outside 1 to 6 falls back to theme 6: ids 0 and 9 both show theme 6, while 3 shows theme
  // 3.
  themeOnShow_ = id >= 1 && id <= 6 ? id : 6;
  for (int button = 1; button <= 6; ++button) {
    // A new record for each button, so that no value is carried over from the button before.
    settings::ThemeRecord theme;
    settings_.themes.Get(ThemeOfButton(button), theme);
    auto* themeButton = control<QToolButton>(button);
    themeButton->setIcon(LoadIcon(theme.icon));
    // The shortcut shows the button's number, not the theme's id: button 2 shows the name of theme
    // 3 followed by "(Ctrl-2)".
    themeButton->setToolTip(
        ToQString(TrimmedRight(theme.nname) + " (Ctrl-" + std::to_string(button) + ")"));
  }
  // Fetched before the controls are coloured, because colourEditControls takes its colours from
  // settings_.current.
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
    // The frames are added by Open, so a control without one is passed over.
    if (FrameBox* frame = FrameBox::Of(*control(number)))
      FillBox(*frame, theme);
  }
  for (FrameBox* box : headingBoxes_)
    FillBox(*box, theme);
  // The Colors group is off in every theme's first-run state: its labels
  // stay legible on the group's fill.
  QWidget& colours = *control(kColours);
  // A theme without a background colour is treated as white, so that there is a real colour to
  // measure the disabled text against.
  const QColor fill = ToQColor(theme.bg == kColourNone ? kWhite : theme.bg);
  const QColor disabledText = LegibleDisabledText(fill);
  QPalette palette = colours.palette();
  // The three roles are always set together here, so testing WindowText alone tells whether they
  // are up to date.
  if (palette.color(QPalette::Disabled, QPalette::WindowText) != disabledText) {
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
      palette.setColor(QPalette::Disabled, role, disabledText);
    colours.setPalette(palette);
  }
}

// The order matters to applyAlternateText, which goes through the list one control at a time. A
// number without a control puts a null pointer in the list, so a control removed from the table
// has to be removed here too.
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

// Restyles the two note font samples from the current theme: font, style text and background. The
// font names shown in them are set by redisplay, so a change of font needs both calls, while a
// change of size needs only this one.
void ConfigWindow::applyNoteFonts() {
  const settings::ThemeRecord& theme = settings_.current;
  SetBackground(*fixedFontName_, theme.bg);
  fixedFontStyle_->setText(ToQString(FontStyleDescription(theme.ffontStyle)));
  ApplyNoteFont(*fixedFontName_, true, theme);
  fontStyle_->setText(ToQString(FontStyleDescription(theme.fontStyle)));
  ApplyNoteFont(*fontName_, false, theme);
  SetBackground(*fontName_, theme.bg);
}

// The font comes from the system defaults but the colours from the current theme, so the sample
// has to be redone when either changes.
void ConfigWindow::applyListFont() {
  const settings::SystemDefaults& defaults = settings_.defaults;
  listFontStyle_->setText(ToQString(FontStyleDescription(defaults.lNoteFontStyle)));
  SetFontAndColour(
      *listFontName_,
      ThemeFont(defaults.lNoteFontName, defaults.lNoteFontSize, defaults.lNoteFontStyle),
      settings_.current.fg);
  SetBackground(*listFontName_, settings_.current.bg);
}

// Redraws the whole window from the records. The theme's defaults are applied first because
// everything below reads the resulting record. Entries not yet taken over by updateFromScreen are
// lost, as redisplay writes the fields over the widgets.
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
    // An unchanged swatch keeps its icon. The icon test is needed for the first pass: an unpainted
    // swatch reads as an invalid colour, which equals the invalid colour of a field without one,
    // and it would otherwise never get its outline.
    if (SwatchColour(*swatch) == shown && !swatch->icon().isNull())
      continue;
    swatch->setProperty(kSwatchColourProperty, shown);
    QPixmap picture(swatch->iconSize());
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(Qt::black);
    // Without a valid colour no brush is set, which leaves an empty outlined box.
    if (shown.isValid())
      painter.setBrush(shown);
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height. For a 16 by
    // 16 picture the rectangle is made 15 by 15, so the right and bottom edges land on pixel 15
    // instead of falling outside.
    painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    // Painting must have ended before the pixmap is copied into the icon.
    painter.end();
    // The colour shows also while the group is disabled.
    QIcon icon(picture);
    icon.addPixmap(picture, QIcon::Disabled);
    swatch->setIcon(icon);
  }
  colourEditControls();
  applyNoteFonts();
  applyListFont();
  // Has to come before the loop below, which picks each box's picture from the checked state that
  // redisplay sets.
  redisplay();
  // Here every box, lazy display included, shows the alternate text colour
  // when off; only a click on lazy display paints it plainly.
  for (auto [number, check] : checks_) {
    SetCheckIcon(*check, check->isChecked(), false, theme);
  }
}

// Call updateFromScreen first: what is stored is the record, not the widgets, and reset then
// overwrites the widgets from it.
void ConfigWindow::storeAndReset() {
  settings::StoreTheme(settings_);
  reset();
}

// Switches to another theme. The edits are stored under the old theme before the record changes;
// refreshThemeButtons then takes themeOnShow_ from the new id, and reset draws that theme. Button
// 2, for example, applies theme 3.
void ConfigWindow::selectTheme(int button) {
  updateFromScreen();
  settings::StoreTheme(settings_);
  settings::ApplyThemeDefaults(settings_, ThemeOfButton(button), false);
  refreshThemeButtons();
  // Read only after the switch, so that the group follows the new theme's own choice of default
  // colours.
  control(kColours)->setEnabled(settings_.current.useDefaultColors == 0);
  reset();
}

// The entries are taken over before the chooser runs, so the reset afterwards shows them again.
// The inner block destroys the chooser before this window is redrawn.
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
  // Brings the default-icon flag up to date with its check box before the test below, which leaves
  // the button without effect while the theme uses its default icon.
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
  // The path is made relative before it is cut, so a long installation path does not use up the
  // capacity: only the part from "./" on has to fit.
  theme.wallpaper = CutTo(RelativeWallpaperPath(chosen.value_or(std::string()), helpDirectory_),
                          settings::kPathCapacity);
  setWallpaper(theme.wallpaper);
  SetButtonPicture(*wallpaperButton_, theme.wallpaper);
}

// The field is a reference into settings_.current, so the assignment edits the theme directly.
// When the dialog is cancelled only the values already on screen have been taken over, and nothing
// is stored or redrawn.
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
  // The three references pick one set of fields, fixed-pitch or proportional, so the rest of the
  // method serves both fonts.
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
  // The samples are restyled first, then redisplay fills in the new font name and size. The size
  // box's handler stays quiet meanwhile because redisplaying_ is set.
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
  // Name, size and style are taken from the dialog; the colour passed to it is the theme's text
  // colour, and a colour in the result is not used.
  defaults.lNoteFontName = CutTo(chosen->name, settings::kFontNameCapacity);
  defaults.lNoteFontSize = chosen->size;
  defaults.lNoteFontStyle = chosen->style;
  redisplay();
  applyListFont();
}

// Runs on the user's click, after the box has changed state. updateFromScreen puts the new state
// into the records, and the switch then redraws for the boxes that affect the window. The others
// need no case: their value waits in the record until the theme or the settings are next stored.
void ConfigWindow::checkClicked(int number) {
  ThemedCheckBox& check = *checks_[number];
  const bool on = check.isChecked();
  const settings::ThemeRecord& theme = settings_.current;
  updateFromScreen();
  SetCheckIcon(check, on, number == kLazyDisplay, theme);
  switch (number) {
    case kDefaultIcon:
      // Switching it off changes nothing on screen; it only lets chooseIcon open its dialog.
      if (on)
        storeAndReset();
      break;
    case kUseDefaultColours:
      // The swatches can be used only while the theme does not take the default colours.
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
  // Made on the heap because popup returns at once; the menu deletes itself when it closes.
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("EditMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QLineEdit* line = qobject_cast<QLineEdit*>(&edit);
  if (line == nullptr)
    line = edit.findChild<QLineEdit*>();
  const auto setText = [&edit, line](const QString& text) {
    line->setText(text);
    // Text set into a spin box's line edit by the program does not become its value by itself.
    // interpretText makes the box read it, which also brings valueChanged and the new size in the
    // sample.
    if (auto* spin = qobject_cast<QSpinBox*>(&edit))
      spin->interpretText();
  };
  // The actions work on the whole text, whatever part is selected. They run after this method has
  // returned, so they hold their own copies of the line pointer and of setText.
  menu->addAction(QStringLiteral("Cut"), this, [line, setText] {
    QApplication::clipboard()->setText(line->text());
    setText(QString());
  });
  menu->addAction(QStringLiteral("Copy"), this,
                  [line] { QApplication::clipboard()->setText(line->text()); });
  menu->addAction(QStringLiteral("Paste"), this, [setText, line] {
    // Without a usable clipboard text the entry keeps what it has; otherwise the pasted text
    // replaces it entirely.
    if (const std::optional<QString> pasted = ClipboardTextFor(*line))
      setText(*pasted);
  });
  menu->addAction(QStringLiteral("Delete"), this, [setText] { setText(QString()); });
  menu->addAction(QStringLiteral("Select All"), this, [line] {
    line->setFocus();
    line->selectAll();
  });
  menu->popup(edit.mapToGlobal(position));
}

// Stores the theme, makes it the default and saves. After a save without messages the file is
// loaded again, so the records match what was written; then the default theme is fetched as the
// current one.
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

// Drops the edits by loading the settings file again. The default theme's number is carried over
// the reload, and that theme becomes the current one.
void ConfigWindow::cancelled() {
  updateFromScreen();
  const int defaultNs = settings_.defaults.defaultNs;
  settings::LoadSettings(settings_, settingsPath_, messages_);
  settings_.defaults.defaultNs = defaultNs;
  settings::FetchTheme(settings_, defaultNs);
  // Set before closing, so that a reject arriving meanwhile does not load the settings a second
  // time. The base class is called by name because this class's own reject now does nothing.
  closing_ = true;
  ThemedWindow::reject();
}

// Escape and the title bar's close button end up here in a QDialog, so both act as Cancel.
void ConfigWindow::reject() {
  if (!closing_)
    cancelled();
}

void ConfigWindow::changeEvent(QEvent* event) {
  // A request to minimise the window is ignored.
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
    setWindowState(windowState() & ~Qt::WindowMinimized);
  // The base class still gets the event, as it has changes of its own to follow.
  ThemedWindow::changeEvent(event);
}

}  // namespace zorv::windows
