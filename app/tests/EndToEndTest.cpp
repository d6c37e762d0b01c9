// Starts the real program in a scratch copy of the staged installation
// directory on its own Xvfb server with the normal X11 platform, waits for
// the calculator window, closes it through its close box and checks the exit
// code and the data files of a first start. Every wait is bounded; the
// processes started here are ended here.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "common/Messages.h"
#include "common/tests/WholeFile.h"
#include "history/HistoryStore.h"
#include "tokens/TokenRecord.h"
#include "tokens/TokenStore.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr char kTitle[] = "Zorvik - Brevantis special edition";

// The null-terminated array of pointers that exec wants, into `texts`.
std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts `program` with `arguments` in `directory` with exactly `environment`.
pid_t Start(const std::string& program, const std::vector<std::string>& arguments,
            const std::string& directory, const std::vector<std::string>& environment) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  const std::vector<char*> argv = PointersTo(all);
  std::vector<std::string> envCopy = environment;
  const std::vector<char*> envp = PointersTo(envCopy);

  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0)
      _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  return pid;
}

// The exit status, or nothing when the process did not end in time.
std::optional<int> WaitFor(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

void Stop(pid_t pid) {
  if (pid <= 0)
    return;
  kill(pid, SIGTERM);
  if (!WaitFor(pid, 3s)) {
    kill(pid, SIGKILL);
    WaitFor(pid, 3s);
  }
}

// An Xvfb server on a display number it picks itself (-displayfd), so that
// parallel tests never race for one.
class XServer {
 public:
  // `screen` as Xvfb takes it: width x height x depth.
  explicit XServer(const char* screen = "1024x768x24") {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
      return;
    pid_ = Start(
        "/usr/bin/Xvfb",
        {"-displayfd", std::to_string(pipeEnds[1]), "-nolisten", "tcp", "-screen", "0", screen},
        "/", {"PATH=/usr/bin:/bin"});
    close(pipeEnds[1]);
    std::string number;
    pollfd wait{pipeEnds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && poll(&wait, 1, 10000) > 0) {
      char buffer[16];
      const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
      if (got <= 0)
        break;
      number.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    if (number.find('\n') != std::string::npos)
      display_ = ":" + number.substr(0, number.find('\n'));
  }
  ~XServer() { Stop(pid_); }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Whether twm and xdotool, which the tests under a window manager drive, are
// installed.
bool WindowManagerToolsInstalled() {
  return fs::exists("/usr/bin/twm") && fs::exists("/usr/bin/xdotool");
}

// An Xvfb server with twm as its window manager, and a connection to it.
class ManagedDisplay {
 public:
  explicit ManagedDisplay(const char* screen = "1024x768x24") : server_(screen) {
    if (server_.Display().empty())
      return;
    manager_ = Start("/usr/bin/twm", {}, "/", {"DISPLAY=" + server_.Display(), "LC_ALL=C"});
    std::this_thread::sleep_for(500ms);
    connection_ = xcb_connect(server_.Display().c_str(), nullptr);
  }
  ~ManagedDisplay() {
    if (connection_ != nullptr)
      xcb_disconnect(connection_);
    Stop(manager_);
  }
  bool Ready() const {
    return manager_ > 0 && connection_ != nullptr && xcb_connection_has_error(connection_) == 0;
  }
  const std::string& Display() const { return server_.Display(); }
  xcb_connection_t* Connection() const { return connection_; }

 private:
  XServer server_;
  pid_t manager_ = -1;
  xcb_connection_t* connection_ = nullptr;
};

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

std::string WindowName(xcb_connection_t* connection, xcb_window_t window) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
      nullptr);
  std::string name;
  if (reply != nullptr) {
    name.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  }
  std::free(reply);
  return name;
}

// The text of `window`'s property `property` (read whatever its type), or
// nothing when the window lacks it.
std::optional<std::string> TextProperty(xcb_connection_t* connection, xcb_window_t window,
                                        const char* property) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(connection,
                             xcb_get_property(connection, 0, window, Atom(connection, property),
                                              XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                             nullptr);
  std::optional<std::string> text;
  if (reply != nullptr && reply->type != XCB_ATOM_NONE) {
    text.emplace(static_cast<const char*>(xcb_get_property_value(reply)),
                 static_cast<std::size_t>(xcb_get_property_value_length(reply)));
  }
  std::free(reply);
  return text;
}

// Whether `window` asks for one size only (its WM_NORMAL_HINTS give equal
// least and most sizes), as the splash window does.
bool FixedSize(xcb_connection_t* connection, xcb_window_t window) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(connection,
                             xcb_get_property(connection, 0, window, XCB_ATOM_WM_NORMAL_HINTS,
                                              XCB_ATOM_WM_SIZE_HINTS, 0, 18),
                             nullptr);
  bool fixed = false;
  if (reply != nullptr && xcb_get_property_value_length(reply) >= 9 * 4) {
    const auto* hints = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    constexpr std::uint32_t kLeast = 16, kMost = 32;
    fixed =
        (hints[0] & kLeast) && (hints[0] & kMost) && hints[5] == hints[7] && hints[6] == hints[8];
  }
  std::free(reply);
  return fixed;
}

// Mapped windows titled `title` under `parent`, down to `depth` levels (a
// window manager puts each top-level window inside a frame window).
void FindShownWindows(xcb_connection_t* connection, xcb_window_t parent, const char* title,
                      int depth, std::vector<xcb_window_t>& found) {
  xcb_query_tree_reply_t* tree =
      xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr);
  if (tree == nullptr)
    return;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, children[i]), nullptr);
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    if (!viewable)
      continue;
    if (WindowName(connection, children[i]) == title)
      found.push_back(children[i]);
    else if (depth > 1)
      FindShownWindows(connection, children[i], title, depth - 1, found);
  }
  std::free(tree);
}

