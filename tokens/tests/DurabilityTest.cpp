#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tokens/TokenStore.h"
#include "tokens/tests/TokenTestSupport.h"

namespace zorv::tokens {
namespace {

using testing::TempDirectory;

// Child process: commits one record, tells the parent through `ready`, then
// writes tokens and categories until it is killed.
[[noreturn]] void WriteUntilKilled(const std::string& directory, int ready) {
  SilentMessageSink messages;
  TokenStore store;
  TokenRecord committed;
  committed.name = "committed";
  committed.token = "1+2";
  if (!store.OpenTokenStore(directory, 0, 0xFFFFFF, messages) || !store.InsertToken(committed))
    _exit(1);
  char byte = 'k';
  if (write(ready, &byte, 1) != 1)
    _exit(1);
  for (int i = 0;; ++i) {
    TokenRecord token;
    token.name = "filler " + std::to_string(i);
    token.token = std::string(900, 'f');
    store.InsertToken(token);
    store.InsertCategory(CategoryRecord{0, 7, "filler " + std::to_string(i), 0, 0, 0});
  }
}

TEST(DurabilityTest, RecordCommittedBeforeAKillSurvivesAndTheFilesStayReadable) {
  TempDirectory dir;
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeEnds[0]);
    WriteUntilKilled(dir.path(), pipeEnds[1]);
  }
  close(pipeEnds[1]);

  pollfd ready{pipeEnds[0], POLLIN, 0};
  int polled = poll(&ready, 1, 20000);
  char byte = 0;
  bool signalled = polled == 1 && read(pipeEnds[0], &byte, 1) == 1;
  // Let the child get into its write loop, so the kill lands mid-transaction.
  usleep(20000);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(pipeEnds[0]);
  ASSERT_TRUE(signalled) << "the writer did not commit its first record";
  ASSERT_TRUE(WIFSIGNALED(status));

  RecordingMessageSink messages;
  TokenStore store;
  ASSERT_TRUE(store.OpenTokenStore(dir.path(), 0, 0xFFFFFF, messages)) << store.LastError();
  EXPECT_TRUE(messages.messages.empty());  // nothing had to be set aside
  std::optional<TokenRecord> token = store.FindToken(1);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->name, "committed");
  EXPECT_EQ(token->token, "1+2");
  std::vector<TokenRow> rows = store.TokensInCategoryOrder();
  EXPECT_EQ(static_cast<int>(rows.size()), store.TokenCount());
  EXPECT_TRUE(store.LastError().empty());
}

}  // namespace
}  // namespace zorv::tokens
