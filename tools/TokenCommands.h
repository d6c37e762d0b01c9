#pragma once
// The token library from the terminal: the input commands ":TOKENS" and
// ":T" of zorv-eval, its options "--export-tokens" and "--import-tokens",
// and the parameter prompt that asks for a token's placeholders on the
// terminal. The library is the one in the current directory, the program's
// installation directory; it is opened only when a token command runs, and
// for reading only unless the command writes.

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "calculator/TokenPreparation.h"
#include "common/Messages.h"
#include "platform/InstanceLock.h"

namespace zorv::calculator {
class CalculatorState;
}
namespace zorv::engine {
class FormulaEngine;
}

namespace zorv::tools {

// Gives the next input line (UTF-8, without its line feed); false at the end.
using NextLine = std::function<bool(std::string& line)>;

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

 private:
  NextLine nextLine_;
  std::FILE* prompts_;
  bool echoAnswers_;
  bool cancelled_ = false;
  bool describedOnce_ = false;
};

class TokenCommands {
 public:
  TokenCommands(std::string directory, NextLine nextLine, std::FILE* out = stdout,
                std::FILE* err = stderr);

  // Runs ":TOKENS [category]" (the tokens as the token browser lists them,
  // or those of the category of that name, letter case ignored) or
  // ":T name" (the token of that name, prepared as the browser prepares a
  // chosen token and computed into Result, which is printed). False when
  // `command` (Latin-1, trimmed) is neither; it is then some other command.
  bool Run(std::string_view command, calculator::CalculatorState& state,
           engine::FormulaEngine& engine, MessageSink& messages);

 private:
  void list(std::string_view category);
  void compute(std::string_view name, calculator::CalculatorState& state,
               engine::FormulaEngine& engine, MessageSink& messages);
  void say(std::string_view latin1);

  std::string directory_;
  NextLine nextLine_;
  std::FILE* out_;
  std::FILE* err_;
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
