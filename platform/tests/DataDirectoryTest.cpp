/*
 * Checks how the data directory is picked: first the per-user path derived from two environment
 * values, then the choice between a given, an installation and a per-user directory. The fixture
 * makes an installation directory without markers and a private per-user one under a temporary
 * root; the tests then plant files, links or modes there and call the chooser through one helper.
 * Problem texts are compared whole, so rewording one in the chooser fails here too.
 */
#include "platform/DataDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/tests/TempDirectory.h"

namespace zorv::platform {
namespace {

namespace fs = std::filesystem;

TEST(DataDirectory, PerUserDirectoryFollowsTheXdgRules) {
  struct Case {
    // Null stands for an unset variable and "" for one set to nothing; both must lead to the same
    // result.
    const char* xdgDataHome;
    const char* home;
    std::string expected;
  };
  const Case cases[] = {
      {"/data", "/home/u", "/data/zorvik"},
      {"/data/", "/home/u", "/data/zorvik"},
      {nullptr, "/home/u", "/home/u/.local/share/zorvik"},
      {"", "/home/u", "/home/u/.local/share/zorvik"},              // empty: ignored
      {"relative/dir", "/home/u", "/home/u/.local/share/zorvik"},  // relative: ignored
      {nullptr, "/home/u/", "/home/u/.local/share/zorvik"},
      {nullptr, nullptr, ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // A std::string must not be built from a null pointer, so unset values are replaced by a
    // label.
    SCOPED_TRACE(std::string(c.xdgDataHome ? c.xdgDataHome : "(unset)") + " " +
                 (c.home ? c.home : "(unset)"));
    EXPECT_EQ(UserDataDirectory(c.xdgDataHome, c.home), c.expected);
  }
}

class ChooseDataDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(current());
    // The second argument is an existing directory whose attributes the new one copies; the mode
    // is then set to exactly 0700, whatever was copied.
    fs::create_directory(own(), root_.Path());
    fs::permissions(own(), fs::perms::owner_all, fs::perm_options::replace);
  }
  std::string current() const { return root_.File("current"); }
  std::string own() const { return root_.File("own"); }
  DataDirectoryChoice choose(const std::string& given, const std::string& perUser) const {
    return ChooseDataDirectory(given, current(), perUser, kMarkers);
  }

  static constexpr std::string_view kMarkerNames[] = {"Zorv", "Formulas.ktb"};
  // The span only refers to the array, whose static storage outlives the fixture object.
  std::span<const std::string_view> kMarkers{kMarkerNames};
  TempDirectory root_{"zorv-data-directory"};
};

TEST_F(ChooseDataDirectoryTest, GivenThenInstallationThenPerUser) {
  // This test never creates "/given", yet it must come back unchanged and win over a usable
  // per-user directory.
  EXPECT_EQ(choose("/given", own()).directory, "/given");
  EXPECT_EQ(choose("/given", own()).rule, DataDirectoryRule::Given);

  DataDirectoryChoice perUser = choose("", own());
  EXPECT_EQ(perUser.directory, own());
  EXPECT_EQ(perUser.rule, DataDirectoryRule::PerUser);

  for (std::string_view marker : kMarkerNames) {
    SCOPED_TRACE(std::string(marker));
    const std::string file = current() + "/" + std::string(marker);
    std::ofstream(file).put('x');
    DataDirectoryChoice installation = choose("", own());
    EXPECT_EQ(installation.directory, current());
    EXPECT_EQ(installation.rule, DataDirectoryRule::Installation);
    // Each marker must be enough alone, so it is removed before the next one is tried.
    fs::remove(file);
  }
  // A directory of that name is no program file.
  fs::create_directory(current() + "/Zorv");
  EXPECT_EQ(choose("", own()).rule, DataDirectoryRule::PerUser);
}

// The per-user directory is taken only when it is this user's own real
// directory that nobody else can write to.
TEST_F(ChooseDataDirectoryTest, PerUserDirectoryMustBePrivate) {
  const std::string shared = root_.File("shared"), link = root_.File("link"),
                    file = root_.File("file"), missing = root_.File("missing");
  fs::create_directory(shared);
  // Mode 0720: a single write bit for the group is enough to be refused.
  fs::permissions(shared, fs::perms::owner_all | fs::perms::group_write, fs::perm_options::replace);
  // The link's target would be accepted by itself, so only the link can cause the refusal.
  fs::create_directory_symlink(own(), link);
  std::ofstream(file).put('x');
  // A private directory in one that everyone may write to.
  const std::string open = root_.File("open"), below = open + "/zorvik";
  fs::create_directory(open);
  fs::create_directory(below);
  fs::permissions(below, fs::perms::owner_all, fs::perm_options::replace);
  // Mode 0777 without the sticky bit lets others rename entries, so `below` is refused despite its
  // own 0700.
  fs::permissions(open, fs::perms::all, fs::perm_options::replace);
  std::vector<std::pair<std::string, std::string>> cases = {
      {below, "other users can write to " + open + " and could replace " + below},
      {shared, shared + " is not a directory of yours that only you can write to"},
      {link, link + " is not a directory of yours that only you can write to"},
      {file, file + " is not a directory of yours that only you can write to"},
      {missing, missing + " does not exist"},
      {"", "neither XDG_DATA_HOME nor HOME is set"},
  };
  // Giving a directory to another user needs root, so this case is added only then.
  if (geteuid() == 0) {
    // Inside a directory of another user, who could rename it away.
    const std::string foreign = root_.File("foreign"), inside = foreign + "/zorvik";
    fs::create_directory(foreign);
    fs::create_directory(inside);
    fs::permissions(inside, fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_EQ(chown(foreign.c_str(), 12345, 12345), 0);
    cases.push_back({inside, foreign + " belongs to another user, who could replace " + inside});
  }
  for (const auto& [perUser, problem] : cases) {
    SCOPED_TRACE(perUser);
    // With nothing given and no marker planted, the per-user directory is the only candidate left,
    // so refusing it must yield None.
    DataDirectoryChoice choice = choose("", perUser);
    EXPECT_EQ(choice.rule, DataDirectoryRule::None);
    EXPECT_EQ(choice.directory, "");
    EXPECT_EQ(choice.problem, problem);
  }
}

}  // namespace
}  // namespace zorv::platform
