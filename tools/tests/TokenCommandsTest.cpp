// Black-box tests of zorv-eval's token commands and options: the built
// program runs in a library directory of its own, input piped in, both output
// streams and the exit status compared whole.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "EvalTestSupport.h"
#include "common/tests/OpenWatch.h"
#include "common/tests/WholeFile.h"
#include "platform/InstanceLock.h"
#include "platform/LaunchCheck.h"
#include "tokens/StandardTokens.h"
#include "tokens/TokenStore.h"
#include "tokens/tests/TokenTestSupport.h"
#include "tools/TokenCommands.h"

namespace zorv::tools {
namespace {

namespace fs = std::filesystem;
using testing::EvalRun;
using tokens::CategoryRecord;
using tokens::TokenRecord;
using tokens::testing::TempDirectory;

class TokenCommandsTest : public ::testing::Test {
 protected:
  // The lock lives in a runtime directory of the test's own, so that a copy
  // of the program running elsewhere on the machine does not count.
  // The per-user data directory is one of the test's own too, missing until
  // a test makes it.
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", io_.File("data").c_str(), 1);
  }

  // zorv-eval started in `dir` with `args` and `input` on standard input;
  // `prefix` goes before it on the shell's command line (variables, limits).
  EvalRun runEval(const TempDirectory& dir, const std::string& args, const std::string& input = "",
                  const std::string& prefix = "") {
    fs::path in = io_.File("in"), out = io_.File("out"), err = io_.File("err");
    std::ofstream(in, std::ios::binary) << input;
    std::string command = "cd '" + dir.Path() + "' && " + prefix + " '" + ZORV_EVAL_PATH + "' " +
                          args + " < '" + in.string() + "' > '" + out.string() + "' 2> '" +
                          err.string() + "'";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(out), ReadWholeFile(err)};
  }

  // A small library: two categories, one of them "Display alone", and a
  // token without a category; `seeded` adds the standard tokens first, as
  // the program's first start does.
  void makeLibrary(const TempDirectory& dir, bool seeded = false) {
    // Local, so the library is closed again before a test starts the program on it.
    tokens::TokenStore store;
    RecordingMessageSink messages;
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_TRUE(store.OpenTokenStore(dir.Path(), kBlack, kWhite, messages));
    if (seeded)
      tokens::SeedStandardTokens(store, messages);
    ASSERT_TRUE(store.InsertCategory(CategoryRecord{0, 7, "Shapes", 0, 0xC0FFFF, 0}));
    // The record was inserted with id 0; the id that the tokens must refer to is read back from
    // the store.
    std::int32_t geometry = store.CurrentCategory().sysId;
    ASSERT_TRUE(store.InsertCategory(CategoryRecord{0, 7, "Private", 0, kWhite, 1}));
    std::int32_t hidden = store.CurrentCategory().sysId;
    // The rows cover the special cases: placeholders that differ only in letter case, a comment
    // and a line break in a formula, a hidden category, one name used twice with the first of them
    // protected, and a Latin-1 letter beside an empty description. Their order shows in the
    // expected listings.
    const TokenRecord rows[] = {
        {0, geometry, 0, 0, 0, 0, "Trapezoid", "Area of a trapezoid",
         "(([NLength of base 1]+[Nlength of base 1])/2) {mean base}\r\n*[NHeight1]"},
        {0, hidden, 0, 0, 0, 0, "Secret", "Kept apart", "42"},
        {0, geometry, 1, 0, 0, 0, "Twice", "First of two", "1"},
        {0, tokens::kNoCategoryId, 0, 0, 0, 0, "Twice", "Second of two", "2"},
        {0, geometry, 0, 0, 0, 0, "Circle \xE9", "", "Pi*[NRadius]^2"},
    };
    for (const TokenRecord& row : rows)
      ASSERT_TRUE(store.InsertToken(row)) << store.LastError();
  }

  TempDirectory runtime_, io_, library_;
};

