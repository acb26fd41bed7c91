// kvixsetup unlock on lock files held by a live process and left by one that
// was SIGKILLed: a child process takes the lock through the very routines
// the board and the maintenance run use, and is killed where a crash would.
#include "tools/unlock_command.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "common/lock_files.h"
#include "platform/file/held_file_lock.h"
#include "tools/maint_staging.h"
#include "tools/setup_test_support.h"

namespace tools {
namespace {

namespace fs = std::filesystem;
using setup_test::Kvixsetup;

enum class Holds { kNone, kBoardLock, kMaintLock };

// A child that takes the lock in dir, says so and waits to be killed.
pid_t ChildHolding(const fs::path& dir, Holds what) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    bool held = false;
    std::optional<platform::HeldFileLock> maint;
    if (::chdir(dir.c_str()) == 0) {
      if (what == Holds::kBoardLock) held = common::CreateProgramLock();
      platform::HeldFileLock::Outcome outcome{};
      bool existed = false;
      if (what == Holds::kMaintLock) {
        std::optional<platform::HeldFileLock> taken =
            platform::HeldFileLock::Take(common::kMaintLockFile, outcome, existed);
        held = taken.has_value();
        if (held) maint.emplace(std::move(*taken));
      }
    }
    const char word = held ? 'y' : 'n';
    (void)!::write(ready[1], &word, 1);
    for (;;) ::pause();
  }
  char word = 0;
  ::close(ready[1]);
  (void)!::read(ready[0], &word, 1);
  ::close(ready[0]);
  if (word != 'y') {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

void Kill(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

struct Case {
  const char* name;
  Holds holds;
  bool holderAlive;
  std::vector<std::string> otherFiles;  // made before the run
  int code;
  std::string said;                       // in the output or the error output
  std::vector<std::string> after, gone;   // files present / absent afterwards
};

TEST(UnlockCommandTest, RemovesOnlyWhatNoLiveProgramHolds) {
  const std::vector<Case> cases = {
      {"board alive", Holds::kBoardLock, true, {}, 1, "KVIX.LCK is held by", {"KVIX.LCK"}, {}},
      {"board killed mid-session", Holds::kBoardLock, false, {"dirty.lck"}, 0,
       "removed KVIX.LCK, left by a run that was killed or crashed\n"
       "kvixsetup: dirty.lck stays: the board repairs the store when it starts\n",
       {"dirty.lck"}, {"KVIX.LCK"}},
      {"maintenance alive", Holds::kMaintLock, true, {}, 1, "maint.lck is held by", {"maint.lck"}, {}},
      {"maintenance killed before staging", Holds::kMaintLock, false, {}, 0, "removed maint.lck", {}, {"maint.lck"}},
      {"maintenance killed while staging", Holds::kMaintLock, false, {kMaintTmpDir}, 1,
       "maint.lck stays: an interrupted maintenance run", {"maint.lck", kMaintTmpDir}, {}},
      {"nothing left", Holds::kNone, false, {"dirty.lck"}, 0, "no lock was left", {"dirty.lck"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = fs::path(testing::TempDir()) / "unlock_command";
    fs::remove_all(dir);
    fs::create_directories(dir / "dat");
    for (const std::string& f : c.otherFiles) {
      if (f == kMaintTmpDir) fs::create_directories(dir / f);
      else std::ofstream(dir / f) << "";
    }
    pid_t holder = -1;
    if (c.holds != Holds::kNone) {
      holder = ChildHolding(dir, c.holds);
      ASSERT_GT(holder, 0);
      if (!c.holderAlive) Kill(holder);
    }
    const setup_test::SetupRun run = Kvixsetup({"unlock", dir.string()});
    EXPECT_EQ(run.code, c.code) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(c.said), std::string::npos) << run.out << run.err;
    if (c.holderAlive) {
      EXPECT_NE(run.err.find("pid " + std::to_string(holder)), std::string::npos) << run.err;
      Kill(holder);
    }
    for (const std::string& f : c.after) EXPECT_TRUE(fs::exists(dir / f)) << f;
    for (const std::string& f : c.gone) EXPECT_FALSE(fs::exists(dir / f)) << f;
  }
}

}  // namespace
}  // namespace tools
