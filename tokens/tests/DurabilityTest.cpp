#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>

#include "tokens/StandardTokens.h"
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
    WriteUntilKilled(dir.Path(), pipeEnds[1]);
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
  ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, 0xFFFFFF, messages)) << store.LastError();
  EXPECT_TRUE(messages.messages.empty());  // nothing had to be set aside
  std::optional<TokenRecord> token = store.FindToken(1);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->name, "committed");
  EXPECT_EQ(token->token, "1+2");
  std::vector<TokenRow> rows = store.TokensInCategoryOrder();
  EXPECT_EQ(static_cast<int>(rows.size()), store.TokenCount());
  EXPECT_TRUE(store.LastError().empty());
}

// Child process: opens an empty library, tells the parent through `ready`,
// seeds the standard tokens, tells it again and waits to be killed.
[[noreturn]] void SeedUntilKilled(const std::string& directory, int ready) {
  SilentMessageSink messages;
  TokenStore store;
  if (!store.OpenTokenStore(directory, 0, 0xFFFFFF, messages))
    _exit(1);
  char byte = 'o';
  if (write(ready, &byte, 1) != 1)
    _exit(1);
  SeedStandardTokens(store, messages);
  byte = 's';
  if (write(ready, &byte, 1) != 1)
    _exit(1);
  pause();
  _exit(0);
}

// Starts a seeding child in `directory`, kills it `delay` after it opened the
// library (or once it is done, if that comes first); returns how long the
// seed took when it finished, else a negative duration.
std::chrono::microseconds KillSeedAfter(const std::string& directory,
                                        std::chrono::microseconds delay) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0)
    return std::chrono::microseconds(-1);
  pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    SeedUntilKilled(directory, pipeEnds[1]);
  }
  close(pipeEnds[1]);
  char byte = 0;
  pollfd opened{pipeEnds[0], POLLIN, 0};
  if (poll(&opened, 1, 20000) == 1 && read(pipeEnds[0], &byte, 1) == 1) {
    auto start = std::chrono::steady_clock::now();
    pollfd seeded{pipeEnds[0], POLLIN, 0};
    int waitMs = static_cast<int>(delay.count() / 1000);
    if (delay.count() > 0 && waitMs == 0)
      usleep(static_cast<useconds_t>(delay.count()));
    else if (poll(&seeded, 1, waitMs) == 1 && read(pipeEnds[0], &byte, 1) == 1)
      delay = std::chrono::duration_cast<std::chrono::microseconds>(
          std::chrono::steady_clock::now() - start);
    else
      delay = std::chrono::microseconds(-1);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(pipeEnds[0]);
  return delay;
}

// Whatever moment a kill during the first start's seed hits, the library
// holds all standard tokens or none, and the next start completes it.
TEST(DurabilityTest, KillDuringTheSeedLeavesAllStandardTokensOrNone) {
  std::chrono::microseconds seedTime;
  {
    TempDirectory dir;
    seedTime = KillSeedAfter(dir.Path(), std::chrono::seconds(20));
    ASSERT_GT(seedTime.count(), 0) << "the seed did not finish";
  }
  std::mt19937 random(11);
  std::uniform_int_distribution<std::int64_t> moment(0, seedTime.count() * 5 / 4);
  const int kills = 25;
  int complete = 0;
  for (int i = 0; i < kills; ++i) {
    TempDirectory dir;
    KillSeedAfter(dir.Path(), std::chrono::microseconds(moment(random)));
    std::vector<std::vector<std::string>> count =
        testing::QueryFile(dir.File("Formulas.ktb"), "SELECT count(*) FROM CalcTokens");
    ASSERT_EQ(count.size(), 1u);
    const std::string& tokens = count[0][0];
    ASSERT_TRUE(tokens == "0" || tokens == "55") << "kill " << i << " left " << tokens;
    complete += tokens == "55";

    SilentMessageSink messages;
    TokenStore store;
    ASSERT_TRUE(store.OpenTokenStore(dir.Path(), 0, 0xFFFFFF, messages)) << store.LastError();
    SeedStandardTokens(store, messages);
    EXPECT_EQ(store.TokenCount(), 55);
    EXPECT_EQ(store.ListedCategories().size(), 7u);  // six and the no-category entry
  }
  RecordProperty("complete_after_kill", complete);
}

}  // namespace
}  // namespace zorv::tokens