TEST_F(TokenCommandsTest, ListsTheTokensAsTheBrowserDoes) {
  makeLibrary(library_);
  EvalRun run = runEval(library_, "", ":TOKENS\n:tokens private\n:TOKENS nothing\n:help\n");
  EXPECT_EQ(run.status, 1) << "an unknown category is an error";
  std::string listing =
      "-- no category --  Twice      Second of two\n"
      "Shapes             Trapezoid  Area of a trapezoid\n"
      "Shapes             Twice      First of two\n"
      "Shapes             Circle \xC3\xA9\n"
      "Private  Secret  Kept apart\n";
  EXPECT_EQ(run.out.substr(0, listing.size()), listing);
  EXPECT_NE(run.out.find(":TOKENS [category]"), std::string::npos);
  EXPECT_EQ(run.err, "No category is named \"nothing\".\n");
  // Listing writes nothing: an empty directory stays empty.
  TempDirectory empty;
  EvalRun none = runEval(empty, "", ":TOKENS\n:T x\n");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(
      none.err.find("No token library was found: " + io_.File("data") + "/zorvik does not exist."),
      0u)
      << none.err;
  EXPECT_TRUE(fs::is_empty(empty.Path()));
}

TEST_F(TokenCommandsTest, ComputesATokenWithAnswersFromTheNextLines) {
  makeLibrary(library_);
  // Asked in character-code order: Height1, Length of base 1, length of base 1.
  EvalRun run = runEval(library_, "", ":T trapezoid\n 2 \n4\n6\nResult+1\n:t Circle \xC3\xA9\n1\n");
  EXPECT_EQ(run.status, 0);
  // The answers 2, 4 and 6 give (4+6)/2*2 = 10, so surrounding spaces do no harm and the two
  // lengths are separate placeholders. "Result+1" then gives 11, which shows that the token's
  // result was kept, and a radius of 1 gives Pi. The UTF-8 name typed for the circle has to match
  // its Latin-1 name in the library.
  EXPECT_EQ(run.out, "10\n11\n3.1415926535898\n");
  // The description comes once before three questions, and Circle, which has none, starts with its
  // question. The first answer is echoed with its spaces.
  EXPECT_EQ(run.err,
            "Area of a trapezoid\n"
            "Height1 (Enter decimal value):  2 \n"
            "Length of base 1 (Enter decimal value): 4\n"
            "length of base 1 (Enter decimal value): 6\n"
            "Radius (Enter decimal value): 1\n");
}

// An empty answer is the user's Cancel, no error; input that ends before
// the last answer leaves the script's values missing, which is one.
TEST_F(TokenCommandsTest, AnEmptyAnswerOrTheEndOfInputCancels) {
  makeLibrary(library_);
  EvalRun run = runEval(library_, "", ":T Trapezoid\n2\n\n1+1\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "2\n");
  EXPECT_EQ(run.err,
            "Area of a trapezoid\n"
            "Height1 (Enter decimal value): 2\n"
            "Length of base 1 (Enter decimal value): \n"
            "Cancelled: nothing was computed.\n");

  run = runEval(library_, "", "1+1\n:T Trapezoid\n3");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "2\n");
  EXPECT_EQ(run.err,
            "Area of a trapezoid\n"
            "Height1 (Enter decimal value): 3\n"
            "Length of base 1 (Enter decimal value): \n"
            "The input ended before every value was given: nothing was computed.\n");
}

