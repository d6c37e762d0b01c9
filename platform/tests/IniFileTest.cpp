#include "platform/IniFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "common/tests/OpenWatch.h"
#include "common/tests/TempDirectory.h"
#include "common/tests/WholeFile.h"
#include "platform/RegularFile.h"

namespace zorv::platform {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with an empty
  // directory path.
  void SetUp() override { ASSERT_FALSE(temp_.Path().empty()); }

  // Binary mode keeps "\r\n" and Latin-1 bytes as given. The stream is a temporary that closes at
  // the end of the statement, so the content is in the file before the next line reads it.
  void writeRaw(const std::string& content) { std::ofstream(path_, std::ios::binary) << content; }
  std::string readRaw() const { return ReadWholeFile(path_); }
  std::size_t filesInDirectory() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {}));
  }

  // Must stay the first member: dir_ and path_ are initialised from it, and members are
  // initialised in the order of their declaration.
  zorv::TempDirectory temp_{"zorv-ini"};
  fs::path dir_ = temp_.Path();
  std::string path_ = temp_.File("Zorv.ini");
};

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheDefault) {
  IniFile ini(path_);
  EXPECT_EQ(ini.Read("Win:Zorvik", "XPos", "none"), "none");
  EXPECT_EQ(ini.ReadInt("Win:Zorvik", "XPos", -5), -5);
  EXPECT_FALSE(ini.HasKey("Win:Zorvik", "XPos"));
  EXPECT_FALSE(fs::exists(path_)) << "reading must not create the file";

  writeRaw("[Win:Zorvik]\nXPos=3\n");
  EXPECT_EQ(ini.Read("Frm:Categories", "XPos", "d"), "d");
  EXPECT_EQ(ini.Read("Win:Zorvik", "YPos", "d"), "d");
  EXPECT_EQ(ReadIniValue(path_, "Win:Zorvik", "YPos", "d"), "d");
}

TEST_F(IniFileTest, ReadsForeignLayoutWithoutRegardToCase) {
  writeRaw(
      "; written by hand\r\n"
      "orphan=before any section\r\n"
      "[ win:ZORVIK ]\r\n"
      "  XPos = 120  \r\n"
      "mhSplit SplitRegion=77\r\n"
      "# XPos=999\r\n"
      "Width=12abc\r\n"
      "Height=wide\r\n"
      "Name=caf\xE9 = bar\r\n"
      "[Other]\r\n"
      "XPos=1\r\n");
  IniFile ini(path_);
  EXPECT_EQ(ini.Read("Win:Zorvik", "xpos"), "120");
  EXPECT_EQ(ini.ReadInt("WIN:ZORVIK", "XPOS"), 120);
  EXPECT_EQ(ini.ReadInt("Win:Zorvik", "MHSPLIT splitregion"), 77);
  EXPECT_EQ(ini.ReadInt("Win:Zorvik", "Width"), 12);
  // The key exists, so the default 5 does not apply.
  EXPECT_EQ(ini.ReadInt("Win:Zorvik", "Height", 5), 0) << "a value that is no number reads as 0";
  // The first "=" ends the key; the second belongs to the value.
  EXPECT_EQ(ini.Read("Win:Zorvik", "Name"), "caf\xE9 = bar");
  EXPECT_EQ(ini.ReadInt("Other", "XPos"), 1);
  // A line above the first header belongs to no section, and the empty section name does not reach
  // it either.
  EXPECT_FALSE(ini.HasKey("", "orphan"));
  EXPECT_EQ(ReadIniValue(path_, "win:zorvik", "xpos", ""), "120");
}

