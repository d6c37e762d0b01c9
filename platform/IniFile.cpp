#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/Latin1.h"
#include "platform/RegularFile.h"

namespace zorv::platform {

namespace {

// INI files are small; anything beyond this is not one of ours and is read
// only this far.
constexpr std::size_t kIniReadLimit = 16u << 20;

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// A temporary file of a save untouched for this long was left by a save that
// never finished.
constexpr auto kStaleTemporaryAge = std::chrono::minutes(1);

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

std::vector<std::string> SplitLines(std::string_view content) {
  std::vector<std::string> lines;
  while (!content.empty()) {
    std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos)
      break;
    content.remove_prefix(end + 1);
  }
  return lines;
}

// "[name]" gives name; false for every other line.
bool ParseSectionLine(std::string_view line, std::string_view& name) {
  line = TrimBlanks(line);
  if (line.empty() || line.front() != '[')
    return false;
  std::size_t close = line.find(']');
  if (close == std::string_view::npos)
    return false;
  name = TrimBlanks(line.substr(1, close - 1));
  return true;
}

// "key=value" with a non-empty key; comment lines (";" or "#") never match.
bool ParseKeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
  std::string_view trimmed = TrimBlanks(line);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#')
    return false;
  std::size_t equals = trimmed.find('=');
  if (equals == std::string_view::npos)
    return false;
  key = TrimBlanks(trimmed.substr(0, equals));
  value = TrimBlanks(trimmed.substr(equals + 1));
  return !key.empty();
}

}  // namespace

// The file's lines, split once; positions are line indexes.
struct IniText {
  std::vector<std::string> lines;

  // Index of the header of the first section called `section`.
  std::size_t FindSection(std::string_view section) const {
    std::string_view name;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (ParseSectionLine(lines[i], name) && EqualsNoCase(name, section))
        return i;
    }
    return kNone;
  }

  // Index just past the last line of the section whose header is at `header`.
  std::size_t SectionEnd(std::size_t header) const {
    std::string_view name;
    std::size_t end = header + 1;
    while (end < lines.size() && !ParseSectionLine(lines[end], name))
      ++end;
    return end;
  }

  // Index of the first line holding `key` in a section called `section`.
  std::size_t FindKey(std::string_view section, std::string_view key,
                      std::string_view* value = nullptr) const {
    bool inSection = false;
    std::string_view name, lineKey, lineValue;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (ParseSectionLine(lines[i], name)) {
        inSection = EqualsNoCase(name, section);
      } else if (inSection && ParseKeyLine(lines[i], lineKey, lineValue) &&
                 EqualsNoCase(lineKey, key)) {
        if (value != nullptr)
          *value = lineValue;
        return i;
      }
    }
    return kNone;
  }

  std::string Join() const {
    std::string content;
    for (const std::string& line : lines) {
      content += line;
      content += '\n';
    }
    return content;
  }
};

