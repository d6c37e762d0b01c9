#pragma once
// Tells whether something opened a file: the kernel queues inotify's IN_OPEN
// at the open itself, in whatever process, while a stat queues nothing.

#include <sys/inotify.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace zorv {

// True when `action` opened `path`; false, too, when inotify cannot watch
// it, so a test first shows that an open of its own is seen.
inline bool OpensFile(const std::string& path, const std::function<void()>& action) {
  const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watcher < 0)
    return false;
  const bool watching = ::inotify_add_watch(watcher, path.c_str(), IN_OPEN) >= 0;
  action();
  alignas(inotify_event) char events[4096];
  const bool opened = watching && ::read(watcher, events, sizeof events) > 0;
  ::close(watcher);
  return opened;
}

}  // namespace zorv
