#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "history/HistoryStore.h"
#include "tokens/tests/TokenTestSupport.h"

namespace zorv::history {
namespace {

using tokens::testing::TempDirectory;

// Child process: records one formula, tells the parent through `ready`, then
// records formulas until it is killed.
[[noreturn]] void RecordUntilKilled(const std::string& directory, int ready) {
  SilentMessageSink messages;
  HistoryStore store;
  if (!store.Open(directory, messages) || !store.Record("committed", "1", 1))
    _exit(1);
  char byte = 'k';
  if (write(ready, &byte, 1) != 1)
    _exit(1);
  for (int i = 0;; ++i)
    store.Record("filler " + std::to_string(i) + std::string(2000, 'f'), "2", i);
}

TEST(HistoryDurabilityTest, AKillDuringARecordLosesAtMostThatRecordAndNeverTheFile) {
  TempDirectory dir;
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeEnds[0]);
    RecordUntilKilled(dir.Path(), pipeEnds[1]);
  }
  close(pipeEnds[1]);
  pollfd ready{pipeEnds[0], POLLIN, 0};
  const int polled = poll(&ready, 1, 20000);
  char byte = 0;
  const bool signalled = polled == 1 && read(pipeEnds[0], &byte, 1) == 1;
  // Let the child get into its loop, so the kill lands inside a record.
  usleep(30000);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(pipeEnds[0]);
  ASSERT_TRUE(signalled) << "the writer did not record its first formula";
  ASSERT_TRUE(WIFSIGNALED(status));

  RecordingMessageSink messages;
  HistoryStore store;
  ASSERT_TRUE(store.Open(dir.Path(), messages)) << store.LastError();
  EXPECT_TRUE(messages.messages.empty());  // nothing had to be set aside
  ASSERT_FALSE(store.Records().empty());
  EXPECT_EQ(store.Records().front().formula, "committed");
  // Every record that is there is whole, and they follow one another.
  for (std::size_t i = 1; i < store.Records().size(); ++i) {
    const HistoryRecord& record = store.Records()[i];
    EXPECT_EQ(record.formula, "filler " + std::to_string(i - 1) + std::string(2000, 'f'));
    EXPECT_EQ(record.result, "2");
  }
  EXPECT_TRUE(store.Record("after the kill", "3", 5));
}

}  // namespace
}  // namespace zorv::history
