#pragma once
// The checks that run before anything else when the program starts: one copy
// only, started from its installation directory, and that directory on local
// storage. The operating-system questions are probes so that every branch can
// be exercised without a second process or a network mount.

#include <functional>
#include <string>

#include "common/Messages.h"
#include "platform/FileSystemType.h"
#include "platform/InstanceLock.h"

namespace zorv::platform {

inline constexpr char kInstanceLockName[] = "Zorvik";
inline constexpr char kProgramFileName[] = "Zorv";
inline constexpr char kLaunchMessageTitle[] = "Error!";
inline constexpr char kWrongDirectoryText[] =
    "Zorvik may only be launched from the installation directory!";
inline constexpr char kNoLockText[] =
    "Zorvik cannot make sure that only one copy runs:|no lock file could be made in a "
    "directory that only you can write to.||Set XDG_RUNTIME_DIR to such a directory.";
inline constexpr char kWrongStorageText[] =
    "Zorvik may only be launched from |a local fixed drive or |local removable drive";

struct LaunchProbes {
  std::function<InstanceLockResult()> acquireInstanceLock;
  std::function<std::string()> currentDirectory;  // "" when it cannot be read
  std::function<bool(const std::string& path)> fileExists;
  std::function<StorageKind(const std::string& directory)> storageKind;
};

// The real probes: the "Zorvik" lock in the user's private directory,
// getcwd, stat and statfs.
LaunchProbes SystemLaunchProbes();

enum class LaunchVerdict {
  Accepted,
  SecondCopy,      // ends silently
  NoLock,          // no safe lock could be had: the message was shown, exit code 1
  WrongDirectory,  // the launch message was shown
  WrongStorage,    // the launch message was shown
};

struct LaunchDecision {
  LaunchVerdict verdict = LaunchVerdict::Accepted;
  std::string installDirectory;  // set when accepted
};

// Runs the checks in order and shows the launch message through `messages`
// when a check refuses. Opens and creates nothing but the lock file (and its
// private directory).
LaunchDecision CheckLaunch(const LaunchProbes& probes, MessageSink& messages);

}  // namespace zorv::platform
