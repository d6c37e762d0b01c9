/*
 * Complete asks CompletionWordStarts where the word before the caret could begin, longest first,
 * and hands each candidate to Match until one yields names. Match makes a prefix pass and then a
 * containing pass over the built-ins, the named values and the tokens, appending to one vector, so
 * the order of the passes is the order of the result. Tokens are searched in the folded copy made
 * by the constructor, whose rows must stay in step with the token list; IsCurrent tells by the
 * list's generation.
 */
#include "calculator/FormulaCompletion.h"

#include <algorithm>
#include <span>

#include "calculator/BuiltinSummaries.h"
#include "common/Latin1.h"
#include "tokens/TokenRowList.h"

namespace zorv::calculator {

namespace {

bool IsWordCharacter(char c) {
  return IsLetterLatin1(c) || (c >= '0' && c <= '9');
}

// `folded` must already be upper case, since just `name` is folded here. An empty `folded` fits
// every name.
bool StartsWithFolded(std::string_view name, std::string_view folded) {
  if (name.size() < folded.size())
    return false;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    if (ToUpperLatin1(name[i]) != folded[i])
      return false;
  }
  return true;
}

bool ContainsFolded(std::string_view name, std::string_view folded) {
  return UpperLatin1(name).find(folded) != std::string::npos;
}

void MatchSummaries(std::span<const NameSummary> names, CompletionKind kind,
                    std::string_view folded, bool prefix, std::vector<CompletionMatch>& matches) {
  std::vector<std::uint32_t> found;
  for (std::uint32_t i = 0; i < names.size(); ++i) {
    const bool begins = StartsWithFolded(names[i].name, folded);
    // The containing pass leaves out names that begin with the word, as the prefix pass has listed
    // them: for "SIN", SIN comes from the first and ASIN from the second.
    if (prefix ? begins : !begins && ContainsFolded(names[i].name, folded))
      found.push_back(i);
  }
  std::sort(found.begin(), found.end(), [&](std::uint32_t a, std::uint32_t b) {
    return CompareNoCase(names[a].name, names[b].name) < 0;
  });
  for (std::uint32_t i : found)
    matches.push_back({kind, i});
}

}  // namespace

std::vector<std::size_t> CompletionWordStarts(std::string_view beforeCaret) {
  const std::size_t lineStart = [&] {
    const std::size_t lineBreak = beforeCaret.find_last_of("\r\n");
    return lineBreak == std::string_view::npos ? 0 : lineBreak + 1;
  }();
  const std::size_t caret = beforeCaret.size();
  // The step back is capped by what the line holds before the caret, so `first` cannot fall before
  // lineStart: 3 characters go back 3, 50 go back 30.
  std::size_t first = caret - std::min(caret - lineStart, kLongestCompletionWord);
  std::vector<std::size_t> starts;
  for (std::size_t p = first; p < caret; ++p) {
    if (IsBlank(beforeCaret[p]))
      continue;
    // The character before p counts even when p is `first`, so a cut inside a word makes no start
    // there. Testing lineStart first keeps p - 1 from wrapping at 0.
    if (p == lineStart || !IsWordCharacter(beforeCaret[p - 1]))
      starts.push_back(p);
  }
  return starts;
}

CompletionIndex::CompletionIndex(const tokens::TokenRowList* tokens) : tokens_(tokens) {
  if (tokens_ == nullptr)
    return;
  generation_ = tokens_->Generation();
  const std::size_t count = tokens_->Size();
  nameStarts_.reserve(count + 1);
  foldedNames_.reserve(count * 16);
  // All names at once: a large list reads them from the file in one go.
  tokens_->ForEachName([this](std::size_t, std::string_view name) {
    nameStarts_.push_back(static_cast<std::uint32_t>(foldedNames_.size()));
    for (char c : name)
      foldedNames_.push_back(ToUpperLatin1(c));
    // A word without '\0' cannot match across the end of one name into the next.
    foldedNames_.push_back('\0');
  });
  nameStarts_.push_back(static_cast<std::uint32_t>(foldedNames_.size()));
}