TEST_F(IniFileTest, WritesUpdateInPlaceAndKeepOtherLines) {
  writeRaw("; keep me\n[A]\nx=1\n\n[B]\ny=2\n");
  IniFile ini(path_);
  ASSERT_TRUE(ini.Write("a", "X", "10"));
  ASSERT_TRUE(ini.Write("A", "z", "3"));
  ASSERT_TRUE(ini.WriteInt("C", "mhSplit SplitRegion", -4));
  ASSERT_TRUE(ini.Write("B", "y", "2"));  // unchanged value
  // Key x keeps its own spelling though it was written as "X", z goes in before the blank line
  // that ends [A], and the new section [C] is set off by a blank line.
  EXPECT_EQ(readRaw(), "; keep me\n[A]\nx=10\nz=3\n\n[B]\ny=2\n\n[C]\nmhSplit SplitRegion=-4\n");
  EXPECT_EQ(ini.ReadInt("c", "MHSPLIT SPLITREGION"), -4);
}

TEST_F(IniFileTest, RemoveDeletesOnlyTheKey) {
  IniFile ini(path_);
  EXPECT_TRUE(ini.Remove("A", "x"));
  EXPECT_FALSE(fs::exists(path_)) << "removing from a missing file creates nothing";

  writeRaw("[A]\nx=1\ny=2\n[B]\nx=3\n");
  EXPECT_TRUE(ini.Remove("a", "X"));
  EXPECT_FALSE(ini.HasKey("A", "x"));
  EXPECT_EQ(ini.Read("A", "y"), "2");
  EXPECT_EQ(ini.Read("B", "x"), "3");
  EXPECT_TRUE(ini.RemoveSection("B"));
  EXPECT_EQ(readRaw(), "[A]\ny=2\n");
}

TEST_F(IniFileTest, RefusesWhatTheFormatCannotHold) {
  IniFile ini(path_);
  // Stored as it is, this value would read back as a second section [B] with a key of its own.
  EXPECT_FALSE(ini.Write("A", "x", "1\n[B]\ny=2"));
  EXPECT_FALSE(ini.Write("A", "x=y", "1"));
  EXPECT_FALSE(ini.Write("A]", "x", "1"));
  EXPECT_FALSE(ini.Write("A", " ", "1"));
  // These would come back as a comment or as a section header.
  for (const char* key : {";x", " #x", "[B]"})
    EXPECT_FALSE(ini.Write("A", key, "1")) << key;
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(IniFileTest, UnreadableFileIsNeverReplaced) {
  fs::create_directory(path_);  // a directory where the file should be
  IniFile ini(path_);
  EXPECT_EQ(ini.Read("A", "x", "d"), "d");
  EXPECT_FALSE(ini.Write("A", "x", "1"));
  EXPECT_TRUE(fs::is_directory(path_));
  EXPECT_EQ(filesInDirectory(), 1u) << "no temporary file may be left behind";

  // A pipe or a device is no INI file: reading one gives the default at once
  // instead of waiting for a writer or reading without end.
  std::string fifo = (dir_ / "pipe.ini").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {std::string("/dev/zero"), fifo}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ReadIniValue(path, "A", "x", "d"), "d");
    std::string content;
    int status = 0;
    EXPECT_FALSE(ReadFileBytes(path, content, 1024, &status));
    EXPECT_EQ(status, EINVAL);
  }
}

// Opening some devices does something of its own, so what is no regular
// file is refused before it is opened, not after; a FIFO shows whether it
// was.
TEST_F(IniFileTest, WhatIsNoRegularFileIsNeverOpened) {
  const std::string fifo = (dir_ / "pipe.ini").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = (dir_ / "link.ini").string();
  fs::create_symlink(fifo, link);
  ASSERT_TRUE(OpensFile(fifo, [&fifo] {
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0)
      ::close(fd);
  }));
  for (const std::string& path : {fifo, link}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(OpensFile(fifo, [&path] { EXPECT_EQ(ReadIniValue(path, "A", "x", "d"), "d"); }));
    std::string content;
    int status = 0;
    EXPECT_FALSE(
        OpensFile(fifo, [&] { EXPECT_FALSE(ReadFileBytes(path, content, 1024, &status)); }));
    EXPECT_EQ(status, EINVAL);
    int fd = 0;
    EXPECT_FALSE(OpensFile(fifo, [&] { EXPECT_EQ(OpenRegularFile(path, fd), EINVAL); }));
    EXPECT_EQ(fd, -1);
  }
  // A regular file, also through a link, is opened and read.
  { std::ofstream(path_) << "[A]\nx=1\n"; }
  fs::remove(link);
  fs::create_symlink(path_, link);
  EXPECT_EQ(ReadIniValue(link, "A", "x", "d"), "1");
}

