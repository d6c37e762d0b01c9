/*
 * Turns theme records and system defaults into palettes, fonts, frames and event filters on
 * widgets. Colour changes to controls are gathered in a PaletteChange and applied together, so
 * applying the same theme again costs little. What a palette cannot hold, namely the remembered
 * background, the transparency and the wheel rows, lives in dynamic properties on the control, and
 * later calls read it back from there. A framed field passes through ApplyFieldColours and
 * AddFrameBox, which hands the remembered background to the FrameBox behind it. The colour "none"
 * travels as an invalid QColor and ends as a default colour.
 */
#include "windows/kit/theme/Theme.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"
#include "windows/kit/services/Latin1Text.h"
#include "windows/kit/theme/FrameBox.h"
#include "windows/kit/theme/ThemedCheckBox.h"
#include "windows/kit/theme/ThemedWindow.h"

namespace zorv::windows {

namespace {

// The colours the theme operations gave a control, as Colour values; a
// control without the property has the background "none".
constexpr const char* kBackColourProperty = "zorvBackColour";
// While this is true, SetBackground leaves the palette's background role alone.
constexpr const char* kTransparentProperty = "zorvTransparent";
constexpr const char* kWheelRowsProperty = "zorvWheelRows";

// A style number is a font weight below 4096 plus these flag bits: 4796 is 4096 + 700, an italic
// of weight 700.
constexpr int kItalicFlag = 4096;
constexpr int kUnderlineFlag = 8192;
constexpr int kStrikeOutFlag = 16384;
constexpr int kRegularWeight = 400;

// Scroll areas (entry boxes, lists) draw their text and background with the
// Text and Base roles; other controls with their own foreground and
// background roles.
QPalette::ColorRole BackgroundRoleOf(const QWidget& control) {
  if (qobject_cast<const QAbstractScrollArea*>(&control) != nullptr ||
      qobject_cast<const QLineEdit*>(&control) != nullptr ||
      qobject_cast<const QComboBox*>(&control) != nullptr) {
    return QPalette::Base;
  }
  return control.backgroundRole();
}

QPalette::ColorRole TextRoleOf(const QWidget& control) {
  // Base doubles as the mark of an entry control, so the text and background roles are chosen as a
  // pair.
  if (BackgroundRoleOf(control) == QPalette::Base) {
    return QPalette::Text;
  }
  return control.foregroundRole();
}

// Collects palette changes and applies them in one setPalette, and only when
// a colour really differs. An invalid colour ("none") stands for the
// toolkit's light default of that role.
class PaletteChange {
 public:
  // The palette is copied here, so a palette set on the widget by other means between this point
  // and Apply would be overwritten by the older copy.
  explicit PaletteChange(QWidget& widget) : widget_(widget), palette_(widget.palette()) {}

  void Set(QPalette::ColorRole role, const QColor& colour) {
    // The Disabled group is left out, so a disabled control keeps its own greyed colours.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      const QColor wanted = colour.isValid() ? colour : LightPalette().color(group, role);
      if (palette_.color(group, role) != wanted) {
        palette_.setColor(group, role, wanted);
        changed_ = true;
      }
    }
  }

  bool Apply() {
    if (changed_) {
      widget_.setPalette(palette_);
    }
    return changed_;
  }