bool CompletionIndex::IsCurrent(const tokens::TokenRowList* tokens) const {
  return tokens == tokens_ && (tokens == nullptr || tokens->Generation() == generation_);
}

void CompletionIndex::matchTokens(const std::string& folded, bool prefix,
                                  std::vector<CompletionMatch>& matches) const {
  if (tokens_ == nullptr)
    return;
  const std::size_t first = matches.size();
  const std::size_t count = nameStarts_.size() - 1;
  if (prefix) {
    for (std::uint32_t i = 0; i < count; ++i) {
      // The second test keeps the match within the name: a name of 3 characters takes 4 with its
      // '\0', so words of up to 3 pass.
      if (foldedNames_.compare(nameStarts_[i], folded.size(), folded) == 0 &&
          nameStarts_[i] + folded.size() < nameStarts_[i + 1])
        matches.push_back({CompletionKind::Token, i});
    }
  } else {
    // One search through all the names; a hit inside a name counts it once,
    // and one at a name's start was a prefix match.
    const std::string_view names = foldedNames_;
    std::size_t at = names.find(folded, 0);
    while (at != std::string_view::npos) {
      // The first start beyond the hit belongs to the next name. With starts 0, 4 and end 9, a hit
      // at 5 finds 9, so the row is 1. The word is not empty here, so `at` lies before the end
      // entry and `next` can be dereferenced.
      const auto next =
          std::upper_bound(nameStarts_.begin(), nameStarts_.end(), static_cast<std::uint32_t>(at));
      const auto row = static_cast<std::uint32_t>(next - nameStarts_.begin() - 1);
      if (at != nameStarts_[row])
        matches.push_back({CompletionKind::Token, row});
      at = names.find(folded, *next);
    }
  }
  // By name, letter case ignored; the list's order among equal names.
  const std::vector<std::uint32_t>& ranks = tokens_->NameRanks();
  // Rank in the upper 32 bits and row in the lower make a plain integer sort go by rank, then row;
  // the cast below keeps the row. Entries before `first` belong to earlier groups and stay
  // untouched.
  std::vector<std::uint64_t> keys;
  keys.reserve(matches.size() - first);
  for (std::size_t i = first; i < matches.size(); ++i)
    keys.push_back(std::uint64_t{ranks[matches[i].index]} << 32 | matches[i].index);
  std::sort(keys.begin(), keys.end());
  for (std::size_t i = 0; i < keys.size(); ++i)
    matches[first + i].index = static_cast<std::uint32_t>(keys[i]);
}

void CompletionIndex::Match(std::string_view word, std::vector<CompletionMatch>& matches) const {
  matches.clear();
  const std::string folded = UpperLatin1(word);
  for (bool prefix : {true, false}) {
    // An empty word begins every name, so a containing pass would add nothing, and matchTokens
    // needs a non-empty word there.
    if (!prefix && folded.empty())
      break;
    MatchSummaries(BuiltinSummaries(), CompletionKind::Builtin, folded, prefix, matches);
    MatchSummaries(NamedValueSummaries(), CompletionKind::NamedValue, folded, prefix, matches);
    matchTokens(folded, prefix, matches);
  }
}

Completion CompletionIndex::Complete(std::string_view beforeCaret) const {
  Completion completion;
  for (std::size_t start : CompletionWordStarts(beforeCaret)) {
    Match(beforeCaret.substr(start), completion.matches);
    if (!completion.matches.empty()) {
      completion.wordStart = start;
      return completion;
    }
  }
  completion.wordStart = beforeCaret.size();
  // The last failed Match left `matches` empty, so an unknown word such as "xyzzy" returns none.
  if (beforeCaret.empty() || !IsWordCharacter(beforeCaret.back()))
    Match({}, completion.matches);
  return completion;
}

}  // namespace zorv::calculator
