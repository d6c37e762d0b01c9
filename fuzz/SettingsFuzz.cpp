// The settings file reader: any text as the file's content, then written
// out again from what was read.

#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "settings/SettingsXml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = zorv::fuzz::AsText(data, size);
  zorv::settings::SystemDefaults defaults;
  zorv::settings::ThemeList themes;
  zorv::settings::ReadDefaultsSection(text, defaults);
  zorv::settings::ReadThemesSection(text, themes);
  zorv::settings::FormatDefaultsPart(defaults);
  zorv::settings::FormatThemesPart(themes);
  return 0;
}