 private:
  QWidget& widget_;
  QPalette palette_;
  bool changed_ = false;
};

bool IsTransparent(const QWidget& control) {
  return control.property(kTransparentProperty).toBool();
}

// Sets the background of a control; a transparent control keeps showing what
// lies below it (its frame's fill) and only remembers the colour.
void SetBackground(QWidget& control, Colour colour, PaletteChange& change) {
  // Stored before the transparency check because AddFrameBox reads it back to fill the box behind
  // a transparent control. The palette itself changes when the caller applies `change`.
  control.setProperty(kBackColourProperty, colour);
  if (IsTransparent(control)) {
    return;
  }
  const QPalette::ColorRole role = BackgroundRoleOf(control);
  change.Set(role, ToQColor(colour));
  // A plain widget such as a label does not paint its background role unless auto fill is on.
  if (role != QPalette::Base && colour != kColourNone && !control.autoFillBackground()) {
    control.setAutoFillBackground(true);
  }
}

Colour BackgroundOf(const QWidget& control) {
  const QVariant value = control.property(kBackColourProperty);
  return value.isValid() ? value.toInt() : kColourNone;
}

QColor TextColourOf(const QWidget& control) {
  // Reading the Active group is enough, since PaletteChange gives Active and Inactive the same
  // text colour.
  return control.palette().color(QPalette::Active, TextRoleOf(control));
}

void MakeTransparent(QWidget& control) {
  control.setProperty(kTransparentProperty, true);
  control.setAutoFillBackground(false);
  PaletteChange change(control);
  // Set directly rather than through SetBackground, which would skip a control already marked
  // transparent and would replace the remembered colour.
  change.Set(BackgroundRoleOf(control), Qt::transparent);
  change.Apply();
  if (auto* area = qobject_cast<QAbstractScrollArea*>(&control)) {
    // The viewport is a widget of its own that covers the area, so its fill has to go too.
    area->viewport()->setAutoFillBackground(false);
  }
}

// Takes away the border the control draws itself. Labels and scroll areas are QFrames and take the
// second branch; a control of none of these types is left as it is. Each setter runs only while a
// frame is still there, so repeated calls change nothing.
void RemoveOwnFrame(QWidget& control) {
  if (auto* line = qobject_cast<QLineEdit*>(&control)) {
    if (line->hasFrame()) {
      line->setFrame(false);
    }
  } else if (auto* frame = qobject_cast<QFrame*>(&control)) {
    if (frame->frameShape() != QFrame::NoFrame) {
      frame->setFrameShape(QFrame::NoFrame);
    }
  } else if (auto* button = qobject_cast<QPushButton*>(&control)) {
    if (!button->isFlat()) {
      button->setFlat(true);
    }
  } else if (auto* combo = qobject_cast<QComboBox*>(&control)) {
    if (combo->hasFrame()) {
      combo->setFrame(false);
    }
  }
}

// Compares just the attributes that ThemeFont sets, so a difference elsewhere in the font does not
// cause another setFont.
bool SameFont(const QFont& a, const QFont& b) {
  return a.family() == b.family() && a.pointSize() == b.pointSize() && a.weight() == b.weight() &&
         a.italic() == b.italic() && a.underline() == b.underline() &&
         a.strikeOut() == b.strikeOut();
}

bool SetFontIfDifferent(QWidget& control, const QFont& wanted) {
  if (SameFont(control.font(), wanted)) {
    return false;
  }
  control.setFont(wanted);
  return true;
}

void SetBoxColours(FrameBox& box, Colour fill, Colour border) {
  box.setFillColour(ToQColor(fill));
  box.setBorderColour(ToQColor(border));
}

// Scrolls a list a fixed number of rows per wheel notch (120 units of delta),
// whatever the desktop's own wheel setting is.
class WheelRows : public QObject {
 public:
  // The list owns the filter, which therefore does not outlive the reference it holds.
  explicit WheelRows(QAbstractItemView& list) : QObject(&list), list_(list) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Wheel) {
      return false;
    }
    auto* wheel = static_cast<QWheelEvent*>(event);
    // Read at every turn, so ApplyListTheme can change the number without installing a new filter.
    const int rows = list_.property(kWheelRowsProperty).toInt();
    // Sideways turns (tilt wheels, touchpads) scroll across as usual.
    if (rows <= 0 || (wheel->modifiers() & Qt::ControlModifier) || wheel->angleDelta().y() == 0) {
      return false;
    }
    // Fine-grained devices send parts of a notch, which add up here. Three turns of 50 make 150:
    // one notch is scrolled and 30 stays pending. Backward turns work alike, as -150 gives -1 and
    // leaves -30.
    pending_ += wheel->angleDelta().y();
    const int notches = pending_ / 120;
    pending_ %= 120;
    if (notches != 0) {
      QScrollBar* bar = list_.verticalScrollBar();
      int step = 1;
      if (list_.verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        // A bar that counts pixels needs the row height, taken from the first row; the lower bound
        // keeps the step positive when there is no row to measure.
        step = std::max(1, list_.sizeHintForRow(0));
      }
      // Turning the wheel up gives positive notches and lowers the value: one notch of 3 rows at
      // 20 pixels moves the bar back by 60. The bar clamps the result to its range.
      bar->setValue(bar->value() - notches * rows * step);
    }
    // Swallowed even when no whole notch has come together, or the view would scroll by its own
    // amount as well.
    return true;
  }

 private:
  QAbstractItemView& list_;
  int pending_ = 0;
};

