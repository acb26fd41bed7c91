// Lock files held by a live process and left by a killed one: a child
// process creates the lock and is SIGKILLed, as a crash would end it; the
// file stays, its lock does not, and only then may it be taken and removed.
#include "platform/file/held_file_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/file/lock_holder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Outcome = HeldFileLock::Outcome;

fs::path MakeScratchDir() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(testing::TempDir()) / (std::string("held_lock_") + info->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A child that creates the lock, says so through a pipe and waits to be killed.
pid_t ChildHolding(const fs::path& lock) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    Outcome outcome{};
    std::optional<HeldFileLock> held = HeldFileLock::CreateLocked(lock, outcome);
    const char word = held ? 'y' : 'n';
    (void)!::write(ready[1], &word, 1);
    for (;;) ::pause();
  }
  char word = 0;
  ::close(ready[1]);
  (void)!::read(ready[0], &word, 1);
  ::close(ready[0]);
  return word == 'y' ? pid : -1;
}

TEST(HeldFileLockTest, ALiveHolderRefusesEveryoneAndAKilledOneLeavesAFileThatMayBeRemoved) {
  const fs::path lock = MakeScratchDir() / "KVIX.LCK";
  const pid_t child = ChildHolding(lock);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(fs::exists(lock));

  Outcome outcome{};
  EXPECT_FALSE(HeldFileLock::CreateLocked(lock, outcome));
  EXPECT_EQ(outcome, Outcome::kHeldElsewhere);
  EXPECT_FALSE(HeldFileLock::TakeExisting(lock, outcome));
  EXPECT_EQ(outcome, Outcome::kHeldElsewhere);
  const std::optional<LockHolder> holder = FindLockHolder(lock);
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->pid, child);
  EXPECT_FALSE(holder->program.empty());

  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(fs::exists(lock));
  EXPECT_FALSE(FindLockHolder(lock));
  // Left behind, it still blocks a new exclusive create, as a crash's file does.
  EXPECT_FALSE(HeldFileLock::CreateLocked(lock, outcome));
  EXPECT_EQ(outcome, Outcome::kHeldElsewhere);

  std::optional<HeldFileLock> stale = HeldFileLock::TakeExisting(lock, outcome);
  ASSERT_TRUE(stale);
  EXPECT_EQ(outcome, Outcome::kTaken);
  EXPECT_TRUE(stale->RemoveAndRelease());
  EXPECT_FALSE(fs::exists(lock));
  EXPECT_FALSE(HeldFileLock::TakeExisting(lock, outcome));
  EXPECT_EQ(outcome, Outcome::kMissing);

  std::optional<HeldFileLock> fresh = HeldFileLock::CreateLocked(lock, outcome);
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(fs::exists(lock));
  const std::optional<LockHolder> self = FindLockHolder(lock);
  ASSERT_TRUE(self);
  EXPECT_EQ(self->pid, ::getpid());
}

}  // namespace
}  // namespace platform