namespace {

// Loads the file; a missing file is an empty one. False when the file exists
// but cannot be read, so that a write never replaces a file it could not see.
// `whole`, when given, tells whether the file was read to its end: a file
// over the read limit is read only that far, and must not be written back.
bool LoadIni(const std::string& path, IniText& text, bool* whole = nullptr) {
  std::string content;
  int status = 0;
  if (!ReadFileBytes(path, content, kIniReadLimit + 1, &status)) {
    if (status != ENOENT)
      return false;
    content.clear();
  }
  const bool complete = content.size() <= kIniReadLimit;
  if (!complete)
    content.resize(kIniReadLimit);
  if (whole != nullptr)
    *whole = complete;
  text.lines = SplitLines(content);
  return true;
}

bool SaveIni(const std::string& path, const IniText& text) {
  AtomicFileWriter writer(path);
  writer.Append(text.Join());
  return writer.Commit() == 0;
}

bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

bool CanStore(std::string_view section, std::string_view key, std::string_view value) {
  key = TrimBlanks(key);
  // A key line that begins like a comment or a section header would not
  // read back as that key.
  return !TrimBlanks(section).empty() && !key.empty() && !HasLineBreak(section) &&
         !HasLineBreak(key) && !HasLineBreak(value) &&
         section.find(']') == std::string_view::npos && key.find('=') == std::string_view::npos &&
         key.front() != ';' && key.front() != '#' && key.front() != '[';
}

// Leading blanks, an optional sign and digits; anything else ends the number.
int ParseLeadingInt(std::string_view text) {
  text = TrimBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      break;
    value = value * 10 + (c - '0');
    if (value > static_cast<long long>(INT_MAX) + 1)
      break;
  }
  if (negative)
    value = -value;
  if (value > INT_MAX)
    return INT_MAX;
  if (value < INT_MIN)
    return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

IniFile::IniFile(std::string path, MessageSink* messages)
    : path_(std::move(path)), messages_(messages) {}

// Loads the file for a change: false, and said once, when it was not read
// whole, as writing it back would cut it.
bool IniFile::loadForChange(IniText& text) {
  bool whole = true;
  if (!LoadIni(path_, text, &whole))
    return false;
  if (whole)
    return true;
  if (messages_ != nullptr && !reportedTooLarge_)
    messages_->Show({"Window placement",
                     "The file " + path_ + " is larger than " +
                         std::to_string(kIniReadLimit >> 20) +
                         " MiB, so it was not read whole.|It is left as it is, and "
                         "window positions are not saved in it.",
                     MessageIcon::Warning});
  reportedTooLarge_ = true;
  return false;
}

std::string IniFile::Read(std::string_view section, std::string_view key,
                          std::string_view defaultValue) const {
  std::lock_guard lock(mutex_);
  return ReadIniValue(path_, section, key, defaultValue);
}

int IniFile::ReadInt(std::string_view section, std::string_view key, int defaultValue) const {
  std::lock_guard lock(mutex_);
  IniText text;
  if (!LoadIni(path_, text))
    return defaultValue;
  std::string_view value;
  if (text.FindKey(section, key, &value) == kNone)
    return defaultValue;
  return ParseLeadingInt(value);
}

bool IniFile::HasKey(std::string_view section, std::string_view key) const {
  std::lock_guard lock(mutex_);
  IniText text;
  return LoadIni(path_, text) && text.FindKey(section, key) != kNone;
}

bool IniFile::Write(std::string_view section, std::string_view key, std::string_view value) {
  if (!CanStore(section, key, value))
    return false;
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  value = TrimBlanks(value);
  std::lock_guard lock(mutex_);
  IniText text;
  if (!loadForChange(text))
    return false;

  std::string_view oldValue;
  std::size_t line = text.FindKey(section, key, &oldValue);
  if (line != kNone) {
    if (oldValue == value)
      return true;
    std::string_view oldKey, ignored;
    ParseKeyLine(text.lines[line], oldKey, ignored);
    text.lines[line] = std::string(oldKey) + "=" + std::string(value);
  } else {
    std::string keyLine = std::string(key) + "=" + std::string(value);
    std::size_t header = text.FindSection(section);
    if (header != kNone) {
      // After the section's last non-blank line, so blank separators stay.
      std::size_t at = text.SectionEnd(header);
      while (at > header + 1 && TrimBlanks(text.lines[at - 1]).empty())
        --at;
      text.lines.insert(text.lines.begin() + static_cast<std::ptrdiff_t>(at), keyLine);
    } else {
      if (!text.lines.empty() && !TrimBlanks(text.lines.back()).empty())
        text.lines.emplace_back();
      text.lines.push_back(std::string("[").append(section).append("]"));
      text.lines.push_back(keyLine);
    }
  }
  return SaveIni(path_, text);
}

bool IniFile::WriteInt(std::string_view section, std::string_view key, int value) {
  return Write(section, key, std::to_string(value));
}

bool IniFile::Remove(std::string_view section, std::string_view key) {
  std::lock_guard lock(mutex_);
  IniText text;
  if (!loadForChange(text))
    return false;
  bool removed = false;
  for (std::size_t line; (line = text.FindKey(section, key)) != kNone; removed = true) {
    text.lines.erase(text.lines.begin() + static_cast<std::ptrdiff_t>(line));
  }
  return !removed || SaveIni(path_, text);
}

bool IniFile::RemoveSection(std::string_view section) {
  std::lock_guard lock(mutex_);
  IniText text;
  if (!loadForChange(text))
    return false;
  bool removed = false;
  for (std::size_t header; (header = text.FindSection(section)) != kNone; removed = true) {
    auto first = text.lines.begin() + static_cast<std::ptrdiff_t>(header);
    text.lines.erase(first,
                     text.lines.begin() + static_cast<std::ptrdiff_t>(text.SectionEnd(header)));
  }
  return !removed || SaveIni(path_, text);
}

std::string ReadIniValue(std::string_view path, std::string_view section, std::string_view key,
                         std::string_view defaultValue) {
  IniText text;
  std::string_view value;
  if (!LoadIni(std::string(path), text) || text.FindKey(section, key, &value) == kNone) {
    return std::string(defaultValue);
  }
  return std::string(value);
}

bool ReadFileBytes(const std::string& path, std::string& content, std::size_t limit, int* status) {
  content.clear();
  // Only regular files hold settings; a pipe or a device could block or
  // never end.
  int fd = -1;
  if (const int error = OpenRegularFile(path, fd); error != 0) {
    if (status != nullptr)
      *status = error;
    return false;
  }
  char buffer[65536];
  bool ok = true;
  while (content.size() < limit) {
    std::size_t want = std::min(sizeof buffer, limit - content.size());
    ssize_t got = ::read(fd, buffer, want);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      if (status != nullptr)
        *status = errno;
      ok = false;
      break;
    }
    if (got == 0)
      break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (ok && status != nullptr)
    *status = 0;
  return ok;
}

namespace {

// What mkostemp puts in place of "XXXXXX".
bool IsTemporarySuffix(std::string_view suffix) {
  return suffix.size() == 6 && std::all_of(suffix.begin(), suffix.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
         });
}

// Removes the temporary files of earlier saves of `targetPath` that never
// got renamed (the saving program was killed): regular files of this user
// named "<target>.tmp-XXXXXX" and untouched for over a minute, so that a save
// in progress in another copy is left alone.
void RemoveStaleTemporaries(const std::string& targetPath) {
  namespace fs = std::filesystem;
  const fs::path target(targetPath);
  const std::string prefix = target.filename().string() + ".tmp-";
  fs::path directory = target.parent_path();
  if (directory.empty())
    directory = ".";
  const auto now = std::chrono::system_clock::now();
  std::error_code error;
  for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        !IsTemporarySuffix(std::string_view(name).substr(prefix.size())))
      continue;
    struct stat info {};
    if (::lstat(entry->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::geteuid())
      continue;
    const auto modified = std::chrono::system_clock::from_time_t(info.st_mtime);
    if (now - modified > kStaleTemporaryAge)
      ::unlink(entry->path().c_str());
  }
}

