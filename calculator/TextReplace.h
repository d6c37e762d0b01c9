#pragma once
// Replacement in a text variable of fixed capacity, the way the formula texts
// are edited.

#include <cstddef>
#include <string>
#include <string_view>

namespace zorv::calculator {

// Replaces every occurrence of `find` by `replacement`, scanning left to right
// and never re-reading an inserted replacement. Each replacement drops the
// text's trailing spaces and cuts the result to `capacity`. An empty `find`
// changes nothing.
void ReplaceAll(std::string& text, std::string_view find, std::string_view replacement,
                std::size_t capacity);

}  // namespace zorv::calculator
