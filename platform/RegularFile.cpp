#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zorv::platform {

namespace {

int Refusal(const struct stat& info) {
  if (S_ISREG(info.st_mode))
    return 0;
  return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
}

}  // namespace

int OpenRegularFile(const std::string& path, int& fd) {
  fd = -1;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return errno;
  if (const int refusal = Refusal(info); refusal != 0)
    return refusal;
  // A FIFO put in the file's place since the check would otherwise hold the
  // open up until a writer came.
  const int opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (opened < 0)
    return errno;
  const int error = ::fstat(opened, &info) != 0 ? errno : Refusal(info);
  if (error != 0) {
    ::close(opened);
    return error;
  }
  fd = opened;
  return 0;
}

}  // namespace zorv::platform
