/*
 * Checks how file systems are sorted into storage kinds and which paths count as existing files.
 * The sorting is tested on fixed numbers, so no network mount or optical drive is needed; the
 * lookup by path then asks the real system.
 */
#include "platform/FileSystemType.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/FileExists.h"

namespace zorv::platform {
namespace {

TEST(FileSystemTypeTest, ClassifiesKnownMagicNumbers) {
  struct Case {
    unsigned long magic;
    StorageKind kind;
  };
  const Case cases[] = {
      {0x6969, StorageKind::Network},
      {0xFF534D42, StorageKind::Network},
      {0xFE534D42, StorageKind::Network},
      {0x517B, StorageKind::Network},
      {0x01021997, StorageKind::Network},
      {0x00C36400, StorageKind::Network},
      {0x9660, StorageKind::Optical},
      {0x15013346, StorageKind::Optical},
      {0x01021994, StorageKind::RamDisk},
      {0x858458F6, StorageKind::RamDisk},
      {0xEF53, StorageKind::Local},
      {0x58465342, StorageKind::Local},  // ext4, XFS
      {0x9123683E, StorageKind::Local},
      {0x4D44, StorageKind::Local},      // Btrfs, FAT
      {0x794C7630, StorageKind::Local},  // overlay
      // A signed f_type sign-extends on 64-bit: the low 32 bits decide.
      {0xFFFFFFFFFF534D42UL, StorageKind::Network},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.magic);
    // The last row's low 32 bits are 0xFF534D42, the number of the second row, so both must give
    // Network.
    EXPECT_EQ(StorageKindOfMagic(c.magic), c.kind);
  }
}

TEST(FileSystemTypeTest, AsksTheRealFileSystemAndReportsFailureAsUnknown) {
  EXPECT_NE(StorageKindOf(std::filesystem::current_path().string()), StorageKind::Unknown);
  EXPECT_EQ(StorageKindOf("/no/such/directory/anywhere"), StorageKind::Unknown);
  EXPECT_FALSE(FileSystemMagicOf("/no/such/directory/anywhere").has_value());
}

TEST(FileExistsTest, CountsRegularFilesOnly) {
  // An existing directory must still give false, so the check is about more than existence.
  const std::filesystem::path directory = std::filesystem::temp_directory_path();
  EXPECT_FALSE(FileExists(directory.string()));
  EXPECT_FALSE(FileExists((directory / "zorv-no-such-file").string()));
  // One of the two is enough, since a system may lack either path.
  EXPECT_TRUE(FileExists("/proc/self/status") || FileExists("/etc/hostname"));
}

}  // namespace
}  // namespace zorv::platform