// The terminal has no box that stops the typing at a value's 199
// characters: a longer answer is refused, never computed cut short.
TEST_F(TokenCommandsTest, AnAnswerLongerThanAValueHoldsIsRefused) {
  makeLibrary(library_);
  std::string fits = "1";
  while (fits.size() < 199)
    fits += "+0";
  const std::string tooLong = fits + "+0";
  EvalRun run = runEval(library_, "", ":T Trapezoid\n" + fits + "\n2\n4\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "3\n");
  EXPECT_EQ(run.err, "Area of a trapezoid\nHeight1 (Enter decimal value): " + fits +
                         "\nLength of base 1 (Enter decimal value): 2\n"
                         "length of base 1 (Enter decimal value): 4\n");

  run = runEval(library_, "", ":T Trapezoid\n" + tooLong + "\n1+1\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "2\n");
  EXPECT_EQ(
      run.err,
      "Area of a trapezoid\n"
      "Height1 (Enter decimal value): " +
          tooLong + "\n" +
          "The answer has 201 characters; a value holds at most 199. Nothing was computed.\n");
}

TEST_F(TokenCommandsTest, ANameOfNoTokenOrOfSeveralSaysSo) {
  makeLibrary(library_);
  EvalRun run = runEval(library_, "", ":T Nothing\n:T twice\n:T\n:T twice #3\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "No token is named \"Nothing\"; :TOKENS lists them.\n"
            "2 tokens are named \"twice\"; choose one by its number:\n"
            "  :T Twice #1  -- no category --  Second of two\n"
            "  :T Twice #2  Shapes  First of two\n"
            "Give the token's name: :T name\n"
            "There is no token \"twice\" #3: 2 have that name.\n");
}

// Each token command alone: what it prints and the exit status it leaves.
TEST_F(TokenCommandsTest, TokenCommandsExitWithOneOnEveryError) {
  makeLibrary(library_);
  {
    tokens::TokenStore store;
    RecordingMessageSink messages;
    ASSERT_TRUE(store.OpenTokenStore(library_.Path(), kBlack, kWhite, messages));
    const TokenRecord rows[] = {
        {0, tokens::kNoCategoryId, 0, 0, 0, 0, "Broken", "", "1 + * 2"},
        {0, tokens::kNoCategoryId, 0, 0, 0, 0, "Faulty comment", "", "1+{two"},
        {0, tokens::kNoCategoryId, 0, 0, 0, 0, "Open bracket", "", "2*[NX"},
        {0, tokens::kNoCategoryId, 0, 0, 0, 0, "Thirty characters long name 30", "", "30"},
        {0, tokens::kNoCategoryId, 0, 0, 0, 0, "Hash #1", "", "11"},
        {0, tokens::kNoCategoryId, 0, 0, 0, 0, "Quote", "", "'[SWord]'"},
    };
    for (const TokenRecord& row : rows)
      ASSERT_TRUE(store.InsertToken(row)) << store.LastError();
  }
  struct Case {
    std::string input;
    std::string out;
    int status;
  };
  const Case cases[] = {
      {":T Twice #2\n", "1\n", 0},
      {":T twice  #1\n", "2\n", 0},
      {":T Secret #1\n", "42\n", 0},
      {":T Secret #2\n", "", 1},
      {":T Twice\n", "", 1},
      {":T Nothing\n", "", 1},
      {":T\n", "", 1},
      {":T Broken\n", "! Invalid expression for ZORVATE at pos 3\n", 1},
      {":T Faulty comment\n", "! Invalid expression for ZORVATE at pos 2\n", 1},
      {":T Open bracket\n", "", 1},
      // A name longer than the field finds the token by the part it keeps.
      {":T Thirty characters long name 30 and more\n", "30\n", 0},
      // A name that a token has whole is not read as a choice.
      {":T hash #1\n", "11\n", 0},
      // Invalid UTF-8 in an answer: "?" for each such byte, as in a formula.
      {":T Quote\ncaf\xE9\n", "caf?\n", 0},
      {":T Quote\n\xE9t\xE9\n", "?t?\n", 0},
      {":T Quote\ncaf\xC3\xA9\n", "caf\xC3\xA9\n", 0},
      {":TOKENS Shapes\n", "", 0},
      {":TOKENS nothing\n", "", 1},
      {":TOKENS Shapes and a name longer than 25\n", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EvalRun run = runEval(library_, "", c.input);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.input.rfind(":TOKENS", 0) != 0) {
      EXPECT_EQ(run.out, c.out);
    }
  }
}

// The standard library: two tokens named "ROUND()" in one category, and a
// category whose full name is longer than the 25 characters a name keeps.
TEST_F(TokenCommandsTest, TheStandardLibraryByItsFullNames) {
  makeLibrary(library_, true);
  EvalRun run = runEval(library_, "", ":T ROUND() #1\n1.234\n:T round() #2\n1.6\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "1.23\n2\n");

  run = runEval(library_, "", ":TOKENS Binary, octal, hexadecimal math\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Binary, octal, hexadecima  BAND()  Bitwise AND\n"), std::string::npos)
      << run.out;

  run = runEval(library_, "", ":T ROUND()\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("  :T ROUND() #2  "), std::string::npos) << run.err;
}

// From a pipe the line editor stays out of the way: the same bytes come out
// as from a terminal-less run, and the history file is neither read nor
// written.
TEST_F(TokenCommandsTest, FromAPipeNothingOfTheLineEditorShows) {
  const fs::path data = io_.File("data") + "/zorvik";
  fs::create_directories(data);
  fs::permissions(data, fs::perms::owner_all, fs::perm_options::replace);
  makeLibrary(library_);
  const std::string history = "_HiStOrY_V2_\n1+1\n";
  std::ofstream(data / "zorv-eval.history") << history;
  TempDirectory elsewhere;
  const std::string input = "rou\t\n:T Circle \xC3\xA9\n2\n\x1b[A\n";
  EvalRun run = runEval(elsewhere, "--dir '" + library_.Path() + "'", input);
  EXPECT_EQ(run.out,
            "! BIND has not been called for rou\n12.5663706143592\n"
            "! Invalid expression for ZORVATE at pos 0\n");
  EXPECT_EQ(run.err, "Radius (Enter decimal value): 2\n");
  EXPECT_EQ(ReadWholeFile((data / "zorv-eval.history").string()), history);
  EXPECT_FALSE(fs::exists(library_.File("zorv-eval.history")));
}

// Outside an installation directory the per-user data directory holds the
// library, when it is the user's own and nobody else can write to it.
TEST_F(TokenCommandsTest, FindsTheLibraryInThePerUserDirectory) {
  const fs::path data = io_.File("data") + "/zorvik";
  fs::create_directories(data);
  fs::permissions(data, fs::perms::owner_all, fs::perm_options::replace);
  {
    tokens::TokenStore store;
    RecordingMessageSink messages;
    ASSERT_TRUE(store.OpenTokenStore(data.string(), kBlack, kWhite, messages));
    ASSERT_TRUE(
        store.InsertToken(TokenRecord{0, tokens::kNoCategoryId, 0, 0, 0, 0, "Mine", "", "7*6"}));
  }
  TempDirectory elsewhere;
  EvalRun run = runEval(elsewhere, "", ":T mine\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "42\n");

  // --dir chooses another; the library in it wins over the per-user one.
  makeLibrary(library_);
  run = runEval(elsewhere, "--dir '" + library_.Path() + "'", ":T Twice #2\n:T mine\n");
  EXPECT_EQ(run.out, "1\n");
  EXPECT_EQ(run.status, 1);
  run = runEval(elsewhere, "--dir '" + io_.File("missing") + "'", "");
  EXPECT_EQ(run.status, 2);

  // Writable by the group: not used, and the token commands say why.
  fs::permissions(data, fs::perms::group_write, fs::perm_options::add);
  run = runEval(elsewhere, "", ":T mine\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.find("No token library was found: " + data.string() +
                         " is not a directory of yours that only you can write to."),
            0u)
      << run.err;
}

TEST_F(TokenCommandsTest, ExportAndImportCarryTheLibraryOver) {
  makeLibrary(library_, true);
  std::string file = io_.File("library.json");
  EvalRun exported = runEval(library_, "--export-tokens '" + file + "'");
  EXPECT_EQ(exported.status, 0) << exported.err;
  // Joining the streams checks with one comparison that both are empty.
  EXPECT_EQ(exported.out + exported.err, "");
  std::string text = ReadWholeFile(file);
  // Without --all the protected "Twice" must stay out of the file; its description tells it from
  // the unprotected one.
  EXPECT_EQ(text.find("\"Twice\",\n          \"description\": \"First"), std::string::npos);

  TempDirectory fresh;
  EvalRun imported = runEval(fresh, "--import-tokens='" + file + "'");
  EXPECT_EQ(imported.status, 0) << imported.err;
  // The file holds 12 tokens. Four are new to the fresh library: Trapezoid, Secret, the
  // unprotected Twice and the circle. The other 8 are standard tokens that it already has, so they
  // are skipped. The added categories are Shapes and Private.
  EXPECT_EQ(imported.out,
            "4 tokens added, 0 replaced, 8 skipped (0 of them protected); 2 categories added\n");
  EXPECT_EQ(runEval(fresh, "--export-tokens '" + io_.File("again.json") + "'").status, 0);
  // Exporting the imported library must give the same bytes, so nothing in the file may depend on
  // which library it came from.
  EXPECT_EQ(ReadWholeFile(io_.File("again.json")), text);
  // The fresh installation got the standard tokens too.
  EXPECT_EQ(
      tokens::testing::QueryFile(fresh.File("Formulas.ktb"), "SELECT count(*) FROM CalcTokens"),
      (std::vector<std::vector<std::string>>{{"59"}}));

  // With --replace the same 12 tokens, 4 and 8, are all found and replaced. The option stands
  // first here to show that the order does not matter.
  EvalRun again = runEval(fresh, "--replace --import-tokens '" + file + "'");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out,
            "0 tokens added, 12 replaced, 0 skipped (0 of them protected); 0 categories added\n");
}

TEST_F(TokenCommandsTest, AFaultyImportChangesNothingAndSaysWhy) {
  makeLibrary(library_);
  // Both files are kept as bytes, to be compared after all the failed imports below.
  const std::string tokens = ReadWholeFile(library_.File("Formulas.ktb"));
  const std::string categories = ReadWholeFile(library_.File("category.ktb"));
  std::string file = io_.File("bad.json");
  std::ofstream(file) << "{\"format\": \"zorvik-tokens\", \"version\": 1, \"categories\": [\n"
                         "  {\"name\": \"New\", \"tokens\": [{\"name\": \"A\"}]},\n"
                         "  {\"name\": \"Shapes\" \"tokens\": []}]}\n";
  EvalRun run = runEval(library_, "--import-tokens '" + file + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "zorv-eval: " + file + ":3:21: ',' or '}' was expected\n");

  // While the program runs, the import is refused before the file is read.
  int descriptor = -1;
  // The test takes the lock itself, playing the running program. Test and child find the same lock
  // file through the runtime directory set in SetUp.
  ASSERT_EQ(platform::AcquireInstanceLock(platform::InstanceLockPath(platform::kInstanceLockName),
                                          &descriptor),
            platform::InstanceLockResult::Acquired);
  // The file does not exist, so getting the lock message instead of a read error proves which
  // check comes first.
  run = runEval(library_, "--import-tokens '" + io_.File("missing.json") + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "zorv-eval: Zorvik is running. Close it, then import the tokens again; nothing was "
            "imported.\n");
  ::close(descriptor);

  // The same command with the lock released now gets as far as reading the file.
  run = runEval(library_, "--import-tokens '" + io_.File("missing.json") + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "zorv-eval: cannot read " + io_.File("missing.json") + ": No such file or directory\n");
  EXPECT_EQ(ReadWholeFile(library_.File("Formulas.ktb")), tokens);
  EXPECT_EQ(ReadWholeFile(library_.File("category.ktb")), categories);
}

// Files in a directory, with their bytes.
std::map<std::string, std::string> FilesOf(const TempDirectory& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    files[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
  return files;
}

// A token file of one category "Many" with `count` tokens named by number
// (or all "t"), each with a formula of `formulaLength` characters.
void WriteTokenFile(const std::string& path, int count, bool sameName, int formulaLength = 1) {
  std::ofstream out(path, std::ios::binary);
  out << R"({"format": "zorvik-tokens", "version": 1, "categories": [{"name": "Many", "tokens": [)";
  const std::string formula(static_cast<std::size_t>(formulaLength), '1');
  for (int i = 0; i < count; ++i)
    out << (i == 0 ? "" : ",") << R"({"name":")" << (sameName ? "t" : std::to_string(i))
        << (formulaLength > 1 ? R"(","token":")" + formula : std::string()) << R"("})";
  out << "]}]}\n";
}

