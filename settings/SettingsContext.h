#pragma once
// Everything the settings file holds plus the current theme record, kept
// together. Each thread that themes windows uses its own context
// (ThreadSettings); a new context holds the initial values: default
// SystemDefaults, an empty ThemeList and a blank current theme.

#include "settings/SystemDefaults.h"
#include "settings/ThemeRecord.h"

namespace zorv::settings {

struct SettingsContext {
  SystemDefaults defaults;
  ThemeList themes;
  // The working copy that windows read the theme from.
  ThemeRecord current;
  // The position `current` was last fetched from (0: none yet); StoreTheme
  // writes back there.
  int currentPosition = 0;
  // False after a load that found the file too large to read whole: saving
  // would then write defaults over what was not read, so it is refused.
  bool fileReadWhole = true;
  bool tooLargeReported = false;  // said once per context
};

// The calling thread's context.
SettingsContext& ThreadSettings();

// Copies the theme at `position` into the current theme record; false (and
// the current record unchanged) when the list has no such position.
bool FetchTheme(SettingsContext& context, int position);
// Copies the current theme record back over the entry it was fetched from;
// false when it was not fetched or that entry is gone.
bool StoreTheme(SettingsContext& context);

}  // namespace zorv::settings
