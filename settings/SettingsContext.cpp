/*
 * Keeps one context per thread and copies themes between its list and its current record.
 */
#include "settings/SettingsContext.h"

namespace zorv::settings {

SettingsContext& ThreadSettings() {
  thread_local SettingsContext context;
  return context;
}

bool FetchTheme(SettingsContext& context, int position) {
  if (!context.themes.Get(position, context.current))
    return false;
  // Set only on success, so record and position stay paired.
  context.currentPosition = position;
  return true;
}

bool StoreTheme(SettingsContext& context) {
  return context.themes.Put(context.currentPosition, context.current);
}

}  // namespace zorv::settings
