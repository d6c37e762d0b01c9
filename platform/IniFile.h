#pragma once
// INI files: "[section]" lines followed by "key=value" lines. Section and key
// names match without regard to case; keys may hold blanks ("mhSplit
// SplitRegion"). Lines that are neither (comments, blank lines) are kept as
// they are when the file is rewritten. Text is Latin-1 bytes in and out.
//
// Every operation reads the file afresh, so all users of one file see each
// other's writes. Each write or removal of a key is one operation under the
// object's mutex and replaces the file atomically (AtomicFileWriter), so a
// crash never leaves a half-written file behind.

#include <mutex>
#include <string>
#include <string_view>

#include "common/Messages.h"

namespace zorv::platform {

struct IniText;

class IniFile {
 public:
  // `messages`, when given, must outlive the object; it hears once that the
  // file is too large to be changed.
  explicit IniFile(std::string path, MessageSink* messages = nullptr);

  const std::string& Path() const { return path_; }

  // The value of `key` in `section`, blanks around it removed; `defaultValue`
  // when the file, the section or the key is missing.
  std::string Read(std::string_view section, std::string_view key,
                   std::string_view defaultValue = {}) const;
  // The value read as a decimal integer; `defaultValue` when the key is
  // missing, 0 when the value is not a number.
  int ReadInt(std::string_view section, std::string_view key, int defaultValue = 0) const;
  bool HasKey(std::string_view section, std::string_view key) const;

  // Sets the key, adding the section and the key when missing. False when the
  // file cannot be read whole (over 16 MiB: it is never cut by a rewrite) or
  // written, or a name or value cannot be stored in the format
  // (a line break anywhere, "=" in the key or a key that begins with ";",
  // "#" or "[", "]" in the section name).
  bool Write(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInt(std::string_view section, std::string_view key, int value);
  // Removes the key; true when it is gone afterwards (also when it was never
  // there).
  bool Remove(std::string_view section, std::string_view key);
  // Removes the section header and every line under it.
  bool RemoveSection(std::string_view section);

 private:
  bool loadForChange(IniText& text);

  std::string path_;
  MessageSink* messages_;
  bool reportedTooLarge_ = false;
  mutable std::mutex mutex_;
};

// One read of one key, without an IniFile object (the formula function that
// reads INI files uses it).
std::string ReadIniValue(std::string_view path, std::string_view section, std::string_view key,
                         std::string_view defaultValue);

// Replaces a file atomically: the content goes to a temporary file in the same
// directory, which Commit flushes to disk and renames over the target. A
// writer destroyed without a successful Commit removes its temporary file and
// leaves the target as it was. Temporary files of earlier saves of the same
// target that a killed program left behind (over a minute old) are removed.
// Only a regular file is replaced: a target that is a symbolic link (never
// followed), a directory, a pipe, a device or a socket is refused (Status()
// ELOOP, EISDIR or EINVAL) and left alone. The new file keeps the old one's
// permissions, without the set-user-ID, set-group-ID and sticky bits.
class AtomicFileWriter {
 public:
  // Creates the temporary file; Status() tells whether that worked.
  explicit AtomicFileWriter(std::string targetPath);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // 0 while every step so far worked, else the errno of the first failure.
  int Status() const { return status_; }
  // Writes all of `data`; returns the status afterwards (0 on success).
  int Append(std::string_view data);
  // Flushes, closes and renames the temporary file over the target; returns
  // the status afterwards. Does nothing but return the status after a failure.
  int Commit();

 private:
  void discard();

  std::string targetPath_;
  std::string tempPath_;
  int fd_ = -1;
  int status_ = 0;
  bool committed_ = false;
};

// Reads a whole file as bytes, at most `limit` of them. False (with errno in
// `status` when given) when the file cannot be opened or read, or is not a
// regular file (EISDIR for a directory, EINVAL for a pipe or device).
bool ReadFileBytes(const std::string& path, std::string& content, std::size_t limit,
                   int* status = nullptr);

}  // namespace zorv::platform
