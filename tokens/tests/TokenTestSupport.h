#pragma once
// Shared by the token store tests: a temporary installation directory and a
// direct look into the library files through SQLite.

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "common/Messages.h"
#include "common/tests/TempDirectory.h"
#include "tokens/CategoryRecord.h"
#include "tokens/SqliteDatabase.h"
#include "tokens/TokenRecord.h"

namespace zorv {
inline void PrintTo(const Message& message, std::ostream* out) {
  *out << "{\"" << message.title << "\", \"" << message.text << "\", icon "
       << static_cast<int>(message.icon) << "}";
}
}  // namespace zorv

namespace zorv::tokens {
inline void PrintTo(const CategoryRecord& c, std::ostream* out) {
  *out << "{" << c.sysId << ", " << c.categoryType << ", \"" << c.decription << "\", "
       << c.foreColor << ", " << c.backColor << ", " << int(c.hidden) << "}";
}
inline void PrintTo(const TokenRecord& t, std::ostream* out) {
  *out << "{" << t.sysId << ", cat " << t.category << ", prot " << int(t.protectedFlag) << ", left "
       << t.leftArrow << ", scroll " << int(t.lrScroll) << "/" << int(t.udScroll) << ", \""
       << t.name << "\", \"" << t.description << "\", \"" << t.token << "\"}";
}
}  // namespace zorv::tokens

namespace zorv::tokens::testing {

// An installation directory of the test's own.
class TempDirectory : public zorv::TempDirectory {
 public:
  TempDirectory() : zorv::TempDirectory("zorv-tokens") {}
};

// Runs fixed SQL on a library file, as an older or foreign copy would have
// written it; returns the SQLite result code.
inline int ExecuteOnFile(const std::string& path, const char* sql) {
  SqliteDatabase db;
  int rc = db.Open(path);
  return rc == SQLITE_OK ? db.Execute(sql) : rc;
}

// Every row of a fixed query as texts (NULL as ""), read without the store.
inline std::vector<std::vector<std::string>> QueryFile(const std::string& path,
                                                       const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_exec(
        db, sql.c_str(),
        [](void* out, int count, char** values, char**) {
          auto& table = *static_cast<std::vector<std::vector<std::string>>*>(out);
          table.emplace_back();
          for (int i = 0; i < count; ++i)
            table.back().push_back(values[i] ? values[i] : "");
          return 0;
        },
        &rows, nullptr);
  }
  sqlite3_close(db);
  return rows;
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Overwrites `bytes.size()` bytes at `offset` in place, as a failing disk or
// another program would: the file keeps its inode and SQLite's change
// counter is left alone.
inline void OverwriteInPlace(const std::filesystem::path& path, std::size_t offset,
                             const std::string& bytes) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Files in `dir` whose name starts with `prefix`.
inline std::vector<std::filesystem::path> FilesStartingWith(const std::string& dir,
                                                            const std::string& prefix) {
  std::vector<std::filesystem::path> found;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().filename().string().rfind(prefix, 0) == 0)
      found.push_back(entry.path());
  return found;
}

}  // namespace zorv::tokens::testing
