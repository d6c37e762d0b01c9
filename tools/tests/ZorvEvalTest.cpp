// Black-box tests of the built zorv-eval: input piped in or formulas given as
// arguments, both output streams compared whole, and the exit status.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EvalTestSupport.h"
#include "common/tests/WholeFile.h"

namespace {

namespace fs = std::filesystem;
using zorv::ReadWholeFile;
using zorv::tools::testing::EvalRun;

// Quoted for sh: arguments reach zorv-eval exactly as written here.
std::string ShellQuoted(const std::string& text) {
  // Inside single quotes sh takes every character literally, so only the quote itself needs work:
  // it closes the string, adds an escaped quote and opens a new string. For example it's becomes
  // 'it'\''s'.
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

// Runs zorv-eval with `input` on standard input and `arguments` after its
// name; `output` replaces the file that standard output goes to.
EvalRun RunZorvEval(const std::string& input, const std::vector<std::string>& arguments = {},
                    const std::string& output = "") {
  // A directory of its own: CTest runs the tests of this file side by side.
  std::string pattern = (fs::path(::testing::TempDir()) / "zorv-eval-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so from here on pattern holds the real directory name.
  // The status -1 matches no expected exit status.
  if (mkdtemp(pattern.data()) == nullptr)
    return {-1, "", "mkdtemp failed"};
  fs::path dir = pattern;
  fs::path in = dir / "in", out = dir / "out", err = dir / "err";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the shell opens it. Binary mode keeps CR LF input as given.
  std::ofstream(in, std::ios::binary) << input;
  // Appended piece by piece: GCC 12's -Wrestrict misreads "literal" + string.
  std::string command = ShellQuoted(ZORV_EVAL_PATH);
  for (const std::string& argument : arguments)
    command.append(" ").append(ShellQuoted(argument));
  command.append(" < ").append(ShellQuoted(in.string()));
  command.append(" > ").append(ShellQuoted(output.empty() ? out.string() : output));
  command.append(" 2> ").append(ShellQuoted(err.string()));
  // std::system returns a wait status, which has to be decoded. A run that did not exit normally
  // becomes -1.
  int status = std::system(command.c_str());
  EvalRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(out), ReadWholeFile(err)};
  // Both files must be read into run before the directory goes.
  fs::remove_all(dir);
  return run;
}

struct EvalCase {
  const char* name;
  std::string input;
  std::string out;
  std::string err;
  int status;
};

// The position counts from 1: in the input 1+{two the bracket is the third character.
const std::string kMissingEnd3 =
    "Formula error: Your formula has a token comment that is missing an ending curly bracket "
    "that corresponds to the starting curly bracket at 3\n";

TEST(ZorvEval, AnswersEachLineWithTheNewResult) {
  const EvalCase cases[] = {
      {"formulas and errors", "1+1\n10/4\n1 + * 2\nFoo\nResult*3\n",
       "2\n2.5\n! Invalid expression for ZORVATE at pos 3\n! BIND has not been called for Foo\n0\n",
       "", 1},
      {"Result persists", "Result + 1\nResult + 1\nResult + 1\n", "1\n2\n3\n", "", 0},
      {"pictures and functions",
       "FORMAT(1234.5,@N$-13.2B)\nFORMAT(DATE(1,5,2008),@D2)\nDAY(DATE(2,29,2008))\n"
       "CHOOSE(5 > 3,'yes','no')\n'[' & FORMAT(5,@N9.2) & ']'\n",
       "$1,234.50\n1/05/2008\n29\nyes\n[     5.00]\n", "", 0},
      {"calculator registers and comments", "'1e20'\n:R+M\n1234.5\n:$\n4\n:D\n1+{two\nDAYNAME(4)\n",
       "1e20\n1.e+20\n1234.5\n$1,234.50\n4\n1/01/1801\n! Invalid expression for ZORVATE at pos "
       "2\nThursday\n",
       kMissingEnd3, 1},
      {"register commands in any case", "2\n:sto\n5\n:RCL\n:cm\n:r+m\n:Ce\n", "2\n2\n5\n2\n\n2\n\n",
       "", 0},
      {"comments stripped", "1+{add two}2\n(2+3)*Pi {area}\n", "3\n15.707963267949\n", "", 0},
      {"empty line, CR LF, no final line feed", "\n1+1\r\n2*3", "\n2\n6\n", "", 0},
      // The euro sign, quotes and š are 8-bit characters (Windows-1252) inside;
      // omega is not and reads as '?'.
      {"Windows-1252 text",
       "'x\xE2\x82\xACy'\nLEN('\xE2\x80\x9Cq\xE2\x80\x9D')\nCHR(128)\nVAL('\xE2\x82\xAC')\n"
       "UPPER('\xC5\xA1\xC3\xBF')\n'\xCE\xA9'\n",
       "x\xE2\x82\xACy\n3\n\xE2\x82\xAC\n128\n\xC5\xA0\xC5\xB8\n?\n", "", 0},
  };
  for (const EvalCase& c : cases) {
    SCOPED_TRACE(c.name);
    EvalRun run = RunZorvEval(c.input);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

// Formulas given as arguments are computed in turn, registers carrying over,
// and standard input is then not read.
TEST(ZorvEval, ComputesFormulasGivenAsArguments) {
  struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string out;
    int status;
  };
  // In the first case Result goes 2, 6, Memory takes 6, Result becomes 4, and :R+M prints 4 + 6 =
  // 10. After "--" even --version is a formula: two minus signs before an unbound name. The quoted
  // text of the LEN case is 5 bytes of UTF-8 but 3 characters once converted, so LEN gives 3.
  const ArgumentCase cases[] = {
      {"results and registers carry over",
       {"1+1", "Result*3", ":STO", "4", ":R+M"},
       "2\n6\n6\n4\n10\n",
       0},
      {"an error in the middle",
       {"1+1", "Foo", "Result+1"},
       "2\n! BIND has not been called for Foo\n1\n",
       1},
      {"-- lets a formula begin with a dash",
       {"--", "-5+3", "--version"},
       "-2\n! BIND has not been called for version\n",
       1},
      {"UTF-8 argument, Latin-1 inside",
       {"LEN('\xC3\xA9t\xC3\xA9')", "'\xC3\xA9'"},
       "3\n\xC3\xA9\n",
       0},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The input is a probe: if it were read, an extra 49 would appear in the output.
    EvalRun run = RunZorvEval("7*7\n", c.arguments);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, c.status);
  }
}

TEST(ZorvEval, UsageErrorsEndWithStatusTwoAndTheHint) {
  const std::string hint = "Try 'zorv-eval --help' for more information.\n";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--frobnicate"}, "zorv-eval: unknown option '--frobnicate'\n"},
      {{"1+1", "-5"}, "zorv-eval: unknown option '-5'\n"},
      {{"--help=yes"}, "zorv-eval: option '--help' takes no value\n"},
      // An empty directory name is no directory, not the default choice.
      {{"--dir", "", "1+1"}, "zorv-eval: --dir needs a directory\n"},
      {{"--dir=", "1+1"}, "zorv-eval: --dir needs a directory\n"},
      {{"--dir", "/nonexistent-zorv-dir", "1+1"},
       "zorv-eval: --dir /nonexistent-zorv-dir: no such directory\n"},
  };
  for (const auto& [arguments, error] : cases) {
    SCOPED_TRACE(arguments.back());
    EvalRun run = RunZorvEval("", arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, error + hint);
  }
}

TEST(ZorvEval, HelpAndVersion) {
  EvalRun help = RunZorvEval("1+1\n", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: zorv-eval [OPTION]... [--] [FORMULA]...\n", 0), 0u);
  for (const char* part :
       {"-h, --help", "--version", "--dir DIR", ":STO", ":R+M", ":CE", ":T name [#n]",
        "Tab completes", "Ctrl+R", "zorv-eval.history", "${XDG_DATA_HOME:-~/.local/share}/zorvik",
        "Here it is ", "Exit status:", "  2  "})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  EXPECT_EQ(help.out.find("\n2\n"), std::string::npos) << "computed standard input";
  EXPECT_EQ(RunZorvEval("", {"-h"}).out, help.out);

  EvalRun version = RunZorvEval("", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("zorv-eval (Zorvik) ") + ZORV_VERSION + "\n");
}

// A write that fails must not pass for success: the program stops with
// status 1 and says why on standard error.
TEST(ZorvEval, WriteErrorsEndWithStatusOneAndAMessage) {
  // Every write to /dev/full fails with "no space left". The short answer first sits in the stdio
  // buffer, so the error appears only at a flush.
  EvalRun full = RunZorvEval("1+1\n", {}, "/dev/full");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "zorv-eval: cannot write the results: No space left on device\n");

  // Standard output is a pipe whose reading end is already closed.
  int pipeEnds[2];
  // The pipe is made here and the program spawned directly, because RunZorvEval can only redirect
  // output to a named file.
  ASSERT_EQ(pipe(pipeEnds), 0);
  // This must come before the spawn: a child that inherited the reading end would keep the pipe
  // open, and its write would succeed.
  close(pipeEnds[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const fs::path err = fs::path(::testing::TempDir()) / "zorv-eval-closed-pipe.err";
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // posix_spawn takes pointers to non-const char, so the arguments are writable arrays, not
  // literals.
  char program[] = ZORV_EVAL_PATH;
  char formula[] = "1+1";
  char* argv[] = {program, formula, nullptr};
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so 0 means the child was started.
  ASSERT_EQ(posix_spawn(&pid, program, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // By default SIGPIPE ends a process that writes to such a pipe. The program has to ignore it to
  // reach its own message, and a death by signal is reported here with its number.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadWholeFile(err), "zorv-eval: cannot write the results: Broken pipe\n");
  fs::remove(err);
}

// The terminal has no box that stops the typing at 5999 characters: a longer
// formula is refused whole, never computed cut short.
TEST(ZorvEval, AFormulaLongerThanItsCapacityIsRefused) {
  std::string longest = "1";
  while (longest.size() + 2 <= 5999)
    longest += "+1";
  const std::string tooLong = longest + "+1";  // 6001 characters
  const std::string refused =
      "The line has 6001 characters; a formula holds at most 5999. Nothing was computed.\n";
  EvalRun run = RunZorvEval(longest + "\n" + tooLong + "\nResult\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "3000\n3000\n");
  EXPECT_EQ(run.err, refused);
  run = RunZorvEval("", {tooLong});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, refused);
}

TEST(ZorvEval, ALineThatNamesNoCommandSaysSo) {
  const EvalCase cases[] = {
      {"unknown", ":FOO\n", "", "Unknown command \":FOO\"; :help lists the commands.\n", 1},
      {"a colon alone", "  :\n", "", "Unknown command \":\"; :help lists the commands.\n", 1},
      {"a register command with more", ":STO 5\n", "", "\":STO\" takes nothing after it.\n", 1},
      {"the lines after it still run", ":x\n2*3\n:sto\n", "6\n6\n",
       "Unknown command \":x\"; :help lists the commands.\n", 1},
  };
  for (const EvalCase& c : cases) {
    SCOPED_TRACE(c.name);
    EvalRun run = RunZorvEval(c.input);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

// One rule wherever text comes in: each byte that is no part of a UTF-8
// character becomes "?", at the end of the text as anywhere else.
TEST(ZorvEval, InvalidUtf8BecomesAQuestionMarkEverywhere) {
  const std::pair<std::string, std::string> cases[] = {
      {"'caf\xE9'", "caf?\n"},
      {"'c\xE9"
       "f'",
       "c?f\n"},
      {"'\xE9'", "?\n"},
      {"'\xC3'", "?\n"},
      {"LEN('caf\xE9')", "4\n"},
      {"'caf\xC3\xA9'", "caf\xC3\xA9\n"},
  };
  for (const auto& [formula, out] : cases) {
    SCOPED_TRACE(formula);
    EXPECT_EQ(RunZorvEval(formula + "\n").out, out) << "a line";
    EXPECT_EQ(RunZorvEval("", {formula}).out, out) << "an argument";
  }
}

TEST(ZorvEval, HelpListsTheRegisterCommands) {
  // Unlike --help, this goes through the input as a line, so it tests the command lookup and not
  // the option table.
  EvalRun run = RunZorvEval(":help\n");
  for (const char* command : {":STO", ":R+M", ":RCL", ":CM", ":$", ":D", ":CE"}) {
    EXPECT_NE(run.out.find(command), std::string::npos) << command;
  }
}

}  // namespace
