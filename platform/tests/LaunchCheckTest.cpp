/*
 * Exercises CheckLaunch against a fake system, so no real lock, directory or drive is touched.
 * Each test sets fields of FakeSystem, passes its probes and a recording sink to CheckLaunch, then
 * compares the verdict, the messages and the questions asked. The recorded questions pin down the
 * order of the checks: instance lock first, then the program file, then the storage kind. An empty
 * record shows that an earlier refusal ended the run.
 */
#include "platform/LaunchCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorv::platform {
namespace {

// Probes that answer from plain fields and record what was asked.
struct FakeSystem {
  // The initial values describe a launch that is accepted, so a test changes just the fields its
  // case is about.
  InstanceLockResult lock = InstanceLockResult::Acquired;
  std::string currentDirectory = "/opt/zorvik";
  std::vector<std::string> existingFiles = {"/opt/zorvik/Zorv"};
  StorageKind storage = StorageKind::Local;
  std::vector<std::string> askedFiles;
  std::vector<std::string> askedStorage;

  // The probes capture this object by pointer, so it must stay alive and in place while they are
  // in use.
  LaunchProbes Probes() {
    LaunchProbes probes;
    probes.acquireInstanceLock = [this] { return lock; };
    probes.currentDirectory = [this] { return currentDirectory; };
    probes.fileExists = [this](const std::string& path) {
      // Recorded before the lookup, so a question about a file that does not exist is logged too.
      askedFiles.push_back(path);
      for (const std::string& file : existingFiles) {
        if (file == path)
          return true;
      }
      return false;
    };
    probes.storageKind = [this](const std::string& directory) {
      askedStorage.push_back(directory);
      return storage;
    };
    return probes;
  }
};

TEST(LaunchCheckTest, AcceptsLocalStorageAndUnknownAnswers) {
  // A storage kind that cannot be determined must not keep the user out.
  for (StorageKind kind : {StorageKind::Local, StorageKind::Unknown}) {
    FakeSystem system;
    system.storage = kind;
    RecordingMessageSink messages;
    const LaunchDecision decision = CheckLaunch(system.Probes(), messages);
    EXPECT_EQ(decision.verdict, LaunchVerdict::Accepted);
    EXPECT_EQ(decision.installDirectory, "/opt/zorvik");
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(system.askedStorage, std::vector<std::string>{"/opt/zorvik"});
  }
}

TEST(LaunchCheckTest, SecondCopyEndsSilentlyBeforeAnyOtherCheck) {
  FakeSystem system;
  system.lock = InstanceLockResult::HeldElsewhere;
  RecordingMessageSink messages;
  EXPECT_EQ(CheckLaunch(system.Probes(), messages).verdict, LaunchVerdict::SecondCopy);
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_TRUE(system.askedFiles.empty());
  EXPECT_TRUE(system.askedStorage.empty());
}

TEST(LaunchCheckTest, NoSafeLockStopsTheProgramWithAMessage) {
  FakeSystem system;
  system.lock = InstanceLockResult::Unavailable;
  RecordingMessageSink messages;
  EXPECT_EQ(CheckLaunch(system.Probes(), messages).verdict, LaunchVerdict::NoLock);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].title, "Error!");
  EXPECT_EQ(messages.messages[0].text, kNoLockText);
  // The file probe was not reached, so a missing lock outranks a wrong directory.
  EXPECT_TRUE(system.askedFiles.empty());
}

TEST(LaunchCheckTest, RefusesWithoutTheProgramFileInTheCurrentDirectory) {
  struct Case {
    const char* name;
    std::string currentDirectory;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"program elsewhere", "/home/user", {"/opt/zorvik/Zorv"}},
      {"unreadable directory", "", {"/Zorv"}},
      {"nothing at all", "/opt/zorvik", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSystem system;
    system.currentDirectory = c.currentDirectory;
    system.existingFiles = c.files;
    RecordingMessageSink messages;
    EXPECT_EQ(CheckLaunch(system.Probes(), messages).verdict, LaunchVerdict::WrongDirectory);
    // ASSERT rather than EXPECT, because indexing an empty list below would be undefined
    // behaviour.
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0],
              (Message{"Error!", "Zorvik may only be launched from the installation directory!",
                       MessageIcon::Information}));
    EXPECT_TRUE(system.askedStorage.empty());
  }
}

TEST(LaunchCheckTest, RefusesNetworkOpticalAndRamStorageWithTheThreeLineMessage) {
  for (StorageKind kind : {StorageKind::Network, StorageKind::Optical, StorageKind::RamDisk}) {
    FakeSystem system;
    system.storage = kind;
    RecordingMessageSink messages;
    const LaunchDecision decision = CheckLaunch(system.Probes(), messages);
    EXPECT_EQ(decision.verdict, LaunchVerdict::WrongStorage);
    // A refused launch hands out no directory, even though the program file was found.
    EXPECT_TRUE(decision.installDirectory.empty());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].title, "Error!");
    EXPECT_EQ(messages.messages[0].text,
              "Zorvik may only be launched from |a local fixed drive or |local removable drive");
    EXPECT_EQ(messages.messages[0].icon, MessageIcon::Information);
  }
}

TEST(LaunchCheckTest, TrailingSlashIsDroppedAndTheRootIsAskedAsSlash) {
  struct Case {
    std::string currentDirectory;
    std::string programFile;
    std::string installDirectory;
    std::string storageAsked;
  };
  // For the root, dropping the slash leaves an empty install directory, so that adding "/Zorv"
  // still gives "/Zorv". The storage probe needs a real path and is asked about "/".
  const Case cases[] = {
      {"/opt/zorvik/", "/opt/zorvik/Zorv", "/opt/zorvik", "/opt/zorvik"},
      {"/", "/Zorv", "", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.currentDirectory);
    FakeSystem system;
    system.currentDirectory = c.currentDirectory;
    // The fake compares paths exactly, so asking for "/opt/zorvik//Zorv" would find nothing and
    // the launch would be refused.
    system.existingFiles = {c.programFile};
    RecordingMessageSink messages;
    const LaunchDecision decision = CheckLaunch(system.Probes(), messages);
    EXPECT_EQ(decision.verdict, LaunchVerdict::Accepted);
    EXPECT_EQ(decision.installDirectory, c.installDirectory);
    EXPECT_EQ(system.askedStorage, std::vector<std::string>{c.storageAsked});
  }
}

}  // namespace
}  // namespace zorv::platform
