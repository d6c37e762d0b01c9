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
  std::rewind(file);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    text.append(buffer, n);
  return text;
}

struct Listed {
  bool taken;
  std::string out;
  std::string err;
};

Listed List(const std::string& command, const std::string& directory) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const bool taken = RunHistoryCommand(command, directory, out, err);
  Listed listed{taken, ReadBack(out), ReadBack(err)};
  std::fclose(out);
  std::fclose(err);
  return listed;
}

std::string Line(std::int64_t time, const std::string& rest) {
  return history::HistoryTimeText(time) + "  " + rest + "\n";
}

TEST(HistoryCommand, ListsTheLastRecordsOldestFirst) {
  TempDirectory dir;
  {
    SilentMessageSink quiet;
    history::HistoryStore store;
    ASSERT_TRUE(store.Open(dir.Path(), quiet));
    for (int i = 1; i <= 25; ++i)
      store.Record(std::to_string(i) + "+1", std::to_string(i + 1), 1700000000 + i);
    store.Record("'caf\xE9' {two\r\nlines}", "caf\xE9", 1700000100);
  }
  struct Case {
    const char* command;
    std::string out;
    std::string err;
  };
  const std::string last = Line(1700000100, "'caf\xC3\xA9' {two lines}  = caf\xC3\xA9");
  std::string twenty;
  for (int i = 7; i <= 25; ++i)
    twenty += Line(1700000000 + i, std::to_string(i) + "+1  = " + std::to_string(i + 1));
  twenty += last;
  const Case cases[] = {
      {":HISTORY 1", last, ""},
      {":history   2", Line(1700000025, "25+1  = 26") + last, ""},
      {":HISTORY", twenty, ""},
      {":HISTORY 0", "", ""},
      {":HISTORY many", "", "Give the number of records to list: :HISTORY [n]\n"},
      {":HISTORY -3", "", "Give the number of records to list: :HISTORY [n]\n"},
  };
  for (const Case& c : cases) {
    const Listed listed = List(c.command, dir.Path());
    EXPECT_TRUE(listed.taken) << c.command;
    EXPECT_EQ(listed.out, c.out) << c.command;
    EXPECT_EQ(listed.err, c.err) << c.command;
  }
  // More than there are: all 26.
  const std::string all = List(":HISTORY 1000", dir.Path()).out;
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 26);
}

TEST(HistoryCommand, OtherCommandsAreNotTaken) {
  TempDirectory dir;
  for (const char* command : {":HIST", ":HISTORYX", ":TOKENS", "1+1"})
    EXPECT_FALSE(List(command, dir.Path()).taken) << command;
}

TEST(HistoryCommand, NoHistoryListsNothingAndMakesNoFile) {
  TempDirectory dir;
  const Listed listed = List(":HISTORY", dir.Path());
  EXPECT_TRUE(listed.taken);
  EXPECT_EQ(listed.out, "");
  EXPECT_EQ(listed.err, "");
  EXPECT_FALSE(std::filesystem::exists(dir.File("History.ktb")));
}

}  // namespace
}  // namespace zorv::tools
