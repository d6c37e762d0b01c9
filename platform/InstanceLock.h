#pragma once
// The system-wide lock that keeps a second copy of the program from running:
// an exclusive flock on a file in the user's runtime directory. The lock is
// held for the life of the process and never released explicitly; the kernel
// drops it when the process ends, even after a crash, so a stale file never
// blocks a later start.

#include <string>
#include <string_view>

namespace zorv::platform {

enum class InstanceLockResult {
  Acquired,       // this process now holds the lock
  HeldElsewhere,  // another process holds it: a copy is already running
  Unavailable,    // the lock file could not be opened; nothing is known
};

// $XDG_RUNTIME_DIR/<name>.lock, or <temporary directory>/<name>-<uid>.lock
// when the runtime directory is not set.
std::string InstanceLockPath(std::string_view name);

// Opens (creating with mode 0600) the lock file at `path` and takes an
// exclusive, non-blocking flock on it. On Acquired the descriptor stays open
// until the process ends; `descriptor`, when given, receives it (tests close
// it to simulate the end of the holder).
InstanceLockResult AcquireInstanceLock(const std::string& path, int* descriptor = nullptr);

}  // namespace zorv::platform