TEST_F(TokenCommandsTest, ExportReplacesOnlyARegularFile) {
  makeLibrary(library_);
  const std::string pointee = io_.File("pointee");
  std::ofstream(pointee) << "kept";
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* reason;
  } cases[] = {
      {"link", [&](const std::string& at) { fs::create_symlink(pointee, at); },
       "it is a symbolic link, which is not followed"},
      {"fifo", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
       "it is not a regular file (a pipe, a device or a socket)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = io_.File(c.name);
    c.make(target);
    const fs::file_type type = fs::symlink_status(target).type();
    EvalRun run = runEval(library_, "--export-tokens '" + target + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "zorv-eval: cannot write " + target + ": " + c.reason + "; nothing was written\n");
    EXPECT_EQ(fs::symlink_status(target).type(), type);
  }
  EXPECT_EQ(ReadWholeFile(pointee), "kept");

  // A regular file is replaced, keeping its permissions but no set-user-ID.
  const std::string file = io_.File("mine.json");
  std::ofstream(file) << "old";
  ASSERT_EQ(::chmod(file.c_str(), 04750), 0);
  EXPECT_EQ(runEval(library_, "--export-tokens '" + file + "'").status, 0);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0750u);
  EXPECT_NE(ReadWholeFile(file).find("Trapezoid"), std::string::npos);
}

