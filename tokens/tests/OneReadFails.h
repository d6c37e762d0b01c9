/*
 * Passes SQLite's file calls through to the platform's own file system and turns one chosen read
 * into an error. While an object lives, its layer is SQLite's default, so code that opens
 * databases by path goes through it unchanged. Opening a file stores its number in the file's own
 * record, and the read hook compares that number with the wanted one. Connections opened meanwhile
 * must be closed before the object goes, because SQLite keeps pointers into it.
 */
#pragma once
// A test's stand-in for a failing disk under SQLite.

#include <sqlite3.h>

#include <atomic>
#include <string>
#include <utility>

namespace zorv::tokens::testing {

// SQLite's file system with one read of one file going wrong: the `read`-th
// read (past the first page) of the `handle`-th opening of the file whose
// name ends with `suffix` fails with an I/O error, as a damaged disk would.
class OneReadFails {
 public:
  OneReadFails(std::string suffix, int handle, int read)
      : suffix_(std::move(suffix)), handle_(handle), read_(read) {
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = "one-read-fails";
    // SQLite allocates szOsFile bytes for an open file, so the size must cover our record and,
    // right behind it, the real file system's own. Without the sum the real xOpen would write past
    // the block.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.pAppData = this;
    vfs_.xOpen = &Open;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~OneReadFails() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
  }
  OneReadFails(const OneReadFails&) = delete;
  OneReadFails& operator=(const OneReadFails&) = delete;

  bool Failed() const { return failed_; }

 private:
  struct File {
    // Must stay first: SQLite hands back a pointer to this member, and Of casts it to the whole
    // File.
    sqlite3_file base;
    OneReadFails* owner;
    int handle;  // 0 for the files not watched
    int reads;
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };
  static File* Of(sqlite3_file* file) { return reinterpret_cast<File*>(file); }
  static sqlite3_file* Real(sqlite3_file* file) { return Of(file)->Real(); }

  static int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags,
                  int* out) {
    auto* self = static_cast<OneReadFails*>(vfs->pAppData);
    File* f = Of(file);
    const std::string path = name != nullptr ? name : "";
    const bool watched =
        (flags & SQLITE_OPEN_MAIN_DB) != 0 && path.size() >= self->suffix_.size() &&
        path.compare(path.size() - self->suffix_.size(), self->suffix_.size(), self->suffix_) == 0;
    f->owner = self;
    f->handle = watched ? ++self->handles_ : 0;
    f->reads = 0;
    f->base.pMethods = nullptr;
    // The real system gets real_ and not vfs, whose pAppData now points at this object.
    int rc = self->real_->xOpen(self->real_, name, f->Real(), flags, out);
    static const sqlite3_io_methods methods = Methods();
    // SQLite calls xClose even after a failed open if pMethods is set, so it is set just when the
    // real file has methods to close it with.
    if (f->Real()->pMethods != nullptr)
      f->base.pMethods = &methods;
    return rc;
  }

  static sqlite3_io_methods Methods() {
    sqlite3_io_methods m{};
    // Version 1 has no shared-memory or mapped-page methods, so SQLite has to fetch pages through
    // xRead, where they can be counted.
    m.iVersion = 1;
    m.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
    m.xRead = [](sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
      File* file = Of(f);
      OneReadFails& owner = *file->owner;
      // The count moves on just for the wanted opening and past the first page. With handle 2 and
      // read 3, the second opening's third such read fails and its fourth goes through, since
      // reads is then 4.
      if (file->handle == owner.handle_ && offset >= 4096 && ++file->reads == owner.read_) {
        owner.failed_ = true;
        return SQLITE_IOERR_READ;
      }
      return Real(f)->pMethods->xRead(Real(f), buffer, amount, offset);
    };
    m.xWrite = [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
      return Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
    };
    m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
      return Real(f)->pMethods->xTruncate(Real(f), size);
    };
    m.xSync = [](sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); };
    m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
      return Real(f)->pMethods->xFileSize(Real(f), size);
    };
    m.xLock = [](sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); };
    m.xUnlock = [](sqlite3_file* f, int level) {
      return Real(f)->pMethods->xUnlock(Real(f), level);
    };
    m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
      return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
    };
    m.xFileControl = [](sqlite3_file* f, int op, void* arg) {
      return Real(f)->pMethods->xFileControl(Real(f), op, arg);
    };
    m.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
    m.xDeviceCharacteristics = [](sqlite3_file* f) {
      return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
    };
    return m;
  }

  std::string suffix_;
  int handle_;
  int read_;
  sqlite3_vfs* real_;
  sqlite3_vfs vfs_;
  // Opened and read on the background check's thread too.
  std::atomic<int> handles_ = 0;
  std::atomic<bool> failed_ = false;
};

}  // namespace zorv::tokens::testing
