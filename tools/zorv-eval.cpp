// zorv-eval: the calculator in a terminal. Each formula, given as an argument
// or read as a line of standard input, is computed like the calculator's "="
// into Result and printed; ":" commands (the table kCommands) work the
// registers the way the calculator's buttons do, and the token library of the
// data directory. On a terminal the lines are edited with libedit.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/CalculatorState.h"
#include "common/Latin1.h"
#include "common/Messages.h"
#include "engine/FormulaEngine.h"
#include "engine/functions/Clock.h"
#include "platform/DataDirectory.h"
#include "platform/InstallDirectory.h"
#include "platform/LaunchCheck.h"
#include "tokens/TokenStore.h"
#include "tools/Completion.h"
#include "tools/HistoryCommand.h"
#include "tools/LineEditor.h"
#include "tools/TokenCommands.h"

namespace {

using namespace zorv;
using namespace zorv::calculator;

constexpr std::string_view kProgram = "zorv-eval";
constexpr std::string_view kPrompt = "zorv> ";

constexpr std::string_view kHistoryFileName = "zorv-eval.history";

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

class Session;

// One ":" command: its name (any letter case), what follows it in the help,
// and what it does; `run` gets what follows the name (trimmed) and answers
// false when the command failed. Adding a command is adding a row to
// kCommands.
struct Command {
  std::string_view name;
  std::string_view argument;  // "" when it takes none
  std::string_view help;
  bool (*run)(Session& session, std::string_view command, std::string_view argument);
};

extern const Command kCommands[];
extern const std::size_t kCommandCount;

class Session {
 public:
  Session(Output& output, tools::TokenCommands& tokens)
      : engine_(engine::FormulaEngine::ForThisThread()), output_(output), tokens_(tokens) {
    BindNamedValues(state_, engine_);
  }
  ~Session() { UnbindNamedValues(engine_); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs one formula or command (8-bit text) and prints its answer.
  void Run(std::string_view line) {
    std::string_view command = TrimSpaces(line);
    if (!command.empty() && command.front() == ':') {
      if (!runCommand(command))
        anyFailed_ = true;
      return;
    }
    // The terminal has no box that stops the typing at the formula's
    // capacity: a longer line is refused rather than computed cut short.
    if (line.size() > CalculatorState::kFormulaCapacity) {
      say("The line has " + std::to_string(line.size()) + " characters; a formula holds at most " +
          std::to_string(CalculatorState::kFormulaCapacity) + ". Nothing was computed.");
      anyFailed_ = true;
      return;
    }
    state_.SetFormula(line);
    messages_.shown = false;
    ComputeFormula(state_, engine_, messages_);
    if (engine_.ErrorCode() != engine::kNoError || messages_.shown)
      anyFailed_ = true;
    printLine(state_.Result());
  }

  // True once a line gave an error: "! ..." in Result, a comment message,
  // or a command that failed.
  bool AnyFailed() const { return anyFailed_; }

  // The command rows' work.
  CalculatorState& State() { return state_; }
  engine::FormulaEngine& Engine() { return engine_; }
  const engine::Clock& Clock() const { return clock_; }
  bool PrintResult() { return printLine(state_.Result()), true; }
  bool PrintMemory() { return printLine(state_.Memory()), true; }
  bool PrintHelp();
  bool RunTokenCommand(std::string_view command) {
    return tokens_.Run(command, state_, engine_, messages_) == tools::TokenCommandOutcome::Done;
  }
  bool ListHistory(std::string_view argument) {
    output_.Flush();
    return tools::ListHistory(argument, tokens_.Directory(), tokens_.WhyNoLibrary());
  }

 private:
  bool runCommand(std::string_view command) {
    const std::size_t space = command.find(' ');
    const std::string_view name = command.substr(0, space);
    const std::string_view argument =
        space == std::string_view::npos ? std::string_view() : TrimSpaces(command.substr(space));
    for (std::size_t index = 0; index < kCommandCount; ++index) {
      const Command& known = kCommands[index];
      if (!EqualsNoCase(name, known.name))
        continue;
      if (known.argument.empty() && !argument.empty()) {
        // Appended piece by piece: GCC 12's -Wrestrict misreads "literal" + string.
        say(std::string(1, '"').append(known.name).append("\" takes nothing after it."));
        return false;
      }
      return known.run(*this, command, argument);
    }
    say("Unknown command \"" + std::string(name) + "\"; :help lists the commands.");
    return false;
  }

  void say(const std::string& latin1) {
    output_.Flush();
    std::string line = Latin1ToUtf8(latin1) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }

  // The terminal speaks UTF-8; the calculator's texts are Windows-1252 bytes.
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

bool TokenCommand(Session& session, std::string_view command, std::string_view) {
  return session.RunTokenCommand(command);
}

// A register command prints the register it changed.
using Sv = std::string_view;
const Command kCommands[] = {
    {":STO", "", "Memory := Result",
     [](Session& s, Sv, Sv) { return StoreResult(s.State()), s.PrintMemory(); }},
    {":R+M", "", "Memory := Result + Memory",
     [](Session& s, Sv, Sv) { return AddResultToMemory(s.State(), s.Engine()), s.PrintMemory(); }},
    {":RCL", "", "Result := Memory",
     [](Session& s, Sv, Sv) { return RecallMemory(s.State()), s.PrintResult(); }},
    {":CM", "", "clear Memory",
     [](Session& s, Sv, Sv) { return ClearMemory(s.State()), s.PrintMemory(); }},
    {":$", "", "Result as dollars and cents",
     [](Session& s, Sv, Sv) { return ResultAsDollars(s.State(), s.Clock()), s.PrintResult(); }},
    {":D", "", "Result (a day number) as a date",
     [](Session& s, Sv, Sv) { return ResultAsDate(s.State(), s.Clock()), s.PrintResult(); }},
    // The terminal has no formula box, so "C&E" always clears Result.
    {":CE", "", "clear Result",
     [](Session& s, Sv, Sv) {
       s.State().SetFormula({});
       ClearFormulaOrResult(s.State());
       return s.PrintResult();
     }},
    {":TOKENS", "[category]", "list the tokens, or those of one category", TokenCommand},
    {":T", "name [#n]",
     "compute the named token, asking for its [placeholders];\n"
     "#n: the n-th of the tokens that share the name",
     TokenCommand},
    {":HISTORY", "[n]", "list the last n (20) formulas of the calculator's history",
     [](Session& s, Sv, Sv argument) { return s.ListHistory(argument); }},
    {":help", "", "list the commands", [](Session& s, Sv, Sv) { return s.PrintHelp(); }},
};
const std::size_t kCommandCount = std::size(kCommands);

// The commands as --help and :help list them.
std::string CommandHelp() {
  std::string text =
      "Each formula's value becomes Result and is printed. Commands (any letter case):\n";
  for (const Command& command : kCommands) {
    std::string left = "  " + std::string(command.name);
    if (!command.argument.empty())
      left.append(" ").append(command.argument);
    left.resize(std::max<std::size_t>(left.size() + 2, 22), ' ');
    std::string help(command.help);
    for (std::size_t at = help.find('\n'); at != std::string::npos; at = help.find('\n', at + 1))
      help.insert(at + 1, 22, ' ');
    text.append(left).append(help).append("\n");
  }
  return text;
}

bool Session::PrintHelp() {
  output_.Write(CommandHelp());
  return true;
}

// --- Command line ---------------------------------------------------------

// What the command line asks for. Formulas are kept in their order; with
// none, standard input is read.
struct Invocation {
  bool help = false;
  bool version = false;
  std::optional<std::string_view> dir;  // --dir: the data directory chosen
  tools::TokenOptions tokens;           // when given, RunTokenOptions takes over
  std::vector<std::string_view> formulas;
};

// Every option in one table: its name, a short name or "", the name of its
// value ("" for none), its line in --help and what it sets. A valued option
// is written "--name VALUE" or "--name=VALUE".
struct OptionSpec {
  std::string_view name;
  std::string_view shortName;
  std::string_view valueName;
  std::string_view help;
  void (*apply)(Invocation& invocation, std::string_view value);
};

constexpr OptionSpec kOptions[] = {
    {"--help", "-h", "", "show this help and exit",
     [](Invocation& i, std::string_view) { i.help = true; }},
    {"--version", "", "", "show the version and exit",
     [](Invocation& i, std::string_view) { i.version = true; }},
    {"--dir", "", "DIR", "the data directory: the token library and history",
     [](Invocation& i, std::string_view value) { i.dir = value; }},
    {"--export-tokens", "", "FILE", "write the token library to FILE as JSON (unprotected tokens)",
     [](Invocation& i, std::string_view value) { i.tokens.Take("--export-tokens", value); }},
    {"--all", "", "", "with --export-tokens: the protected tokens too",
     [](Invocation& i, std::string_view value) { i.tokens.Take("--all", value); }},
    {"--import-tokens", "", "FILE", "add the tokens of the JSON file FILE to the library",
     [](Invocation& i, std::string_view value) { i.tokens.Take("--import-tokens", value); }},
    {"--replace", "", "", "with --import-tokens: rewrite tokens that exist (unless protected)",
     [](Invocation& i, std::string_view value) { i.tokens.Take("--replace", value); }},
};

constexpr std::string_view kUsage = "Usage: zorv-eval [OPTION]... [--] [FORMULA]...\n";

// The files whose presence makes a directory an installation directory.
constexpr std::string_view kInstallationMarkers[] = {
    platform::kProgramFileName, tokens::kTokensFileName, tokens::kCategoriesFileName};

platform::DataDirectoryChoice ChooseDataDirectory(std::string_view given) {
  return platform::ChooseDataDirectory(std::string(given), platform::CurrentDirectory(),
                                       platform::UserDataDirectory(), kInstallationMarkers);
}

std::string DescribeChoice(const platform::DataDirectoryChoice& choice) {
  switch (choice.rule) {
    case platform::DataDirectoryRule::Given:
      return choice.directory + " (given with --dir)";
    case platform::DataDirectoryRule::Installation:
      return choice.directory + " (the current directory, an installation directory)";
    case platform::DataDirectoryRule::PerUser:
      return choice.directory + " (the per-user data directory)";
    case platform::DataDirectoryRule::None:
      break;
  }
  return "none: " + choice.problem;
}

std::string HelpText(const platform::DataDirectoryChoice& choice) {
  std::string text(kUsage);
  text +=
      "Compute each FORMULA in turn and print its result; Result and Memory carry\n"
      "over from one to the next. Without a FORMULA, compute each line of standard\n"
      "input. Put -- before a formula that begins with '-'.\n\nOptions:\n";
  for (const OptionSpec& option : kOptions) {
    std::string left = "  ";
    if (!option.shortName.empty())
      left.append(option.shortName).append(", ");
    left.append(option.name);
    if (!option.valueName.empty())
      left.append(" ").append(option.valueName);
    left.resize(std::max<std::size_t>(left.size() + 2, 24), ' ');
    text.append(left).append(option.help).append("\n");
  }
  text.append("\n").append(CommandHelp());
  text +=
      "\nWith a terminal on standard input, lines are edited with the arrow keys,\n"
      "Home/End, Ctrl+A/E (start/end), Ctrl+K/U (cut to the end/start), Ctrl+W (cut\n"
      "a word); Up and Down and Ctrl+R (search) recall earlier lines, kept between\n"
      "runs in the file zorv-eval.history in the data directory (at most 1000\n"
      "lines). Tab completes the names of functions, named values and commands, and\n"
      "after :T or :TOKENS those of the tokens and categories. Ctrl+C clears the\n"
      "line; Ctrl+D on an empty line ends. From a pipe, only the results are printed.\n"
      "\nData directory (the token library and the history): the one --dir gives;\n"
      "else the current directory when it is an installation directory (it holds\n"
      "Zorv, Formulas.ktb or category.ktb); else the per-user data directory\n"
      "${XDG_DATA_HOME:-~/.local/share}/zorvik when it exists and is your own\n"
      "directory that nobody else can write to.\n"
      "Here it is ";
  text += DescribeChoice(choice);
  text +=
      ".\n"
      "\nExit status:\n"
      "  0  every line computed without an error\n"
      "  1  at least one line gave an error: \"! ...\" or a comment message, a\n"
      "     formula longer than 5999 characters or an answer longer than 199, an\n"
      "     unknown command, token or category, a name several tokens share,\n"
      "     answers that ran out before a token's last placeholder; or the output\n"
      "     could not be written. An empty answer to a placeholder cancels, as\n"
      "     Cancel does in the window: nothing is computed, and that is no error\n"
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
      if (option.name == name || (!option.shortName.empty() && option.shortName == name))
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
  if (invocation.dir && invocation.dir->empty())
    return usageError("--dir needs a directory");
  if (invocation.dir && !std::filesystem::is_directory(std::string(*invocation.dir)))
    return usageError("--dir " + std::string(*invocation.dir) + ": no such directory");
  return true;
}

// Where the lines come from: a terminal with the line editor, or the plain
// reader (a pipe, a file, or a terminal libedit cannot work).
class Input {
 public:
  Input(LineReader& reader, std::unique_ptr<tools::LineEditor> editor)
      : reader_(reader), editor_(std::move(editor)) {}

  bool Editing() const { return editor_ != nullptr; }

  // A formula or command line; Ctrl+C drops the line typed and asks again.
  bool NextCommand(Output& output, bool interactive, std::string& line) {
    if (!editor_) {
      if (interactive)
        output.Write(kPrompt);
      return reader_.Next(line);
    }
    output.Flush();
    while (true) {
      switch (editor_->Read(kPrompt, line, true)) {
        case tools::LineEditor::Outcome::Line:
          return true;
        case tools::LineEditor::Outcome::Interrupted:
          continue;
        case tools::LineEditor::Outcome::End:
          return false;
      }
    }
  }

  // A placeholder's answer after `prompt`; Ctrl+C answers nothing, which
  // cancels as an empty answer does.
  bool NextAnswer(std::string_view prompt, std::string& line) {
    if (!editor_) {
      std::string text(prompt);
      std::fwrite(text.data(), 1, text.size(), stderr);
      std::fflush(stderr);
      return reader_.Next(line);
    }
    switch (editor_->Read(prompt, line, false)) {
      case tools::LineEditor::Outcome::Line:
        return true;
      case tools::LineEditor::Outcome::Interrupted:
        line.clear();
        return true;
      case tools::LineEditor::Outcome::End:
        // Ctrl+D leaves the cursor after the prompt; what is said next
        // begins a line of its own.
        std::fwrite("\n", 1, 1, stdout);
        std::fflush(stdout);
        break;
    }
    return false;
  }

 private:
  LineReader& reader_;
  std::unique_ptr<tools::LineEditor> editor_;
};

// Computes the formulas, or standard input's lines when there are none.
void RunFormulas(const Invocation& invocation, Session& session, Output& output, Input& input) {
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
    if (!input.NextCommand(output, interactive, line))
      break;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    // Every byte that is no part of a UTF-8 character becomes "?", here as in
    // the arguments and the answers.
    session.Run(Utf8AsLatin1(line, latin1));
  }
  if (interactive)
    output.Write("\n");
}

// What Tab completes: the commands of kCommands, the formula names, and the
// library's names, read when first needed.
tools::CompletionSources CompletionSourcesFor(tools::TokenCommands& tokens) {
  tools::CompletionSources sources;
  for (const Command& command : kCommands)
    sources.commands.push_back({command.name, !command.argument.empty()});
  sources.formulaNames = tools::FormulaNames();
  sources.library = [&tokens]() -> const tools::LibraryNames& { return tokens.Names(); };
  return sources;
}

}  // namespace

int main(int argc, char** argv) {
  Invocation invocation;
  if (!ParseCommandLine(argc, argv, invocation))
    return kUsageError;
  const platform::DataDirectoryChoice data = ChooseDataDirectory(invocation.dir.value_or(""));
  // A limit on file sizes (ulimit -f) fails the write that passes it, as a
  // full disk does, so that the export removes its half-written file and the
  // import rolls the library back, instead of the end of the program.
  std::signal(SIGXFSZ, SIG_IGN);
  if (invocation.tokens.given && !invocation.help && !invocation.version) {
    tools::TokenOptionServices services = tools::SystemTokenOptionServices();
    if (!data.directory.empty())
      services.directory = data.directory;
    return tools::RunTokenOptions(invocation.tokens, services);
  }
  // A closed pipe is reported like any other write error, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  Output output;
  if (invocation.help) {
    output.Write(HelpText(data));
  } else if (invocation.version) {
    output.Write(std::string(kProgram).append(" (Zorvik) ").append(ZORV_VERSION).append("\n"));
  }
  bool anyFailed = false;
  if (!invocation.help && !invocation.version) {
    // Only the date and time pictures follow the user's locale; numbers never do.
    std::setlocale(LC_TIME, "");
    // A token's placeholders are asked on the terminal, or answered by the
    // next input lines.
    LineReader reader(output);
    std::unique_ptr<Input> input;
    tools::TokenCommands tokens(data.directory, data.problem,
                                [&input](std::string_view prompt, std::string& line) {
                                  return input->NextAnswer(prompt, line);
                                });
    std::unique_ptr<tools::LineEditor> editor;
    if (invocation.formulas.empty()) {
      editor = tools::LineEditor::ForTerminal(
          data.directory.empty() ? std::string()
                                 : platform::FileInDirectory(data.directory, kHistoryFileName),
          CompletionSourcesFor(tokens));
    }
    input = std::make_unique<Input>(reader, std::move(editor));
    Session session(output, tokens);
    RunFormulas(invocation, session, output, *input);
    anyFailed = session.AnyFailed();
  }
  output.Flush();
  if (output.Failed()) {
    WriteError(std::string("cannot write the results: ") + std::strerror(output.Error()));
    return kSomeFailed;
  }
  return anyFailed ? kSomeFailed : kAllComputed;
}