// Keys that move a list by rows: Home and End go to the first and the last
// row (a table view would go to the first and last column of the row, which
// in a list chosen by rows moves nothing).
class RowKeys : public QObject {
 public:
  explicit RowKeys(QAbstractItemView& list) : QObject(&list), list_(list) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress)
      return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    // The keypad modifier is ignored so that Home and End on the numeric keypad work too. With
    // Shift, Ctrl or another modifier the key keeps its usual meaning.
    if ((key.key() != Qt::Key_Home && key.key() != Qt::Key_End) ||
        (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    QKeyEvent byRow(QEvent::KeyPress, key.key(), key.modifiers() | Qt::ControlModifier);
    // This event passes through the same filter again. The added Ctrl makes the check above let it
    // go on to the list; without it the filter would call itself endlessly.
    QCoreApplication::sendEvent(&list_, &byRow);
    return true;
  }

 private:
  QAbstractItemView& list_;
};

// Table views take their grid colour from the style; this style answers with
// the list's own grid colour and leaves everything else to the program's style.
class GridColourStyle : public QProxyStyle {
 public:
  // setStyle does not take ownership, so the list is made the parent; GridStyleOf also looks for
  // the style among the list's direct children.
  explicit GridColourStyle(QWidget& list) { setParent(&list); }

  QColor colour;

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* answer) const override {
    if (hint == SH_Table_GridLineColor && colour.isValid()) {
      // A style hint is an int, so the colour travels as its 32-bit ARGB value, which the table
      // view turns back into a colour.
      return static_cast<int>(colour.rgba());
    }
    return QProxyStyle::styleHint(hint, option, widget, answer);
  }
};

GridColourStyle* GridStyleOf(const QAbstractItemView& list) {
  return list.findChild<GridColourStyle*>(QString(), Qt::FindDirectChildrenOnly);
}

// Installs the style at the first call and afterwards just swaps its colour and repaints. An
// invalid colour hands the question back to the program's style.
void SetGridColour(QAbstractItemView& list, const QColor& colour) {
  GridColourStyle* style = GridStyleOf(list);
  if (style == nullptr) {
    style = new GridColourStyle(list);
    list.setStyle(style);
  }
  if (style->colour != colour) {
    style->colour = colour;
    list.viewport()->update();
  }
}

}  // namespace

const QPalette& LightPalette() {
  // The toolkit's own light palette (its Fusion style's standard one), fixed
  // here because newer toolkits darken it along with the desktop.
  struct RoleColours {
    QPalette::ColorRole role;
    QRgb active;  // also the inactive colour
    QRgb disabled;
  };
  static const RoleColours kColours[] = {
      {QPalette::WindowText, 0xff000000, 0xffbebebe},
      {QPalette::Button, 0xffefefef, 0xffefefef},
      {QPalette::Light, 0xffffffff, 0xffffffff},
      {QPalette::Midlight, 0xffcacaca, 0xffcacaca},
      {QPalette::Dark, 0xff9f9f9f, 0xffbebebe},
      {QPalette::Mid, 0xffb8b8b8, 0xffb8b8b8},
      {QPalette::Text, 0xff000000, 0xffbebebe},
      {QPalette::BrightText, 0xffffffff, 0xffffffff},
      {QPalette::ButtonText, 0xff000000, 0xffbebebe},
      {QPalette::Base, 0xffffffff, 0xffefefef},
      {QPalette::Window, 0xffefefef, 0xffefefef},
      {QPalette::Shadow, 0xff767676, 0xffb1b1b1},
      {QPalette::Highlight, 0xff308cc6, 0xff919191},
      {QPalette::HighlightedText, 0xffffffff, 0xffffffff},
      {QPalette::Link, 0xff0000ff, 0xff0000ff},
      {QPalette::LinkVisited, 0xffff00ff, 0xffff00ff},
      {QPalette::AlternateBase, 0xfff7f7f7, 0xfff7f7f7},
      {QPalette::ToolTipBase, 0xffffffdc, 0xffffffdc},
      {QPalette::ToolTipText, 0xff000000, 0xff000000},
      {QPalette::PlaceholderText, 0x80000000, 0x80000000},
  };
  // Built at the first call and shared from then on, so the returned reference stays valid.
  // Filling all three groups matters because PaletteChange takes its defaults from here.
  static const QPalette kLight = [] {
    QPalette palette;
    for (const RoleColours& colours : kColours) {
      palette.setColor(QPalette::Active, colours.role, QColor::fromRgba(colours.active));
      palette.setColor(QPalette::Inactive, colours.role, QColor::fromRgba(colours.active));
      palette.setColor(QPalette::Disabled, colours.role, QColor::fromRgba(colours.disabled));
    }
    return palette;
  }();
  return kLight;
}