// An import reads only a regular file (through links) and says what stands
// at the path otherwise.
TEST_F(TokenCommandsTest, AnImportSaysWhyItCannotReadTheFile) {
  makeLibrary(library_);
  const auto before = FilesOf(library_);
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* reason;
  } cases[] = {
      {"fifo", [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
       "it is not a regular file (a pipe, a device or a socket)"},
      {"device", [](const std::string& at) { fs::create_symlink("/dev/zero", at); },
       "it is not a regular file (a pipe, a device or a socket)"},
      {"directory", [](const std::string& at) { fs::create_directory(at); }, "it is a directory"},
      {"loop", [](const std::string& at) { fs::create_symlink(at, at); },
       "Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = io_.File(c.name);
    c.make(source);
    EvalRun run = runEval(library_, "--import-tokens '" + source + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "zorv-eval: cannot read " + source + ": " + c.reason + "\n");
  }
  EXPECT_EQ(FilesOf(library_), before);
}

// What is no regular file is refused before it is opened (opening some
// devices does something of its own); a FIFO shows whether it was.
TEST_F(TokenCommandsTest, AnImportNeverOpensWhatIsNoRegularFile) {
  makeLibrary(library_);
  const std::string fifo = io_.File("pipe.json");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(OpensFile(fifo, [&fifo] {
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0)
      ::close(fd);
  }));
  EvalRun run{};
  EXPECT_FALSE(OpensFile(fifo, [&] { run = runEval(library_, "--import-tokens '" + fifo + "'"); }));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "zorv-eval: cannot read " + fifo +
                         ": it is not a regular file (a pipe, a device or a socket)\n");
}

