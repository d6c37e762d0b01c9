#pragma once
// The program-wide appearance values kept in the settings file.

#include <cstdint>
#include <string>

#include "common/Colour.h"

namespace zorv::settings {

// Capacity of the font name fields; a stored name holds one character less.
inline constexpr std::size_t kFontNameCapacity = 32;

struct SystemDefaults {
  std::int32_t defaultNs = 0;  // position in ThemeList of the theme every window uses
  std::uint8_t xpsInstead = 0;
  std::uint8_t noHelpOnStart = 0;
  std::int32_t nVersion = 0;
  std::uint8_t lazyDisplay = 0;
  std::string lNoteFontName;  // list box typeface
  std::int32_t lNoteFontStyle = 0;
  std::int32_t lNoteFontSize = 0;
  Colour nbg = 0;  // copies of the default theme's colours, refreshed at every load
  Colour nfg = 0;
  Colour nborder = 0;
  Colour gbg = 0;
  std::uint8_t noColorSelector = 0;
  Colour uncatBg = kWhite;  // items without a category
  Colour uncatFg = kBlack;
  std::int32_t mouseWheel = 1;  // list rows per wheel notch, 1..20

  bool operator==(const SystemDefaults&) const = default;
};

}  // namespace zorv::settings
