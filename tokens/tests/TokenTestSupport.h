#pragma once
// Shared by the token store tests: a temporary installation directory and a
// direct look into the library files through SQLite.

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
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

}  // namespace zorv::tokens::testing
