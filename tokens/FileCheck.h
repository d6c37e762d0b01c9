#pragma once
// The integrity check of one library file (PRAGMA quick_check, which reads
// every page) on a thread of its own and a read-only SQLite connection of
// its own, so that a large library does not hold the program's start back.
// The owner asks for the verdict when it suits it: without waiting (a
// pending check answers Pending) or, before a write, waiting for it.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zorv::tokens {

class SqliteDatabase;

class FileCheck {
 public:
  // Unanswered: never started, stopped before it answered, or the check
  // itself could not run (the file busy, unreadable): nothing is known.
  enum class Verdict { Unanswered, Pending, Sound, Damaged };

  FileCheck() = default;
  ~FileCheck();
  FileCheck(const FileCheck&) = delete;
  FileCheck& operator=(const FileCheck&) = delete;

  // Starts checking `path`; `whenAnswered`, if set, is called on the check's
  // thread once the verdict is there (a caller that owns windows posts it
  // to its own thread).
  void Start(std::string path, std::function<void()> whenAnswered);
  Verdict Poll() const;
  Verdict Wait();
  // Interrupts a running check, joins its thread and forgets the verdict
  // (Unanswered), so that an answer taken is taken once.
  void Stop();

 private:
  void run(const std::string& path, const std::function<void()>& whenAnswered);

  mutable std::mutex mutex_;
  std::condition_variable answered_;
  Verdict verdict_ = Verdict::Unanswered;
  SqliteDatabase* running_ = nullptr;  // the check's connection, for Stop
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace zorv::tokens
