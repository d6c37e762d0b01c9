/*
 * Runs a page check on a worker thread and keeps its verdict for the owner. The worker publishes
 * its connection in running_ so that Stop can interrupt it, then stores the verdict that Poll and
 * Wait read. One mutex guards the verdict, the stop flag and the connection pointer.
 */
#include "tokens/FileCheck.h"

#include <sys/resource.h>
#include <unistd.h>

#include <utility>

#include "tokens/LibraryFile.h"
#include "tokens/SqliteDatabase.h"

namespace zorv::tokens {

FileCheck::~FileCheck() {
  Stop();
}

void FileCheck::Start(std::string path, std::function<void()> whenAnswered) {
  // Assigning to a std::thread that is still joinable ends the program, so an earlier check is
  // joined first.
  Stop();
  {
    std::lock_guard lock(mutex_);
    verdict_ = Verdict::Pending;
    stopping_ = false;
  }
  thread_ = std::thread(&FileCheck::run, this, std::move(path), std::move(whenAnswered));
}

void FileCheck::run(const std::string& path, const std::function<void()>& whenAnswered) {
  // The lowest priority: on a busy machine the check gives way to the
  // program's start rather than slowing it (a thread's own nice value).
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
  SqliteDatabase db;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) {
      verdict_ = Verdict::Unanswered;
      answered_.notify_all();
      return;
    }
    db.OpenReadOnly(path);
    running_ = &db;
  }
  const PageCheck check = db.IsOpen() ? CheckPages(db) : PageCheck::Unanswered;
  {
    std::lock_guard lock(mutex_);
    // Cleared under the lock before the connection closes, so Stop cannot interrupt a closed one.
    running_ = nullptr;
    db.Close();
    verdict_ = check == PageCheck::Sound     ? Verdict::Sound
               : check == PageCheck::Damaged ? Verdict::Damaged
                                             : Verdict::Unanswered;
    answered_.notify_all();
  }
  // Called without the lock, so it may use Poll; Start or Stop from here would join the calling
  // thread.
  if (whenAnswered && check != PageCheck::Unanswered)
    whenAnswered();
}

FileCheck::Verdict FileCheck::Poll() const {
  std::lock_guard lock(mutex_);
  return verdict_;
}

FileCheck::Verdict FileCheck::Wait() {
  std::unique_lock lock(mutex_);
  answered_.wait(lock, [this] { return verdict_ != Verdict::Pending; });
  return verdict_;
}

void FileCheck::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (running_ != nullptr)
      running_->Interrupt();
  }
  // Joined without the lock, which run needs to finish.
  if (thread_.joinable())
    thread_.join();
  std::lock_guard lock(mutex_);
  verdict_ = Verdict::Unanswered;
}

}  // namespace zorv::tokens
