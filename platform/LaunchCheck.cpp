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
  // A lock that cannot be created at all (no writable runtime directory)
  // does not stop the program: only a copy known to be running does.
  if (probes.acquireInstanceLock() == InstanceLockResult::HeldElsewhere) {
    return LaunchDecision{LaunchVerdict::SecondCopy, {}};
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
