#include "platform/InstanceLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/FileExists.h"

namespace zorv::platform {
namespace {

namespace fs = std::filesystem;

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() /
                 ("zorv-lock-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(directory_);
    path_ = (directory_ / "Zorvik.lock").string();
  }
  void TearDown() override { fs::remove_all(directory_); }

  fs::path directory_;
  std::string path_;
};

// flock locks belong to the open file description, so two opens in one
// process behave like two processes.
TEST_F(InstanceLockTest, SecondHolderIsRefusedUntilTheFirstEnds) {
  int first = -1;
  ASSERT_EQ(AcquireInstanceLock(path_, &first), InstanceLockResult::Acquired);
  EXPECT_EQ(AcquireInstanceLock(path_), InstanceLockResult::HeldElsewhere);

  close(first);  // what the kernel does when the holder exits or crashes
  int second = -1;
  EXPECT_EQ(AcquireInstanceLock(path_, &second), InstanceLockResult::Acquired);
  close(second);
}

TEST_F(InstanceLockTest, LockFileIsPrivateToTheUserAndStaleFilesDoNotBlock) {
  int fd = -1;
  ASSERT_EQ(AcquireInstanceLock(path_, &fd), InstanceLockResult::Acquired);
  struct stat info {};
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  close(fd);

  // The file stays behind after the holder ends; it must not count as a lock.
  ASSERT_TRUE(FileExists(path_));
  EXPECT_EQ(AcquireInstanceLock(path_, &fd), InstanceLockResult::Acquired);
  close(fd);
}

TEST_F(InstanceLockTest, MissingDirectoryIsUnavailableNotHeld) {
  EXPECT_EQ(AcquireInstanceLock((directory_ / "missing" / "Zorvik.lock").string()),
            InstanceLockResult::Unavailable);
}

TEST(InstanceLockPathTest, UsesTheRuntimeDirectoryElseTheTemporaryOneWithTheUserId) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  const std::optional<std::string> previous =
      saved ? std::optional<std::string>(saved) : std::nullopt;

  setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
  EXPECT_EQ(InstanceLockPath("Zorvik"), "/run/user/1234/Zorvik.lock");

  unsetenv("XDG_RUNTIME_DIR");
  const std::string fallback = InstanceLockPath("Zorvik");
  EXPECT_EQ(fs::path(fallback).filename().string(), "Zorvik-" + std::to_string(getuid()) + ".lock");

  if (previous) {
    setenv("XDG_RUNTIME_DIR", previous->c_str(), 1);
  }
}

}  // namespace
}  // namespace zorv::platform
