#include "platform/FileSystemType.h"

#include <sys/vfs.h>

namespace zorv::platform {

namespace {

// statfs f_type values (linux/magic.h and the file systems' own headers).
struct MagicKind {
  unsigned long magic;
  StorageKind kind;
};

constexpr MagicKind kKnownMagics[] = {
    {0x6969, StorageKind::Network},      // NFS
    {0x517B, StorageKind::Network},      // SMB
    {0xFE534D42, StorageKind::Network},  // SMB2
    {0xFF534D42, StorageKind::Network},  // CIFS
    {0x01021997, StorageKind::Network},  // 9P
    {0x5346414F, StorageKind::Network},  // AFS
    {0x6B414653, StorageKind::Network},  // kAFS
    {0x00C36400, StorageKind::Network},  // Ceph
    {0x73757245, StorageKind::Network},  // Coda
    {0x564C, StorageKind::Network},      // NCP
    {0x0BD00BD0, StorageKind::Network},  // Lustre
    {0x9660, StorageKind::Optical},      // ISO 9660
    {0x15013346, StorageKind::Optical},  // UDF
    {0x01021994, StorageKind::RamDisk},  // tmpfs
    {0x858458F6, StorageKind::RamDisk},  // ramfs
};

}  // namespace

StorageKind StorageKindOfMagic(unsigned long magic) {
  // f_type is a signed word on some architectures; compare the low 32 bits.
  const unsigned long low = magic & 0xFFFFFFFFUL;
  for (const MagicKind& known : kKnownMagics) {
    if (known.magic == low)
      return known.kind;
  }
  return StorageKind::Local;
}

std::optional<unsigned long> FileSystemMagicOf(const std::string& path) {
  struct statfs info {};
  if (statfs(path.c_str(), &info) != 0)
    return std::nullopt;
  return static_cast<unsigned long>(info.f_type);
}

StorageKind StorageKindOf(const std::string& path) {
  const std::optional<unsigned long> magic = FileSystemMagicOf(path);
  return magic ? StorageKindOfMagic(*magic) : StorageKind::Unknown;
}

}  // namespace zorv::platform
