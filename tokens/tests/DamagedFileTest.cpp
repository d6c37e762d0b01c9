#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>

#include "common/tests/WholeFile.h"
#include "tokens/LibraryFile.h"
#include "tokens/TokenStore.h"
#include "tokens/TokenTable.h"
#include "tokens/tests/OneReadFails.h"
#include "tokens/tests/TokenTestSupport.h"

namespace zorv::tokens {
namespace {

namespace fs = std::filesystem;
using testing::ExecuteOnFile;
using testing::FilesStartingWith;
using testing::OneReadFails;
using testing::TempDirectory;
using testing::WriteBytes;

// A library file of many rows, as the store made and filled it.
void MakeLargeLibrary(const TempDirectory& dir, const std::string& file) {
  {
    // The store creates the tables and goes out of scope before the rows are added from outside.
    RecordingMessageSink messages;
    TokenStore store;
    ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, 0xFFFFFF, messages));
  }
  // Tokens run from 1 to 400 with 500 characters each, about 200,000 bytes of text. Categories run
  // from 2 to 400, which is 399 rows, beginning where the store's own numbering begins.
  const char* fill = file == "Formulas.ktb"
                         ? "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < 400) INSERT INTO CalcTokens SELECT i, 0, 0, 0, 0, 0, "
                           "'token ' || i, '', printf('%.500c', 'x') FROM n"
                         : "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < 400) INSERT INTO CategoriesDisk SELECT i, 7, "
                           "'category ' || i, 0, 0, 0 FROM n";
  ASSERT_EQ(ExecuteOnFile(dir.File(file), fill), 0);
}

// A large library file cut in the middle of its data.
void MakeTruncated(const TempDirectory& dir, const std::string& file) {
  MakeLargeLibrary(dir, file);
  std::string bytes = ReadWholeFile(dir.File(file));
  // With more than 8192 bytes, the half that is kept is longer than 4096, so the cut file still
  // begins like a real database.
  ASSERT_GT(bytes.size(), 8192u);
  WriteBytes(dir.File(file), bytes.substr(0, bytes.size() / 2));
}

// A large library file of the right size whose middle pages were overwritten.
void MakeTornPages(const TempDirectory& dir, const std::string& file) {
  MakeLargeLibrary(dir, file);
  std::string bytes = ReadWholeFile(dir.File(file));
  // Above 32768 bytes the middle lies beyond 16384, and the 8192 bytes replaced there stop short
  // of the end, so the file keeps its length and its beginning.
  ASSERT_GT(bytes.size(), 4u * 8192);
  bytes.replace(bytes.size() / 2, 8192, std::string(8192, '\xAB'));
  WriteBytes(dir.File(file), bytes);
}

struct DamageCase {
  const char* label;
  const char* file;
  void (*damage)(const TempDirectory& dir, const std::string& file);
  bool rowsReadable = false;  // part of the file can still be read back
  bool cutShort = false;      // the rows of its end are gone uncounted
};

const DamageCase kDamageCases[] = {
    {"garbage tokens", "Formulas.ktb",
     [](const TempDirectory& dir, const std::string& file) {
       WriteBytes(dir.File(file), "this is no database, just text\n" + std::string(3000, '#'));
     }},
    {"garbage categories", "category.ktb",
     [](const TempDirectory& dir, const std::string& file) {
       // The words that open an SQLite file are present, but at offset 100 instead of 0, so the
       // header does not match.
       WriteBytes(dir.File(file), std::string(100, '\0') + "SQLite format 3");
     }},
    {"truncated tokens", "Formulas.ktb", MakeTruncated, true, true},
    {"truncated categories", "category.ktb", MakeTruncated, true, true},
    {"torn pages tokens", "Formulas.ktb", MakeTornPages, true},
    {"torn pages categories", "category.ktb", MakeTornPages, true},
    {"other columns", "Formulas.ktb",
     [](const TempDirectory& dir, const std::string& file) {
       // The file is a well-formed database and the table has the right name; the columns alone
       // differ from what the store needs.
       ASSERT_EQ(ExecuteOnFile(dir.File(file),
                               "CREATE TABLE CalcTokens (SysID INTEGER, Text TEXT);"
                               "INSERT INTO CalcTokens VALUES (1, 'old');"),
                 0);
     }},
    {"other tables", "category.ktb",
     [](const TempDirectory& dir, const std::string& file) {
       ASSERT_EQ(ExecuteOnFile(dir.File(file), "CREATE TABLE Notes (Body TEXT)"), 0);
     }},
};

