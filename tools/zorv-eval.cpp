// zorv-eval: the calculator in a terminal. Each input line is a formula,
// computed like the calculator's "=" into Result and printed; lines starting
// with ":" work the registers the way the calculator's buttons do.

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>

#include "calculator/CalculatorState.h"
#include "common/Latin1.h"
#include "common/Messages.h"
#include "engine/FormulaEngine.h"
#include "engine/functions/Clock.h"
#include "tools/TokenCommands.h"

namespace {

using namespace zorv;
using namespace zorv::calculator;

constexpr std::string_view kPrompt = "zorv> ";

constexpr std::string_view kHelp =
    "Each line is a formula; its value becomes Result and is printed.\n"
    "Register commands (any letter case):\n"
    "  :STO  Memory := Result            :R+M  Memory := Result + Memory\n"
    "  :RCL  Result := Memory            :CM   clear Memory\n"
    "  :$    Result as dollars and cents :D    Result as a date\n"
    "  :CE   clear Result                :help this list\n"
    "Token commands:\n"
    "  :TOKENS [category]  list the tokens, or those of one category\n"
    "  :T name             compute the named token, asking for its [placeholders]\n";

// Standard input as lines. Standard output is flushed only when no complete
// line is waiting, so answers appear at once when typed and a piped file is
// not slowed down by a flush per line.
class LineReader {
 public:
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
      Fill();
    }
  }

 private:
  void Fill() {
    std::fflush(stdout);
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

  std::string buffer_;
  std::size_t start_ = 0;
  bool atEnd_ = false;
};

// The terminal speaks UTF-8; the calculator's texts are Latin-1.
void PrintLine(std::string_view latin1) {
  thread_local std::string out;  // reused line after line
  const std::string_view utf8 = Latin1AsUtf8(latin1, out);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fputc('\n', stdout);
}

// Comment faults go to standard error, one line each.
class StandardErrorSink : public MessageSink {
 public:
  void Show(const Message& message) override {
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
  explicit Session(tools::TokenCommands& tokens)
      : engine_(engine::FormulaEngine::ForThisThread()), tokens_(tokens) {
    BindNamedValues(state_, engine_);
  }
  ~Session() { UnbindNamedValues(engine_); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs one input line and prints its one answer (the help is several).
  void Run(std::string_view line) {
    std::string_view command = TrimSpaces(line);
    if (!command.empty() && command.front() == ':' &&
        (tokens_.Run(command, state_, engine_, messages_) || RunCommand(command)))
      return;
    state_.SetFormula(line);
    ComputeFormula(state_, engine_, messages_);
    PrintLine(state_.Result());
  }

 private:
  enum class Shows { Result, Memory };
  struct Command {
    std::string_view name;
    void (*run)(Session&);
    Shows shows;
  };

  // False when `command` is not a register command; it is then computed as a
  // formula like any other line.
  bool RunCommand(std::string_view command) {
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
      std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
      return true;
    }
    for (const Command& known : kCommands) {
      if (!EqualsNoCase(command, known.name))
        continue;
      known.run(*this);
      PrintLine(known.shows == Shows::Result ? state_.Result() : state_.Memory());
      return true;
    }
    return false;
  }

  engine::FormulaEngine& engine_;
  const engine::Clock& clock_ = engine::SystemClock::Instance();
  CalculatorState state_;
  StandardErrorSink messages_;
  tools::TokenCommands& tokens_;
};

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> status =
          tools::RunTokenOptions(argc, argv, tools::SystemTokenOptionServices()))
    return *status;
  // Only the date and time pictures follow the user's locale; numbers never do.
  std::setlocale(LC_TIME, "");
  bool interactive = isatty(STDIN_FILENO) != 0;
  LineReader input;
  tools::TokenCommands tokens(".", [&input](std::string& line) { return input.Next(line); });
  Session session(tokens);
  std::string line;
  std::string latin1;
  while (true) {
    if (interactive)
      std::fwrite(kPrompt.data(), 1, kPrompt.size(), stdout);
    if (!input.Next(line))
      break;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    session.Run(Utf8AsLatin1(line, latin1));
  }
  if (interactive)
    std::fputc('\n', stdout);
  std::fflush(stdout);
  return 0;
}
