#pragma once
// What the formula box's completion list offers for the word before the
// caret: built-in functions, the named values and the tokens of the library
// whose names begin with the word, then those whose names contain it, letter
// case ignored. Token names hold spaces and brackets ("Area of a circle",
// "SIN()"), so the word is the longest stretch before the caret, starting
// where a name may start, that some name fits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::tokens {
class TokenRowList;
}

namespace zorv::calculator {

enum class CompletionKind : std::uint8_t { Builtin, NamedValue, Token };

struct CompletionMatch {
  CompletionKind kind;
  // Builtin and NamedValue: the row of BuiltinSummaries() or
  // NamedValueSummaries(); Token: the row of the token list.
  std::uint32_t index;

  bool operator==(const CompletionMatch&) const = default;
};

struct Completion {
  std::size_t wordStart = 0;  // where the word starts in the text before the caret
  std::vector<CompletionMatch> matches;
};

// The longest a word to complete may be: a token name's capacity.
inline constexpr std::size_t kLongestCompletionWord = 30;

// Where in `beforeCaret` the word may start, longest word first: on the
// caret's line, within kLongestCompletionWord characters of the caret, at a
// character that is no blank and does not follow a letter or digit.
std::vector<std::size_t> CompletionWordStarts(std::string_view beforeCaret);

// The candidates: the built-ins and named values always, the tokens of a
// token list (which must outlive the index). The token names are folded to
// upper case once; an index made before a token write is stale (see
// IsCurrent).
class CompletionIndex {
 public:
  explicit CompletionIndex(const tokens::TokenRowList* tokens);

  bool IsCurrent(const tokens::TokenRowList* tokens) const;
  const tokens::TokenRowList* tokens() const { return tokens_; }

  // The names fitting `word`: those beginning with it, then those
  // containing it elsewhere; in each group the built-ins, the named values,
  // then the tokens, each by name. An empty word fits every name.
  void Match(std::string_view word, std::vector<CompletionMatch>& matches) const;

  // The longest word before the caret that a name fits, with its matches.
  // When none fits, the empty word right after a blank, an operator or the
  // line's start fits every name; otherwise there are no matches.
  Completion Complete(std::string_view beforeCaret) const;

 private:
  void matchTokens(const std::string& folded, bool prefix,
                   std::vector<CompletionMatch>& matches) const;

  const tokens::TokenRowList* tokens_;
  std::uint64_t generation_ = 0;
  // The upper-cased token names one after another, each ended by '\0', in
  // the list's order; the start of each and, last, the end.
  std::string foldedNames_;
  std::vector<std::uint32_t> nameStarts_;
};

}  // namespace zorv::calculator
