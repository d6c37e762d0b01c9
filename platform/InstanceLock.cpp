#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace zorv::platform {

namespace {

// Attempts to replace what is at the lock path.
constexpr int kLockFileAttempts = 3;

bool IsPrivate(const struct stat& info) {
  return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 022) == 0;
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0)
      close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Opens the lock file named `name` in the directory `dir` when it is there
// and a regular file of this user; -1 otherwise, with errno EEXIST when
// something else stands at the path. O_CLOEXEC keeps the lock out of
// programs we start (a manual viewer would otherwise hold it after we exit);
// O_NOFOLLOW never follows a link; O_NONBLOCK keeps a FIFO from hanging.
int OpenOwnLockFile(int dir, const char* name) {
  int fd = openat(dir, name, O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return errno == ENOENT ? -1 : (errno = EEXIST, -1);
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid())
    return fd;
  close(fd);
  errno = EEXIST;
  return -1;
}

// Removes whatever stands at `name` in the private directory.
bool RemoveEntry(int dir, const std::string& directory, const char* name) {
  struct stat info {};
  if (fstatat(dir, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT;
  if (S_ISDIR(info.st_mode)) {
    // The directory is private, so what lies below the name is ours.
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(directory) / name, error);
    return !error;
  }
  return unlinkat(dir, name, 0) == 0 || errno == ENOENT;
}

// Holds an exclusive flock on the directory while it lives, so that two
// copies starting together never remove the lock file the other just made.
class DirectoryGuard {
 public:
  explicit DirectoryGuard(int dir) : dir_(dir) {
    int status;
    do {
      status = flock(dir_, LOCK_EX);
    } while (status != 0 && errno == EINTR);
  }
  ~DirectoryGuard() { flock(dir_, LOCK_UN); }
  DirectoryGuard(const DirectoryGuard&) = delete;
  DirectoryGuard& operator=(const DirectoryGuard&) = delete;

 private:
  int dir_;
};

// The lock file in `dir`: a fresh one, or the one there when it is a regular
// file of this user. Anything else is removed and the file made afresh, with
// the directory locked so that only bad entries are ever removed.
int OpenLockFile(int dir, const std::string& directory, const char* name) {
  const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(dir, name, flags, 0600);
  if (fd >= 0 || errno != EEXIST)
    return fd;
  fd = OpenOwnLockFile(dir, name);
  if (fd >= 0)
    return fd;
  if (errno != EEXIST) {  // removed in between: make it
    fd = openat(dir, name, flags, 0600);
    if (fd >= 0 || errno != EEXIST)
      return fd;
  }
  const DirectoryGuard guard(dir);
  for (int attempt = 0; attempt < kLockFileAttempts; ++attempt) {
    fd = OpenOwnLockFile(dir, name);
    if (fd >= 0)
      return fd;
    if (errno == EEXIST && !RemoveEntry(dir, directory, name))
      return -1;
    fd = openat(dir, name, flags, 0600);
    if (fd >= 0 || errno != EEXIST)
      return fd;
  }
  return -1;
}

}  // namespace

bool IsPrivateDirectory(const std::string& directory) {
  struct stat info {};
  return lstat(directory.c_str(), &info) == 0 && IsPrivate(info);
}

int OpenPrivateDirectory(const std::string& directory) {
  Descriptor dir(open(directory.empty() ? "." : directory.c_str(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.Get() < 0)
    return errno == ELOOP || errno == ENOTDIR ? (errno = EPERM, -1) : -1;
  struct stat info {};
  if (fstat(dir.Get(), &info) != 0)
    return -1;
  if (!IsPrivate(info)) {
    errno = EPERM;
    return -1;
  }
  return dir.Release();
}

std::string InstanceLockDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0' && IsPrivateDirectory(runtime))
    return runtime;
  std::error_code error;
  std::string temporary = std::filesystem::temp_directory_path(error).string();
  if (error || temporary.empty())
    temporary = "/tmp";
  const std::string own = temporary + "/zorvik-" + std::to_string(geteuid());
  // mkdir fails on anything already there, which must then pass the check.
  mkdir(own.c_str(), 0700);
  return IsPrivateDirectory(own) ? own : std::string();
}

std::string InstanceLockPath(std::string_view name) {
  const std::string directory = InstanceLockDirectory();
  if (directory.empty())
    return {};
  return directory + "/" + std::string(name) + ".lock";
}

InstanceLockResult AcquireInstanceLock(const std::string& path, int* descriptor) {
  const std::filesystem::path lockPath(path);
  const std::string name = lockPath.filename().string();
  const std::string directory = lockPath.parent_path().string();
  if (path.empty() || name.empty())
    return InstanceLockResult::Unavailable;
  // The directory is checked through the descriptor the file is opened in,
  // so it cannot be swapped between the check and the open.
  Descriptor dir(OpenPrivateDirectory(directory));
  if (dir.Get() < 0)
    return InstanceLockResult::Unavailable;
  Descriptor fd(OpenLockFile(dir.Get(), directory, name.c_str()));
  if (fd.Get() < 0)
    return InstanceLockResult::Unavailable;
  int status;
  do {
    status = flock(fd.Get(), LOCK_EX | LOCK_NB);
  } while (status != 0 && errno == EINTR);
  if (status != 0)
    return errno == EWOULDBLOCK ? InstanceLockResult::HeldElsewhere
                                : InstanceLockResult::Unavailable;
  const int held = fd.Release();
  if (descriptor != nullptr)
    *descriptor = held;
  return InstanceLockResult::Acquired;
}

}  // namespace zorv::platform
