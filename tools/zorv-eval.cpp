// zorv-eval: the calculator in a terminal. Each formula, given as an argument
// or read as a line of standard input, is computed like the calculator's "="
// into Result and printed; ":" commands work the registers the way the
// calculator's buttons do.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/CalculatorState.h"
#include "common/Latin1.h"
#include "common/Messages.h"
#include "engine/FormulaEngine.h"
#include "engine/functions/Clock.h"
#include "tools/HistoryCommand.h"
#include "tools/TokenCommands.h"

namespace {

using namespace zorv;
using namespace zorv::calculator;

constexpr std::string_view kProgram = "zorv-eval";
constexpr std::string_view kPrompt = "zorv> ";

constexpr std::string_view kHelp =
    "Each formula's value becomes Result and is printed.\n"
    "Register commands (any letter case):\n"
    "  :STO  Memory := Result            :R+M  Memory := Result + Memory\n"
    "  :RCL  Result := Memory            :CM   clear Memory\n"
    "  :$    Result as dollars and cents :D    Result as a date\n"
    "  :CE   clear Result                :help this list\n"
    "Token commands:\n"
    "  :TOKENS [category]  list the tokens, or those of one category\n"
    "  :T name             compute the named token, asking for its [placeholders]\n";

// Exit status, as --help tells it.
enum ExitStatus : int { kAllComputed = 0, kSomeFailed = 1, kUsageError = 2 };

void WriteError(std::string_view text) {
  std::string line = std::string(kProgram).append(": ").append(text).append("\n");
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Standard output through stdio's buffer, so one batch of answers is one
// write. The first failed write (a closed pipe, a full disk) is kept; the
// program then stops and reports it.
class Output {
 public:
  void Write(std::string_view bytes) {
    if (error_ == 0 && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
      fail();
  }
  void Flush() {
    if (error_ == 0 && std::fflush(stdout) != 0)
      fail();
  }
  bool Failed() const { return error_ != 0; }
  int Error() const { return error_; }

 private:
  void fail() { error_ = errno != 0 ? errno : EIO; }

  int error_ = 0;
};

// Standard input as lines. Standard output is flushed only when no complete
// line is waiting, so answers appear at once when typed and a piped file is
// not slowed down by a flush per line.
class LineReader {
 public:
  explicit LineReader(Output& output) : output_(output) {}

  bool Next(std::string& line) {
    while (true) {
      std::size_t end = buffer_.find('\n', start_);
      if (end != std::string::npos) {
        line.assign(buffer_, start_, end - start_);  // keeps the line's storage
        start_ = end + 1;
        return true;
      }
      if (atEnd_) {
        if (start_ >= buffer_.size())
          return false;
        line.assign(buffer_, start_);
        start_ = buffer_.size();
        return true;
      }
      fill();
    }
  }

 private:
  void fill() {
    output_.Flush();
    buffer_.erase(0, start_);
    start_ = 0;
    char chunk[65536];
    ssize_t count;
    do {
      count = read(STDIN_FILENO, chunk, sizeof chunk);
    } while (count < 0 && errno == EINTR);
    if (count <= 0) {
      atEnd_ = true;
    } else {
      buffer_.append(chunk, static_cast<std::size_t>(count));
    }
  }

  Output& output_;
  std::string buffer_;
  std::size_t start_ = 0;
  bool atEnd_ = false;
};

// Comment faults go to standard error, one line each.
class StandardErrorSink : public MessageSink {
 public:
  bool shown = false;

  void Show(const Message& message) override {
    shown = true;
    std::string text = message.text;
    for (char& c : text) {
      if (c == '|')
        c = ' ';
    }
    std::string line = Latin1ToUtf8(message.title + ": " + text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
};

class Session {
 public:
  Session(Output& output, tools::TokenCommands& tokens)
      : engine_(engine::FormulaEngine::ForThisThread()), output_(output), tokens_(tokens) {
    BindNamedValues(state_, engine_);
  }
  ~Session() { UnbindNamedValues(engine_); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs one formula or command and prints its one answer (the help is
  // several).
  void Run(std::string_view line) {
    std::string_view command = TrimSpaces(line);
    if (!command.empty() && command.front() == ':' &&
        (tools::RunHistoryCommand(command, ".") ||
         tokens_.Run(command, state_, engine_, messages_) || runCommand(command)))
      return;
    state_.SetFormula(line);
    messages_.shown = false;
    ComputeFormula(state_, engine_, messages_);
    if (engine_.ErrorCode() != engine::kNoError || messages_.shown)
      anyFailed_ = true;
    printLine(state_.Result());
  }

  // True once a formula gave an error or a comment message.
  bool AnyFailed() const { return anyFailed_; }

 private:
  enum class Shows { Result, Memory };
  struct Command {
    std::string_view name;
    void (*run)(Session&);
    Shows shows;
  };

  // False when `command` is not a register command; it is then computed as a
  // formula like any other line.
  bool runCommand(std::string_view command) {
    static constexpr Command kCommands[] = {
        {":STO", [](Session& s) { StoreResult(s.state_); }, Shows::Memory},
        {":R+M", [](Session& s) { AddResultToMemory(s.state_, s.engine_); }, Shows::Memory},
        {":RCL", [](Session& s) { RecallMemory(s.state_); }, Shows::Result},
        {":CM", [](Session& s) { ClearMemory(s.state_); }, Shows::Memory},
        {":$", [](Session& s) { ResultAsDollars(s.state_, s.clock_); }, Shows::Result},
        {":D", [](Session& s) { ResultAsDate(s.state_, s.clock_); }, Shows::Result},
        // The terminal has no formula box, so "C&E" always clears Result.
        {":CE",
         [](Session& s) {
           s.state_.SetFormula({});
           ClearFormulaOrResult(s.state_);
         },
         Shows::Result},
    };
    if (EqualsNoCase(command, ":help")) {
      output_.Write(kHelp);
      return true;
    }
    for (const Command& known : kCommands) {
      if (!EqualsNoCase(command, known.name))
        continue;
      known.run(*this);
      printLine(known.shows == Shows::Result ? state_.Result() : state_.Memory());
      return true;
    }
    return false;
  }

  // The terminal speaks UTF-8; the calculator's texts are Latin-1.
  void printLine(std::string_view latin1) {
    output_.Write(Latin1AsUtf8(latin1, line_));  // line_: reused line after line
    output_.Write("\n");
  }

  engine::FormulaEngine& engine_;
  const engine::Clock& clock_ = engine::SystemClock::Instance();
  Output& output_;
  tools::TokenCommands& tokens_;
  CalculatorState state_;
  StandardErrorSink messages_;
  std::string line_;
  bool anyFailed_ = false;
};

// --- Command line ---------------------------------------------------------

// What the command line asks for. Formulas are kept in their order; with
// none, standard input is read.
struct Invocation {
  bool help = false;
  bool version = false;
  tools::TokenOptions tokens;  // when given, RunTokenOptions takes over
  std::vector<std::string_view> formulas;
};

// Every option in one table: its name, the name of its value ("" for none),
// its line in --help and what it sets. A valued option is written
// "--name VALUE" or "--name=VALUE".
struct OptionSpec {
  std::string_view name;
  std::string_view valueName;
  std::string_view help;
  void (*apply)(Invocation& invocation, std::string_view value);
};

constexpr OptionSpec kOptions[] = {
    {"--help", "", "show this help and exit",
     [](Invocation& i, std::string_view) { i.help = true; }},
    {"--version", "", "show the version and exit",
     [](Invocation& i, std::string_view) { i.version = true; }},
    {"--export-tokens", "FILE", "write the token library to FILE as JSON (unprotected tokens)",
     [](Invocation& i, std::string_view value) { i.tokens.Take("--export-tokens", value); }},
    {"--all", "", "with --export-tokens: the protected tokens too",
     [](Invocation& i, std::string_view value) { i.tokens.Take("--all", value); }},
    {"--import-tokens", "FILE", "add the tokens of the JSON file FILE to the library",
     [](Invocation& i, std::string_view value) { i.tokens.Take("--import-tokens", value); }},
    {"--replace", "", "with --import-tokens: rewrite tokens that exist (unless protected)",
     [](Invocation& i, std::string_view value) { i.tokens.Take("--replace", value); }},
};

constexpr std::string_view kUsage = "Usage: zorv-eval [OPTION]... [--] [FORMULA]...\n";

std::string HelpText() {
  std::string text(kUsage);
  text +=
      "Compute each FORMULA in turn and print its result; Result and Memory carry\n"
      "over from one to the next. Without a FORMULA, compute each line of standard\n"
      "input (with a prompt when it is a terminal). Put -- before a formula that\n"
      "begins with '-'.\n\nOptions:\n";
  for (const OptionSpec& option : kOptions) {
    std::string left = "  " + std::string(option.name);
    if (!option.valueName.empty())
      left.append(" ").append(option.valueName);
    left.resize(std::max<std::size_t>(left.size() + 2, 24), ' ');
    text.append(left).append(option.help).append("\n");
  }
  text.append("\n").append(kHelp);
  text +=
      "\nExit status:\n"
      "  0  every formula computed without an error\n"
      "  1  at least one formula gave an error (\"! ...\" or a comment message),\n"
      "     or the output could not be written\n"
      "  2  the command line is wrong\n";
  return text;
}

// Reads the command line into `invocation`; on a usage error prints it with
// the usage hint and returns false.
bool ParseCommandLine(int argc, char** argv, Invocation& invocation) {
  const auto usageError = [](const std::string& text) {
    WriteError(text);
    std::string hint = "Try '" + std::string(kProgram) + " --help' for more information.\n";
    std::fwrite(hint.data(), 1, hint.size(), stderr);
    return false;
  };
  bool optionsEnd = false;
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (optionsEnd || argument.size() < 2 || argument.front() != '-') {
      invocation.formulas.push_back(argument);
      invocation.tokens.Other(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnd = true;
      invocation.tokens.Other(argument);
      continue;
    }
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& option : kOptions) {
      if (option.name == name)
        spec = &option;
    }
    if (spec == nullptr)
      return usageError("unknown option '" + std::string(argument) + "'");
    std::string_view value;
    if (spec->valueName.empty()) {
      if (equals != std::string_view::npos)
        return usageError("option '" + std::string(name) + "' takes no value");
    } else if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (index + 1 < argc) {
      value = argv[++index];
    } else {
      return usageError("option '" + std::string(name) + "' needs a value");
    }
    spec->apply(invocation, value);
  }
  return true;
}

// Computes the formulas, or standard input's lines when there are none.
void RunFormulas(const Invocation& invocation, Session& session, Output& output,
                 LineReader& input) {
  if (!invocation.formulas.empty()) {
    for (std::string_view formula : invocation.formulas) {
      session.Run(Utf8ToLatin1(formula));
      if (output.Failed())
        return;
    }
    return;
  }
  const bool interactive = isatty(STDIN_FILENO) != 0;
  std::string line;
  std::string latin1;
  while (!output.Failed()) {
    if (interactive)
      output.Write(kPrompt);
    if (!input.Next(line))
      break;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    session.Run(Utf8AsLatin1(line, latin1));
  }
  if (interactive)
    output.Write("\n");
}

}  // namespace

int main(int argc, char** argv) {
  Invocation invocation;
  if (!ParseCommandLine(argc, argv, invocation))
    return kUsageError;
  if (invocation.tokens.given && !invocation.help && !invocation.version)
    return tools::RunTokenOptions(invocation.tokens, tools::SystemTokenOptionServices());
  // A closed pipe is reported like any other write error, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  Output output;
  if (invocation.help) {
    output.Write(HelpText());
  } else if (invocation.version) {
    output.Write(std::string(kProgram).append(" (Zorvik) ").append(ZORV_VERSION).append("\n"));
  }
  bool anyFailed = false;
  if (!invocation.help && !invocation.version) {
    // Only the date and time pictures follow the user's locale; numbers never do.
    std::setlocale(LC_TIME, "");
    // A token's placeholders are asked on the terminal, or answered by the
    // next input lines.
    LineReader input(output);
    tools::TokenCommands tokens(".", [&input](std::string& line) { return input.Next(line); });
    Session session(output, tokens);
    RunFormulas(invocation, session, output, input);
    anyFailed = session.AnyFailed();
  }
  output.Flush();
  if (output.Failed()) {
    WriteError(std::string("cannot write the results: ") + std::strerror(output.Error()));
    return kSomeFailed;
  }
  return anyFailed ? kSomeFailed : kAllComputed;
}