std::vector<xcb_window_t> ShownWindows(xcb_connection_t* connection, const char* title) {
  std::vector<xcb_window_t> found;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  FindShownWindows(connection, screen->root, title, 2, found);
  return found;
}

// Where the inside of `window` lies on the screen.
std::pair<int, int> ScreenPosition(xcb_connection_t* connection, xcb_window_t window) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
      connection, xcb_translate_coordinates(connection, window, screen->root, 0, 0), nullptr);
  std::pair<int, int> position{-1, -1};
  if (reply != nullptr)
    position = {reply->dst_x, reply->dst_y};
  std::free(reply);
  return position;
}

// Whether the window manager has put `window` into a frame of its own.
bool Framed(xcb_connection_t* connection, xcb_window_t window) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  xcb_query_tree_reply_t* tree =
      xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
  const bool framed = tree != nullptr && tree->parent != screen->root;
  std::free(tree);
  return framed;
}

// What a window manager sends when the user clicks the close box.
void SendCloseRequest(xcb_connection_t* connection, xcb_window_t window) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = Atom(connection, "WM_PROTOCOLS");
  event.data.data32[0] = Atom(connection, "WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(connection);
}

// Runs xdotool on `display` and gives back what it printed; every call ends
// within a few seconds.
std::string Xdotool(const std::string& display, const std::vector<std::string>& arguments) {
  int out[2];
  if (pipe(out) != 0)
    return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    std::vector<std::string> all = {"/usr/bin/xdotool"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const std::vector<char*> argv = PointersTo(all);
    std::string displayEntry = "DISPLAY=" + display;
    char* envp[] = {displayEntry.data(), nullptr};
    execve(argv[0], argv.data(), envp);
    _exit(127);
  }
  close(out[1]);
  std::string printed;
  char buffer[256];
  pollfd wait{out[0], POLLIN, 0};
  while (poll(&wait, 1, 5000) > 0) {
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got <= 0)
      break;
    printed.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  if (!WaitFor(pid, 5s))
    Stop(pid);
  return printed;
}

// Waits until `done` holds, at most `limit`.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (done())
      return true;
    std::this_thread::sleep_for(50ms);
  }
  return done();
}

class EndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Under the build tree, not /tmp: the program refuses to run from a RAM
    // disk, and /tmp often is one.
    std::string pattern = std::string(ZORV_SCRATCH_DIR) + "/zorv-e2e-XXXXXX";
    fs::create_directories(ZORV_SCRATCH_DIR);
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
    install_ = scratch_ / "bin";
    fs::copy(ZORV_STAGE_DIR, install_, fs::copy_options::recursive);
    runtime_ = scratch_ / "runtime";
    fs::create_directory(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
  }
  void TearDown() override {
    Stop(program_);
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }

  std::vector<std::string> environment(const std::string& display) const {
    std::vector<std::string> entries = {"DISPLAY=" + display,
                                        "QT_QPA_PLATFORM=xcb",
                                        "LC_ALL=C.UTF-8",
                                        "HOME=" + scratch_.string(),
                                        "XDG_RUNTIME_DIR=" + runtime_.string(),
                                        "PATH=/usr/bin:/bin"};
    entries.insert(entries.end(), extraEnvironment_.begin(), extraEnvironment_.end());
    return entries;
  }

  // Starts the program, waits until the token file exists (the splash has
  // closed and the store opened) and a window with the calculator's title
  // shows, calls `whileShown` once, then closes every window with that title
  // (a close request that reaches a late splash only closes it sooner) until
  // the program ends. The exit code, or nothing when it did not end.
  std::optional<int> runAndClose(const std::string& display,
                                 const std::function<void()>& whileShown, bool& calculatorSeen) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection) != 0) {
      xcb_disconnect(connection);
      return std::nullopt;
    }
    program_ = Start((install_ / "Zorv").string(), {}, install_.string(), environment(display));
    std::optional<int> exitCode;
    calculatorSeen = false;
    const auto deadline = Clock::now() + 60s;
    while (program_ > 0 && !exitCode && Clock::now() < deadline) {
      const std::vector<xcb_window_t> shown = fs::exists(install_ / "Formulas.ktb")
                                                  ? ShownWindows(connection, kTitle)
                                                  : std::vector<xcb_window_t>{};
      if (!shown.empty() && !calculatorSeen) {
        calculatorSeen = true;
        whileShown();
        EXPECT_EQ(ShownWindows(connection, kTitle).size(), shown.size());
      }
      for (xcb_window_t window : shown)
        SendCloseRequest(connection, window);
      exitCode = WaitFor(program_, 200ms);
    }
    xcb_disconnect(connection);
    if (exitCode)
      program_ = -1;
    return exitCode;
  }

  // Starts the program on `screen` and waits for the calculator window, with
  // the standard tokens seeded; 0 when it did not show.
  xcb_window_t startCalculator(const ManagedDisplay& screen) {
    program_ =
        Start((install_ / "Zorv").string(), {}, install_.string(), environment(screen.Display()));
    const auto calculators = [&] { return ShownWindows(screen.Connection(), kTitle); };
    const bool shown = WaitUntil(
        [&] { return fs::exists(install_ / "Formulas.ktb") && calculators().size() == 1; }, 60s);
    return shown ? calculators().front() : 0;
  }

  // Sends a close request to every window with one of `titles` until the
  // program ends; its exit code, or nothing when it did not end.
  std::optional<int> closeAll(xcb_connection_t* connection,
                              const std::vector<const char*>& titles) {
    std::optional<int> exitCode;
    const auto deadline = Clock::now() + 30s;
    while (!exitCode && Clock::now() < deadline) {
      for (const char* title : titles) {
        for (xcb_window_t window : ShownWindows(connection, title))
          SendCloseRequest(connection, window);
      }
      exitCode = WaitFor(program_, 300ms);
    }
    if (exitCode)
      program_ = -1;
    return exitCode;
  }

  // Opens the token file the program left, as the program opens it, and
  // checks how many tokens it holds.
  void expectTokenCount(int expected) {
    zorv::tokens::TokenStore store;
    zorv::SilentMessageSink messages;
    ASSERT_TRUE(store.OpenTokenStore(install_.string(), 0, 0xFFFFFF, messages));
    EXPECT_EQ(store.TokenCount(), expected);
    store.Close();
  }

  fs::path scratch_, install_, runtime_;
  pid_t program_ = -1;
  // More of the program's environment, for a test's own settings.
  std::vector<std::string> extraEnvironment_;
};

