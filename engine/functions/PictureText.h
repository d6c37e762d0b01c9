#pragma once
// Small text helpers shared by the picture formatters.

#include <cstddef>
#include <string>
#include <string_view>

namespace zorv::engine {

inline bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

inline std::string Blanks(std::size_t width) {
  return std::string(width, ' ');
}

// The text cut or padded with blanks on the right to `width` characters.
inline std::string FitText(std::string_view text, std::size_t width) {
  std::string result(text.substr(0, width));
  result.resize(width, ' ');
  return result;
}

}  // namespace zorv::engine
