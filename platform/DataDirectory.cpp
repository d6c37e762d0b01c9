#include "platform/DataDirectory.h"

#include <sys/stat.h>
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

namespace {

// Why another user could replace `directory`, whose real path is `physical`,
// by changing one of the directories above it: one that is not root's or
// this user's, or that others may write to and is not sticky (a sticky /tmp
// of root lets others add entries but not move ours). "" when none can.
std::string WhyReplaceable(const std::string& directory, const std::string& physical) {
  std::string path = "/";
  std::size_t next = 1;
  while (true) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
      return "cannot examine " + path;
    if (info.st_uid != 0 && info.st_uid != geteuid())
      return std::string(path)
          .append(" belongs to another user, who could replace ")
          .append(directory);
    if ((info.st_mode & 022) != 0 && (info.st_mode & S_ISVTX) == 0)
      return std::string("other users can write to ")
          .append(path)
          .append(" and could replace ")
          .append(directory);
    const std::size_t end = physical.find('/', next);
    if (end == std::string::npos)
      return {};  // `path` is the parent; the directory itself was checked
    path = physical.substr(0, end);
    next = end + 1;
  }
}

}  // namespace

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
  // The way to it, as the launcher checks it: the directories above the one
  // that was opened.
  std::string problem;
  char* physical = realpath(perUser.c_str(), nullptr);
  struct stat opened {
  }, named{};
  if (physical == nullptr || fstat(descriptor, &opened) != 0 || stat(physical, &named) != 0 ||
      opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
    problem = perUser + " changed while it was examined";
  } else {
    problem = WhyReplaceable(perUser, physical);
  }
  std::free(physical);
  close(descriptor);
  if (!problem.empty())
    return {{}, DataDirectoryRule::None, problem};
  return {perUser, DataDirectoryRule::PerUser, {}};
}

}  // namespace zorv::platform
