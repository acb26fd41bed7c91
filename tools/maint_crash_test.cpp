// Kills the maintenance run at every step that changes something on disk
// (the lock taken, each new file staged, the staging synced and decided,
// each file put in place, the lock given back) and proves that the store is
// then the old one untouched or the new one decided, that the programs are
// kept out meanwhile by "maint.lck", and that a second run ends with
// exactly the store an uninterrupted run writes, consistent.
//
// The run is a forked child (a gtest death test) that SIGKILLs itself at
// the chosen step; the store and the clock are fixed, so a step number
// names the same point in every run.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "common/store_check.h"
#include "platform/process/child_process.h"
#include "tools/maint_run.h"
#include "tools/maint_test_scenario.h"
#include "tools/setup_test_support.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kNow = 1'900'000'000;  // a fixed clock: every run plans the same

std::map<std::string, std::string> DatFiles(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir / "dat"))
    if (e.is_regular_file()) files[e.path().filename().string()] = setup_test::ReadWhole(e.path());
  return files;
}

void Copy(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

class MaintCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) / "maint_crash";
    fs::remove_all(root_);
    fs::create_directories(root_);
    maint_test::BuildScenario(root_ / "old", kNow);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::optional<std::string> Maintain(const fs::path& dir, MaintStep step = {}) {
    MaintOptions options;
    options.now = kNow;
    options.step = std::move(step);
    std::string out;
    return RunMaintenance(dir, options, out);
  }

  fs::path root_;
};

TEST_F(MaintCrashTest, EveryKillLeavesTheOldOrTheNewStoreAndASecondRunFinishes) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const fs::path old = root_ / "old", reference = root_ / "reference", store = root_ / "store";
  Copy(old, reference);
  int steps = 0;
  ASSERT_EQ(Maintain(reference, [&] { ++steps; }), std::nullopt);
  ASSERT_GT(steps, 10);
  const auto oldFiles = DatFiles(old);
  const auto newFiles = DatFiles(reference);
  ASSERT_FALSE(oldFiles == newFiles);

  for (int killAt = 1; killAt <= steps; ++killAt) {
    SCOPED_TRACE("killed at step " + std::to_string(killAt));
    Copy(old, store);
    EXPECT_EXIT(
        {
          int step = 0;
          (void)Maintain(store, [&] {
            if (++step == killAt) platform::KillSelf();
          });
          std::exit(0);
        },
        testing::KilledBySignal(SIGKILL), "");
    const bool decided = fs::exists(store / "dat/maint.ready");
    const auto files = DatFiles(store);
    if (decided) {
      EXPECT_TRUE(fs::exists(store / "maint.lck")) << "decided but not all in place: the programs must wait";
    } else {
      EXPECT_TRUE(files == oldFiles || files == newFiles) << "undecided, yet not the old store";
      EXPECT_TRUE(files == newFiles || fs::exists(store / "maint.lck")) << "the old store without its lock";
    }

    ASSERT_EQ(Maintain(store), std::nullopt);
    EXPECT_TRUE(DatFiles(store) == newFiles);
    EXPECT_EQ(common::CheckStore(store), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(store / "maint.lck"));
    EXPECT_FALSE(fs::exists(store / "dat/maint.tmp"));
    EXPECT_FALSE(fs::exists(store / "dat/maint.ready"));
  }
}

}  // namespace
}  // namespace tools