void PrintTo(const DamageCase& damage, std::ostream* out) {
  *out << damage.label;
}

class DamagedFileTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFileTest, DamagedFileIsKeptAsideAndTheStoreStillOpens) {
  const DamageCase& damage = GetParam();
  TempDirectory dir;
  damage.damage(dir, damage.file);
  if (::testing::Test::HasFatalFailure())
    return;
  std::string damagedBytes = ReadWholeFile(dir.File(damage.file));

  RecordingMessageSink messages;
  TokenStore store;
  ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, 0xFFFFFF, messages)) << store.LastError();

  std::vector<fs::path> kept =
      FilesStartingWith(dir.Path(), std::string(damage.file) + ".damaged-");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadWholeFile(kept[0]), damagedBytes);
  ASSERT_EQ(messages.messages.size(), 1u);
  const std::string& text = messages.messages[0].text;
  EXPECT_NE(text.find(dir.File(damage.file)), std::string::npos) << text;
  EXPECT_NE(text.find(kept[0].string()), std::string::npos) << text;

  // The fresh file works, and the next open finds nothing wrong. It holds
  // what could be read of the damaged one (more in LibrarySalvageTest).
  TokenRecord token;
  token.name = "after";
  ASSERT_TRUE(store.InsertToken(token)) << store.LastError();
  ASSERT_TRUE(store.InsertCategory(CategoryRecord{0, 7, "after", 0, 0, 0})) << store.LastError();
  const int tokens = store.TokenCount();
  store.Close();
  ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, 0xFFFFFF, messages));
  EXPECT_EQ(messages.messages.size(), 1u);
  EXPECT_TRUE(store.FetchCategoryByKey(7, "after"));
  EXPECT_EQ(store.TokenCount(), tokens);
  if (!damage.rowsReadable || std::string(damage.file) == "category.ktb")
    EXPECT_EQ(tokens, 1);
  else
    EXPECT_GT(tokens, 1);
  EXPECT_EQ(text.find("new empty file") != std::string::npos, !damage.rowsReadable) << text;
  EXPECT_EQ(text.find(" could not be read; the file was cut short, and the ") != std::string::npos,
            damage.cutShort)
      << text;
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedFileTest, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) {
                           // GoogleTest takes letters, digits and underscores here, so "torn pages
                           // tokens" becomes "torn_pages_tokens".
                           std::string name = info.param.label;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// Damage that appears while the library is open (another program, a failing
// disk) is met when the store next reads or writes: it is reported once, the
// file is kept aside as it was, and the next writes go into a fresh file.
TEST(DamagedFileTest, DamageMetWhileOpenIsSetAsideOnceAndNothingMoreIsWrittenToIt) {
  struct Step {
    const char* label;
    void (*run)(TokenStore& store);
  };
  const Step steps[] = {
      {"listing", [](TokenStore& store) { store.TokensInCategoryOrder(); }},
      {"counting", [](TokenStore& store) { store.TokenCount(); }},
      {"writing",
       [](TokenStore& store) {
         TokenRecord token;
         token.name = "while damaged";
         store.InsertToken(token);
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    TempDirectory dir;
    MakeLargeLibrary(dir, "Formulas.ktb");
    RecordingMessageSink messages;
    TokenStore store;
    ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, 0xFFFFFF, messages));
    ASSERT_TRUE(messages.messages.empty());

    // Every page after the first overwritten, and the change counter moved so
    // that the store's connection reads the file anew.
    std::string bytes = ReadWholeFile(dir.File("Formulas.ktb"));
    const std::size_t pageSize = 4096;
    ASSERT_GT(bytes.size(), 4 * pageSize);
    bytes.replace(pageSize, bytes.size() - pageSize, std::string(bytes.size() - pageSize, '\xAB'));
    // The change counter is a big-endian number in bytes 24 to 27 of the header, so this alters
    // its lowest byte. A value that differs is enough; a wrap from 255 to 0 would do as well.
    bytes[27] = static_cast<char>(bytes[27] + 1);
    WriteBytes(dir.File("Formulas.ktb"), bytes);

    step.run(store);
    std::vector<fs::path> kept = FilesStartingWith(dir.Path(), "Formulas.ktb.damaged-");
    ASSERT_EQ(kept.size(), 1u);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].title, "Token library");
    EXPECT_NE(messages.messages[0].text.find(kept[0].string()), std::string::npos);

    // The same step again now meets the fresh file and must add neither a message nor a second
    // copy.
    step.run(store);
    TokenRecord token;
    token.name = "after";
    ASSERT_TRUE(store.InsertToken(token)) << store.LastError();
    // The number of rows depends on the step, since the writing step adds its own, so the count is
    // compared with the listing and not with a fixed number.
    EXPECT_EQ(store.TokenCount(), static_cast<int>(store.TokensInCategoryOrder().size()));
    EXPECT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(ReadWholeFile(kept[0]), bytes);
  }
}

