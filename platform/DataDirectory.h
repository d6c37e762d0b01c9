#pragma once
// Where the programs find the user's data files when they are not started in
// an installation directory: the per-user directory that the launcher makes,
// ${XDG_DATA_HOME:-$HOME/.local/share}/zorvik. It is used only when it is a
// real directory of this user that nobody else can write to, checked on the
// opened descriptor as the instance lock checks its own directory, and when,
// as the launcher demands, no other user can replace it: every directory
// above it is root's or this user's and not writable by others (unless
// sticky).

#include <span>
#include <string>
#include <string_view>

namespace zorv::platform {

// The per-user data directory from the two variables (either may be null):
// XDG_DATA_HOME when it is an absolute path (an empty or relative one is
// ignored, by the XDG base directory rules), else $HOME/.local/share; then
// "/zorvik". "" when neither gives a directory.
std::string UserDataDirectory(const char* xdgDataHome, const char* home);

// The same from the process's environment.
std::string UserDataDirectory();

// True when `directory` holds one of the files `markers` names (the program
// file, the token files): it is an installation directory.
bool IsInstallationDirectory(const std::string& directory,
                             std::span<const std::string_view> markers);

enum class DataDirectoryRule {
  Given,         // chosen on the command line
  Installation,  // the current directory holds the program or its files
  PerUser,       // the per-user data directory
  None,          // neither: see `problem`
};

struct DataDirectoryChoice {
  std::string directory;  // "" with DataDirectoryRule::None
  DataDirectoryRule rule = DataDirectoryRule::None;
  std::string problem;  // why the per-user directory was not taken, or ""
};

// The data directory: `given` when it is not empty; else `current` when it
// is an installation directory; else `perUser` when it exists and is
// private; else none, with the reason in `problem`.
DataDirectoryChoice ChooseDataDirectory(const std::string& given, const std::string& current,
                                        const std::string& perUser,
                                        std::span<const std::string_view> markers);

}  // namespace zorv::platform
