#pragma once
// What kind of storage a directory lives on, from the file system's type as
// statfs reports it. The program refuses to run from network file systems,
// optical media and RAM disks.

#include <optional>
#include <string>

namespace zorv::platform {

enum class StorageKind {
  Local,    // local fixed or removable storage, or any type not listed
  Network,  // NFS, SMB/CIFS, 9P, AFS, Ceph, Coda, NCP, Lustre
  Optical,  // ISO 9660, UDF
  RamDisk,  // tmpfs, ramfs
  Unknown,  // statfs failed
};

// Classifies a statfs f_type value.
StorageKind StorageKindOfMagic(unsigned long magic);

// The statfs f_type of the file system holding `path`, or nothing on failure.
std::optional<unsigned long> FileSystemMagicOf(const std::string& path);

// StorageKindOfMagic(FileSystemMagicOf(path)), Unknown when statfs fails.
StorageKind StorageKindOf(const std::string& path);

}  // namespace zorv::platform