void UseLightPalette(QWidget& window) {
  // Roles the window set itself (the alternate text colour) stay as they are.
  const QPalette own = window.palette();
  // (A palette that sets no role resolves to the other one with no role set.)
  const QPalette wanted = own.resolveMask() == 0 ? LightPalette() : own.resolve(LightPalette());
  // Equal colours are not enough: the mask tells which roles are set explicitly, and the others
  // can still change when the application's palette does.
  if (wanted != own || wanted.resolveMask() != own.resolveMask()) {
    window.setPalette(wanted);
  }
}

QColor ToQColor(Colour colour) {
  // Negative values stand for "none"; PaletteChange and FrameBox replace the invalid colour with
  // defaults of their own.
  if (colour < 0) {
    return {};
  }
  return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour));
}

Colour FromQColor(const QColor& colour) {
  if (!colour.isValid()) {
    return kColourNone;
  }
  // The alpha channel is dropped, so Qt::transparent comes back as the colour of 0, 0, 0 and not
  // as "none".
  return MakeColour(colour.red(), colour.green(), colour.blue());
}

QFont ThemeFont(const std::string& name, int size, int style) {
  QFont font(ToQString(name));
  // Without a positive size the font keeps the default point size.
  if (size > 0) {
    font.setPointSize(size);
  }
  // The remainder strips the flags: 4796 leaves 700, while 8192, a bare underline, leaves 0 and
  // becomes the regular 400. It can reach 4095, hence the clamp below to the 1 to 1000 that QFont
  // accepts.
  int weight = style % kItalicFlag;
  if (weight <= 0) {
    weight = kRegularWeight;
  }
  font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
  font.setItalic((style & kItalicFlag) != 0);
  font.setUnderline((style & kUnderlineFlag) != 0);
  font.setStrikeOut((style & kStrikeOutFlag) != 0);
  return font;
}

void ApplyAlternateFont(QWidget& window, settings::ThemeRecord& theme) {
  // Comes first because each PaletteChange below starts from a copy of the window's palette.
  UseLightPalette(window);
  if (theme.reverseText != 1) {
    // Written back to the caller's record, so code that reads revText from it afterwards gets
    // black.
    theme.revText = kBlack;
    PaletteChange change(window);
    change.Set(QPalette::WindowText, QColor());
    change.Set(QPalette::ButtonText, QColor());
    change.Apply();
    return;
  }
  SetFontIfDifferent(window, ThemeFont(kAlternateFontName, kAlternateFontSize, kRegularWeight));
  PaletteChange change(window);
  change.Set(QPalette::WindowText, ToQColor(theme.revText));
  change.Set(QPalette::ButtonText, ToQColor(theme.revText));
  change.Apply();
}

// Hides a visible window while its look changes, so no half-changed state is painted. With
// `keepHidden` it stays hidden afterwards, even if it was visible before, and the caller has to
// show it.
void ApplyWindowTheme(ThemedWindow& window, const settings::ThemeRecord& theme,
                      const settings::SystemDefaults& defaults, bool keepHidden) {
  if (window.isVisible()) {
    window.hide();
  }
  ApplyWindowLook(window, theme, defaults);
  if (!keepHidden) {
    window.show();
  }
}

void ApplyWindowLook(ThemedWindow& window, const settings::ThemeRecord& theme,
                     const settings::SystemDefaults& defaults) {
  window.setDoubleBuffered(true);
  // A theme with id 0 leaves the window's wallpaper and icon as they are; the buffering and lazy
  // display settings apply regardless.
  if (theme.id != 0) {
    window.setWallpaper(theme.wallpaper);
    window.setWallpaperTiled(theme.tileWallpaper != 0);
    window.setIconName(theme.icon);
  }
  window.setLazyDisplay(defaults.lazyDisplay != 0);
}

