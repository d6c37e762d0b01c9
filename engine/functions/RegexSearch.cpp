#include "engine/functions/RegexSearch.h"

#include <re2/re2.h>
#include <re2/set.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/Latin1.h"

namespace zorv::engine {
namespace {

// RE2 knows the letter case of Latin-1 only; Windows-1252's capitals Š, Œ, Ž
// and Ÿ (bytes 0x8A, 0x8C, 0x8E, 0x9F) are taken as their small letters
// first, in the pattern and the text alike: one byte for one, so positions
// stay, and none of them is a character of the pattern syntax.
bool IsWindows1252Capital(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b == 0x8A || b == 0x8C || b == 0x8E || b == 0x9F;
}

std::string_view WithSmallWindows1252Letters(std::string_view text, std::string& buffer) {
  if (std::none_of(text.begin(), text.end(), IsWindows1252Capital))
    return text;
  buffer.assign(text);
  for (char& c : buffer) {
    if (IsWindows1252Capital(c))
      c = ToLowerLatin1(c);
  }
  return buffer;
}

// Program and DFA memory for one pattern. Ordinary patterns need a few
// kilobytes; a pattern that needs more does not compile, and a search whose
// DFA runs out of it falls back to RE2's NFA, which is still linear.
constexpr std::int64_t kPatternMemoryBudget = 1 << 18;

RE2::Options DialectOptions(bool ignoreCase) {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_posix_syntax(true);
  // As in POSIX without REG_NEWLINE: ^ and $ hold at the ends of the text
  // only, and . matches a line break too.
  options.set_one_line(true);
  options.set_dot_nl(true);
  options.set_case_sensitive(!ignoreCase);
  options.set_log_errors(false);
  options.set_max_mem(kPatternMemoryBudget);
  return options;
}

std::string_view UpToNul(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

// Up to this many steps (program size times text length) a search may take
// RE2's own way, whose NFA fallback is then cheap; beyond it, whether there
// is a match is first asked of the DFA alone.
constexpr std::int64_t kDirectSearchSteps = 100000;

// One pattern compiled for RE2's search and, when a long text needs it, as a
// set of one for the DFA-only question whether it matches at all.
struct CompiledPattern {
  std::string pattern;
  bool ignoreCase = false;
  std::unique_ptr<RE2> locator;
  std::unique_ptr<RE2::Set> probe;
};

// Formulas run the same few patterns again and again (a token in a list, a
// compute repeated), so each thread keeps its last ones compiled.
class PatternCache {
 public:
  CompiledPattern& Get(std::string_view pattern, bool ignoreCase) {
    for (CompiledPattern& entry : entries_) {
      if (entry.locator && entry.ignoreCase == ignoreCase && entry.pattern == pattern) {
        return entry;
      }
    }
    CompiledPattern& entry = entries_[next_];
    next_ = (next_ + 1) % kEntries;
    entry = CompiledPattern{std::string(pattern), ignoreCase, nullptr, nullptr};
    entry.locator =
        std::make_unique<RE2>(re2::StringPiece(entry.pattern), DialectOptions(ignoreCase));
    return entry;
  }

 private:
  static constexpr std::size_t kEntries = 8;
  std::array<CompiledPattern, kEntries> entries_;
  std::size_t next_ = 0;
};

PatternCache& ThreadPatternCache() {
  thread_local PatternCache cache;
  return cache;
}

// RE2's search falls back to its NFA when the DFA runs out of memory, and
// that costs the program's size times the text's length. The DFA of a set
// never falls back: running out of memory there is a pattern over its
// budget, and no match.
bool DfaFindsMatch(CompiledPattern& compiled, re2::StringPiece text) {
  if (!compiled.probe) {
    auto probe = std::make_unique<RE2::Set>(DialectOptions(compiled.ignoreCase), RE2::UNANCHORED);
    if (probe->Add(re2::StringPiece(compiled.pattern), nullptr) < 0 || !probe->Compile()) {
      return false;
    }
    compiled.probe = std::move(probe);
  }
  std::vector<int> matched;
  RE2::Set::ErrorInfo error{};
  return compiled.probe->Match(text, &matched, &error);
}

}  // namespace

std::optional<std::size_t> RegexSearch(std::string_view value, std::string_view pattern,
                                       bool ignoreCase) {
  std::string foldedValue, foldedPattern;
  if (ignoreCase) {
    value = WithSmallWindows1252Letters(UpToNul(value), foldedValue);
    pattern = WithSmallWindows1252Letters(UpToNul(pattern), foldedPattern);
  }
  const re2::StringPiece text(UpToNul(value));
  CompiledPattern& compiled = ThreadPatternCache().Get(UpToNul(pattern), ignoreCase);
  const RE2& locator = *compiled.locator;
  if (!locator.ok()) {
    return std::nullopt;
  }
  const std::int64_t steps =
      static_cast<std::int64_t>(locator.ProgramSize()) * static_cast<std::int64_t>(text.size() + 1);
  if (steps > kDirectSearchSteps && !DfaFindsMatch(compiled, text)) {
    return std::nullopt;
  }
  re2::StringPiece match;
  if (!locator.Match(text, 0, text.size(), RE2::UNANCHORED, &match, 1)) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(match.data() - text.data());
}

}  // namespace zorv::engine
