/*
 * Runs HistoryStore against real History.ktb files in temporary directories and checks what it
 * keeps, cuts, drops or refuses. The pattern is to change the store, close it, open it again on
 * the same directory and look at what comes back, so the file is tested along with the list in
 * memory. Where the store alone cannot set up or prove a state, SQL or raw bytes go straight to
 * the file. The message sink passed to Open shows whether opening had anything to report.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "history/HistoryStore.h"
#include "tokens/tests/TokenTestSupport.h"

namespace zorv::history {
namespace {

namespace fs = std::filesystem;
using tokens::testing::ExecuteOnFile;
using tokens::testing::TempDirectory;

// Keeps the order of Records(), so comparing one vector checks content, count and order together.
std::vector<std::string> Formulas(const HistoryStore& store) {
  std::vector<std::string> formulas;
  for (const HistoryRecord& record : store.Records())
    formulas.push_back(record.formula);
  return formulas;
}

class HistoryStoreTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs on a store that did not
  // open.
  void SetUp() override { ASSERT_TRUE(store.Open(dir.Path(), messages)) << store.LastError(); }
  // Closes and opens the file again, as the next start of the program does.
  void Reopen() {
    store.Close();
    ASSERT_TRUE(store.Open(dir.Path(), messages)) << store.LastError();
  }

  // Members are destroyed in reverse order: the store goes first, before the sink it was given and
  // the directory that holds its file.
  TempDirectory dir;
  RecordingMessageSink messages;
  HistoryStore store;
};

TEST_F(HistoryStoreTest, RecordsOutliveTheProgramWithTheirResultAndTime) {
  EXPECT_TRUE(store.Record("(2+3)*Pi {area}", "15.707963267949", 1700000000));
  // The line break inside the formula must come back byte for byte, not as a bare \n.
  EXPECT_TRUE(store.Record("1+\r\n2", "3", 1700000005));
  EXPECT_TRUE(store.Record("'caf\xE9'", "caf\xE9", 1700000009));  // Latin-1 both ways
  Reopen();
  ASSERT_EQ(store.Records().size(), 3u);
  EXPECT_EQ(store.Records()[0].formula, "(2+3)*Pi {area}");
  EXPECT_EQ(store.Records()[0].result, "15.707963267949");
  EXPECT_EQ(store.Records()[0].time, 1700000000);
  EXPECT_EQ(store.Records()[1].formula, "1+\r\n2");
  EXPECT_EQ(store.Records()[2].result, "caf\xE9");
  EXPECT_LT(store.Records()[0].id, store.Records()[1].id);
  EXPECT_TRUE(fs::exists(dir.File("History.ktb")));
  EXPECT_TRUE(messages.messages.empty());
}

// Each case: formulas computed in turn; the formulas kept.
struct RecordCase {
  // Also the suffix of the generated test's name, so it must be unique in its suite and free of
  // spaces and punctuation.
  const char* name;
  std::vector<std::string> computed;
  std::vector<std::string> kept;
};
// gtest finds this by argument-dependent lookup and prints the name in place of the struct's raw
// bytes.
void PrintTo(const RecordCase& c, std::ostream* out) {
  *out << c.name;
}

class WhatIsRecorded : public ::testing::TestWithParam<RecordCase> {};

TEST_P(WhatIsRecorded, InTurn) {
  TempDirectory dir;
  RecordingMessageSink messages;
  HistoryStore store;
  ASSERT_TRUE(store.Open(dir.Path(), messages));
  // The return value is not checked, as some cases hold formulas that are not kept. Result and
  // time stay the same, so only the formula can tell two records apart.
  for (const std::string& formula : GetParam().computed)
    store.Record(formula, "r", 1);
  EXPECT_EQ(Formulas(store), GetParam().kept);
  store.Close();
  ASSERT_TRUE(store.Open(dir.Path(), messages));
  EXPECT_EQ(Formulas(store), GetParam().kept);
}

// Only a direct repeat is dropped: of "1+1", "1+1", "2", "1+1" the second goes, while the last
// stays because "2" stands between.
INSTANTIATE_TEST_SUITE_P(
    HistoryStore, WhatIsRecorded,
    ::testing::Values(
        RecordCase{"BlankFormulasAreNot", {"", " ", "\r\n\t ", "1"}, {"1"}},
        RecordCase{"TheSameTwiceInARowOnce", {"1+1", "1+1", "2", "1+1"}, {"1+1", "2", "1+1"}},
        RecordCase{"LetterCaseAndSpacesMakeAnother", {"pi", "PI", "PI "}, {"pi", "PI", "PI "}}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return info.param.name; });

TEST_F(HistoryStoreTest, AFormulaLongerThanTheBoxIsCutToItsCapacity) {
  // Both texts are ten characters over their limit, yet Record must succeed: too long means cut,
  // not refused.
  ASSERT_TRUE(store.Record(std::string(kFormulaCapacity + 10, '1'),
                           std::string(kResultCapacity + 10, '2'), 1));
  Reopen();
  ASSERT_EQ(store.Records().size(), 1u);
  EXPECT_EQ(store.Records()[0].formula.size(), kFormulaCapacity);
  EXPECT_EQ(store.Records()[0].result.size(), kResultCapacity);
}

TEST_F(HistoryStoreTest, TheOldestGoBeyondTenThousand) {
  // SetUp's Open has already made the file and the History table that the insert below needs.
  store.Close();
  // The file filled directly, in one transaction, to the limit.
  ASSERT_EQ(ExecuteOnFile(dir.File("History.ktb"),
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                          "WHERE i < 10000) INSERT INTO History (Time, Formula, Result) "
                          "SELECT i, 'f' || i, 'r' FROM n"),
            0);
  Reopen();
  ASSERT_EQ(store.Records().size(), kMaxRecords);
  EXPECT_EQ(store.Records().front().formula, "f1");
  // The file holds f1 to f10000, so each of these two records pushes out one old one: f1, then f2,
  // which leaves f3 in front.
  ASSERT_TRUE(store.Record("newest", "1", 20000));
  ASSERT_TRUE(store.Record("newer still", "1", 20001));
  // The first pass checks the list in memory, the second the list read back from the file.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(store.Records().size(), kMaxRecords);
    EXPECT_EQ(store.Records().front().formula, "f3");
    EXPECT_EQ(store.Records().back().formula, "newer still");
    Reopen();
  }
  // Counts the rows in the file itself, since a store that trimmed only its list while loading
  // would pass the checks above.
  EXPECT_EQ(tokens::testing::QueryFile(dir.File("History.ktb"), "SELECT count(*) FROM History"),
            (std::vector<std::vector<std::string>>{{"10000"}}));
}

TEST_F(HistoryStoreTest, DeleteAndClearOutliveTheProgram) {
  for (const char* formula : {"1", "2", "3"})
    store.Record(formula, "r", 1);
  ASSERT_TRUE(store.Delete(store.Records()[1].id));
  Reopen();
  EXPECT_EQ(Formulas(store), (std::vector<std::string>{"1", "3"}));
  EXPECT_FALSE(store.Delete(123456));  // no such record
  ASSERT_TRUE(store.Clear());
  Reopen();
  EXPECT_TRUE(store.Records().empty());
  // Ids are not given again after a clear.
  store.Record("4", "r", 1);
  // The table was empty and the file reopened, so numbering that started over at 1 would fail
  // here.
  EXPECT_GT(store.Records()[0].id, 3);
}

TEST_F(HistoryStoreTest, RecordingSwitchedOffIsKeptInTheFileAndRecordsNothing) {
  EXPECT_TRUE(store.RecordingOn());
  ASSERT_TRUE(store.SetRecording(false));
  EXPECT_FALSE(store.Record("1+1", "2", 1));
  // The switch is read back after a reopen in both positions, off here and on below.
  Reopen();
  EXPECT_FALSE(store.RecordingOn());
  EXPECT_TRUE(store.Records().empty());
  ASSERT_TRUE(store.SetRecording(true));
  Reopen();
  EXPECT_TRUE(store.RecordingOn());
  EXPECT_TRUE(store.Record("1+1", "2", 1));
}

// Each case: what is in the file before the store opens it.
struct DamageCase {
  const char* name;
  std::string bytes;
};
// Keeps the damaged bytes, 5000 of them in one case, out of the test output.
void PrintTo(const DamageCase& c, std::ostream* out) {
  *out << c.name;
}

class DamagedHistoryFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedHistoryFile, IsSetAsideReportedOnceAndStartedAfresh) {
  TempDirectory dir;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the store opens it.
  std::ofstream(dir.File("History.ktb"), std::ios::binary) << GetParam().bytes;
  RecordingMessageSink messages;
  HistoryStore store;
  ASSERT_TRUE(store.Open(dir.Path(), messages)) << store.LastError();
  ASSERT_EQ(messages.messages.size(), 1u);
  EXPECT_EQ(messages.messages[0].title, "History");
  EXPECT_NE(messages.messages[0].text.find("is not a readable calculator history"),
            std::string::npos)
      << messages.messages[0].text;
  EXPECT_TRUE(store.Records().empty());
  EXPECT_TRUE(store.Record("1+1", "2", 1));
  int kept = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path())) {
    // A match at position 0 means the name starts with this prefix; whatever follows it is left
    // open.
    if (entry.path().filename().string().rfind("History.ktb.damaged-", 0) == 0) {
      ++kept;
      std::ifstream in(entry.path(), std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), GetParam().bytes);
    }
  }
  EXPECT_EQ(kept, 1);
  store.Close();
  // Emptied so that the second Open shows whether the damage is reported again.
  messages.messages.clear();
  ASSERT_TRUE(store.Open(dir.Path(), messages));
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(Formulas(store), std::vector<std::string>{"1+1"});
}

// The explicit length 16 keeps the NUL after the 15 visible characters, where a plain C string
// would end; with 84 more bytes the file is 100 long.
INSTANTIATE_TEST_SUITE_P(
    HistoryStore, DamagedHistoryFile,
    ::testing::Values(DamageCase{"Garbage", std::string(5000, 'x')},
                      DamageCase{"HeaderOnly",
                                 std::string("SQLite format 3\0", 16) + std::string(84, '\0')}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST(HistoryStoreReadOnly, AMissingFileReadsEmptyAndIsNotMade) {
  TempDirectory dir;
  RecordingMessageSink messages;
  HistoryStore store;
  ASSERT_TRUE(store.Open(dir.Path(), messages, HistoryAccess::ReadOnly)) << store.LastError();
  EXPECT_TRUE(store.Records().empty());
  EXPECT_FALSE(fs::exists(dir.File("History.ktb")));
}

TEST(HistoryStoreReadOnly, ReadsTheRecordsAndWritesNothing) {
  TempDirectory dir;
  RecordingMessageSink messages;
  {
    // The inner scope destroys the writer before the read-only store opens the file.
    HistoryStore writer;
    ASSERT_TRUE(writer.Open(dir.Path(), messages));
    writer.Record("1+1", "2", 1);
  }
  HistoryStore store;
  ASSERT_TRUE(store.Open(dir.Path(), messages, HistoryAccess::ReadOnly));
  EXPECT_EQ(Formulas(store), std::vector<std::string>{"1+1"});
  EXPECT_FALSE(store.Record("2+2", "4", 2));
  // Opened once more to show that the refused "2+2" did not reach the file either.
  store.Close();
  ASSERT_TRUE(store.Open(dir.Path(), messages, HistoryAccess::ReadOnly));
  EXPECT_EQ(Formulas(store), std::vector<std::string>{"1+1"});
}

TEST(IsBlankFormula, SpacesTabsAndLineBreaksOnly) {
  for (const char* blank : {"", " ", "\t\r\n", "\v\f "})
    EXPECT_TRUE(IsBlankFormula(blank)) << blank;
  // Blanks around a character do not make a formula blank, and text in braces counts as content.
  for (const char* text : {"1", " 1 ", "{c}"})
    EXPECT_FALSE(IsBlankFormula(text)) << text;
}

}  // namespace
}  // namespace zorv::history