FrameBox& AddFrameBox(QWidget& control, FrameOptions options, const settings::ThemeRecord& theme) {
  FrameBox& box = *FrameBox::Around(control);
  // Runs before the background is read below, so the box gets this theme's colour. With
  // `skipColours` the box takes whatever colour the control remembers, or white if there is none.
  if (!options.skipColours) {
    ApplyFieldColours(control, theme);
  }
  const Colour background = BackgroundOf(control);
  SetBoxColours(box, background == kColourNone ? kWhite : background,
                theme.border == kColourNone ? kFrameBorderWhenNone : theme.border);
  // Follows the colouring, which has already stored the background that the box needs. A control
  // made transparent earlier is not treated again.
  if (options.transparent && !IsTransparent(control)) {
    MakeTransparent(control);
  }
  // `flat` wins over `keepBorder`: with both set the control's own frame still goes.
  if (options.flat || !options.keepBorder) {
    RemoveOwnFrame(control);
  }
  // Around places a new box but returns an existing one untouched, so a reused box is placed and
  // restacked here.
  box.followControl();
  return box;
}

void ApplyFieldColours(QWidget& control, const settings::ThemeRecord& theme) {
  PaletteChange change(control);
  SetBackground(control, theme.bg, change);
  // Selected text is the theme turned round, background colour on text colour. This applies to a
  // transparent control too, whose background role stays as it is.
  change.Set(QPalette::HighlightedText, ToQColor(theme.bg));
  change.Set(QPalette::Highlight, ToQColor(theme.fg));
  change.Apply();
}

// Unlike AddFrameBox, this passes "none" straight on, and the box then paints its own white fill
// or grey border.
void FillBox(FrameBox& box, const settings::ThemeRecord& theme) {
  SetBoxColours(box, theme.bg, theme.border);
}

void FillCategoryBox(FrameBox& box, Colour categoryBackColour, const settings::ThemeRecord& theme) {
  SetBoxColours(box, categoryBackColour, theme.border);
}

void FillUncategorisedBox(FrameBox& box, const settings::SystemDefaults& defaults,
                          const settings::ThemeRecord& theme) {
  SetBoxColours(box, defaults.uncatBg, theme.border);
}

void SetCheckIcon(ThemedCheckBox& check, bool on, bool plain, const settings::ThemeRecord& theme) {
  check.setShowsOnIcon(on);
  Colour text = theme.fg;
  if (!on) {
    // Unticked text is black unless the theme reverses text and the box is not `plain`; ticked
    // text has the theme's text colour either way.
    text = (!plain && theme.reverseText == 1) ? theme.revText : kBlack;
  }
  QFont font = check.font();
  if (font.weight() != QFont::Normal) {
    font.setWeight(QFont::Normal);
    check.setFont(font);
  }
  PaletteChange change(check);
  change.Set(check.foregroundRole(), ToQColor(text));
  // Shares the change with the text colour, so both reach the check box in one setPalette.
  SetBackground(check, theme.bg, change);
  change.Apply();
}

void ApplyNoteFont(QWidget& control, bool fixedPitch, const settings::ThemeRecord& theme) {
  const QFont wanted = fixedPitch ? ThemeFont(theme.ffontName, theme.ffontSize, theme.ffontStyle)
                                  : ThemeFont(theme.fontName, theme.fontSize, theme.fontStyle);
  SetFontIfDifferent(control, wanted);
  PaletteChange change(control);
  // TextRoleOf makes this work for entry boxes and plain labels alike. The background is left to
  // ApplyFieldColours.
  change.Set(TextRoleOf(control), ToQColor(theme.fg));
  change.Apply();
}

