#pragma once
// The theme operations every window uses to take its look from the current
// theme record and the program-wide settings. Each operation changes a
// property only when its value differs from the wanted one, so calling it
// again is harmless (and causes no repaint).
//
// A window opens in this order:
//   ApplyAlternateFont(window, theme);               // before it is shown
//   ApplyWindowTheme(window, theme, defaults, true); // wallpaper, icon
//   ... its own frames, field colours, fills, note font, list theme ...
//   showPlaced();                                    // placement, show, icon

#include <QPalette>
#include <QWidget>
#include <vector>

#include "common/Colour.h"

class QAbstractItemView;
class QColor;

namespace zorv::settings {
struct ThemeRecord;
struct SystemDefaults;
}  // namespace zorv::settings

namespace zorv::windows {

class FrameBox;
class ThemedCheckBox;
class ThemedWindow;

// The window font of "Use alternate text", and the face of the frames' border
// when the theme has none.
inline constexpr const char* kAlternateFontName = "Tahoma";
inline constexpr int kAlternateFontSize = 10;
inline constexpr Colour kFrameBorderWhenNone = 12632256;  // light grey

// Colour -1 ("none") is the invalid QColor, meaning the toolkit's default.
QColor ToQColor(Colour colour);

// The toolkit's light default colours. Every theme paints light backgrounds
// (wallpapers, boxes, fields), so a colour a theme leaves "none" is taken from
// here and never from the desktop's palette, which may be a dark one.
const QPalette& LightPalette();
// Gives the window the light defaults for every colour role it has not set
// itself; its controls inherit them. Message boxes and the standard dialogs
// are windows of their own and keep following the desktop.
void UseLightPalette(QWidget& window);

Colour FromQColor(const QColor& colour);

// Gives the window the light defaults (UseLightPalette). With reverse text
// on, the window's default font becomes Tahoma 10 regular and its text (of
// every control without a colour of its own) NS:REVTEXT; otherwise NS:REVTEXT
// of the theme record is set to 0, the font is kept and the window's text
// goes back to the light default (a window that had reverse text from an
// earlier theme loses it).
void ApplyAlternateFont(QWidget& window, settings::ThemeRecord& theme);

// Hides the window, sets double-buffered drawing and, when the theme record is
// a loaded one (id not 0), the wallpaper, tiling and icon; sets lazy display;
// shows the window again unless `keepHidden`.
void ApplyWindowTheme(ThemedWindow& window, const settings::ThemeRecord& theme,
                      const settings::SystemDefaults& defaults, bool keepHidden);
// The same without hiding the window: double-buffered drawing, the loaded
// theme's wallpaper, tiling and icon, and lazy display. For a window that
// takes a new theme while it shows.
void ApplyWindowLook(ThemedWindow& window, const settings::ThemeRecord& theme,
                     const settings::SystemDefaults& defaults);

struct FrameOptions {
  bool transparent = false;  // the control lets the box's fill show through
  bool flat = false;         // the control draws no frame of its own
  bool keepBorder = false;   // clear: the control's own border is removed
  bool skipColours = false;  // set: ApplyFieldColours is not applied
};

// Draws a rounded frame box around `control` (created once; a second call
// re-applies the colours to the same box) and returns it.
FrameBox& AddFrameBox(QWidget& control, FrameOptions options, const settings::ThemeRecord& theme);

// Background and selected-text colour NS:BG, selected background NS:FG.
void ApplyFieldColours(QWidget& control, const settings::ThemeRecord& theme);

// Fill NS:BG, border NS:BORDER.
void FillBox(FrameBox& box, const settings::ThemeRecord& theme);
// Fill the category's background colour, border NS:BORDER.
void FillCategoryBox(FrameBox& box, Colour categoryBackColour, const settings::ThemeRecord& theme);
// Fill UNCAT:BG, border NS:BORDER.
void FillUncategorisedBox(FrameBox& box, const settings::SystemDefaults& defaults,
                          const settings::ThemeRecord& theme);

// On: "~CheckOn.ico" and text NS:FG. Off: "~CheckOff.ico" and text NS:REVTEXT
// when `plain` is clear and reverse text is on, black otherwise. Regular
// weight and background NS:BG in both cases.
void SetCheckIcon(ThemedCheckBox& check, bool on, bool plain, const settings::ThemeRecord& theme);

// The theme's fixed-pitch note font (`fixedPitch`) or its proportional one,
// in colour NS:FG.
void ApplyNoteFont(QWidget& control, bool fixedPitch, const settings::ThemeRecord& theme);

// List font (LNOTEFONT*), grid colour NS:BORDER, MOUSEWHEEL rows per wheel
// notch, transparency NS:BROWSETRANSPARENT. The list also keeps to the keys
// of a list: Tab leaves it, Home and End go to the first and the last row.
void ApplyListTheme(QAbstractItemView& list, const settings::SystemDefaults& defaults,
                    const settings::ThemeRecord& theme);

// Background and selected text from the category's background colour, text
// colour and selected background from its text colour.
void ApplyCategoryColours(QWidget& control, Colour categoryForeColour, Colour categoryBackColour);

// Text colour NS:REVTEXT (reverse text on) or black for every control of the
// list; nothing changes when the first control already has it.
void ApplyAlternateTextColour(const std::vector<QWidget*>& controls,
                              const settings::ThemeRecord& theme);

// The font of a theme: typeface, size in points and style (weight plus 4096
// italic, 8192 underline, 16384 strikeout).
QFont ThemeFont(const std::string& name, int size, int style);

// The contrast ratio of two colours (1 to 21), by their relative luminance.
double ContrastRatio(const QColor& first, const QColor& second);
// The grey, as near the middle as it can be, that keeps a contrast of at
// least 3:1 against `background`: the text of disabled controls.
QColor LegibleDisabledText(const QColor& background);

// The list's wheel rows (0 when ApplyListTheme was not applied).
int WheelRowsOf(const QAbstractItemView& list);
// The list's grid colour set by ApplyListTheme (invalid when not applied).
QColor GridColourOf(const QAbstractItemView& list);

}  // namespace zorv::windows
