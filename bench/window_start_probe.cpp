// Starts a program and times its first windows on the X server, for
// bench/first-start.
//   window_start_probe [--click-first] [--timeout MS] -- PROGRAM [ARGUMENT...]
// Prints, in milliseconds from the program's start, when its first top-level
// window was mapped and when it first showed something painted; with
// --click-first it then clicks that window at once (as a splash window is
// clicked away) and also prints when the next window was mapped and painted:
//   FIRST_MAPPED FIRST_PAINTED [NEXT_MAPPED NEXT_PAINTED]
// The probe watches the server's map events itself, so no polling tool's
// start-up is counted as the program's. Painted: on a server whose root is
// black (Xvfb -br) a window shows black until its program first paints it; its
// middle row and column are read until a pixel of them is not black. The
// program is ended when the probe is done. Exit status 1 on a timeout or when
// the program ends first.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

// True when a pixel of the window's middle row or middle column is not
// black: two requests to the server, so that a check costs little more than
// the pause between two checks.
bool Painted(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
    return false;
  const int width = attributes.width;
  const int height = attributes.height;
  const struct {
    int x, y, width, height;
  } lines[] = {{0, height / 2, width, 1}, {width / 2, 0, 1, height}};
  for (const auto& line : lines) {
    XImage* image =
        XGetImage(display, window, line.x, line.y, line.width, line.height, AllPlanes, ZPixmap);
    if (image == nullptr)
      continue;
    bool painted = false;
    for (int y = 0; y < line.height && !painted; ++y) {
      for (int x = 0; x < line.width && !painted; ++x)
        painted = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
    }
    XDestroyImage(image);
    if (painted)
      return true;
  }
  return false;
}

// A left click in the middle of the window, sent to it as a click tool does.
void Click(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes))
    return;
  XEvent event{};
  XButtonEvent& button = event.xbutton;
  button.display = display;
  button.window = window;
  button.root = DefaultRootWindow(display);
  button.subwindow = None;
  button.time = CurrentTime;
  button.x = attributes.width / 2;
  button.y = attributes.height / 2;
  button.x_root = attributes.x + button.x;
  button.y_root = attributes.y + button.y;
  button.same_screen = True;
  button.button = Button1;
  button.type = ButtonPress;
  XSendEvent(display, window, True, ButtonPressMask, &event);
  button.type = ButtonRelease;
  button.state = Button1Mask;
  XSendEvent(display, window, True, ButtonReleaseMask, &event);
  XFlush(display);
}

struct Probe {
  Display* display = nullptr;
  pid_t program = -1;
  long long startNs = 0;
  long long deadlineNs = 0;

  bool ProgramEnded() const {
    int status = 0;
    return waitpid(program, &status, WNOHANG) == program;
  }

  // The next top-level window mapped that is not `except`, or None.
  Window NextMapped(Window except, long long* mappedNs) {
    const int connection = ConnectionNumber(display);
    while (NowNs() < deadlineNs) {
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.window != except) {
          *mappedNs = NowNs();
          return event.xmap.window;
        }
      }
      if (ProgramEnded())
        return None;
      pollfd wait{connection, POLLIN, 0};
      poll(&wait, 1, 5);
    }
    return None;
  }

  // When the window first shows something painted, or -1.
  long long PaintedAt(Window window) {
    while (NowNs() < deadlineNs) {
      if (Painted(display, window))
        return NowNs();
      if (ProgramEnded())
        return -1;
      const timespec pause{0, 100000};
      nanosleep(&pause, nullptr);
    }
    return -1;
  }

  double Ms(long long ns) const { return static_cast<double>(ns - startNs) / 1e6; }
};

pid_t Start(char** argv) {
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[0], argv);
    std::perror(argv[0]);
    _exit(127);
  }
  return child;
}

}  // namespace

int main(int argc, char** argv) {
  bool clickFirst = false;
  long long timeoutMs = 10000;
  int first = 1;
  for (; first < argc && std::strcmp(argv[first], "--") != 0; ++first) {
    if (std::strcmp(argv[first], "--click-first") == 0)
      clickFirst = true;
    else if (std::strcmp(argv[first], "--timeout") == 0 && first + 1 < argc)
      timeoutMs = std::atoll(argv[++first]);
  }
  if (first + 1 >= argc) {
    std::fprintf(stderr,
                 "usage: window_start_probe [--click-first] [--timeout MS] -- PROGRAM...\n");
    return 2;
  }
  Probe probe;
  probe.display = XOpenDisplay(nullptr);
  if (probe.display == nullptr) {
    std::fprintf(stderr, "window_start_probe: no X display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  // Without a window manager every top-level window is a child of the root:
  // its mapping is reported to a client that watches the root's children.
  XSelectInput(probe.display, DefaultRootWindow(probe.display), SubstructureNotifyMask);
  XSync(probe.display, False);

  probe.startNs = NowNs();
  probe.deadlineNs = probe.startNs + timeoutMs * 1000000LL;
  probe.program = Start(argv + first + 1);
  std::vector<double> times;
  long long mappedNs = 0;
  const Window firstWindow = probe.NextMapped(None, &mappedNs);
  long long paintedNs = firstWindow != None ? probe.PaintedAt(firstWindow) : -1;
  if (paintedNs >= 0) {
    times = {probe.Ms(mappedNs), probe.Ms(paintedNs)};
    if (clickFirst) {
      Click(probe.display, firstWindow);
      const Window next = probe.NextMapped(firstWindow, &mappedNs);
      paintedNs = next != None ? probe.PaintedAt(next) : -1;
      if (paintedNs >= 0) {
        times.push_back(probe.Ms(mappedNs));
        times.push_back(probe.Ms(paintedNs));
      } else {
        times.clear();
      }
    }
  }
  kill(probe.program, SIGTERM);
  waitpid(probe.program, nullptr, 0);
  XCloseDisplay(probe.display);
  if (times.empty()) {
    std::fprintf(stderr, "window_start_probe: %s showed no painted window in time\n",
                 argv[first + 1]);
    return 1;
  }
  for (std::size_t i = 0; i < times.size(); ++i)
    std::printf(i == 0 ? "%.1f" : " %.1f", times[i]);
  std::printf("\n");
  return 0;
}
