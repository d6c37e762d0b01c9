#pragma once
// File existence as the program's checks mean it: a regular file (or a link
// to one) at the path. Directories do not count.

#include <string>

namespace zorv::platform {

bool FileExists(const std::string& path);

}  // namespace zorv::platform
