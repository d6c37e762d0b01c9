#pragma once
// What the black-box tests of zorv-eval read back from a run of the program.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zorv::tools::testing {

// The whole content of a file; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One run of zorv-eval: its exit status and both output streams whole.
struct EvalRun {
  int status;
  std::string out;
  std::string err;
};

}  // namespace zorv::tools::testing