// Both files damaged on disk while open: the damage of the one met first is
// set aside, and that does not hide the other's, which is found before the
// store writes into it.
TEST(DamagedFileTest, SecondDamagedFileIsFoundBeforeItIsWritten) {
  TempDirectory dir;
  MakeLargeLibrary(dir, "Formulas.ktb");
  MakeLargeLibrary(dir, "category.ktb");
  RecordingMessageSink messages;
  TokenStore store;
  ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, 0xFFFFFF, messages));
  ASSERT_NE(store.TokenRows(), nullptr);
  const std::size_t pageSize = 4096;
  for (const char* file : {"Formulas.ktb", "category.ktb"}) {
    const std::size_t pages = fs::file_size(dir.File(file)) / pageSize;
    ASSERT_GE(pages, 4u) << file;
    testing::OverwriteInPlace(dir.File(file), pageSize * (pages / 2),
                              std::string(pageSize, '\xAB'));
  }
  const std::string damagedCategories = ReadWholeFile(dir.File("category.ktb"));

  TokenRecord token;
  token.name = "after";
  ASSERT_TRUE(store.InsertToken(token)) << store.LastError();
  EXPECT_EQ(FilesStartingWith(dir.Path(), "Formulas.ktb.damaged-").size(), 1u);
  ASSERT_TRUE(store.InsertCategory(CategoryRecord{0, 7, "after", 0, 0, 0})) << store.LastError();
  const std::vector<fs::path> kept = FilesStartingWith(dir.Path(), "category.ktb.damaged-");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(ReadWholeFile(kept[0]), damagedCategories);
  EXPECT_EQ(messages.messages.size(), 2u);
  EXPECT_TRUE(FilePagesAreSound(dir.File("category.ktb")));
}

// A kill while the rows of a damaged file are read back leaves the damaged
// file in place, so the next start reads them back again rather than
// opening an empty library.
TEST(DamagedFileTest, KillDuringTheSalvageLeavesTheRowsToTheNextStart) {
  TempDirectory dir;
  MakeTornPages(dir, "Formulas.ktb");
  const std::string path = dir.File("Formulas.ktb");
  EXPECT_EXIT(
      {
        SqliteDatabase db;
        RecordingMessageSink messages;
        std::string error;
        OpenLibraryFile(db, path, TokenTable::Schema(), messages, error,
                        [](SqliteDatabase& fresh, const std::string&) -> std::string {
                          TokenRecord token;
                          token.name = "half written";
                          fresh.Begin();
                          TokenTable(fresh).Insert(token);
                          _exit(9);
                        });
      },
      ::testing::ExitedWithCode(9), "");

  RecordingMessageSink messages;
  TokenStore store;
  ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, 0xFFFFFF, messages));
  EXPECT_GT(store.TokenCount(), 300);
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_NE(messages.messages[0].text.find(" tokens were recovered into it, "), std::string::npos)
      << messages.messages[0].text;
}