TEST_F(IniFileTest, ConcurrentWritesAreNotLost) {
  IniFile ini(path_);
  const auto name = [](char letter, int number) {
    return std::string(1, letter).append(std::to_string(number));
  };
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&ini, &name, t] {
      for (int i = 0; i < 20; ++i)
        ini.WriteInt(name('S', t), name('k', i), i);
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 20; ++i) {
      EXPECT_EQ(ini.ReadInt(name('S', t), name('k', i), -1), i);
    }
  }
  EXPECT_EQ(filesInDirectory(), 1u);
}

TEST_F(IniFileTest, AtomicWriterReplacesOnlyOnCommit) {
  writeRaw("old");
  {
    // The inner block makes the destructor run before the checks that follow it.
    AtomicFileWriter writer(path_);
    ASSERT_EQ(writer.Status(), 0);
    writer.Append("half of the new");
    // Destroyed without Commit, as when a save is cut short.
  }
  EXPECT_EQ(readRaw(), "old");
  EXPECT_EQ(filesInDirectory(), 1u);

  AtomicFileWriter writer(path_);
  writer.Append("new ");
  writer.Append("content");
  EXPECT_EQ(writer.Commit(), 0);
  EXPECT_EQ(readRaw(), "new content");
  EXPECT_EQ(filesInDirectory(), 1u);

  // The parent directory is missing, so the temporary file cannot be made. That first errno stays
  // the status through Append and Commit.
  AtomicFileWriter nowhere((dir_ / "missing" / "file").string());
  EXPECT_EQ(nowhere.Status(), ENOENT);
  EXPECT_EQ(nowhere.Append("x"), ENOENT);
  EXPECT_EQ(nowhere.Commit(), ENOENT);
}