// The process's file creation mask, read without changing it (umask() would
// change it for every thread while it is read). 022 when the kernel does not
// tell.
mode_t CreationMask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0)
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
  }
  return 022;
}

// 0 when `path` is free for a save (absent, or a regular file), else the
// errno that says what stands there: ELOOP a symbolic link (never followed),
// EISDIR a directory, EINVAL anything else (a pipe, a device, a socket).
// `mode` receives a regular file's permissions.
int TargetRefusal(const std::string& path, mode_t* mode = nullptr) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0)
    return 0;
  if (S_ISREG(info.st_mode)) {
    if (mode != nullptr)
      *mode = info.st_mode & 0777;
    return 0;
  }
  return S_ISLNK(info.st_mode) ? ELOOP : S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string targetPath) : targetPath_(std::move(targetPath)) {
  // A save replaces a regular file only: renaming over a link, a pipe or a
  // device node would destroy it (as root, even /dev/full).
  mode_t mode = 0666 & ~CreationMask();
  status_ = TargetRefusal(targetPath_, &mode);
  if (status_ != 0)
    return;
  RemoveStaleTemporaries(targetPath_);
  std::string pattern = targetPath_ + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    status_ = errno;
    return;
  }
  tempPath_ = name.data();
  // mkstemp creates the file for its owner only; keep the old file's
  // permissions, or give a new one those the user's umask leaves. The set-user-ID,
  // set-group-ID and sticky bits are never carried over.
  ::fchmod(fd_, mode);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (!committed_)
    discard();
}

void AtomicFileWriter::discard() {
  if (fd_ >= 0)
    ::close(fd_);
  fd_ = -1;
  if (!tempPath_.empty())
    ::unlink(tempPath_.c_str());
  tempPath_.clear();
}

int AtomicFileWriter::Append(std::string_view data) {
  while (status_ == 0 && !data.empty()) {
    ssize_t written = ::write(fd_, data.data(), data.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written < 0) {
      status_ = errno;
      break;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return status_;
}

int AtomicFileWriter::Commit() {
  if (status_ != 0 || committed_)
    return status_;
  if (::fsync(fd_) != 0) {
    status_ = errno;
  } else if (::close(fd_) != 0) {
    fd_ = -1;
    status_ = errno;
  } else {
    fd_ = -1;
    // Something may have been put in the target's place meanwhile.
    status_ = TargetRefusal(targetPath_);
    if (status_ == 0 && ::rename(tempPath_.c_str(), targetPath_.c_str()) != 0)
      status_ = errno;
  }
  if (status_ != 0) {
    discard();
    return status_;
  }
  committed_ = true;
  tempPath_.clear();
  // Make the rename itself durable; a failure here loses nothing already
  // written, so it is not reported.
  std::size_t slash = targetPath_.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string(".")
                                : slash == 0               ? std::string("/")
                                                           : targetPath_.substr(0, slash);
  int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return 0;
}

}  // namespace zorv::platform
