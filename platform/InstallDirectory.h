#pragma once
// The installation directory: the current working directory at launch with
// one trailing '/' removed, so the root "/" becomes the empty text and the
// settings file is "/Zorv.xml".

#include <string>
#include <string_view>

namespace zorv::platform {

// The process's current working directory ("" when it cannot be read).
std::string CurrentDirectory();

// `directory` with one trailing '/' removed.
std::string InstallDirectoryFrom(std::string_view directory);

// InstallDirectoryFrom(CurrentDirectory()).
std::string InstallDirectory();

// directory + "/" + name.
std::string FileInDirectory(std::string_view directory, std::string_view name);

}  // namespace zorv::platform
