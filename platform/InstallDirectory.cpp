/*
 * Turns the working directory into the prefix that file paths are built from: one trailing slash
 * is dropped, and FileInDirectory puts one back when it joins a name.
 */
#include "platform/InstallDirectory.h"

#include <unistd.h>

#include <climits>
#include <vector>

namespace zorv::platform {

std::string CurrentDirectory() {
  std::vector<char> buffer(PATH_MAX + 1);
  if (getcwd(buffer.data(), buffer.size()) == nullptr)
    return {};
  return std::string(buffer.data());
}

std::string InstallDirectoryFrom(std::string_view directory) {
  // Just one slash goes: "/opt/x//" becomes "/opt/x/".
  if (!directory.empty() && directory.back() == '/')
    directory.remove_suffix(1);
  return std::string(directory);
}

std::string InstallDirectory() {
  return InstallDirectoryFrom(CurrentDirectory());
}

std::string FileInDirectory(std::string_view directory, std::string_view name) {
  std::string path(directory);
  path += '/';
  path += name;
  return path;
}

}  // namespace zorv::platform
