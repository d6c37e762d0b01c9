#pragma once
// The token library from the terminal: the input commands ":TOKENS" and
// ":T" of zorv-eval, its options "--export-tokens" and "--import-tokens",
// and the parameter prompt that asks for a token's placeholders on the
// terminal. The library is the one in the data directory zorv-eval chose;
// it is opened only when a token command runs, and for reading only unless
// the command writes.

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/TokenPreparation.h"
#include "common/Messages.h"
#include "platform/InstanceLock.h"

namespace zorv::calculator {
class CalculatorState;
}
namespace zorv::engine {
class FormulaEngine;
}
namespace zorv::tokens {
class TokenStore;
}

namespace zorv::tools {

// Gives the next input line (UTF-8, without its line feed) after showing
// `prompt` where the line is typed; false at the end.
using NextLine = std::function<bool(std::string_view prompt, std::string& line)>;

// Asks for each placeholder on standard error, with the token's description
// above the first prompt, and reads the answer from the next input line: the
// terminal, or the lines that follow when the input is a pipe. An empty
// answer or the end of the input cancels, as Cancel does in the window.
class TerminalParameterPrompt : public calculator::PromptTokenParameter {
 public:
  // `echoAnswers` repeats each answer after its prompt, for input that the
  // terminal does not show.
  TerminalParameterPrompt(NextLine nextLine, std::FILE* prompts, bool echoAnswers)
      : nextLine_(std::move(nextLine)), prompts_(prompts), echoAnswers_(echoAnswers) {}

  std::string Ask(std::string_view description, std::string_view placeholder,
                  std::string_view title) override;

  bool Cancelled() const { return cancelled_; }
  // The input ended before an answer came: the answers a script meant to
  // give are missing, unlike an empty answer, which is the user's Cancel.
  bool InputEnded() const { return inputEnded_; }
  // The characters of an answer longer than a value holds, which cancelled
  // the token (0: none was). The window's box takes no more; here the answer
  // is refused rather than computed cut short.
  std::size_t LongAnswer() const { return longAnswer_; }

 private:
  NextLine nextLine_;
  std::FILE* prompts_;
  bool echoAnswers_;
  bool cancelled_ = false;
  bool inputEnded_ = false;
  std::size_t longAnswer_ = 0;
  bool describedOnce_ = false;
};

// How a line fared with the token commands.
enum class TokenCommandOutcome {
  NotATokenCommand,  // some other line
  Done,
  Failed,  // an error: reported on standard error, or "! ..." in Result
};

// The names the library holds, for completion (Latin-1).
struct LibraryNames {
  std::vector<std::string> tokens;      // in the token browser's order
  std::vector<std::string> categories;  // the listed ones, by name
};

class TokenCommands {
 public:
  // `directory` holds the library; "" when there is none, `whyNoLibrary`
  // then saying why (the token commands report it).
  TokenCommands(std::string directory, std::string whyNoLibrary, NextLine nextLine,
                std::FILE* out = stdout, std::FILE* err = stderr);

  // Runs ":TOKENS [category]" (the tokens as the token browser lists them,
  // or those of the category of that name, letter case ignored) or
  // ":T name [#n]" (the token of that name, or the n-th of the tokens that
  // share it, prepared as the browser prepares a chosen token and computed
  // into Result, which is printed). A name longer than its field is matched
  // by the part the field keeps. `command` is Latin-1 and trimmed.
  TokenCommandOutcome Run(std::string_view command, calculator::CalculatorState& state,
                          engine::FormulaEngine& engine, MessageSink& messages);

  // The library's token and category names, read once; empty without one.
  const LibraryNames& Names();

  // The data directory; "" when there is none (WhyNoLibrary says why).
  const std::string& Directory() const { return directory_; }
  const std::string& WhyNoLibrary() const { return whyNoLibrary_; }

 private:
  bool list(std::string_view category);
  bool compute(std::string_view name, calculator::CalculatorState& state,
               engine::FormulaEngine& engine, MessageSink& messages);
  bool open(tokens::TokenStore& store);
  void say(std::string_view latin1);

  std::string directory_;
  std::string whyNoLibrary_;
  NextLine nextLine_;
  std::FILE* out_;
  std::FILE* err_;
  std::optional<LibraryNames> names_;
};

// The lock an import holds beside the program's own, in the same directory.
inline constexpr char kImportLockName[] = "Zorvik-import";

// What the options need from the system; the tests give their own.
struct TokenOptionServices {
  std::string directory = ".";
  std::function<platform::InstanceLockResult()> acquireInstanceLock;
  std::function<platform::InstanceLockResult()> acquireImportLock;
  std::FILE* out = stdout;
  std::FILE* err = stderr;
};

// The real services: the current directory, the program's instance lock and
// the import lock.
TokenOptionServices SystemTokenOptionServices();

// "--export-tokens FILE [--all]" or "--import-tokens FILE [--replace]" (also
// written "--export-tokens=FILE"), as zorv-eval's option table reads them.
struct TokenOptions {
  std::optional<std::string> exportFile;
  std::optional<std::string> importFile;
  bool all = false;
  bool replace = false;
  bool given = false;  // any of the four options
  std::string wrong;   // the first argument found wrong, in the command line's order

  // One of the four options and its value ("" for --all and --replace).
  void Take(std::string_view name, std::string_view value);
  // An argument that is none of them: a formula, or "--". Wrong with them.
  void Other(std::string_view argument);
};

// Runs the token options; the exit status: 0 done (an import that skipped
// tokens included), 1 failed, 2 the options are wrong.
int RunTokenOptions(const TokenOptions& options, const TokenOptionServices& services);

}  // namespace zorv::tools
