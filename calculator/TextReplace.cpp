/*
 * Rebuilds the text once per match and resumes behind the inserted replacement, so a replacement
 * that contains the searched text cannot loop.
 */
#include "calculator/TextReplace.h"

#include "common/Latin1.h"

namespace zorv::calculator {

void ReplaceAll(std::string& text, std::string_view find, std::string_view replacement,
                std::size_t capacity) {
  if (find.empty())
    return;
  std::size_t position = 0;
  while (true) {
    std::size_t length = TrimTrailingSpaces(text).size();
    if (position >= length)
      return;
    std::size_t found = text.find(find, position);
    if (found == std::string::npos)
      return;
    std::size_t after = found + find.size();
    std::string edited = text.substr(0, found);
    edited += replacement;
    // A match can reach into the trailing spaces: "b " in "ab  " gives after 3, length 2, and the
    // subtraction would wrap.
    if (after < length)
      edited += text.substr(after, length - after);
    if (edited.size() > capacity)
      edited.resize(capacity);
    text = std::move(edited);
    position = found + replacement.size();
  }
}

}  // namespace zorv::calculator