// A library of any size is read whole when it opens: three damaged pages of
// a large one are found, not skipped.
TEST(DamagedFileTest, LargeLibraryWithDamagedPagesIsFoundAtOpening) {
  TempDirectory dir;
  {
    RecordingMessageSink messages;
    TokenStore store;
    ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, 0xFFFFFF, messages));
  }
  ASSERT_EQ(ExecuteOnFile(dir.File("Formulas.ktb"),
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < 6000) INSERT INTO CalcTokens SELECT i, 0, 0, 0, 0, 0, "
                          "'token ' || i, '', printf('%.900c', 'x') FROM n"),
            0);
  std::string bytes = ReadWholeFile(dir.File("Formulas.ktb"));
  ASSERT_GT(bytes.size(), 5u * 1024 * 1024);
  for (int i = 1; i <= 3; ++i)
    bytes.replace(bytes.size() * i / 4, 4096, std::string(4096, '\0'));
  WriteBytes(dir.File("Formulas.ktb"), bytes);

  RecordingMessageSink messages;
  TokenStore store;
  ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, 0xFFFFFF, messages));
  EXPECT_EQ(FilesStartingWith(dir.Path(), "Formulas.ktb.damaged-").size(), 1u);
  ASSERT_EQ(messages.messages.size(), 1u);
  // What the damaged pages did not hold was read back into the fresh file.
  const int recovered = store.TokenCount();
  EXPECT_GT(recovered, 5000);
  EXPECT_LT(recovered, 6000);
  EXPECT_NE(messages.messages[0].text.find(
                "|" + std::to_string(recovered) + " tokens were recovered into it, " +
                std::to_string(6000 - recovered) + " could not be read."),
            std::string::npos)
      << messages.messages[0].text;
}

// With the pages checked on a thread of their own, the guarantee holds: a
// damaged file is found, set aside and reported once before anything is
// written into it, whether the answer is taken by a write (which waits for
// it) or by SettleFileChecks once the check said it is there.
TEST(BackgroundCheckTest, DamagedPagesAreFoundBeforeAnythingIsWrittenIntoThem) {
  struct Taking {
    const char* label;
    void (*take)(TokenStore& store, std::mutex& mutex, std::condition_variable& answered,
                 int& answers);
  };
  const Taking takings[] = {
      {"by a write",
       [](TokenStore& store, std::mutex&, std::condition_variable&, int&) {
         TokenRecord token;
         token.name = "after";
         ASSERT_TRUE(store.InsertToken(token)) << store.LastError();
       }},
      {"when the check has answered",
       [](TokenStore& store, std::mutex& mutex, std::condition_variable& answered, int& answers) {
         std::unique_lock lock(mutex);
         answered.wait(lock, [&] { return answers == 2; });
         lock.unlock();
         EXPECT_FALSE(store.SettleFileChecks());
       }},
  };
  for (const DamageCase& damage : {kDamageCases[4], kDamageCases[5]}) {
    for (const Taking& taking : takings) {
      SCOPED_TRACE(std::string(damage.label) + ", " + taking.label);
      TempDirectory dir;
      damage.damage(dir, damage.file);
      const std::string damagedBytes = ReadWholeFile(dir.File(damage.file));
      std::mutex mutex;
      std::condition_variable answered;
      int answers = 0;
      RecordingMessageSink messages;
      {
        TokenStore store;
        store.CheckFilesInBackground([&] {
          std::lock_guard lock(mutex);
          ++answers;
          answered.notify_all();
        });
        ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, 0xFFFFFF, messages));
        taking.take(store, mutex, answered, answers);
        std::vector<fs::path> kept =
            FilesStartingWith(dir.Path(), std::string(damage.file) + ".damaged-");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(ReadWholeFile(kept[0]), damagedBytes);
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_NE(messages.messages[0].text.find(" were recovered into it, "), std::string::npos)
            << messages.messages[0].text;
        TokenRecord token;
        token.name = "later";
        ASSERT_TRUE(store.InsertToken(token)) << store.LastError();
        EXPECT_FALSE(store.SettleFileChecks());
      }
      EXPECT_EQ(messages.messages.size(), 1u);
    }
  }
}

