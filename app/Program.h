#pragma once
// The program from launch to exit: the launch check, the start-up steps, the
// calculator window as the only main window, and the shutdown.

#include <chrono>

#include "platform/LaunchCheck.h"
#include "windows/help/SplashWindow.h"

namespace zorv::windows {
class DocumentOpener;
}

namespace zorv::app {

struct ProgramOptions {
  platform::LaunchProbes probes = platform::SystemLaunchProbes();
  std::chrono::milliseconds splashCloseAfter = windows::SplashWindow::kDefaultCloseAfter;
  // Opens the manual; null means the desktop's default application.
  windows::DocumentOpener* documents = nullptr;
};

// A limit on file sizes (ulimit -f) fails the write that passes it with
// EFBIG, as a full disk does, so that the usual write errors report it and
// nothing half-written is kept, instead of the process ending by SIGXFSZ.
// Called first in main.
void IgnoreFileSizeSignal();

// Needs a QApplication. Returns the exit code, which is 0 in every case: a
// refused launch, a second copy and a normal end alike.
int RunProgram(const ProgramOptions& options);

}  // namespace zorv::app
