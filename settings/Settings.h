#pragma once
// Loading and saving the settings file "Zorv.xml" and the theme repairs done
// on the way. Messages go to the given sink; status numbers in them are errno
// values (or -1 for a section whose start tag has no closing ">").

#include <string>
#include <string_view>

#include "common/Messages.h"
#include "settings/SettingsContext.h"

namespace zorv::settings {

inline constexpr std::string_view kSettingsFileName = "Zorv.xml";

// installDirectory + "/Zorv.xml" (the directory has no trailing "/").
std::string SettingsFilePath(std::string_view installDirectory);

// Fills the context from the file, or from the defaults when the file does
// not exist (then writes the file at once). Damaged files load what can be
// read; the rest takes the defaults. A file over 16 MiB is read up to that
// size only, which is said once. Leaves the current theme record on
// position defaults.defaultNs.
void LoadSettings(SettingsContext& context, const std::string& settingsPath, MessageSink& messages);

// Writes the defaults and the whole theme list. The old file is replaced only
// once the new one is completely on disk. A file that the last load could not
// read whole (over 16 MiB) is never rewritten; that is said once.
void SaveSettings(SettingsContext& context, const std::string& settingsPath, MessageSink& messages);

// For theme `theme` (1..6, or 0 for all six): fills in the built-in icon,
// wallpaper and colours where the theme asks for them; with `markDefaults`,
// first marks an icon or wallpaper equal to the built-in one as default.
// Keeps the mouse-wheel setting in 1..20. For a theme other than 0, leaves
// the current theme record on it.
void ApplyThemeDefaults(SettingsContext& context, int theme, bool markDefaults);

// Gives themes 1..6 without a name their built-in name; reports a list that
// does not hold nine themes.
void CheckThemeNames(SettingsContext& context, MessageSink& messages);

}  // namespace zorv::settings
