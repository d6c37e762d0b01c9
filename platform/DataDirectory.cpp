#include "platform/DataDirectory.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/FileExists.h"
#include "platform/InstallDirectory.h"
#include "platform/InstanceLock.h"

namespace zorv::platform {

std::string UserDataDirectory(const char* xdgDataHome, const char* home) {
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/')
    return InstallDirectoryFrom(xdgDataHome) + "/zorvik";
  if (home == nullptr || home[0] == '\0')
    return {};
  return InstallDirectoryFrom(home) + "/.local/share/zorvik";
}

std::string UserDataDirectory() {
  return UserDataDirectory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

bool IsInstallationDirectory(const std::string& directory,
                             std::span<const std::string_view> markers) {
  for (std::string_view marker : markers) {
    if (FileExists(FileInDirectory(directory, marker)))
      return true;
  }
  return false;
}

DataDirectoryChoice ChooseDataDirectory(const std::string& given, const std::string& current,
                                        const std::string& perUser,
                                        std::span<const std::string_view> markers) {
  if (!given.empty())
    return {given, DataDirectoryRule::Given, {}};
  if (!current.empty() && IsInstallationDirectory(current, markers))
    return {current, DataDirectoryRule::Installation, {}};
  if (perUser.empty())
    return {{}, DataDirectoryRule::None, "neither XDG_DATA_HOME nor HOME is set"};
  const int descriptor = OpenPrivateDirectory(perUser);
  if (descriptor < 0) {
    return {{},
            DataDirectoryRule::None,
            errno == ENOENT  ? perUser + " does not exist"
            : errno == EPERM ? perUser + " is not a directory of yours that only you can write to"
                             : perUser + ": " + std::strerror(errno)};
  }
  close(descriptor);
  return {perUser, DataDirectoryRule::PerUser, {}};
}

}  // namespace zorv::platform
