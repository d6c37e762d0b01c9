// Waits until an X window shows something painted and prints the moment, in
// nanoseconds of the real-time clock (as `date +%s%N`), for bench/first-start.
//   window_paint_probe WINDOW_ID [TIMEOUT_MS]
// On a server whose root is black (Xvfb -br) a window shows black until its
// program first paints it; a few points spread over the window are read
// until one of them is not black. Exit status 1 on a timeout or a bad window.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

long long Now(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

// True when one of a 5 x 5 grid of points of the window is not black.
bool Painted(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
    return false;
  for (int row = 1; row <= 5; ++row) {
    for (int column = 1; column <= 5; ++column) {
      XImage* image = XGetImage(display, window, attributes.width * column / 6,
                                attributes.height * row / 6, 1, 1, AllPlanes, ZPixmap);
      if (image == nullptr)
        continue;
      const unsigned long pixel = XGetPixel(image, 0, 0);
      XDestroyImage(image);
      if ((pixel & 0xFFFFFF) != 0)
        return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_paint_probe WINDOW_ID [TIMEOUT_MS]\n");
    return 2;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const long long timeoutNs = (argc > 2 ? std::atoll(argv[2]) : 5000) * 1000000LL;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr)
    return 1;
  XSetErrorHandler(IgnoreErrors);
  const long long start = Now(CLOCK_MONOTONIC);
  while (Now(CLOCK_MONOTONIC) - start < timeoutNs) {
    if (Painted(display, window)) {
      std::printf("%lld\n", Now(CLOCK_REALTIME));
      XCloseDisplay(display);
      return 0;
    }
    const timespec pause{0, 500000};
    nanosleep(&pause, nullptr);
  }
  XCloseDisplay(display);
  return 1;
}
