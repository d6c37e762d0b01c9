#pragma once
// A fresh directory under the system's temporary directory, removed with
// everything in it when the test ends.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/tests/TempDirectory.h"
#include "common/tests/WholeFile.h"

namespace zorv::settings::testing {

class TempDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(temp_.Path().empty()); }

  std::string pathOf(const std::string& name) const { return (dir_ / name).string(); }
  std::size_t fileCount() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
  }

  static void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::string readFile(const std::string& path) { return ReadWholeFile(path); }

  zorv::TempDirectory temp_{"zorv-settings"};
  std::filesystem::path dir_ = temp_.Path();
};

}  // namespace zorv::settings::testing
