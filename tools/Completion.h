#pragma once
// What Tab completes in zorv-eval's line editor: command names after ":",
// token names after ":T ", category names after ":TOKENS ", and built-in
// function and named-value names in a formula. Texts are Latin-1; letter
// case is ignored in matching and the name's own spelling is inserted.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::tools {

struct LibraryNames;

struct CompletionSources {
  struct Command {
    std::string_view name;  // ":STO"
    bool takesArgument;     // a space follows the completed name
  };
  std::vector<Command> commands;
  // "ROUND(", "Result", ...: a function's name comes with its "(".
  std::vector<std::string> formulaNames;
  // The library's names, asked for only when a token command is completed.
  std::function<const LibraryNames&()> library;
};

struct Completion {
  std::size_t replaced = 0;  // characters before the cursor that `insert` replaces
  std::string insert;
  // Set when several names fit and none could be completed further: the
  // names to show.
  std::vector<std::string> choices;
};

// The completion of the text before the cursor; an empty `insert` and no
// `choices` when nothing fits.
Completion Complete(std::string_view beforeCursor, const CompletionSources& sources);

// Every built-in function (with its "(") and word operator, and the names the
// calculator binds.
std::vector<std::string> FormulaNames();

}  // namespace zorv::tools
