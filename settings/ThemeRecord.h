#pragma once
// A theme (colours, note fonts, icon, wallpaper, browse options) and the list
// of the nine themes, addressed by position 1..9.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/Colour.h"

namespace zorv::settings {

// Capacities of the text fields; a stored value holds one character less.
inline constexpr std::size_t kPathCapacity = 255;
inline constexpr std::size_t kThemeNameCapacity = 37;
inline constexpr std::size_t kThemeFontNameCapacity = 32;

struct ThemeRecord {
  std::int32_t id = 0;  // equals the position in ThemeList
  std::uint8_t browseTitlesTrans = 0;
  Colour browseGrid = 0;   // browse heading background
  Colour browseGridF = 0;  // browse heading text
  std::uint8_t browseTransparent = 0;
  std::uint8_t useDefaultColors = 0;
  std::uint8_t defaultWallpaper = 0;
  std::uint8_t tileWallpaper = 0;
  std::string wallpaper;  // "~name" is a built-in image, anything else a file path
  std::uint8_t reverseText = 0;
  Colour revText = 0;  // alternate text colour
  std::string icon;
  std::uint8_t defaultIcon = 0;
  std::string nname;  // name shown to the user
  Colour bg = 0;
  Colour fg = 0;
  Colour border = 0;
  std::string fontName;  // proportional note font
  std::int32_t fontStyle = 0;
  std::int32_t fontSize = 0;
  std::string ffontName;  // fixed-pitch note font
  std::int32_t ffontStyle = 0;
  std::int32_t ffontSize = 0;

  bool operator==(const ThemeRecord&) const = default;
};

// The list holds exactly this many records once loaded; positions 1..6 are
// the user's themes, 7..9 are kept with default values.
inline constexpr int kThemeCount = 9;
inline constexpr int kUserThemeCount = 6;

// The built-in look of user theme positions 1..6.
struct BuiltInTheme {
  std::string_view name;
  std::string_view icon;
  std::string_view wallpaper;
  Colour background;
};
// Position 1..6; nullptr for any other position.
const BuiltInTheme* BuiltInThemeAt(int position);

class ThemeList {
 public:
  int Count() const { return static_cast<int>(records_.size()); }
  bool Empty() const { return records_.empty(); }
  void Clear() { records_.clear(); }

  // Appends a record; false (with a reason in `error` when given) when memory
  // runs out.
  bool Append(const ThemeRecord& record, std::string* error = nullptr);
  // Copies the record at `position` (1-based); false when there is none.
  bool Get(int position, ThemeRecord& record) const;
  // Overwrites the record at `position`; false when there is none.
  bool Put(int position, const ThemeRecord& record);

  const std::vector<ThemeRecord>& Records() const { return records_; }

  bool operator==(const ThemeList&) const = default;

 private:
  std::vector<ThemeRecord> records_;
};

}  // namespace zorv::settings