// A limit on the size of files (ulimit -f) is a failed write like a full
// disk: reported, and nothing left behind, rather than the end of the
// program by SIGXFSZ.
TEST_F(TokenCommandsTest, AFileSizeLimitIsAFailedWrite) {
  makeLibrary(library_, true);
  const auto before = FilesOf(library_);
  const std::string target = io_.File("out.json");
  EvalRun run =
      runEval(library_, "--export-tokens '" + target + "' --all", "", "prlimit --fsize=4096");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "zorv-eval: cannot write " + target + ": File too large\n");
  for (const auto& entry : fs::directory_iterator(io_.Path()))
    EXPECT_EQ(entry.path().filename().string().find("out.json"), std::string::npos) << entry.path();

  const std::string file = io_.File("large.json");
  WriteTokenFile(file, 3000, false, 900);
  run = runEval(library_, "--import-tokens '" + file + "'", "", "prlimit --fsize=262144");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("zorv-eval: the tokens could not be imported, nothing was changed: ", 0),
            0u)
      << run.err;
  EXPECT_EQ(FilesOf(library_), before);
}

TEST_F(TokenCommandsTest, AnImportRunsOnlyWithALockOfItsOwn) {
  makeLibrary(library_);
  const auto before = FilesOf(library_);
  const std::string file = io_.File("one.json");
  WriteTokenFile(file, 1, false);
  const std::string import = "--import-tokens '" + file + "'";

  // No private directory for the lock: the runtime directory is open to
  // all, and a file stands where the one in the temporary directory would.
  TempDirectory open, temporary;
  ASSERT_EQ(::chmod(open.Path().c_str(), 0777), 0);
  std::ofstream stray(temporary.File("zorvik-" + std::to_string(::geteuid())));
  stray.close();
  EvalRun run = runEval(library_, import, "",
                        "XDG_RUNTIME_DIR='" + open.Path() + "' TMPDIR='" + temporary.Path() + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "zorv-eval: cannot make sure that Zorvik is not running: no lock file could be made "
            "in a directory that only you can write to (set XDG_RUNTIME_DIR to such a "
            "directory); nothing was imported.\n");

  // Another import holds both locks.
  int importLock = -1, programLock = -1;
  ASSERT_EQ(platform::AcquireInstanceLock(platform::InstanceLockPath(kImportLockName), &importLock),
            platform::InstanceLockResult::Acquired);
  ASSERT_EQ(platform::AcquireInstanceLock(platform::InstanceLockPath(platform::kInstanceLockName),
                                          &programLock),
            platform::InstanceLockResult::Acquired);
  run = runEval(library_, import);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "zorv-eval: another import of tokens (zorv-eval --import-tokens) is running. Wait "
            "until it ends, then import the tokens again; nothing was imported.\n");
  ::close(importLock);
  ::close(programLock);
  EXPECT_EQ(FilesOf(library_), before);

  run = runEval(library_, import);
  EXPECT_EQ(run.status, 0) << run.err;
}

