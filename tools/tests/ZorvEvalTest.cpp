// Black-box tests of the built zorv-eval: input piped in, both output streams
// compared whole.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct EvalRun {
  int status;
  std::string out;
  std::string err;
};

EvalRun RunZorvEval(const std::string& input) {
  // A directory of its own: CTest runs the tests of this file side by side.
  std::string pattern = (fs::path(::testing::TempDir()) / "zorv-eval-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr)
    return {-1, "", "mkdtemp failed"};
  fs::path dir = pattern;
  fs::path in = dir / "in", out = dir / "out", err = dir / "err";
  std::ofstream(in, std::ios::binary) << input;
  std::string command = std::string("'") + ZORV_EVAL_PATH + "' < '" + in.string() + "' > '" +
                        out.string() + "' 2> '" + err.string() + "'";
  int status = std::system(command.c_str());
  EvalRun run{status, ReadFile(out), ReadFile(err)};
  fs::remove_all(dir);
  return run;
}

struct EvalCase {
  const char* name;
  std::string input;
  std::string out;
  std::string err;
};

const std::string kMissingEnd3 =
    "Formula error: Your formula has a token comment that is missing an ending curly bracket "
    "that corresponds to the starting curly bracket at 3\n";

TEST(ZorvEval, AnswersEachLineWithTheNewResult) {
  const EvalCase cases[] = {
      {"formulas and errors", "1+1\n10/4\n1 + * 2\nFoo\nResult*3\n",
       "2\n2.5\n! Invalid expression for ZORVATE at pos 3\n! BIND has not been called for Foo\n0\n",
       ""},
      {"Result persists", "Result + 1\nResult + 1\nResult + 1\n", "1\n2\n3\n", ""},
      {"pictures and functions",
       "FORMAT(1234.5,@N$-13.2B)\nFORMAT(DATE(1,5,2008),@D2)\nDAY(DATE(2,29,2008))\n"
       "CHOOSE(5 > 3,'yes','no')\n'[' & FORMAT(5,@N9.2) & ']'\n",
       "$1,234.50\n1/05/2008\n29\nyes\n[     5.00]\n", ""},
      {"calculator registers and comments", "'1e20'\n:R+M\n1234.5\n:$\n4\n:D\n1+{two\nDAYNAME(4)\n",
       "1e20\n1.e+20\n1234.5\n$1,234.50\n4\n1/01/1801\n! Invalid expression for ZORVATE at pos "
       "2\nThursday\n",
       kMissingEnd3},
      {"register commands in any case", "2\n:sto\n5\n:RCL\n:cm\n:r+m\n:Ce\n", "2\n2\n5\n2\n\n2\n\n",
       ""},
      {"comments stripped", "1+{add two}2\n(2+3)*Pi {area}\n", "3\n15.707963267949\n", ""},
      {"empty line, CR LF, no final line feed", "\n1+1\r\n2*3", "\n2\n6\n", ""},
  };
  for (const EvalCase& c : cases) {
    SCOPED_TRACE(c.name);
    EvalRun run = RunZorvEval(c.input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(ZorvEval, HelpListsTheRegisterCommands) {
  EvalRun run = RunZorvEval(":help\n");
  for (const char* command : {":STO", ":R+M", ":RCL", ":CM", ":$", ":D", ":CE"}) {
    EXPECT_NE(run.out.find(command), std::string::npos) << command;
  }
}

}  // namespace
