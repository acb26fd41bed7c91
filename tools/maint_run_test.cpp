// The maintenance run on stores built by the store routines, through the
// real kvixsetup: what it keeps is what the users saw before, minus exactly
// what the conferences' and users' lifetimes let go; the store check passes
// afterwards; the run refuses a store that another program holds or that
// needs a repair, and a dry run changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/lock_files.h"
#include "common/name_table.h"
#include "platform/file/held_file_lock.h"
#include "platform/process/child_process.h"
#include "platform/process/run_program.h"
#include "platform/time/delay.h"
#include "tools/maint_test_scenario.h"
#include "tools/maint_test_view.h"
#include "tools/setup_test_support.h"

namespace tools {
namespace {

namespace fs = std::filesystem;
using namespace maint_test;

std::uint32_t Now() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

int RunKvixsetup(std::vector<std::string> args) {
  return platform::RunProgram({std::string(BBS_BINARY_DIR) + "/bin/kvixsetup", std::move(args)});
}

// A snapshot of dat by file name and content, so comparing two of them notices a changed, added or
// missing file. Subdirectories are not looked into.
std::map<std::string, std::string> DatFiles(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(dir / "dat"))
    if (e.is_regular_file()) files[e.path().filename().string()] = setup_test::ReadWhole(e.path());
  return files;
}

class MaintRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Named after the test, so that tests running side by side don't share a store.
    dir_ = fs::path(::testing::TempDir()) / (std::string("maint_run_") + info->name());
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// The view before, with what the scenario says goes taken out.
StoreView Expected(const StoreView& before, const Scenario& sc) {
  StoreView v = before;
  // sc.gone names the texts that disappear altogether, sc.expired the conferences that let go of a
  // text. A text that another receiver still holds loses those receivers and stays.
  auto gone = [&](std::uint32_t gn) { return sc.gone.contains(gn); };
  std::erase_if(v.texts, [&](const auto& t) { return gone(t.first); });
  for (auto& [gn, t] : v.texts) {
    if (const auto e = sc.expired.find(gn); e != sc.expired.end())
      std::erase_if(t.receivers, [&](std::uint16_t r) { return e->second.contains(common::ReceiverNumber(r)); });
    // A comment can outlive the text it answers; its link back then becomes 0.
    if (gone(t.parent)) t.parent = 0;
    std::erase_if(t.comments, gone);
  }
  for (auto& [n, c] : v.conferences) {
    // Taken from `before`, because c.texts is trimmed below while the mark has to be traced
    // through the full list.
    const auto& old = before.conferences.at(n).texts;
    auto stays = [&](std::uint32_t gn) {
      const auto e = sc.expired.find(gn);
      return !gone(gn) && (e == sc.expired.end() || !e->second.contains(n));
    };
    std::erase_if(c.texts, [&](std::uint32_t gn) { return !stays(gn); });
    // The mark stays on its text, or falls back to the last earlier text kept.
    const auto at = std::find(old.begin(), old.end(), c.exportedUpTo);
    c.exportedUpTo = 0;
    // Walks back from the mark. With texts 11, 12, 13, 14, the mark on 13 and both 12 and 13 gone,
    // it ends on 11; if 11 went too, it stays 0. A mark not found in the list gives 0 as well.
    for (auto k = at; c.exportedUpTo == 0 && at != old.end(); --k) {
      if (stays(*k)) c.exportedUpTo = *k;
      // Must leave before `--k` would step in front of the first element.
      if (k == old.begin()) break;
    }
  }
  for (auto& [u, user] : v.users) {
    std::erase_if(user.read, gone);
    std::erase_if(user.marked, gone);
  }
  std::erase_if(v.netmail, gone);
  // Deleting a user changes the name to its erased form but keeps the user's entry, so the user
  // count is lowered separately.
  v.users.at(sc.deletedUser).name = common::ErasedName(v.users.at(sc.deletedUser).name);
  --v.userCount;
  v.conferences.erase(sc.deletedUser);  // the board no longer lists a deleted user's mailbox
  return v;
}

// Goes item by item under a trace, so that a failure names the text, conference or user. A failed
// ASSERT leaves this function but not the test that called it.
void ExpectSameView(const StoreView& want, const StoreView& got) {
  EXPECT_EQ(want.userCount, got.userCount);
  EXPECT_EQ(want.nextText, got.nextText);
  EXPECT_EQ(want.netmail, got.netmail);
  ASSERT_EQ(want.texts.size(), got.texts.size());
  for (const auto& [gn, t] : want.texts) {
    SCOPED_TRACE("text " + std::to_string(gn));
    ASSERT_TRUE(got.texts.contains(gn));
    const TextView& g = got.texts.at(gn);
    EXPECT_EQ(t.body, g.body);
    EXPECT_EQ(t.receivers, g.receivers);
    EXPECT_EQ(t.parent, g.parent);
    EXPECT_EQ(t.comments, g.comments);
    EXPECT_EQ(t.arrived, g.arrived);
    EXPECT_EQ(t.subject, g.subject);
  }
  for (const auto& [n, c] : want.conferences) {
    SCOPED_TRACE("conference " + std::to_string(n));
    ASSERT_TRUE(got.conferences.contains(n));
    EXPECT_EQ(c.texts, got.conferences.at(n).texts);
    EXPECT_EQ(c.exportedUpTo, got.conferences.at(n).exportedUpTo);
  }
  for (const auto& [u, user] : want.users) {
    SCOPED_TRACE("user " + std::to_string(u));
    EXPECT_EQ(user, got.users.at(u));
  }
}

TEST_F(MaintRunTest, KeepsWhatUsersSawExceptWhatTheLifetimesLetGo) {
  const Scenario sc = BuildScenario(dir_, Now());
  const StoreView before = ReadStoreView(dir_);
  ASSERT_EQ(RunKvixsetup({"check", dir_.string()}), 0);
  // A sysop who keeps the password hashes from other eyes keeps them so.
  const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions(dir_ / "dat/users.dat", ownerOnly);

  ASSERT_EQ(RunKvixsetup({"maint", dir_.string()}), 0);
  // The run writes the store anew, so the new file has to take over the old one's permissions.
  EXPECT_EQ(fs::status(dir_ / "dat/users.dat").permissions(), ownerOnly);

  EXPECT_EQ(RunKvixsetup({"check", dir_.string()}), 0);
  const StoreView after = ReadStoreView(dir_);
  ExpectSameView(Expected(before, sc), after);
  EXPECT_FALSE(fs::exists(dir_ / "maint.lck"));
  EXPECT_FALSE(fs::exists(dir_ / "dat/maint.tmp"));
  EXPECT_FALSE(fs::exists(dir_ / "dat/maint.ready"));
  EXPECT_EQ(fs::file_size(dir_ / "dat/msghdr.dat"), after.texts.size() * common::kTextHeaderSize);

  // Nothing is left to expire: a second run changes no byte.
  const auto once = DatFiles(dir_);
  // Each text is now live and keeps its index, so writing the store anew must give the same bytes.
  ASSERT_EQ(RunKvixsetup({"maint", dir_.string()}), 0);
  EXPECT_TRUE(once == DatFiles(dir_));
}

TEST_F(MaintRunTest, ReportsWhatItDidAndADryRunWritesNothing) {
  BuildScenario(dir_, Now());
  const auto before = DatFiles(dir_);
  // The dry run comes first, as the real run changes the store that both plan from.
  const setup_test::SetupRun dry = setup_test::Kvixsetup({"maint", dir_.string(), "--dry-run"});
  ASSERT_EQ(dry.code, 0) << dry.err;
  EXPECT_TRUE(before == DatFiles(dir_));
  EXPECT_FALSE(fs::exists(dir_ / "maint.lck"));

  const setup_test::SetupRun run = setup_test::Kvixsetup({"maint", dir_.string()});
  ASSERT_EQ(run.code, 0) << run.err;
  // The sums fit: 26 texts less 1 deleted before and 8 left without receivers are 17. The three
  // expiry lines add up to 12, more than 8, because a text let go by one conference can still have
  // another receiver or be let go by several.
  for (const std::string line :
       {"conference 513 Gamla: 6 text(s) expired, 6 by age\n", "conference 514 Fulla: 3 text(s) expired, 3 beyond",
        "mailbox 2 Bo Lind: 3 text(s) expired, 3 by age\n", "texts left without receivers and deleted: 8\n",
        "texts deleted before this run: 1\n", "texts: 26 before, 17 after\n", "users deleted: 1\n",
        "    3 Cia Berg\n"}) {
    EXPECT_NE(dry.out.find(line), std::string::npos) << line << "\n" << dry.out;
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
  // The search starts at the bytes line, since the line of text counts before it also ends in
  // "after". The dry run gives no such figure, having written nothing to measure.
  EXPECT_NE(run.out.find(" after\n", run.out.find("bytes of the text files: ")), std::string::npos) << run.out;
}

TEST_F(MaintRunTest, RefusesWhileAnotherProgramHoldsTheStoreOrARepairIsDue) {
  BuildScenario(dir_, Now());
  const auto before = DatFiles(dir_);
  struct Case {
    const char* file;
    const char* says;
  };
  for (const Case c : {Case{"KVIX.LCK", "KVIX.LCK was left by a run that was killed"},
                       Case{"dirty.lck", "dirty.lck is present"}}) {
    SCOPED_TRACE(c.file);
    // Nobody locks the file: for KVIX.LCK that is what a killed program leaves, while for
    // dirty.lck being there is enough.
    std::ofstream(dir_ / c.file).put('\0');
    const setup_test::SetupRun run = setup_test::Kvixsetup({"maint", dir_.string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_TRUE(before == DatFiles(dir_));
    EXPECT_FALSE(fs::exists(dir_ / "maint.lck"));
    // KVIX.LCK is looked at first and would hide the dirty.lck case if it stayed.
    fs::remove(dir_ / c.file);
  }
  // A KVIX.LCK that a live program holds, as the board's own is held.
  std::optional<platform::ChildProcess> holder = platform::ChildProcess::Fork([&] {
    platform::HeldFileLock::Outcome outcome{};
    auto lock = platform::HeldFileLock::CreateLocked(dir_ / "KVIX.LCK", outcome);
    // Written after the lock call, so that the parent doesn't start the maintenance run before it.
    std::ofstream(dir_ / "held").put('\0');
    while (true) platform::SleepMilliseconds(1000);
    // Never reached; it gives the lambda its int result.
    return 0;
  });
  ASSERT_TRUE(holder);
  for (int wait = 0; wait < 500 && !fs::exists(dir_ / "held"); ++wait) platform::SleepMilliseconds(10);
  ASSERT_TRUE(fs::exists(dir_ / "held")) << "the holder never took KVIX.LCK";
  const setup_test::SetupRun run = setup_test::Kvixsetup({"maint", dir_.string()});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("KVIX.LCK is held"), std::string::npos) << run.err;
  EXPECT_TRUE(before == DatFiles(dir_));
  holder.reset();
}

TEST_F(MaintRunTest, TheBoardAndTheTosserRefuseWhileMaintLckIsLeft) {
  BuildScenario(dir_, Now());
  std::ofstream(dir_ / "maint.lck").put('\0');
  // The tosser gets no directory argument below; it finds the store through KVIX, which the child
  // process inherits.
  ASSERT_EQ(setenv("KVIX", dir_.c_str(), 1), 0);
  EXPECT_EQ(platform::RunProgram({std::string(BBS_BINARY_DIR) + "/bin/toss", {"TOSS"}}), 1);
  // A later run takes the left lock over, finds nothing half done, and works.
  const setup_test::SetupRun run = setup_test::Kvixsetup({"maint", dir_.string()});
  // Success also shows that the refused tosser left no KVIX.LCK or dirty.lck, since either would
  // stop this run.
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_FALSE(fs::exists(dir_ / "maint.lck"));
}

}  // namespace
}  // namespace tools