// A sound library checked in the background opens and writes as usual; a
// store closed while its check runs stops the check and says nothing.
TEST(BackgroundCheckTest, SoundLibraryIsUsableAtOnceAndClosesWhileChecked) {
  TempDirectory dir;
  MakeLargeLibrary(dir, "Formulas.ktb");
  RecordingMessageSink messages;
  for (int run = 0; run < 3; ++run) {
    TokenStore store;
    store.CheckFilesInBackground({});
    ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, 0xFFFFFF, messages));
    EXPECT_EQ(store.TokenCount(), 400 + run);
    if (run == 2)
      break;  // closed at once
    TokenRecord token;
    token.name = "run " + std::to_string(run);
    EXPECT_TRUE(store.InsertToken(token)) << store.LastError();
    store.SettleFileChecks();
  }
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_TRUE(FilesStartingWith(dir.Path(), "Formulas.ktb.damaged-").empty());
}

// A read that fails once (a disk hiccup) while a sound file's pages are
// checked leaves the check unanswered: the file is not damage, so it is
// neither set aside nor reported, and the store opens and writes as usual.
TEST(DamagedFileTest, ReadErrorDuringThePageCheckIsNotDamage) {
  struct Check {
    const char* label;
    bool inBackground;
    int handle;  // the opening of the file whose read fails
  };
  const Check checks[] = {{"at opening", false, 1}, {"in the background", true, 2}};
  TempDirectory library;
  MakeLargeLibrary(library, "Formulas.ktb");
  MakeLargeLibrary(library, "category.ktb");
  // A long formula's overflow pages are checked on another path.
  ASSERT_EQ(ExecuteOnFile(library.File("Formulas.ktb"),
                          "INSERT INTO CalcTokens VALUES (1000, 0, 0, 0, 0, 0, 'long', '', "
                          "printf('%.20000c', 'y'))"),
            0);
  for (const Check& check : checks) {
    for (const char* file : {"Formulas.ktb", "category.ktb"}) {
      bool failedOnce = false;
      for (int read = 1; read <= 70; ++read) {
        SCOPED_TRACE(std::string(check.label) + ", " + file + ", read " + std::to_string(read));
        TempDirectory dir;
        for (const char* name : {"Formulas.ktb", "category.ktb"})
          fs::copy_file(library.File(name), dir.File(name));
        const std::string bytes = ReadWholeFile(dir.File(file));
        RecordingMessageSink messages;
        {
          OneReadFails fault(file, check.handle, read);
          TokenStore store;
          if (check.inBackground)
            store.CheckFilesInBackground({});
          ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, 0xFFFFFF, messages)) << store.LastError();
          EXPECT_EQ(store.TokenCount(), 401);
          TokenRecord token;
          token.name = "after";
          EXPECT_TRUE(store.InsertToken(token)) << store.LastError();
          failedOnce = failedOnce || fault.Failed();
        }
        EXPECT_TRUE(messages.messages.empty());
        EXPECT_TRUE(FilesStartingWith(dir.Path(), std::string(file) + ".damaged-").empty());
        if (std::string(file) == "category.ktb") {
          EXPECT_EQ(ReadWholeFile(dir.File(file)), bytes);
        }
      }
      EXPECT_TRUE(failedOnce) << check.label << ", " << file;
    }
  }
}

TEST(DamagedFileNameTest, NamesTheFileWithTheLocalDateAndTime) {
  // The digits depend on the time zone of the machine, so the pattern checks their shape only:
  // eight digits, a hyphen and four digits.
  std::string name = DamagedFileName("/opt/zorv/Formulas.ktb", 1800000000);
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(/opt/zorv/Formulas\.ktb\.damaged-\d{8}-\d{4})")))
      << name;
}

TEST(DamagedFileNameTest, SecondDamageInTheSameMinuteKeepsBothCopies) {
  TempDirectory dir;
  RecordingMessageSink messages;
  for (int i = 0; i < 2; ++i) {
    // The second round overwrites the fresh file left by the first. Both rounds normally fall in
    // the same minute, which the date and time in the name cannot tell apart, so the second copy
    // needs a name of its own.
    WriteBytes(dir.File("Formulas.ktb"), "garbage " + std::to_string(i) + std::string(600, '!'));
    TokenStore store;
    ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, 0xFFFFFF, messages));
  }
  EXPECT_EQ(FilesStartingWith(dir.Path(), "Formulas.ktb.damaged-").size(), 2u);
  EXPECT_EQ(messages.messages.size(), 2u);
}

}  // namespace
}  // namespace zorv::tokens
