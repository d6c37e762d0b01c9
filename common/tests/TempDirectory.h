#pragma once
// The tests' fresh directory under the system's temporary directory, removed
// with everything in it when it goes. Empty Path() when it could not be made.

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace zorv {

class TempDirectory {
 public:
  // `prefix` names the directory, so that one left behind tells whose it was.
  explicit TempDirectory(const std::string& prefix = "zorv") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) != nullptr)
      path_ = pattern;
  }
  ~TempDirectory() {
    if (!path_.empty())
      std::filesystem::remove_all(path_);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace zorv
