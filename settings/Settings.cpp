#include "settings/Settings.h"

#include <sys/stat.h>

#include "common/Latin1.h"
#include "platform/IniFile.h"
#include "platform/InstallDirectory.h"
#include "settings/SettingsXml.h"

namespace zorv::settings {

namespace {

// A settings file is a few kilobytes; a larger file is foreign and only its
// start is looked at, and it is never rewritten.
constexpr std::size_t kSettingsReadLimit = 16u << 20;

void ReportNotReadWhole(SettingsContext& context, const std::string& settingsPath,
                        MessageSink& messages) {
  if (context.tooLargeReported)
    return;
  context.tooLargeReported = true;
  messages.Show({"Settings",
                 "The file " + settingsPath + " is larger than " +
                     std::to_string(kSettingsReadLimit >> 20) +
                     " MiB, so it was not read whole.|It is left as it is, and "
                     "settings are not saved in it.",
                 MessageIcon::Warning});
}

bool IsBlankText(const std::string& text) {
  return TrimTrailingSpaces(text).empty();
}

void ShowStatus(MessageSink& messages, std::string_view prefix, int status) {
  messages.Show({"", std::string(prefix) + std::to_string(status), MessageIcon::Information});
}

// stat needs no read permission on the file itself, so an unreadable settings file still counts as
// existing. LoadSettings then reports the read error instead of writing a first file over it.
bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

// Defaults for fields that are 0 or blank after reading (or after clearing
// on the first run), in this order.
void ApplySystemDefaults(SystemDefaults& defaults) {
  // Only positions 1..6 are themes a user can pick; anything else (a damaged
  // file) would leave the windows on a theme without colours or icon.
  if (defaults.defaultNs < 1 || defaults.defaultNs > kUserThemeCount)
    defaults.defaultNs = 1;
  if (IsBlankText(defaults.lNoteFontName))
    defaults.lNoteFontName = "Arial";
  if (defaults.lNoteFontStyle == 0)
    defaults.lNoteFontStyle = 400;
  if (defaults.lNoteFontSize == 0)
    defaults.lNoteFontSize = 8;
  // UNCAT:FG and NFG: 0 stays 0.
  if (defaults.uncatBg == 0)
    defaults.uncatBg = kWhite;
  if (defaults.nbg == 0)
    defaults.nbg = kWhite;
}

// Leaves the current record on the last theme it could fetch.
void RepairThemes(SettingsContext& context) {
  for (int position = 1; position <= kUserThemeCount; ++position) {
    if (!FetchTheme(context, position))
      continue;
    ThemeRecord& theme = context.current;
    // The position in the list decides the number, whatever the file said.
    theme.id = position;
    // Text in the colour of its background would be invisible. The flag makes ApplyThemeDefaults
    // replace both colours later in the load.
    if (theme.fg == theme.bg)
      theme.useDefaultColors = 1;
    if (IsBlankText(theme.fontName))
      theme.fontName = "Arial";
    if (theme.fontStyle == 0)
      theme.fontStyle = 400;
    if (theme.fontSize == 0)
      theme.fontSize = 8;
    if (IsBlankText(theme.ffontName))
      theme.ffontName = "Courier New";
    if (theme.ffontStyle == 0)
      theme.ffontStyle = 400;
    if (theme.ffontSize == 0)
      theme.ffontSize = 8;
    StoreTheme(context);
  }
}

// The three flags leave icon, wallpaper and colours to ApplyThemeDefaults, and the empty name to
// CheckThemeNames. Both work on the user themes only.
ThemeRecord DefaultTheme(int number) {
  ThemeRecord theme;
  theme.id = number;
  theme.useDefaultColors = 1;
  theme.defaultWallpaper = 1;
  theme.defaultIcon = 1;
  theme.fontName = "Arial";
  theme.fontStyle = 400;
  theme.fontSize = 8;
  theme.ffontName = "Courier New";
  theme.ffontStyle = 400;
  theme.ffontSize = 10;
  return theme;
}

void RebuildThemes(SettingsContext& context, MessageSink& messages) {
  // Dropping what was read keeps damaged entries from mixing with the defaults. If an append
  // fails, the list stays short and CheckThemeNames reports it.
  context.themes.Clear();
  for (int number = 1; number <= kThemeCount; ++number) {
    std::string error;
    if (!context.themes.Append(DefaultTheme(number), &error)) {
      messages.Show({"Loading settings", "Error loading default user settings||" + error,
                     MessageIcon::Information});
      return;
    }
  }
}

}  // namespace

std::string SettingsFilePath(std::string_view installDirectory) {
  return platform::FileInDirectory(installDirectory, kSettingsFileName);
}

void LoadSettings(SettingsContext& context, const std::string& settingsPath,
                  MessageSink& messages) {
  SystemDefaults& defaults = context.defaults;
  const bool exists = FileExists(settingsPath);

  std::string text;
  int readStatus = 0;
  context.fileReadWhole = true;
  if (exists) {
    // One byte over the limit tells a file of exactly the limit from a
    // longer one.
    platform::ReadFileBytes(settingsPath, text, kSettingsReadLimit + 1, &readStatus);
    if (text.size() > kSettingsReadLimit) {
      text.resize(kSettingsReadLimit);
      context.fileReadWhole = false;
      ReportNotReadWhole(context, settingsPath, messages);
    }
    int status = readStatus != 0 ? readStatus : ReadDefaultsSection(text, defaults);
    if (status != 0)
      ShowStatus(messages, "MyXML.Load 1 Error = ", status);
  } else {
    defaults = SystemDefaults{};
    defaults.uncatBg = 0;
    defaults.mouseWheel = 0;
    defaults.nVersion = 0;
  }
  ApplySystemDefaults(defaults);

  if (exists) {
    context.themes.Clear();
    int status = readStatus != 0 ? readStatus : ReadThemesSection(text, context.themes);
    if (status != 0)
      ShowStatus(messages, "MyXML.Load 2 Error = ", status);
    if (context.themes.Count() == kThemeCount) {
      RepairThemes(context);
    } else {
      RebuildThemes(context, messages);
    }
  } else {
    RebuildThemes(context, messages);
  }

  ApplyThemeDefaults(context, 0, true);
  // The first file is written before the names are filled in, so it holds
  // empty names until the configuration window saves them.
  if (!exists)
    SaveSettings(context, settingsPath, messages);

  if (FetchTheme(context, defaults.defaultNs)) {
    defaults.nfg = context.current.fg;
    defaults.nbg = context.current.bg;
    defaults.nborder = context.current.border;
  }
  CheckThemeNames(context, messages);
  ApplyThemeDefaults(context, defaults.defaultNs, true);
}

void SaveSettings(SettingsContext& context, const std::string& settingsPath,
                  MessageSink& messages) {
  if (!context.fileReadWhole) {
    ReportNotReadWhole(context, settingsPath, messages);
    return;
  }
  platform::AtomicFileWriter writer(settingsPath);
  int status =
      writer.Status() != 0 ? writer.Status() : writer.Append(FormatDefaultsPart(context.defaults));
  if (status != 0)
    ShowStatus(messages, "MyXML.Save 1 Error = ", status);

  // After a failure of the first part the writer keeps its status, so the
  // second part reports it as well and the old file stays in place.
  status = writer.Append(FormatThemesPart(context.themes));
  if (status == 0)
    status = writer.Commit();
  if (status != 0)
    ShowStatus(messages, "MyXML.Save 2 Error = ", status);
}

void ApplyThemeDefaults(SettingsContext& context, int theme, bool markDefaults) {
  if (!context.themes.Empty()) {
    for (int position = 1; position <= kUserThemeCount; ++position) {
      if (theme != 0 && theme != position)
        continue;
      if (!FetchTheme(context, position))
        continue;
      // Dereferenced unchecked, which relies on the loop staying within the user themes.
      const BuiltInTheme& builtIn = *BuiltInThemeAt(position);
      ThemeRecord& record = context.current;
      record.id = position;
      // Marking comes before filling, so an icon that merely equals the built-in one is from now
      // on treated as the default.
      if (markDefaults && TrimTrailingSpaces(record.icon) == builtIn.icon)
        record.defaultIcon = 1;
      if (markDefaults && TrimTrailingSpaces(record.wallpaper) == builtIn.wallpaper) {
        record.defaultWallpaper = 1;
      }
      if (record.defaultIcon == 1 || IsBlankText(record.icon))
        record.icon = builtIn.icon;
      if (record.defaultWallpaper == 1 || IsBlankText(record.wallpaper)) {
        record.tileWallpaper = 0;
        record.wallpaper = builtIn.wallpaper;
      }
      if (record.useDefaultColors == 1) {
        // The border colour is the user's even with the built-in colours.
        record.bg = builtIn.background;
        record.fg = kBlack;
        // Copies the background assigned just above, so the grid matches the built-in colour and
        // not the user's.
        record.browseGrid = record.bg;
        record.browseGridF = kBlack;
        record.browseTitlesTrans = 0;
        record.browseTransparent = 0;
        record.revText = kBlack;
        record.reverseText = 0;
      }
      StoreTheme(context);
    }
  }
  // Done even for an empty theme list. Values out of range go to 1 and not to the nearest bound:
  // 25 becomes 1, not 20.
  if (context.defaults.mouseWheel < 1 || context.defaults.mouseWheel > 20) {
    context.defaults.mouseWheel = 1;
  }
  // Also reaches positions above the user themes, which the loop skips.
  if (theme != 0)
    FetchTheme(context, theme);
}

void CheckThemeNames(SettingsContext& context, MessageSink& messages) {
  if (context.themes.Count() != kThemeCount) {
    messages.Show({"", "NSettings Error", MessageIcon::Information});
  }
  for (int position = 1; position <= kUserThemeCount; ++position) {
    // The name is examined only after a successful fetch; otherwise the current record would still
    // be the previous theme.
    if (!FetchTheme(context, position) || !IsBlankText(context.current.nname))
      continue;
    context.current.nname = BuiltInThemeAt(position)->name;
    StoreTheme(context);
  }
}

}  // namespace zorv::settings
