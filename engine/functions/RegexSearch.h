#pragma once
// The regular expressions of MATCH mode 2 and STRPOS: POSIX extended syntax
// (classes, anchors, alternation, bounded repeats) run by RE2, so every
// search takes time linear in the text and each pattern has a fixed memory
// budget. Every byte is one 8-bit (Windows-1252) character. Back-references, look-around
// and the Perl escapes (\d, \w, \b) are not part of the dialect.

#include <cstddef>
#include <optional>
#include <string_view>

namespace zorv::engine {

// The 0-based start of the first match of `pattern` in `value`, or nullopt
// when there is none or the pattern does not compile (bad syntax, a feature
// outside the dialect, over the memory budget). A NUL in either text ends it.
std::optional<std::size_t> RegexSearch(std::string_view value, std::string_view pattern,
                                       bool ignoreCase);

}  // namespace zorv::engine
