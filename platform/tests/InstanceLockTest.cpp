#include "platform/InstanceLock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// Whatever stands at the lock path in the private directory, the lock file
// is made afresh there and the single-copy rule still holds.
TEST_F(InstanceLockTest, AnythingButOurOwnFileAtTheLockPathIsReplaced) {
  const fs::path elsewhere = directory_ / "elsewhere";
  fs::create_directories(elsewhere);
  const std::string victim = (elsewhere / "victim").string();
  struct Case {
    const char* label;
    std::function<bool(const std::string& path)> plant;
  };
  const Case cases[] = {
      {"symbolic link to a file",
       [&](const std::string& path) {
         std::ofstream(victim) << "keep";
         return symlink(victim.c_str(), path.c_str()) == 0;
       }},
      {"dangling symbolic link",
       [](const std::string& path) { return symlink("/nonexistent/x", path.c_str()) == 0; }},
      {"directory",
       [](const std::string& path) {
         fs::create_directories(fs::path(path) / "inner");
         return true;
       }},
      {"named pipe", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }},
      {"file of another owner",
       [](const std::string& path) {
         std::ofstream(path) << "";
         return geteuid() == 0 && chown(path.c_str(), 12345, 12345) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (!c.plant(path_)) {
      ADD_FAILURE() << "could not plant it";
      continue;
    }
    int fd = -1;
    ASSERT_EQ(AcquireInstanceLock(path_, &fd), InstanceLockResult::Acquired);
    struct stat info {};
    ASSERT_EQ(lstat(path_.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_uid, geteuid());
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(AcquireInstanceLock(path_), InstanceLockResult::HeldElsewhere);
    close(fd);
    fs::remove_all(path_);
  }
  std::ifstream in(victim);
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "keep");  // a link's target is never touched
}

// Copies started at the same instant, with something to replace at the lock
// path: exactly one of them gets the lock, every time.
TEST_F(InstanceLockTest, CopiesStartedTogetherLeaveOneHolder) {
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(path_);
    ASSERT_EQ(symlink("/nonexistent/x", path_.c_str()), 0);
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> copies;
    for (int copy = 0; copy < 4; ++copy) {
      pid_t pid = fork();
      if (pid == 0) {
        close(start[1]);
        char go;
        (void)!read(start[0], &go, 1);  // all start when the pipe closes
        const InstanceLockResult result = AcquireInstanceLock(path_);
        usleep(50000);  // hold it while the others try
        _exit(static_cast<int>(result));
      }
      copies.push_back(pid);
    }
    close(start[0]);
    close(start[1]);
    int acquired = 0;
    int held = 0;
    for (pid_t pid : copies) {
      int status = 0;
      waitpid(pid, &status, 0);
      const int result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      acquired += result == static_cast<int>(InstanceLockResult::Acquired);
      held += result == static_cast<int>(InstanceLockResult::HeldElsewhere);
    }
    EXPECT_EQ(acquired, 1);
    EXPECT_EQ(held, 3);
  }
}

// A directory that someone else can write to, or that is not really one,
// cannot hold a lock that holds; then no lock is had at all.
TEST_F(InstanceLockTest, DirectoryThatIsNotPrivateGivesNoLock) {
  const fs::path shared = directory_ / "shared";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::all);
  EXPECT_FALSE(IsPrivateDirectory(shared.string()));
  EXPECT_EQ(AcquireInstanceLock((shared / "Zorvik.lock").string()),
            InstanceLockResult::Unavailable);

  const fs::path link = directory_ / "link";
  fs::create_directory_symlink(directory_, link);
  EXPECT_FALSE(IsPrivateDirectory(link.string()));
  EXPECT_EQ(AcquireInstanceLock((link / "Zorvik.lock").string()), InstanceLockResult::Unavailable);

  if (geteuid() == 0) {
    const fs::path foreign = directory_ / "foreign";
    fs::create_directories(foreign);
    ASSERT_EQ(chown(foreign.c_str(), 12345, 12345), 0);
    EXPECT_EQ(AcquireInstanceLock((foreign / "Zorvik.lock").string()),
              InstanceLockResult::Unavailable);
  }
  EXPECT_EQ(AcquireInstanceLock(""), InstanceLockResult::Unavailable);
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* saved = std::getenv(name))
      previous_ = saved;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnvironment() {
    if (previous_)
      setenv(name_, previous_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

TEST_F(InstanceLockTest, LockLivesInTheRuntimeDirectoryElseInAPrivateOneMadeInTheTemporaryOne) {
  const fs::path runtime = directory_ / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  const fs::path temporary = directory_ / "tmp";
  fs::create_directories(temporary);
  fs::permissions(temporary, fs::perms::all | fs::perms::sticky_bit);
  const ScopedEnvironment tmpdir("TMPDIR", temporary.c_str());
  const std::string own = (temporary / ("zorvik-" + std::to_string(geteuid()))).string();
  {
    const ScopedEnvironment xdg("XDG_RUNTIME_DIR", runtime.c_str());
    EXPECT_EQ(InstanceLockPath("Zorvik"), (runtime / "Zorvik.lock").string());
  }
  for (const char* unsafeRuntime : {static_cast<const char*>(nullptr), temporary.c_str()}) {
    SCOPED_TRACE(unsafeRuntime ? "shared runtime directory" : "no runtime directory");
    const ScopedEnvironment xdg("XDG_RUNTIME_DIR", unsafeRuntime);
    EXPECT_EQ(InstanceLockPath("Zorvik"), own + "/Zorvik.lock");
    struct stat info {};
    ASSERT_EQ(lstat(own.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    int fd = -1;
    EXPECT_EQ(AcquireInstanceLock(InstanceLockPath("Zorvik"), &fd), InstanceLockResult::Acquired);
    close(fd);
  }
  // Another user got there first: the directory is theirs, so there is no
  // lock rather than one that they hold.
  const ScopedEnvironment xdg("XDG_RUNTIME_DIR", nullptr);
  fs::remove_all(own);
  ASSERT_EQ(symlink(runtime.c_str(), own.c_str()), 0);
  EXPECT_EQ(InstanceLockPath("Zorvik"), "");
  EXPECT_EQ(AcquireInstanceLock(InstanceLockPath("Zorvik")), InstanceLockResult::Unavailable);
}

}  // namespace
}  // namespace zorv::platform
