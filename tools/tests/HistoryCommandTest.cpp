// ":HISTORY [n]" of zorv-eval: the last records of the calculator's history,
// oldest first, read without changing the file.

#include "tools/HistoryCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "history/HistoryStore.h"
#include "tokens/tests/TokenTestSupport.h"

namespace zorv::tools {
namespace {

using tokens::testing::TempDirectory;

std::string ReadBack(std::FILE* file) {
  std::fflush(file);
  // The writing left the position at the end; without going back the loop below would read
  // nothing.
  std::rewind(file);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    text.append(buffer, n);
  return text;
}

struct Listed {
  bool done;
  std::string out;
  std::string err;
};

// Runs ListHistory on two temporary files and returns its result with what each received. The
// third argument is the reason it prints when there is no directory.
Listed List(const std::string& argument, const std::string& directory) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const bool done = ListHistory(argument, directory, "no data directory here", out, err);
  // Read before the fclose calls, because closing a tmpfile deletes it.
  Listed listed{done, ReadBack(out), ReadBack(err)};
  std::fclose(out);
  std::fclose(err);
  return listed;
}

// The time's text comes from HistoryTimeText itself, so the tests compare the layout around it,
// not how a time is written.
std::string Line(std::int64_t time, const std::string& rest) {
  return history::HistoryTimeText(time) + "  " + rest + "\n";
}

TEST(HistoryCommand, ListsTheLastRecordsOldestFirst) {
  TempDirectory dir;
  {
    SilentMessageSink quiet;
    // The block ends the store's life before List reads the directory.
    history::HistoryStore store;
    ASSERT_TRUE(store.Open(dir.Path(), quiet));
    for (int i = 1; i <= 25; ++i)
      store.Record(std::to_string(i) + "+1", std::to_string(i + 1), 1700000000 + i);
    store.Record("'caf\xE9' {two\r\nlines}", "caf\xE9", 1700000100);
  }
  struct Case {
    const char* argument;
    bool done;
    std::string out;
    std::string err;
  };
  // The stored byte E9 comes out as UTF-8 C3 A9, and the line break as one space, so a record
  // stays on one line.
  const std::string last = Line(1700000100, "'caf\xC3\xA9' {two lines}  = caf\xC3\xA9");
  // An empty argument lists 20 records: of the 26 stored, numbers 7 to 25 make 19 and the last one
  // completes them.
  std::string twenty;
  for (int i = 7; i <= 25; ++i)
    twenty += Line(1700000000 + i, std::to_string(i) + "+1  = " + std::to_string(i + 1));
  twenty += last;
  const Case cases[] = {
      {"1", true, last, ""},
      {"2", true, Line(1700000025, "25+1  = 26") + last, ""},
      {"", true, twenty, ""},
      {"0", true, "", ""},
      {"many", false, "", "Give the number of records to list: :HISTORY [n]\n"},
      {"-3", false, "", "Give the number of records to list: :HISTORY [n]\n"},
      {"2x", false, "", "Give the number of records to list: :HISTORY [n]\n"},
  };
  for (const Case& c : cases) {
    const Listed listed = List(c.argument, dir.Path());
    EXPECT_EQ(listed.done, c.done) << c.argument;
    EXPECT_EQ(listed.out, c.out) << c.argument;
    EXPECT_EQ(listed.err, c.err) << c.argument;
  }
  // More than there are: all 26.
  const std::string all = List("1000", dir.Path()).out;
  // Counting line ends counts records, since each takes one line: 25 sums and the text.
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 26);
}

// An empty directory name means there is none: the call fails and puts the given reason after
// "There is no history: ".
TEST(HistoryCommand, WithoutADataDirectoryItSaysWhy) {
  const Listed listed = List("", "");
  EXPECT_FALSE(listed.done);
  EXPECT_EQ(listed.out, "");
  EXPECT_EQ(listed.err, "There is no history: no data directory here\n");
}

// A directory without a history file is an empty history, not an error, and looking must not
// create the file.
TEST(HistoryCommand, NoHistoryListsNothingAndMakesNoFile) {
  TempDirectory dir;
  const Listed listed = List("", dir.Path());
  EXPECT_TRUE(listed.done);
  EXPECT_EQ(listed.out, "");
  EXPECT_EQ(listed.err, "");
  EXPECT_FALSE(std::filesystem::exists(dir.File("History.ktb")));
}

}  // namespace
}  // namespace zorv::tools