// The tests under a window manager: each runs on its own Xvfb server with
// twm, and is skipped where twm or xdotool is missing.
class EndToEndUnderAWindowManagerTest : public EndToEndTest {
 protected:
  void SetUp() override {
    if (!WindowManagerToolsInstalled())
      GTEST_SKIP() << "twm or xdotool is not installed";
    EndToEndTest::SetUp();
    if (HasFatalFailure())
      return;
    screen_.emplace(screenGeometry_);
    ASSERT_TRUE(screen_->Ready()) << "Xvfb or twm did not start";
  }
  // The display goes before the program is stopped, as it did at the end of
  // each test's own scope.
  void TearDown() override {
    screen_.reset();
    EndToEndTest::TearDown();
  }

  std::optional<ManagedDisplay> screen_;
  const char* screenGeometry_ = "1024x768x24";
};

TEST_F(EndToEndTest, FirstStartCreatesTheDataFilesAndEndsWithZero) {
  ASSERT_TRUE(fs::exists(install_ / "Zorv"));
  XServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";

  // While the first copy runs, a second one ends at once, silently.
  std::optional<int> secondCopyExit;
  bool calculatorSeen = false;
  const std::optional<int> exitCode = runAndClose(
      server.Display(),
      [&] {
        const pid_t second = Start((install_ / "Zorv").string(), {}, install_.string(),
                                   environment(server.Display()));
        secondCopyExit = WaitFor(second, 20s);
        if (!secondCopyExit)
          Stop(second);
      },
      calculatorSeen);
  ASSERT_TRUE(exitCode.has_value()) << "the program did not end";
  EXPECT_TRUE(calculatorSeen);
  EXPECT_EQ(*exitCode, 0);
  EXPECT_EQ(secondCopyExit, std::optional<int>(0));

  for (const char* file : {"Zorv.xml", "category.ktb", "Formulas.ktb", "Zorv.ini"}) {
    EXPECT_TRUE(fs::exists(install_ / file)) << file;
  }
  const std::string ini = zorv::ReadWholeFile(install_ / "Zorv.ini");
  EXPECT_NE(ini.find("[Win:Zorvik]"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Sectors=0"), std::string::npos) << ini;

  expectTokenCount(55);
}

// A window manager frames the window; the placement saved at the end is the
// one the program started with, so the window stays where the user left it.
TEST_F(EndToEndTest, PlacementSurvivesARestartUnderAWindowManager) {
  if (!fs::exists("/usr/bin/twm"))
    GTEST_SKIP() << "twm is not installed";
  XServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  const pid_t manager = Start("/usr/bin/twm", {}, "/", {"DISPLAY=" + server.Display(), "LC_ALL=C"});
  ASSERT_GT(manager, 0);
  std::this_thread::sleep_for(500ms);
  ASSERT_FALSE(WaitFor(manager, 10ms).has_value()) << "twm did not start";

  const std::string placed =
      "[Win:Zorvik]\nMaximize=No\nMinimize=No\nXPos=120\nYPos=90\n"
      "Width=440\nHeight=360\n";
  std::ofstream(install_ / "Zorv.ini") << placed;
  bool calculatorSeen = false;
  const std::optional<int> exitCode = runAndClose(
      server.Display(), [] {}, calculatorSeen);
  Stop(manager);
  ASSERT_TRUE(exitCode.has_value()) << "the program did not end";
  EXPECT_TRUE(calculatorSeen);
  EXPECT_EQ(*exitCode, 0);
  const std::string ini = zorv::ReadWholeFile(install_ / "Zorv.ini");
  EXPECT_EQ(ini.substr(0, placed.size()), placed) << ini;
}

// With the configuration window or the token form open, the calculator
// beneath takes no key, no click and no close request; a message box still
// works on top of the token browser; two double-clicks on a token open one
// prompt. Keys go where the keyboard focus is: the window manager gives it
// to the calculator under the pointer, and Qt passes it on to the window
// that is open on top.
TEST_F(EndToEndUnderAWindowManagerTest, WindowsOpenedFromTheCalculatorAreModalUnderAWindowManager) {
  const ManagedDisplay& screen = *screen_;
  const std::string& display = screen.Display();
  xcb_connection_t* connection = screen.Connection();
  const auto shown = [connection](const char* title) { return ShownWindows(connection, title); };
  const auto count = [&shown](const char* title) { return shown(title).size(); };
  const auto xdotool = [&display](const std::vector<std::string>& arguments) {
    Xdotool(display, arguments);
  };
  const auto id = [](xcb_window_t window) { return std::to_string(window); };

  // A large calculator, so that its lower edge and close button stay in
  // view below the windows opened over it.
  constexpr int kWidth = 980, kHeight = 700;
  std::ofstream(install_ / "Zorv.ini")
      << "[Win:Zorvik]\nMaximize=No\nMinimize=No\nXPos=0\nYPos=0\nWidth=" << kWidth
      << "\nHeight=" << kHeight << "\n";
  const xcb_window_t calculator = startCalculator(screen);
  ASSERT_NE(calculator, 0u) << "the calculator did not show";
  // The window manager gives the keyboard focus to the window that the
  // pointer enters.
  const auto pointTo = [&](xcb_window_t window, int x, int y) {
    xdotool({"mousemove", "500", "760", "sleep", "0.2", "mousemove", "--window", id(window),
             std::to_string(x), std::to_string(y), "sleep", "0.3"});
  };
  const auto pointToCalculator = [&] { pointTo(calculator, 20, kHeight - 10); };
  // The pointer onto the calculator's lower edge (the window manager gives
  // it the focus), keys, then a click on its close button and a close
  // request when `close` is set.
  const auto pressOnCalculator = [&](const std::vector<std::string>& keys, bool close) {
    pointToCalculator();
    for (const std::string& key : keys)
      xdotool({"key", key});
    std::this_thread::sleep_for(300ms);
    if (!close)
      return;
    xdotool({"mousemove", "--window", id(calculator), std::to_string(kWidth - 22),
             std::to_string(kHeight - 19), "click", "1"});
    SendCloseRequest(connection, calculator);
    std::this_thread::sleep_for(700ms);
  };

  // The configuration window: F2 opens no second one, the calculator stays.
  constexpr char kConfigTitle[] = "Theme options - Red -";
  pointToCalculator();
  xdotool({"key", "F2"});
  ASSERT_TRUE(WaitUntil([&] { return count(kConfigTitle) == 1; }, 10s));
  pressOnCalculator({"F2", "F2", "alt+e"}, true);
  EXPECT_EQ(count(kConfigTitle), 1u);
  EXPECT_EQ(count(kTitle), 1u);
  // Alt+C reaches the configuration window, which has the focus: it closes,
  // the calculator stays.
  pressOnCalculator({"alt+c"}, false);
  EXPECT_TRUE(WaitUntil([&] { return count(kConfigTitle) == 0; }, 10s));
  ASSERT_EQ(count(kTitle), 1u);

  // The token browser: two double-clicks on "Int()", the ninth row, open
  // one prompt.
  constexpr char kBrowserTitle[] = "Select a token to add to the clipboard";
  constexpr char kPromptTitle[] = "Enter decimal value";
  pointToCalculator();
  xdotool({"key", "alt+i"});
  ASSERT_TRUE(WaitUntil([&] { return count(kBrowserTitle) == 1; }, 10s));
  xdotool({"mousemove", "--window", id(shown(kBrowserTitle).front()), "76", "216", "click",
           "--repeat", "2", "--delay", "40", "1", "click", "--repeat", "2", "--delay", "40", "1"});
  EXPECT_TRUE(WaitUntil([&] { return count(kPromptTitle) >= 1; }, 10s));
  std::this_thread::sleep_for(700ms);
  EXPECT_EQ(count(kPromptTitle), 1u);
  // Its Cancel ends the browser too, with nothing to insert.
  xdotool({"key", "alt+c"});
  EXPECT_TRUE(WaitUntil([&] { return count(kBrowserTitle) == 0; }, 10s));
  EXPECT_EQ(count(kPromptTitle), 0u);

  // Delete on the first (protected) token shows the message box on top of
  // the browser, and Enter closes it.
  pointToCalculator();
  xdotool({"key", "alt+i"});
  ASSERT_TRUE(WaitUntil([&] { return count(kBrowserTitle) == 1; }, 10s));
  const xcb_window_t browser = shown(kBrowserTitle).front();
  constexpr char kProtectedTitle[] = "This token is protected";
  xdotool({"key", "alt+d"});
  EXPECT_TRUE(WaitUntil([&] { return count(kProtectedTitle) == 1; }, 10s));
  xdotool({"key", "Return"});
  EXPECT_TRUE(WaitUntil([&] { return count(kProtectedTitle) == 0; }, 10s));
  EXPECT_EQ(count(kBrowserTitle), 1u);

  // The token form with a new token typed in: the calculator cannot be
  // closed, and OK saves the token.
  constexpr char kFormTitle[] = "Zorvik token will be added  (New)";
  pointTo(browser, 10, 10);
  xdotool({"key", "alt+i"});
  ASSERT_TRUE(WaitUntil([&] { return count(kFormTitle) == 1; }, 10s));
  xdotool({"key", "alt+n", "type", "Modal"});
  pressOnCalculator({}, true);
  EXPECT_EQ(count(kTitle), 1u);
  EXPECT_EQ(count(kFormTitle), 1u);
  xdotool({"key", "alt+o"});
  EXPECT_TRUE(WaitUntil([&] { return count(kFormTitle) == 0; }, 10s));
  EXPECT_EQ(count(kTitle), 1u);

  // Everything closes in turn; the program ends with 0.
  const std::optional<int> exitCode =
      closeAll(connection, {kPromptTitle, kFormTitle, kBrowserTitle, kTitle});
  ASSERT_TRUE(exitCode.has_value()) << "the program did not end";
  EXPECT_EQ(*exitCode, 0);

  expectTokenCount(56);
}

// Ctrl+V in the formula box with nothing on the clipboard (no program owns
// it) pastes nothing and the program goes on.
TEST_F(EndToEndUnderAWindowManagerTest, PasteWithAnEmptyClipboardKeepsTheProgramRunning) {
  const ManagedDisplay& screen = *screen_;
  xcb_connection_t* connection = screen.Connection();
  const xcb_window_t calculator = startCalculator(screen);
  ASSERT_NE(calculator, 0u) << "the calculator did not show";
  // The window manager gives the keyboard to the window under the pointer;
  // the formula box has the focus.
  Xdotool(screen.Display(),
          {"mousemove", "--window", std::to_string(calculator), "20", "20", "sleep", "0.3", "key",
           "ctrl+v", "sleep", "0.3", "key", "ctrl+v", "sleep", "0.5"});
  EXPECT_EQ(ShownWindows(connection, kTitle).size(), 1u);
  const std::optional<int> exitCode = closeAll(connection, {kTitle});
  ASSERT_TRUE(exitCode.has_value()) << "the program did not end";
  EXPECT_EQ(*exitCode, 0);
}

// The help chooser opened and closed again and again stays where it opened
// first: its place is restored as it is saved, the frame's, from the first
// opening on, whether the placement file had a place for it or not.
class HelpChooserPlacementTest : public EndToEndUnderAWindowManagerTest,
                                 public ::testing::WithParamInterface<const char*> {};

TEST_P(HelpChooserPlacementTest, HelpChooserReopensWhereItWasUnderAWindowManager) {
  const ManagedDisplay& screen = *screen_;
  const std::string& display = screen.Display();
  xcb_connection_t* connection = screen.Connection();
  constexpr char kChooserTitle[] = "Select help style";
  const auto count = [connection](const char* title) {
    return ShownWindows(connection, title).size();
  };

  const std::string saved = GetParam();
  if (!saved.empty())
    std::ofstream(install_ / "Zorv.ini") << saved;
  const xcb_window_t shownCalculator = startCalculator(screen);
  ASSERT_NE(shownCalculator, 0u) << "the calculator did not show";
  const std::string calculator = std::to_string(shownCalculator);
  std::vector<std::pair<int, int>> places;
  for (int opening = 0; opening < 4; ++opening) {
    // The pointer enters the calculator, which takes the focus, and Alt+H.
    Xdotool(display, {"mousemove", "1000", "760", "sleep", "0.2", "mousemove", "--window",
                      calculator, "100", "10", "sleep", "0.3", "key", "alt+h"});
    ASSERT_TRUE(WaitUntil([&] { return count(kChooserTitle) == 1; }, 10s));
    const xcb_window_t chooser = ShownWindows(connection, kChooserTitle).front();
    // Measured once the window manager has framed and placed it.
    ASSERT_TRUE(WaitUntil([&] { return Framed(connection, chooser); }, 10s));
    std::this_thread::sleep_for(300ms);
    places.push_back(ScreenPosition(connection, chooser));
    Xdotool(display, {"key", "Escape"});
    ASSERT_TRUE(WaitUntil([&] { return count(kChooserTitle) == 0; }, 10s));
  }
  for (const auto& place : places)
    EXPECT_EQ(place, places.front());

  EXPECT_EQ(closeAll(connection, {kChooserTitle, kTitle}), std::optional<int>(0));
  const std::string ini = zorv::ReadWholeFile(install_ / "Zorv.ini");
  if (!saved.empty()) {
    EXPECT_NE(ini.find(saved), std::string::npos) << ini;
  }
}

INSTANTIATE_TEST_SUITE_P(
    SavedOrNot, HelpChooserPlacementTest,
    ::testing::Values("[Win:MainHelp]\nMaximize=No\nMinimize=No\nXPos=300\nYPos=200\n", ""),
    [](const ::testing::TestParamInfo<const char*>& info) {
      return std::string(*info.param != '\0' ? "Saved" : "FirstOpening");
    });

// Where `window`'s frame lies on the root window, border included, once a
// window manager has framed it.
struct Frame {
  int x = 0, y = 0, width = 0, height = 0;
};
std::optional<Frame> FrameOf(xcb_connection_t* connection, xcb_window_t window) {
  xcb_query_tree_reply_t* tree =
      xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
  if (tree == nullptr)
    return std::nullopt;
  const xcb_window_t frame = tree->parent;
  std::free(tree);
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, frame), nullptr);
  if (geometry == nullptr)
    return std::nullopt;
  const int border = geometry->border_width;
  const Frame found{geometry->x, geometry->y, geometry->width + 2 * border,
                    geometry->height + 2 * border};
  std::free(geometry);
  return found;
}

