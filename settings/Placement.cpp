/*
 * Translates window states to and from INI keys and corrects positions that no longer suit the
 * screen. RestorePlacement overlays saved values on a state the caller has already filled,
 * FitIntoArea then can pull the result into the available area, and SavePlacement writes it back.
 * Nothing is kept between calls: the file and the state belong to the caller.
 */
#include "settings/Placement.h"

#include <algorithm>

namespace zorv::settings {

namespace {

constexpr std::string_view kMaximize = "Maximize";
constexpr std::string_view kMinimize = "Minimize";
constexpr std::string_view kXPos = "XPos";
constexpr std::string_view kYPos = "YPos";
constexpr std::string_view kWidth = "Width";
constexpr std::string_view kHeight = "Height";

std::string_view YesNo(bool value) {
  return value ? "Yes" : "No";
}

// Reads `key` into `value` when present; otherwise `value` keeps its own.
void ReadIfPresent(const platform::IniFile& file, std::string_view section, std::string_view key,
                   int& value) {
  if (file.HasKey(section, key))
    value = file.ReadInt(section, key);
}

// Removing matters as much as writing: a key left from an earlier save would be picked up by the
// next RestorePlacement.
bool WriteOrRemove(platform::IniFile& file, std::string_view section, std::string_view key,
                   bool write, int value) {
  return write ? file.WriteInt(section, key, value) : file.Remove(section, key);
}

}  // namespace

bool RestorePlacement(const platform::IniFile& file, std::string_view section, WindowState& state) {
  std::string maximize = file.Read(section, kMaximize);
  // Checked before anything is assigned, so a refused section leaves the state untouched.
  if (maximize != "Yes" && maximize != "No")
    return false;
  if (maximize == "No")
    state.maximized = false;
  ReadIfPresent(file, section, kXPos, state.x);
  ReadIfPresent(file, section, kYPos, state.y);
  if (state.resizable) {
    ReadIfPresent(file, section, kWidth, state.width);
    ReadIfPresent(file, section, kHeight, state.height);
  }
  if (maximize == "Yes")
    state.maximized = true;
  state.minimized = false;
  return true;
}

bool FitIntoArea(WindowState& state, const ScreenArea& area, int frameWidth, int frameHeight) {
  // A maximised window takes its size from the screen, so its stored normal geometry is left
  // alone.
  if (state.maximized)
    return false;
  const WindowState before = state;
  if (state.resizable) {
    // The outer max keeps the size at 1 or more when the frame alone fills the area.
    state.width = std::max(1, std::min(state.width, area.width - frameWidth));
    state.height = std::max(1, std::min(state.height, area.height - frameHeight));
  }
  // Largest x that keeps the right edge inside. With area x 0, width 1000, frame 10 and window
  // width 600, it is 390, so a saved x of 700 becomes 390.
  const int right = area.x + area.width - (state.width + frameWidth);
  const int bottom = area.y + area.height - (state.height + frameHeight);
  state.x = std::max(area.x, std::min(state.x, right));
  state.y = std::max(area.y, std::min(state.y, bottom));
  return !(state == before);
}

bool SavePlacement(platform::IniFile& file, std::string_view section, const WindowState& state) {
  const bool normal = !state.maximized && !state.minimized;
  const bool sized = normal && state.resizable;
  bool ok = file.Write(section, kMaximize, YesNo(state.maximized));
  // The write stands before "&& ok", so it still runs after an earlier failure and the remaining
  // keys stay up to date.
  ok = file.Write(section, kMinimize, YesNo(state.minimized)) && ok;
  ok = WriteOrRemove(file, section, kXPos, normal, state.x) && ok;
  ok = WriteOrRemove(file, section, kYPos, normal, state.y) && ok;
  ok = WriteOrRemove(file, section, kWidth, sized, state.width) && ok;
  ok = WriteOrRemove(file, section, kHeight, sized, state.height) && ok;
  return ok;
}

bool HasSavedPosition(const platform::IniFile& file, std::string_view section) {
  return file.HasKey(section, kXPos) || file.HasKey(section, kMaximize);
}

int ReadSplitterPosition(const platform::IniFile& file, std::string_view section,
                         int defaultValue) {
  return file.ReadInt(section, kSplitterKey, defaultValue);
}

bool SaveSplitterPosition(platform::IniFile& file, std::string_view section, int position) {
  return file.WriteInt(section, kSplitterKey, position);
}

bool ClosePlacementFile(platform::IniFile& file) {
  return file.WriteInt("__Dont_Touch_Me__", "Sectors", 0);
}

}  // namespace zorv::settings
