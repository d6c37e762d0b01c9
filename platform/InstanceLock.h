#pragma once
// The system-wide lock that keeps a second copy of the program from running:
// an exclusive flock on a file in a directory that belongs to the user alone.
// The lock is held for the life of the process and never released
// explicitly; the kernel drops it when the process ends, even after a crash,
// so a stale file never blocks a later start.
//
// The directory is $XDG_RUNTIME_DIR, else "zorvik-<uid>" in the temporary
// directory, made with mode 0700. Either must be a real directory owned by
// the user and writable by nobody else, so no other user can hold the lock
// or plant something at its path.

#include <string>
#include <string_view>

namespace zorv::platform {

enum class InstanceLockResult {
  Acquired,       // this process now holds the lock
  HeldElsewhere,  // another process holds it: a copy is already running
  Unavailable,    // no safe lock file could be had; nothing is known
};

// True when `directory` is a directory (not a link to one) owned by this
// user and not writable by its group or by others.
bool IsPrivateDirectory(const std::string& directory);

// Opens `directory` (never through a link) and checks it on the descriptor,
// as IsPrivateDirectory does, so that it cannot be swapped between the check
// and its use. The descriptor (O_CLOEXEC), or -1 with errno: ENOENT when it
// is missing, EPERM when it is there but not private, else open's own.
int OpenPrivateDirectory(const std::string& directory);

// The private directory for the lock, made when it is missing; "" when
// neither choice is a private directory.
std::string InstanceLockDirectory();

// <InstanceLockDirectory()>/<name>.lock, or "" when there is no such
// directory.
std::string InstanceLockPath(std::string_view name);

// Takes an exclusive, non-blocking flock on the lock file at `path`, whose
// directory must be private (IsPrivateDirectory). The lock file must be a
// regular file of this user: anything else at its path (a symbolic link, a
// directory, a file of another owner) is removed and the file made afresh
// with mode 0600. On Acquired the descriptor stays open until the process
// ends; `descriptor`, when given, receives it (tests close it to simulate the
// end of the holder).
InstanceLockResult AcquireInstanceLock(const std::string& path, int* descriptor = nullptr);

}  // namespace zorv::platform
