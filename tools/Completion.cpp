/*
 * Turns the text before the cursor into either text to insert or a list of choices. Complete
 * decides from the first non-blank character and the first space which names apply: the commands,
 * the library's tokens or categories, or the formula names. CompleteFrom then does the matching
 * for every case, and nothing is kept between calls. FormulaNames builds the formula list
 * beforehand, for the caller to pass in through the sources.
 */
#include "tools/Completion.h"

#include <algorithm>

#include "common/Latin1.h"
#include "engine/BuiltinFunctions.h"
#include "tools/TokenCommands.h"

namespace zorv::tools {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// `typed` completed from `names`: the one name that fits, else the longest
// start all fitting names share, else the names to choose from.
Completion CompleteFrom(std::string_view typed, const std::vector<std::string>& names,
                        std::string_view after = {}) {
  std::vector<std::string> fitting;
  for (const std::string& name : names) {
    if (!StartsWithNoCase(name, typed))
      continue;
    // Names that differ only in letter case (or not at all) are offered once.
    if (std::none_of(fitting.begin(), fitting.end(),
                     [&name](const std::string& kept) { return EqualsNoCase(kept, name); }))
      fitting.push_back(name);
  }
  Completion completion;
  // The whole typed part is replaced, not just extended, so "pi" can become "Pi".
  completion.replaced = typed.size();
  if (fitting.empty())
    return completion;
  if (fitting.size() == 1) {
    completion.insert = fitting.front() + std::string(after);
    return completion;
  }
  // Shrinks to the start common to all fitting names. For "ro" with "ROUND(" and "ROUNDUP(",
  // shared goes from 6 to 5, and "ROUND" is inserted. Completing again finds 5 no longer than the
  // typed 5, so both names become choices.
  std::size_t shared = fitting.front().size();
  for (const std::string& name : fitting) {
    std::size_t same = 0;
    while (same < shared && same < name.size() &&
           ToUpperLatin1(name[same]) == ToUpperLatin1(fitting.front()[same]))
      ++same;
    shared = same;
  }
  if (shared > typed.size()) {
    completion.insert = fitting.front().substr(0, shared);
  } else {
    completion.choices = std::move(fitting);
  }
  return completion;
}

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

Completion Complete(std::string_view beforeCursor, const CompletionSources& sources) {
  const std::size_t start = beforeCursor.find_first_not_of(' ');
  if (start != std::string_view::npos && beforeCursor[start] == ':') {
    const std::string_view line = beforeCursor.substr(start);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) {
      std::vector<std::string> names;
      for (const CompletionSources::Command& command : sources.commands)
        names.emplace_back(command.name);
      Completion completion = CompleteFrom(line, names);
      // Only a completed command gets the space; a shared start that is no command's name stays
      // open for more letters. Once the space is added the comparison fails, so it is added once.
      for (const CompletionSources::Command& command : sources.commands) {
        if (command.takesArgument && EqualsNoCase(completion.insert, command.name))
          completion.insert += ' ';
      }
      return completion;
    }
    const std::string_view word = line.substr(0, space);
    std::string_view rest = line.substr(space);
    // With nothing but spaces after the command, the search gives npos; the minimum cuts that to
    // the length, leaving an empty rest that every name fits.
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    // Calling an empty std::function throws, so it is tested first.
    if (EqualsNoCase(word, ":T") && sources.library)
      return CompleteFrom(rest, sources.library().tokens);
    if (EqualsNoCase(word, ":TOKENS") && sources.library)
      return CompleteFrom(rest, sources.library().categories);
    return {};
  }
  // Walks back to the start of the name at the cursor: "2*ro" gives "ro". Just after "(" or an
  // operator the word is empty and nothing is offered.
  std::size_t begin = beforeCursor.size();
  while (begin > 0 && IsNameCharacter(beforeCursor[begin - 1]))
    --begin;
  const std::string_view word = beforeCursor.substr(begin);
  // A number ("10B") is no name.
  if (word.empty() || (word.front() >= '0' && word.front() <= '9'))
    return {};
  return CompleteFrom(word, sources.formulaNames);
}

std::vector<std::string> FormulaNames() {
  std::vector<std::string> names;
  for (const engine::BuiltinInfo& info : engine::BuiltinTable()) {
    names.emplace_back(info.name);
    // Other kinds, such as word operators, are listed without the parenthesis.
    if (info.kind == engine::Binding::Kind::Builtin)
      names.back() += '(';
  }
  // The calculator's names (BindNamedValues).
  for (const char* name : {"Result", "Memory", "Pi", "Rad2Deg", "Deg2Rad", "DayName("})
    names.emplace_back(name);
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
  return names;
}

}  // namespace zorv::tools