// Nothing is read partially: a file far past any buffer is read to its end.
TEST_F(TokenCommandsTest, AFileIsReadWholeWhateverItsSize) {
  makeLibrary(library_);
  const std::string file = io_.File("big.json");
  {
    std::ofstream out(file, std::ios::binary);
    const std::string blanks(1 << 20, ' ');
    for (int i = 0; i < 257; ++i)
      out << blanks;
    out << R"({"format": "zorvik-tokens", "version": 1, "categories": [)"
           R"({"name": "Far", "tokens": [{"name": "Away"}]}]})"
        << "\n";
  }
  EvalRun run = runEval(library_, "--import-tokens '" + file + "'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "1 token added, 0 replaced, 0 skipped (0 of them protected); 1 category added\n");

  std::ofstream(file, std::ios::app) << "garbage";
  const auto before = FilesOf(library_);
  run = runEval(library_, "--import-tokens '" + file + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "zorv-eval: " + file + ":2:1: unexpected text after the end of the document\n");
  EXPECT_EQ(FilesOf(library_), before);
}

// Read whole into memory, this file would take well over the limit.
TEST_F(TokenCommandsTest, AnImportNeedsLittleMemoryWhateverTheFileHolds) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
  makeLibrary(library_);
  const std::string file = io_.File("many.json");
  WriteTokenFile(file, 600000, true);
  EvalRun run = runEval(library_, "--import-tokens '" + file + "'", "", "prlimit --as=160000000");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "1 token added, 0 replaced, 599999 skipped (0 of them protected); 1 category added\n");
}

// The files may grow only so far (as on a full disk): the import fails, and
// rolls both files back before it ends, journals and all.
TEST_F(TokenCommandsTest, AnImportWithoutRoomLeavesTheFilesAsTheyWere) {
  makeLibrary(library_, true);
  const auto before = FilesOf(library_);
  const std::string file = io_.File("large.json");
  WriteTokenFile(file, 3000, false, 900);
  EvalRun run = runEval(library_, "--import-tokens '" + file + "'", "",
                        "trap '' XFSZ; prlimit --fsize=262144");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("zorv-eval: the tokens could not be imported, nothing was changed: ", 0),
            0u)
      << run.err;
  EXPECT_EQ(FilesOf(library_), before);
}

TEST_F(TokenCommandsTest, WrongTokenOptionsAreAUsageError) {
  // A missing or empty value, an option without its partner, both directions at once, a repeat and
  // a stray argument.
  const char* cases[] = {
      "--export-tokens",
      "--all",
      "--export-tokens a --import-tokens b",
      "--export-tokens a --replace",
      "--import-tokens a --all",
      "--export-tokens a --export-tokens b",
      "--export-tokens a extra",
      "--export-tokens=",
  };
  for (const char* args : cases) {
    SCOPED_TRACE(args);
    // No library is made here: wrong options must be refused before one is looked for, with status
    // 2 and not the 1 of a failed run.
    EvalRun run = runEval(library_, args);
    EXPECT_EQ(run.status, 2);
    // The option table answers a missing value itself, the token options the rest.
    EXPECT_TRUE(run.err.find("Usage: zorv-eval --export-tokens FILE [--all]") !=
                    std::string::npos ||
                run.err.find("Try 'zorv-eval --help'") != std::string::npos)
        << run.err;
  }
}

}  // namespace
}  // namespace zorv::tools
