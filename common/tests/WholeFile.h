#pragma once
// The tests' reader of a file the code under test wrote, byte for byte.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace zorv {

// The whole content of a file; empty when it cannot be read.
inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zorv