// Each window opened from the calculator opens wholly on the screen, frame
// included, at every scale factor, with the calculator in the middle or in
// the lower right corner: the title bar can always be taken.
class WindowsOnTheScreenTest : public EndToEndUnderAWindowManagerTest,
                               public ::testing::WithParamInterface<std::tuple<const char*, bool>> {
 protected:
  WindowsOnTheScreenTest() { screenGeometry_ = "1600x1000x24"; }
};

TEST_P(WindowsOnTheScreenTest, WindowsOpenWhollyOnTheScreenAtEveryScale) {
  constexpr int kScreenWidth = 1600, kScreenHeight = 1000;
  const auto [scale, inTheCorner] = GetParam();
  extraEnvironment_ = {std::string("QT_SCALE_FACTOR=") + scale};
  // Saved far beyond the screen: the calculator is brought back into the
  // corner.
  if (inTheCorner)
    std::ofstream(install_ / "Zorv.ini")
        << "[Win:Zorvik]\nMaximize=No\nMinimize=No\nXPos=5000\nYPos=5000\n";
  const ManagedDisplay& screen = *screen_;
  const std::string& display = screen.Display();
  xcb_connection_t* connection = screen.Connection();
  const xcb_window_t calculator = startCalculator(screen);
  ASSERT_NE(calculator, 0u) << "the calculator did not show";
  const auto onScreen = [&](xcb_window_t window, const char* title) {
    const std::optional<Frame> frame = FrameOf(connection, window);
    ASSERT_TRUE(frame.has_value()) << title;
    EXPECT_GE(frame->x, 0) << title;
    EXPECT_GE(frame->y, 0) << title;
    EXPECT_LE(frame->x + frame->width, kScreenWidth) << title;
    EXPECT_LE(frame->y + frame->height, kScreenHeight) << title;
  };
  ASSERT_TRUE(WaitUntil([&] { return Framed(connection, calculator); }, 10s));
  onScreen(calculator, kTitle);
  // twm gives the keyboard to the window the pointer enters: the pointer
  // first goes to a corner that no window covers (the calculator may fill
  // the lower right one), then into the window the key is for.
  const std::array<std::string, 2> away = inTheCorner ? std::array<std::string, 2>{"0", "0"}
                                                      : std::array<std::string, 2>{"1590", "990"};
  // Each window opened by a key over the window it is opened from (none:
  // the calculator), and closed again unless later ones open from it.
  constexpr char kBrowserTitle[] = "Select a token to add to the clipboard";
  const struct {
    const char* from;
    const char* key;
    const char* title;
    bool stays;
  } kOpened[] = {
      {nullptr, "F2", "Theme options - Red -", false},
      {nullptr, "alt+h", "Select help style", false},
      {nullptr, "alt+i", kBrowserTitle, true},
      {kBrowserTitle, "alt+i", "Zorvik token will be added  (New)", false},
      {kBrowserTitle, "alt+plus", "Categories", false},
  };
  for (const auto& opened : kOpened) {
    const std::vector<xcb_window_t> froms = opened.from == nullptr
                                                ? std::vector<xcb_window_t>{calculator}
                                                : ShownWindows(connection, opened.from);
    ASSERT_EQ(froms.size(), 1u) << opened.title;
    const xcb_window_t from = froms.front();
    Xdotool(display, {"mousemove", away[0], away[1], "sleep", "0.2", "mousemove", "--window",
                      std::to_string(from), "10", "10", "sleep", "0.3", "key", opened.key});
    ASSERT_TRUE(WaitUntil([&] { return ShownWindows(connection, opened.title).size() == 1; }, 10s))
        << opened.title;
    const xcb_window_t window = ShownWindows(connection, opened.title).front();
    ASSERT_TRUE(WaitUntil([&] { return Framed(connection, window); }, 10s)) << opened.title;
    std::this_thread::sleep_for(300ms);
    onScreen(window, opened.title);
    if (opened.stays)
      continue;
    Xdotool(display, {"key", "Escape"});
    ASSERT_TRUE(WaitUntil([&] { return ShownWindows(connection, opened.title).empty(); }, 10s))
        << opened.title;
  }
  const std::vector<xcb_window_t> browsers = ShownWindows(connection, kBrowserTitle);
  ASSERT_EQ(browsers.size(), 1u);
  Xdotool(display, {"mousemove", away[0], away[1], "sleep", "0.2", "mousemove", "--window",
                    std::to_string(browsers.front()), "10", "10", "sleep", "0.3", "key", "Escape"});
  ASSERT_TRUE(WaitUntil([&] { return ShownWindows(connection, kBrowserTitle).empty(); }, 10s));
  EXPECT_EQ(closeAll(connection, {kTitle}), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(ScaleFactors, WindowsOnTheScreenTest,
                         ::testing::Combine(::testing::Values("1", "1.5", "2"), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<const char*, bool>>& info) {
                           std::string name = std::string("Scale") + std::get<0>(info.param);
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name + (std::get<1>(info.param) ? "InTheCorner" : "InTheMiddle");
                         });

// A placeholder whose type letter chooses no title ("[QValue]") opens a
// prompt without one, for every window manager: WM_NAME, which twm shows,
// and _NET_WM_NAME, which the desktops show, are both empty.
TEST_F(EndToEndUnderAWindowManagerTest, PromptWithoutATitleHasAnEmptyNameUnderAWindowManager) {
  {
    // The only token: the browser opens with it highlighted.
    zorv::tokens::TokenStore store;
    zorv::SilentMessageSink messages;
    ASSERT_TRUE(store.OpenTokenStore(install_.string(), 0, 0xFFFFFF, messages));
    zorv::tokens::TokenRecord token;
    token.name = "Untitled prompt";
    token.description = "A placeholder of no known type";
    token.token = "2*[QValue]";
    ASSERT_TRUE(store.InsertToken(token));
    store.Close();
  }
  const ManagedDisplay& screen = *screen_;
  const std::string& display = screen.Display();
  xcb_connection_t* connection = screen.Connection();
  // The token file is there from the start: the window with the
  // calculator's title that shows first is the splash window.
  const auto calculators = [&] {
    std::vector<xcb_window_t> found;
    for (xcb_window_t window : ShownWindows(connection, kTitle)) {
      if (!FixedSize(connection, window))
        found.push_back(window);
    }
    return found;
  };
  ASSERT_NE(startCalculator(screen), 0u) << "the splash window did not show";
  ASSERT_TRUE(WaitUntil([&] { return calculators().size() == 1; }, 20s));
  const xcb_window_t calculator = calculators().front();
  constexpr char kBrowserTitle[] = "Select a token to add to the clipboard";
  Xdotool(display, {"mousemove", "1000", "760", "sleep", "0.2", "mousemove", "--window",
                    std::to_string(calculator), "100", "10", "sleep", "0.3", "key", "alt+i"});
  ASSERT_TRUE(WaitUntil([&] { return ShownWindows(connection, kBrowserTitle).size() == 1; }, 10s));
  Xdotool(display, {"key", "alt+t"});
  // The prompt: the program's one shown window with an empty WM_NAME.
  const auto prompts = [&] {
    std::vector<xcb_window_t> found;
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    std::vector<xcb_window_t> frames;
    FindShownWindows(connection, root->root, "", 1, frames);
    for (xcb_window_t frame : frames) {
      std::vector<xcb_window_t> inside;
      FindShownWindows(connection, frame, "", 1, inside);
      for (xcb_window_t window : inside) {
        if (TextProperty(connection, window, "WM_CLASS").has_value())
          found.push_back(window);
      }
    }
    return found;
  };
  ASSERT_TRUE(WaitUntil([&] { return prompts().size() == 1; }, 10s));
  const xcb_window_t prompt = prompts().front();
  EXPECT_EQ(TextProperty(connection, prompt, "_NET_WM_NAME").value_or("(none)"), "");
  EXPECT_EQ(WindowName(connection, prompt), "");
  Xdotool(display, {"key", "alt+c"});
  EXPECT_TRUE(WaitUntil([&] { return prompts().empty(); }, 10s));
  EXPECT_EQ(closeAll(connection, {kBrowserTitle, kTitle}), std::optional<int>(0));
}

// The history and the completion driven by keys: three formulas computed,
// a restart, Ctrl+Up brings the last one back; Ctrl+H filters and picks
// one, and "Save as token…" makes a token the browser lists; Ctrl+Space
// completes "ROU" to "ROUND(" and "area of a c" to the prepared token after
// its prompt. What was computed is read back from the history file.
TEST_F(EndToEndUnderAWindowManagerTest, HistoryAndCompletionWorkFromTheKeyboard) {
  const ManagedDisplay& screen = *screen_;
  const std::string& display = screen.Display();
  xcb_connection_t* connection = screen.Connection();
  const auto count = [connection](const char* title) {
    return ShownWindows(connection, title).size();
  };
  const auto xdotool = [&display](const std::vector<std::string>& arguments) {
    Xdotool(display, arguments);
  };
  // The window manager gives the keyboard to the window the pointer enters,
  // and a click puts the focus in the formula box.
  const auto focusCalculator = [&](xcb_window_t calculator) {
    xdotool({"sleep", "0.5", "mousemove", "1000", "760", "sleep", "0.2", "mousemove", "--window",
             std::to_string(calculator), "200", "200", "sleep", "0.3", "click", "1", "sleep",
             "0.2"});
  };
  // Alt+E empties the box; its button clicks a moment after the key (Qt
  // shows it pressed first), so typing waits for it.
  const auto clearFormula = [&] { xdotool({"key", "alt+e", "sleep", "0.3"}); };
  // Types a formula into an empty box and presses "=".
  const auto compute = [&](const std::string& formula) {
    clearFormula();
    xdotool({"type", "--delay", "20", formula});
    xdotool({"key", "equal", "sleep", "0.2"});
  };

  xcb_window_t calculator = startCalculator(screen);
  ASSERT_NE(calculator, 0u) << "the calculator did not show";
  focusCalculator(calculator);
  compute("2*3");
  compute("SQRT(16)");
  compute("7-2");
  ASSERT_EQ(closeAll(connection, {kTitle}), std::optional<int>(0));

  // On a later start the token file is there at once, and the splash
  // window, which has the calculator's title, is found first; it gives way
  // to the calculator within four seconds.
  const xcb_window_t first = startCalculator(screen);
  ASSERT_NE(first, 0u) << "nothing showed after the restart";
  WaitUntil(
      [&] {
        const std::vector<xcb_window_t> shown = ShownWindows(connection, kTitle);
        return shown.size() == 1 && shown.front() != first;
      },
      6s);
  ASSERT_EQ(count(kTitle), 1u) << "the calculator did not show after the restart";
  calculator = ShownWindows(connection, kTitle).front();
  focusCalculator(calculator);
  // Ctrl+Up: "7-2" again, then changed and computed.
  clearFormula();
  xdotool({"key", "ctrl+Up", "End", "type", "*10"});
  xdotool({"key", "equal", "sleep", "0.2"});

  // Ctrl+H, the filter "sqrt", Enter: "SQRT(16)" in the box, then "+1".
  constexpr char kHistoryTitle[] = "Zorvik history";
  xdotool({"key", "ctrl+h"});
  ASSERT_TRUE(WaitUntil([&] { return count(kHistoryTitle) == 1; }, 10s));
  xdotool({"type", "--delay", "20", "sqrt"});
  xdotool({"sleep", "0.2", "key", "Return"});
  ASSERT_TRUE(WaitUntil([&] { return count(kHistoryTitle) == 0; }, 10s));
  // twm gives the keyboard back to the window under the pointer once it
  // moves.
  focusCalculator(calculator);
  xdotool({"key", "End", "type", "+1"});
  xdotool({"key", "equal", "sleep", "0.2"});

  // "Save as token…" on the newest record: the token form, a name, OK.
  constexpr char kFormTitle[] = "Zorvik token will be added  (New)";
  xdotool({"key", "ctrl+h"});
  ASSERT_TRUE(WaitUntil([&] { return count(kHistoryTitle) == 1; }, 10s));
  xdotool({"key", "alt+t"});
  ASSERT_TRUE(WaitUntil([&] { return count(kFormTitle) == 1; }, 10s));
  xdotool({"key", "alt+n", "type", "From history"});
  xdotool({"key", "alt+o"});
  ASSERT_TRUE(WaitUntil([&] { return count(kFormTitle) == 0; }, 10s));
  xdotool({"key", "alt+c"});
  ASSERT_TRUE(WaitUntil([&] { return count(kHistoryTitle) == 0; }, 10s));
  focusCalculator(calculator);

  // Ctrl+Space on "ROU": "ROUND(".
  clearFormula();
  xdotool({"type", "ROU"});
  xdotool({"key", "ctrl+space", "sleep", "0.3", "key", "Return", "type", "2.567,.1)"});
  xdotool({"key", "equal", "sleep", "0.2"});
  // Ctrl+Space on "area of a c": the prompt for the radius, then the
  // prepared token at the caret.
  constexpr char kPromptTitle[] = "Enter decimal value";
  clearFormula();
  xdotool({"type", "--delay", "20", "area of a c"});
  xdotool({"key", "ctrl+space", "sleep", "0.3", "key", "Return"});
  ASSERT_TRUE(WaitUntil([&] { return count(kPromptTitle) == 1; }, 10s));
  xdotool({"type", "2"});
  xdotool({"key", "Return"});
  ASSERT_TRUE(WaitUntil([&] { return count(kPromptTitle) == 0; }, 10s));
  xdotool({"sleep", "0.3", "mousemove", "--window", std::to_string(calculator), "60", "10", "sleep",
           "0.3", "key", "equal", "sleep", "0.2"});

  ASSERT_EQ(closeAll(connection, {kPromptTitle, kFormTitle, kHistoryTitle, kTitle}),
            std::optional<int>(0));

  zorv::SilentMessageSink quiet;
  zorv::history::HistoryStore history;
  ASSERT_TRUE(history.Open(install_.string(), quiet, zorv::history::HistoryAccess::ReadOnly));
  std::vector<std::pair<std::string, std::string>> computed;
  for (const zorv::history::HistoryRecord& record : history.Records())
    computed.emplace_back(record.formula, record.result);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"2*3", "6"},
      {"SQRT(16)", "4"},
      {"7-2", "5"},
      {"7-2*10", "-13"},
      {"SQRT(16)+1", "5"},
      {"ROUND(2.567,.1)", "2.6"},
      {"(Pi*2^2)", "12.5663706143592"},
  };
  EXPECT_EQ(computed, expected);

  // The saved token is in the token browser's rows (no category: listed
  // without a filter).
  zorv::tokens::TokenStore store;
  ASSERT_TRUE(store.OpenTokenStore(install_.string(), 0, 0xFFFFFF, quiet));
  bool listed = false;
  for (const zorv::tokens::TokenRow& row : store.TokensInCategoryOrder())
    listed = listed || (row.token.name == "From history" && row.token.token == "SQRT(16)+1");
  EXPECT_TRUE(listed);
}

}  // namespace

