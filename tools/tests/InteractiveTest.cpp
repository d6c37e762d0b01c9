// zorv-eval on a terminal: tmux runs it in a pane of its own, the test types
// keys into the pane and reads the screen back. Skipped without tmux.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string>
#include <thread>

#include "common/Messages.h"
#include "common/tests/TempDirectory.h"
#include "common/tests/WholeFile.h"
#include "tokens/StandardTokens.h"
#include "tokens/TokenStore.h"

namespace zorv::tools {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The output of a shell command line.
std::string Capture(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    std::size_t count;
    while ((count = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
      out.append(chunk, count);
    pclose(pipe);
  }
  return out;
}

bool HaveTmux() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

class InteractiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux())
      GTEST_SKIP() << "tmux is not installed";
    // The user's library in the per-user data directory, with the standard
    // tokens; the program runs in the home directory, which holds none.
    fs::create_directories(home());
    fs::create_directories(library());
    fs::permissions(library(), fs::perms::owner_all, fs::perm_options::replace);
    tokens::TokenStore store;
    RecordingMessageSink messages;
    ASSERT_TRUE(store.OpenTokenStore(library(), kBlack, kWhite, messages));
    tokens::SeedStandardTokens(store, messages);
  }
  void TearDown() override {
    // The server has usually ended with its last pane already.
    if (HaveTmux()) {
      [[maybe_unused]] const int status =
          std::system((tmux() + " kill-server 2>/dev/null").c_str());
    }
  }

  std::string home() const { return root_.File("home"); }
  std::string library() const { return root_.File("data") + "/zorvik"; }
  std::string history() const { return library() + "/zorv-eval.history"; }
  std::string tmux() const {
    // -u: the screen is read back as UTF-8 whatever the test's locale.
    return "tmux -u -S " + Quoted(root_.File("tmux.socket")) + " -f /dev/null";
  }
  // Ends the tmux server and removes its socket: a new session started on
  // the socket of a server still ending fails ("server exited
  // unexpectedly"), and tmux leaves the socket behind.
  void stopServer() {
    [[maybe_unused]] const int status = std::system((tmux() + " kill-server 2>/dev/null").c_str());
    std::error_code ignored;
    fs::remove(root_.File("tmux.socket"), ignored);
  }

  // Starts zorv-eval in a fresh pane, the way a user's shell would.
  void start() {
    const std::string program = "cd " + Quoted(home()) + " && exec env -i HOME=" + Quoted(home()) +
                                " XDG_DATA_HOME=" + Quoted(root_.File("data")) + " TERM=screen " +
                                Quoted(ZORV_EVAL_PATH);
    ASSERT_EQ(std::system((tmux() + " new-session -d -x 100 -y 40 " + Quoted(program)).c_str()), 0);
    waitFor("zorv>");
  }

  // Sends tmux key names ("Left", "C-c"); type() sends text as it is.
  void keys(std::initializer_list<std::string> names) {
    std::string command = tmux() + " send-keys";
    // Appended piece by piece: GCC 12's -Wrestrict misreads "literal" + string.
    for (const std::string& name : names)
      command.append(" ").append(Quoted(name));
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void type(const std::string& text) {
    ASSERT_EQ(std::system((tmux() + " send-keys -l " + Quoted(text)).c_str()), 0);
  }
  // Sends bytes given in hexadecimal ("27 e9"), whether UTF-8 or not.
  void bytes(const std::string& hex) {
    ASSERT_EQ(std::system((tmux() + " send-keys -H " + hex).c_str()), 0);
  }

  std::string screen() const { return Capture(tmux() + " capture-pane -p 2>/dev/null"); }

  // Waits until the screen shows `text` (tmux drops the spaces at the end of
  // a screen line); fails after a generous while rather than hanging the
  // test run.
  void waitFor(const std::string& text, int times = 1) {
    for (int attempt = 0; attempt < 500; ++attempt) {
      const std::string shown = screen();
      int found = 0;
      for (std::size_t at = shown.find(text); at != std::string::npos;
           at = shown.find(text, at + 1))
        ++found;
      if (found >= times)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FAIL() << "the screen never showed \"" << text << "\":\n" << screen();
  }

  // Ctrl+D on an empty line, then the pane closes.
  void end() {
    keys({"C-d"});
    for (int attempt = 0; attempt < 500; ++attempt) {
      if (std::system((tmux() + " has-session >/dev/null 2>&1").c_str()) != 0)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    FAIL() << "zorv-eval did not end on Ctrl+D:\n" << screen();
  }

  TempDirectory root_{"zorv-interactive"};
};

TEST_F(InteractiveTest, EditsCompletesAndRemembersLines) {
  start();
  // Arrows, Home and End move in the line: "3*4" becomes "213*40".
  type("3*4");
  keys({"Left", "Left", "Left"});
  type("1");
  keys({"Home"});
  type("2");
  keys({"End"});
  type("0");
  waitFor("zorv> 213*40");
  keys({"Enter"});
  waitFor("\n8520\n");

  // Ctrl+A and Ctrl+E do the same; Ctrl+K cuts to the end, Ctrl+W a word,
  // Ctrl+U to the start.
  type("5+5");
  keys({"C-a"});
  type("1");
  keys({"C-e"});
  type("9");
  keys({"Enter"});
  waitFor("\n74\n");
  type("1+2+3");
  keys({"C-a", "C-k"});
  type("4+5 + 66");
  keys({"C-w"});
  type("1");
  keys({"Left", "Left", "C-u"});
  type("9");
  waitFor("zorv> 9 1");
  keys({"C-k", "Enter"});
  waitFor("\n9\n");
  // Ctrl+R finds an earlier line by a piece of it.
  keys({"C-r"});
  type("13*");
  waitFor("213*40");
  keys({"Enter"});
  waitFor("\n8520\n", 2);

  // Tab completes a function's name, and a token's name after ":T".
  type("rou");
  keys({"Tab"});
  waitFor("zorv> ROUND(");
  type("2.6,1)");
  keys({"Enter"});
  waitFor("\n3\n");
  type(":T area of a c");
  keys({"Tab"});
  waitFor("zorv> :T Area of a circle");
  keys({"Enter"});
  waitFor("Radius of the circle (Enter decimal value):");
  type("1");
  keys({"Enter"});
  waitFor("\n3.1415926535898\n");
  // At a placeholder's prompt Ctrl+C cancels the token, as Cancel does.
  type(":t area of a circle");
  keys({"Enter"});
  waitFor("Radius of the circle (Enter decimal value):", 2);
  type("5");
  keys({"C-c"});
  waitFor("Cancelled: nothing was computed.");
  // Ctrl+D there ends the answers; the message is a line of its own.
  type(":t area of a circle");
  keys({"Enter"});
  waitFor("Radius of the circle (Enter decimal value):", 3);
  keys({"C-d"});
  waitFor("\nThe input ended before every value");

  // UTF-8 whatever the locale; a byte that is no part of a UTF-8 character
  // is a "?", as from a pipe.
  type("'caf\xC3\xA9'");
  keys({"Enter"});
  waitFor("\ncaf\xC3\xA9\n");
  bytes("27 63 61 66 e9 27 0d");
  waitFor("\ncaf?\n");
  bytes("27 e9 66 27 0d");
  waitFor("\n?f\n");

  // Ctrl+C drops a half-typed line; the program goes on.
  type("777+");
  keys({"C-c"});
  waitFor("^C\n");
  type("1+1");
  keys({"Enter"});
  waitFor("\n2\n");
  EXPECT_EQ(screen().find("! "), std::string::npos) << screen();

  end();

  // The history outlives the run, private to the user: Up recalls the last line.
  struct stat info {};
  ASSERT_EQ(stat(history().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  start();
  keys({"Up"});
  waitFor("zorv> 1+1");
  keys({"Up"});
  waitFor("zorv> '?f'");  // the line as it was read
  keys({"C-u"});
  type("6*7");
  keys({"Enter"});
  waitFor("\n42\n");
  end();
}

// A signal that ends zorv-eval while it edits a line gives the shell back a
// terminal that echoes and reads whole lines.
TEST_F(InteractiveTest, AnEndingSignalLeavesTheTerminalAsItWas) {
  for (const int signalNumber : {SIGTERM, SIGQUIT, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    // The shell stays in the pane and shows the terminal's settings after.
    const std::string program = "cd " + Quoted(home()) + " && env -i HOME=" + Quoted(home()) +
                                " TERM=screen " + Quoted(ZORV_EVAL_PATH) +
                                "; echo settings: $(stty -a); sleep 60";
    ASSERT_EQ(
        std::system((tmux() + " new-session -d -x 300 -y 40 sh -c " + Quoted(program)).c_str()), 0);
    waitFor("zorv>");
    type("12");
    waitFor("zorv> 12");
    const std::string shell = Capture(tmux() + " display -p '#{pane_pid}'");
    const std::string parent = std::to_string(std::atoi(shell.c_str()));
    const std::string child = ReadWholeFile(
        std::string("/proc/").append(parent).append("/task/").append(parent).append("/children"));
    const pid_t eval = std::atoi(child.c_str());
    ASSERT_GT(eval, 0) << child;
    ASSERT_EQ(kill(eval, signalNumber), 0);
    waitFor("settings:");
    const std::string shown = Capture(tmux() + " capture-pane -p -J");
    EXPECT_NE(shown.find(" icanon "), std::string::npos) << shown;
    EXPECT_NE(shown.find(" echo "), std::string::npos) << shown;
    stopServer();
  }
}

// Ctrl+Z gives the shell the terminal as it was; after "fg" the line is
// shown again and edited as before, whatever the shell did to the terminal.
TEST_F(InteractiveTest, StoppedAndContinuedTheLineIsEditedAsBefore) {
  const std::string shell =
      "env -i HOME=" + Quoted(home()) + " TERM=screen PS1='shell$ ' " + "bash --norc --noprofile";
  ASSERT_EQ(std::system((tmux() + " new-session -d -x 100 -y 40 " + Quoted(shell)).c_str()), 0);
  waitFor("shell$");
  type(ZORV_EVAL_PATH);
  keys({"Enter"});
  waitFor("zorv>");
  type("12");
  keys({"C-z"});
  waitFor("Stopped");
  type("stty -a | grep -c -w icanon");
  keys({"Enter"});
  waitFor("\n1\n");
  type("fg");
  keys({"Enter"});
  waitFor("zorv> 12", 2);
  type("3");
  keys({"Left"});
  type("+");
  waitFor("zorv> 12+3");
  keys({"Enter"});
  waitFor("\n15\n");
}

// A history file far larger than the editor writes is neither read (which
// would take several times its size in memory) nor replaced.
TEST_F(InteractiveTest, AHugeHistoryFileIsLeftAlone) {
  {
    std::ofstream file(history());
    file << "_HiStOrY_V2_\n6*7\n";
  }
  fs::resize_file(history(), (64u << 20) + 1);
  fs::permissions(history(), fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace);
  const std::string before = ReadWholeFile(history());
  start();
  // Said before the first prompt; -J: the long line as one.
  EXPECT_NE(Capture(tmux() + " capture-pane -p -J")
                .find(history() + " is larger than 64 MiB; it is neither read nor replaced.\n"),
            std::string::npos)
      << screen();
  type("2*2");
  keys({"Enter"});
  waitFor("\n4\n");
  end();
  EXPECT_TRUE(ReadWholeFile(history()) == before);
}

// The history is saved through a temporary file of its own: something at
// any one name beside it (here a directory, as another session's file
// would be) neither stops the save nor gets published, and nothing is left.
TEST_F(InteractiveTest, HistorySavesThroughATemporaryFileOfItsOwn) {
  const std::string taken = history() + ".new";
  fs::create_directory(taken);
  const auto namesInLibrary = [this] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(library()))
      names.insert(entry.path().filename().string());
    return names;
  };
  std::set<std::string> expected = namesInLibrary();
  expected.insert(fs::path(history()).filename().string());
  start();
  type("5*5");
  keys({"Enter"});
  waitFor("\n25\n");
  end();
  EXPECT_NE(ReadWholeFile(history()).find("5*5\n"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(taken));
  EXPECT_EQ(namesInLibrary(), expected);
}

// The history file never grows past 1000 lines.
TEST_F(InteractiveTest, HistoryFileKeepsAtMostAThousandLines) {
  {
    std::ofstream file(history());
    file << "_HiStOrY_V2_\n";
    for (int line = 0; line < 1500; ++line)
      file << line << "+1\n";
  }
  fs::permissions(history(), fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace);
  start();
  keys({"Up"});
  waitFor("zorv> 1499+1");
  keys({"C-u"});
  type("2*2");
  keys({"Enter"});
  waitFor("\n4\n");
  end();
  const std::string text = ReadWholeFile(history());
  std::size_t lines = 0;
  for (char c : text)
    lines += c == '\n';
  EXPECT_LE(lines, 1000u);
  EXPECT_NE(text.find("2*2\n"), std::string::npos);
  EXPECT_NE(text.find("1499+1\n"), std::string::npos);
}

}  // namespace
}  // namespace zorv::tools
