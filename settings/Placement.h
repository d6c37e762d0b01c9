#pragma once
// Window placement kept in the INI file "./Zorv.ini", one section per window.
// The functions work on a plain window-state value, so the windows translate
// to and from their toolkit and the rules here stay testable.

#include <string_view>

#include "platform/IniFile.h"

namespace zorv::settings {

inline constexpr std::string_view kPlacementFilePath = "./Zorv.ini";

// Section names of the windows that keep their placement.
inline constexpr std::string_view kCalculatorSection = "Win:Zorvik";
inline constexpr std::string_view kCategoryFormSection = "Frm:Categories";
inline constexpr std::string_view kTokenFormSection = "Frm:CalcTokens";
inline constexpr std::string_view kTokenBrowserSection = "Brw:CalcTokens";
inline constexpr std::string_view kHelpChooserSection = "Win:MainHelp";
inline constexpr std::string_view kPromptSection = "Win:PromptTokParm";

// The token browser's splitter position, in its own section.
inline constexpr std::string_view kSplitterKey = "mhSplit SplitRegion";

struct WindowState {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;
  bool minimized = false;
  bool resizable = false;

  bool operator==(const WindowState&) const = default;
};

// A screen's available area, in the units of WindowState.
struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Makes a window (not maximised) fit the area: a resizable window larger than
// the area, less its frame (`frameWidth`, `frameHeight` added to the size),
// is reduced to fit, and the window is moved so that its frame lies wholly in
// the area (the top left stays visible when it is still too large). The
// position x, y is the frame's. True when anything changed.
bool FitIntoArea(WindowState& state, const ScreenArea& area, int frameWidth, int frameHeight);

// Applies the saved placement of `section` to `state`. Nothing happens (and
// the result is false) when "Maximize" is neither "Yes" nor "No". A missing
// "XPos", "YPos", "Width" or "Height" keeps the state's own value; size is
// applied only to resizable windows; a window is never restored minimised.
bool RestorePlacement(const platform::IniFile& file, std::string_view section, WindowState& state);

// Writes "Maximize" and "Minimize" always; "XPos"/"YPos" when the window is
// neither maximised nor minimised, and "Width"/"Height" when it is also
// resizable; removes the keys it does not write. False when a write failed.
bool SavePlacement(platform::IniFile& file, std::string_view section, const WindowState& state);

// True when the section holds "XPos" or "Maximize" (otherwise windows open
// centred).
bool HasSavedPosition(const platform::IniFile& file, std::string_view section);

int ReadSplitterPosition(const platform::IniFile& file, std::string_view section, int defaultValue);
bool SaveSplitterPosition(platform::IniFile& file, std::string_view section, int position);

// Done once at program end: writes "Sectors=0" in "__Dont_Touch_Me__".
bool ClosePlacementFile(platform::IniFile& file);

}  // namespace zorv::settings