// When a window over the calculator closes, the calculator takes the keys
// again without the pointer moving: twm gives the keyboard only to the
// window the pointer enters, and none is entered when a window goes away.
TEST_F(EndToEndUnderAWindowManagerTest, KeysReachTheCalculatorAgainWhenAWindowOverItCloses) {
  const ManagedDisplay& screen = *screen_;
  const std::string& display = screen.Display();
  xcb_connection_t* connection = screen.Connection();
  const xcb_window_t calculator = startCalculator(screen);
  ASSERT_NE(calculator, 0u) << "the calculator did not show";
  ASSERT_TRUE(WaitUntil([&] { return Framed(connection, calculator); }, 10s));
  Xdotool(display, {"mousemove", "0", "0", "sleep", "0.2", "mousemove", "--window",
                    std::to_string(calculator), "10", "10", "sleep", "0.3"});
  constexpr char kBrowserTitle[] = "Select a token to add to the clipboard";
  const struct {
    const char* key;
    const char* title;
  } kOpened[] = {{"alt+h", "Select help style"}, {"F2", "Theme options - Red -"}};
  for (const auto& opened : kOpened) {
    Xdotool(display, {"key", opened.key});
    ASSERT_TRUE(WaitUntil([&] { return ShownWindows(connection, opened.title).size() == 1; }, 10s))
        << opened.title;
    std::this_thread::sleep_for(300ms);
    Xdotool(display, {"key", "Escape"});
    ASSERT_TRUE(WaitUntil([&] { return ShownWindows(connection, opened.title).empty(); }, 10s))
        << opened.title;
    std::this_thread::sleep_for(300ms);
  }
  // The pointer has not moved: the key goes where the program put it.
  Xdotool(display, {"key", "alt+i"});
  EXPECT_TRUE(WaitUntil([&] { return ShownWindows(connection, kBrowserTitle).size() == 1; }, 10s))
      << "the calculator did not take Alt+I after the windows over it closed";
  EXPECT_EQ(closeAll(connection, {kBrowserTitle, kTitle}), std::optional<int>(0));
}