void ApplyListTheme(QAbstractItemView& list, const settings::SystemDefaults& defaults,
                    const settings::ThemeRecord& theme) {
  SetFontIfDifferent(
      list, ThemeFont(defaults.lNoteFontName, defaults.lNoteFontSize, defaults.lNoteFontStyle));
  SetGridColour(list, ToQColor(theme.border));
  PaletteChange change(list);
  change.Set(QPalette::Text, QColor());
  const bool transparent = theme.browseTransparent != 0;
  change.Set(QPalette::Base, transparent ? QColor(Qt::transparent) : QColor());
  change.Apply();
  // Set to false as well as true, so a list can turn opaque again under another theme.
  // SetBackground obeys it from then on.
  list.setProperty(kTransparentProperty, transparent);
  if (list.viewport()->autoFillBackground() == transparent) {
    list.viewport()->setAutoFillBackground(!transparent);
  }
  // The missing property marks the first call, so the filters are installed once per list. Wheel
  // events arrive at the viewport and key presses at the list itself, hence the two targets.
  if (!list.property(kWheelRowsProperty).isValid()) {
    list.viewport()->installEventFilter(new WheelRows(list));
    list.installEventFilter(new RowKeys(list));
  }
  // Tab leaves the list for the next control instead of moving along a row.
  if (list.tabKeyNavigation()) {
    list.setTabKeyNavigation(false);
  }
  // Has to stay after the check above: set any earlier, it would make the first call look like a
  // later one and no filter would be installed. With 0 or less the list scrolls in its usual way.
  list.setProperty(kWheelRowsProperty, defaults.mouseWheel);
}

void ApplyCategoryColours(QWidget& control, Colour categoryForeColour, Colour categoryBackColour) {
  PaletteChange change(control);
  // Compared with the remembered colour, not the palette, because a transparent control's palette
  // does not hold it.
  if (BackgroundOf(control) != categoryBackColour) {
    SetBackground(control, categoryBackColour, change);
    change.Set(QPalette::HighlightedText, ToQColor(categoryBackColour));
  }
  // A text colour of "none" is invalid and equals no palette colour, so it gets in here and
  // PaletteChange puts the light defaults in its place.
  if (TextColourOf(control) != ToQColor(categoryForeColour)) {
    change.Set(TextRoleOf(control), ToQColor(categoryForeColour));
    change.Set(QPalette::Highlight, ToQColor(categoryForeColour));
  }
  change.Apply();
}

void ApplyAlternateTextColour(const std::vector<QWidget*>& controls,
                              const settings::ThemeRecord& theme) {
  if (controls.empty() || controls.front() == nullptr) {
    return;
  }
  const QColor wanted = ToQColor(theme.reverseText == 1 ? theme.revText : kBlack);
  // The first control speaks for the whole group: if it already has the colour, the others are not
  // looked at. Callers must therefore pass controls that are coloured together, with a first entry
  // that is not null; later null entries are skipped.
  if (TextColourOf(*controls.front()) == wanted) {
    return;
  }
  for (QWidget* control : controls) {
    if (control != nullptr) {
      PaletteChange change(*control);
      change.Set(TextRoleOf(*control), wanted);
      change.Apply();
    }
  }
}

int WheelRowsOf(const QAbstractItemView& list) {
  // A list that ApplyListTheme has not treated has no such property and gives 0.
  return list.property(kWheelRowsProperty).toInt();
}

QColor GridColourOf(const QAbstractItemView& list) {
  const GridColourStyle* style = GridStyleOf(list);
  return style != nullptr ? style->colour : QColor();
}

namespace {

// Undoes the sRGB gamma of each channel and weighs the channels by how bright the eye finds them.
// The weights add up to 1, so black gives 0 and white 1.
double RelativeLuminance(const QColor& colour) {
  const auto linear = [](int channel) {
    const double value = channel / 255.0;
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) +
         0.0722 * linear(colour.blue());
}

}  // namespace

double ContrastRatio(const QColor& first, const QColor& second) {
  const double a = RelativeLuminance(first);
  const double b = RelativeLuminance(second);
  // The order of the colours does not matter. White against black gives 1.05 / 0.05 = 21, the
  // largest value, and equal colours give 1. The added 0.05 also keeps the divisor above zero.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor LegibleDisabledText(const QColor& background) {
  constexpr double kLeast = 3.0;
  const bool light = ContrastRatio(background, Qt::black) >= ContrastRatio(background, Qt::white);
  // Starts at middle grey and moves away from the background in steps of 8 until the contrast
  // suffices, so the text stays as faint as the limit allows. On a background of grey 192, 128
  // reaches about 2.2 and 112 about 2.7, and 104 is taken with about 3.06. On white, 128 already
  // passes with about 3.9.
  for (int grey = 128; grey >= 0 && grey <= 255; grey += light ? -8 : 8) {
    const QColor candidate(grey, grey, grey);
    if (ContrastRatio(candidate, background) >= kLeast)
      return candidate;
  }
  return light ? QColor(Qt::black) : QColor(Qt::white);
}

}  // namespace zorv::windows
