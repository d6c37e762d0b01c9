#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace zorv::platform {

std::string InstanceLockPath(std::string_view name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') {
    return std::string(runtime) + "/" + std::string(name) + ".lock";
  }
  std::error_code error;
  std::string temporary = std::filesystem::temp_directory_path(error).string();
  if (error || temporary.empty())
    temporary = "/tmp";
  return temporary + "/" + std::string(name) + "-" + std::to_string(getuid()) + ".lock";
}

InstanceLockResult AcquireInstanceLock(const std::string& path, int* descriptor) {
  // O_CLOEXEC keeps the lock out of programs we start (a manual viewer would
  // otherwise hold it after we exit). O_NOFOLLOW refuses a planted symlink.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return InstanceLockResult::Unavailable;
  int status;
  do {
    status = flock(fd, LOCK_EX | LOCK_NB);
  } while (status != 0 && errno == EINTR);
  if (status != 0) {
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? InstanceLockResult::HeldElsewhere : InstanceLockResult::Unavailable;
  }
  if (descriptor != nullptr)
    *descriptor = fd;
  return InstanceLockResult::Acquired;
}

}  // namespace zorv::platform
