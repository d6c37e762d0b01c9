#include "platform/LaunchCheck.h"

#include "platform/FileExists.h"
#include "platform/InstallDirectory.h"

namespace zorv::platform {

namespace {

bool IsRefusedStorage(StorageKind kind) {
  return kind == StorageKind::Network || kind == StorageKind::Optical ||
         kind == StorageKind::RamDisk;
}

LaunchDecision Refuse(LaunchVerdict verdict, const char* text, MessageSink& messages) {
  messages.Show(Message{kLaunchMessageTitle, text, MessageIcon::Information});
  return LaunchDecision{verdict, {}};
}

}  // namespace

LaunchProbes SystemLaunchProbes() {
  LaunchProbes probes;
  probes.acquireInstanceLock = [] {
    return AcquireInstanceLock(InstanceLockPath(kInstanceLockName));
  };
  probes.currentDirectory = [] { return CurrentDirectory(); };
  probes.fileExists = [](const std::string& path) { return FileExists(path); };
  probes.storageKind = [](const std::string& directory) { return StorageKindOf(directory); };
  return probes;
}

LaunchDecision CheckLaunch(const LaunchProbes& probes, MessageSink& messages) {
  // Running without the lock would let a second copy run beside this one,
  // so a lock that cannot be had at all stops the program, with a word why.
  switch (probes.acquireInstanceLock()) {
    case InstanceLockResult::HeldElsewhere:
      return LaunchDecision{LaunchVerdict::SecondCopy, {}};
    case InstanceLockResult::Unavailable:
      return Refuse(LaunchVerdict::NoLock, kNoLockText, messages);
    case InstanceLockResult::Acquired:
      break;
  }

  // A directory that cannot be read (deleted under us) cannot hold the
  // program file either.
  const std::string current = probes.currentDirectory();
  const std::string install = InstallDirectoryFrom(current);
  if (current.empty() || !probes.fileExists(FileInDirectory(install, kProgramFileName))) {
    return Refuse(LaunchVerdict::WrongDirectory, kWrongDirectoryText, messages);
  }

  // The root "/" has the empty installation directory; ask about "/" itself.
  if (IsRefusedStorage(probes.storageKind(install.empty() ? "/" : install))) {
    return Refuse(LaunchVerdict::WrongStorage, kWrongStorageText, messages);
  }
  return LaunchDecision{LaunchVerdict::Accepted, install};
}

}  // namespace zorv::platform
