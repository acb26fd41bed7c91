// kvixsetup unlock on lock files held by a live process and left by one that
// was SIGKILLed: a child process takes the lock through the very routines
// the board and the maintenance run use, and is killed where a crash would.
#include "tools/unlock_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "common/lock_files.h"
#include "platform/file/held_file_lock.h"
#include "platform/process/child_process.h"
#include "tools/maint_staging.h"
#include "tools/setup_test_support.h"

namespace tools {
namespace {

namespace fs = std::filesystem;
using setup_test::Kvixsetup;

enum class Holds { kNone, kBoardLock, kMaintLock };

// A child that takes the lock in dir, says so in "ready", and then either
// dies at once by SIGKILL (a crash) or waits to be stopped.
std::optional<platform::ChildProcess> ChildHolding(const fs::path& dir, Holds what, bool stayAlive) {
  std::optional<platform::ChildProcess> child = platform::ChildProcess::Fork([&] {
    std::error_code ec;
    fs::current_path(dir, ec);
    if (ec) return 1;
    std::optional<platform::HeldFileLock> maint;
    if (what == Holds::kBoardLock && !common::CreateProgramLock()) return 1;
    if (what == Holds::kMaintLock) {
      platform::HeldFileLock::Outcome outcome{};
      bool existed = false;
      std::optional<platform::HeldFileLock> taken =
          platform::HeldFileLock::Take(common::kMaintLockFile, outcome, existed);
      if (!taken) return 1;
      maint.emplace(std::move(*taken));
    }
    std::ofstream("ready") << "";
    if (!stayAlive) platform::KillSelf();
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  });
  if (!child) return child;
  while (!fs::exists(dir / "ready")) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!stayAlive) child->Stop();  // reaps the killed child
  return child;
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
    std::optional<platform::ChildProcess> holder;
    if (c.holds != Holds::kNone) {
      holder = ChildHolding(dir, c.holds, c.holderAlive);
      ASSERT_TRUE(holder);
    }
    const setup_test::SetupRun run = Kvixsetup({"unlock", dir.string()});
    EXPECT_EQ(run.code, c.code) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(c.said), std::string::npos) << run.out << run.err;
    if (c.holderAlive) {
      EXPECT_NE(run.err.find("pid " + std::to_string(holder->Pid())), std::string::npos) << run.err;
      holder->Stop();
    }
    for (const std::string& f : c.after) EXPECT_TRUE(fs::exists(dir / f)) << f;
    for (const std::string& f : c.gone) EXPECT_FALSE(fs::exists(dir / f)) << f;
  }
}

}  // namespace
}  // namespace tools
