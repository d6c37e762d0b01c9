/*
 * Asks stat, which follows links, and takes any failure as absence.
 */
#include "platform/FileExists.h"

#include <sys/stat.h>

namespace zorv::platform {

bool FileExists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace zorv::platform