// A save replaces a regular file only; whatever else stands at the target
// is left as it is, a link is never followed, and nothing is left behind.
TEST_F(IniFileTest, AtomicWriterRefusesATargetThatIsNoRegularFile) {
  const std::string pointee = temp_.File("pointee");
  std::ofstream(pointee) << "kept";
  struct Case {
    const char* name;
    int status;
    std::function<void(const std::string&)> make;
  };
  const Case cases[] = {
      {"symbolic link", ELOOP, [&](const std::string& at) { fs::create_symlink(pointee, at); }},
      {"dangling link", ELOOP,
       [&](const std::string& at) { fs::create_symlink(temp_.File("nothing"), at); }},
      {"FIFO", EINVAL, [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
      {"directory", EISDIR, [](const std::string& at) { fs::create_directory(at); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = temp_.File(c.name);
    c.make(target);
    const fs::file_status before = fs::symlink_status(target);
    AtomicFileWriter writer(target);
    EXPECT_EQ(writer.Status(), c.status);
    writer.Append("new");
    EXPECT_EQ(writer.Commit(), c.status);
    EXPECT_EQ(fs::symlink_status(target).type(), before.type());
  }
  EXPECT_EQ(ReadWholeFile(pointee), "kept");
  EXPECT_EQ(filesInDirectory(), std::size(cases) + 1);

  // Replaced between the start of the save and its commit.
  AtomicFileWriter late(path_);
  ASSERT_EQ(late.Status(), 0);
  late.Append("new");
  fs::create_symlink(pointee, path_);
  EXPECT_EQ(late.Commit(), ELOOP);
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(ReadWholeFile(pointee), "kept");
}

TEST_F(IniFileTest, AtomicWriterKeepsThePermissionsButNoSpecialBits) {
  const struct {
    mode_t before;
    mode_t after;
  } cases[] = {
      {0640, 0640}, {04755, 0755}, {02750, 0750}, {01644, 0644}, {07777, 0777},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    writeRaw("old");
    ASSERT_EQ(::chmod(path_.c_str(), c.before), 0);
    struct stat info {};
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    AtomicFileWriter writer(path_);
    writer.Append("new");
    ASSERT_EQ(writer.Commit(), 0);
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.after);
    EXPECT_EQ(readRaw(), "new");
  }
}

// A new file gets the permissions the umask leaves, as any program's new
// file does: a user whose umask is 077 gets a file only they can read.
TEST_F(IniFileTest, AtomicWriterGivesANewFileThePermissionsOfTheUmask) {
  const struct {
    mode_t umask;
    mode_t mode;
  } cases[] = {{022, 0644}, {077, 0600}, {027, 0640}, {002, 0664}};
  const mode_t previous = ::umask(022);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.umask);
    fs::remove(path_);
    ::umask(c.umask);
    AtomicFileWriter writer(path_);
    writer.Append("new");
    EXPECT_EQ(writer.Commit(), 0);
    struct stat info {};
    ASSERT_EQ(::stat(path_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
  }
  ::umask(previous);
}

// A file over the read limit is not ours to rewrite: a write would cut it
// to the limit. It is refused and said once; reads still see its beginning.
TEST_F(IniFileTest, FileThatWasNotReadWholeIsNeverRewritten) {
  const std::string head = "[Win:Zorvik]\nXPos=12\n[Filler]\n";
  // The size is 16777216 + 100 bytes, just over the limit. The filler is one long comment line in
  // a section of its own, so the keys under test stand at the very beginning.
  const std::string big = head + std::string((16u << 20) + 100 - head.size(), ';');
  writeRaw(big);
  RecordingMessageSink messages;
  IniFile ini(path_, &messages);
  EXPECT_EQ(ini.ReadInt("Win:Zorvik", "XPos", -1), 12);
  EXPECT_FALSE(ini.Write("Win:Zorvik", "YPos", "3"));
  EXPECT_FALSE(ini.Remove("Win:Zorvik", "XPos"));
  EXPECT_FALSE(ini.RemoveSection("Win:Zorvik"));
  EXPECT_EQ(readRaw(), big);
  // Three changes were refused through the same object, but the message comes once.
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].title, "Window placement");
  EXPECT_NE(messages.messages[0].text.find(path_), std::string::npos);

  // At the limit exactly the file is whole and is written as usual.
  writeRaw(big.substr(0, 16u << 20));
  EXPECT_TRUE(ini.Write("Win:Zorvik", "YPos", "3"));
  EXPECT_EQ(ini.ReadInt("Win:Zorvik", "YPos", -1), 3);
  EXPECT_EQ(messages.messages.size(), 1u);
}

// A save killed between creating its temporary file and renaming it leaves
// the file behind; the next save of the same file removes those over a
// minute old and nothing else.
TEST_F(IniFileTest, SaveRemovesOldTemporaryFilesThatKilledSavesLeft) {
  auto make = [&](const std::string& name, int ageSeconds) {
    fs::path file = dir_ / name;
    std::ofstream(file) << "left";
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
    return file;
  };
  const fs::path old = make("Zorv.ini.tmp-a1B2c3", 120);
  const fs::path recent = make("Zorv.ini.tmp-Q9w8E7", 5);
  const fs::path otherTarget = make("Zorv.xml.tmp-a1B2c3", 120);
  const fs::path notOurs = make("Zorv.ini.tmp-notours", 120);
  IniFile ini(path_);
  ASSERT_TRUE(ini.Write("A", "x", "1"));
  EXPECT_FALSE(fs::exists(old));
  EXPECT_TRUE(fs::exists(recent));  // perhaps a save of another copy in progress
  EXPECT_TRUE(fs::exists(otherTarget));
  EXPECT_TRUE(fs::exists(notOurs));
}

}  // namespace
}  // namespace zorv::platform
