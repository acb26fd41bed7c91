// Lock files and the system file in a real scratch store; the start-up
// refusals and the repair run in child processes to see their exit codes.
#include "common/lock_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "common/file_access.h"
#include "common/system_file.h"
#include "platform/file/file_system.h"

namespace common {
namespace {

namespace fs = std::filesystem;

// Runs each test inside a fresh system directory with an empty "dat".
class StoreDirTest : public testing::Test {
 protected:
  // The store code opens its files by relative path, so each test moves the whole process into its
  // own emptied directory, named after the test.
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(testing::TempDir()) / (std::string("lock_files_") + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "dat");
    old_ = fs::current_path();
    fs::current_path(dir_);
    // The dirty flag belongs to the process, not the directory. Left set by an earlier test, it
    // would turn the next MarkDirty into a no-op.
    ClearDirty();
  }
  void TearDown() override {
    // Runs before the directory is switched back, because "KVIX.LCK" was created by relative path.
    // It also drops a lock still held when an assertion ended a test early.
    RemoveProgramLockIfOurs();
    fs::current_path(old_);
  }
  static void Touch(const char* name) { std::ofstream(name) << ""; }
  // Writes an encoded record followed by gitBytes zero bytes as the GIT. An entry takes 4 bytes,
  // so capacity 4 needs 16 bytes and 15 is one short. NextText starts at 1, the first number to be
  // given out.
  static void WriteStore(std::uint16_t version, std::uint16_t capacity, std::size_t gitBytes) {
    SystemRecord r;
    r.DataVersion = version;
    r.GitCapacity = capacity;
    r.NextText = 1;
    const auto rec = EncodeSystem(r);
    std::ofstream out("dat/system.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(rec.data()), static_cast<std::streamsize>(rec.size()));
    out << std::string(gitBytes, '\0');
  }
  fs::path dir_;
  fs::path old_;
};

// Output goes through a file because EXPECT_EXIT runs its statement in a child process, whose
// memory the test cannot read afterwards.
std::string capturePath;
// Opens, appends and closes on every call, so the text is on disk before the child exits and
// several outputs keep their order.
void CaptureOutput(std::string_view text) {
  std::FILE* f = std::fopen(capturePath.c_str(), "ab");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}
std::string Captured() {
  std::ifstream in(capturePath, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Replaces only the output function; everything else in the policy, such as how a fatal report
// ends the program, stays as in base.
void InstallCapture(const FatalPolicy& base) {
  FatalPolicy p = base;
  p.output = CaptureOutput;
  InstallPolicy(p);
}

TEST_F(StoreDirTest, TossChecksLocksInOrderAndTakesTheProgramLockLast) {
  struct Case {
    std::vector<const char*> present;
    bool system;
    std::optional<std::string_view> refusal;
  };
  // Each case drops the lock that decided the one before, so the refusals prove the order of the
  // checks. The third has no system file either, which shows that "dirty.lck" is looked at first.
  const Case cases[] = {
      {{"maint.lck", "KVIX.LCK", "dirty.lck"}, true,
       "\r\n%%% System files may be corrupt, MAINT was not exited correctly.\r\n"},
      {{"KVIX.LCK", "dirty.lck"}, true, "\r\n%%% Can not run toss when KVIX is running.\r\n"},
      {{"dirty.lck"}, false, "\r\n%%% System files may be corrupt, run KVIX to correct.\r\n"},
      {{}, false, "\r\n%%% Can not find SYSTEM.DAT.\r\n"},
      {{}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.present.size());
    // All cases share one directory, so what the previous one left must go; fs::remove does not
    // fail on a missing file.
    for (const char* f : {"maint.lck", "KVIX.LCK", "dirty.lck", "dat/system.dat"}) fs::remove(f);
    for (const char* f : c.present) Touch(f);
    if (c.system) WriteStore(7, 4, 16);
    const std::optional<StartRefusal> refusal = TossStartChecks();
    ASSERT_EQ(refusal.has_value(), c.refusal.has_value());
    if (refusal) {
      EXPECT_EQ(refusal->text, *c.refusal);
      EXPECT_EQ(refusal->exitCode, 1);
      continue;
    }
    EXPECT_TRUE(fs::exists("KVIX.LCK"));
    // The exclusive create fails on the existing file even within this process, and the lock
    // already held is left untouched, so the removal below still works.
    EXPECT_FALSE(CreateProgramLock()) << "a second program must be refused";
    RemoveProgramLockIfOurs();
    EXPECT_FALSE(fs::exists("KVIX.LCK"));
  }
}

TEST_F(StoreDirTest, MarkDirtyCreatesOncePerRunAndClearDirtySparesAReadOnlyMarker) {
  MarkDirty();
  EXPECT_TRUE(fs::exists("dirty.lck"));
  // Deleted behind the module's back, so that a second create by MarkDirty would show.
  fs::remove("dirty.lck");
  MarkDirty();  // already marked in this run: no second create
  EXPECT_FALSE(fs::exists("dirty.lck"));
  ClearDirty();
  MarkDirty();
  EXPECT_TRUE(fs::exists("dirty.lck"));
  platform::MakeReadOnly("dirty.lck");
  // Resets the flag but leaves the read-only file in place.
  ClearDirty();
  EXPECT_TRUE(fs::exists("dirty.lck")) << "a repair holds it";
  platform::MakeWritable("dirty.lck");
  ClearDirty();
  EXPECT_FALSE(fs::exists("dirty.lck"));
}

TEST_F(StoreDirTest, SaveSysRemovesDirtyOnlyWhenTheGitIsUpToDate) {
  WriteStore(7, 4, 16);
  const SystemRecord start = LoadSystemForToss();
  InstallCapture(TossPolicy());
  capturePath = (dir_ / "out.txt").string();

  MarkDirty();
  SystemRecord r = start;
  // NextText is 3 while the GIT is only current up to start.NextText, which is 1. SaveSys must
  // report the gap and keep "dirty.lck"; passing 3 below closes it.
  r.NextText = 3;  // two texts saved, but the link step never wrote the GIT
  EXPECT_FALSE(SaveSys(r, start.NextText));
  EXPECT_TRUE(fs::exists("dirty.lck"));
  EXPECT_EQ(Captured(), "%%% SaveSys error, git not updated.\r\n");

  EXPECT_TRUE(SaveSys(r, 3));
  EXPECT_FALSE(fs::exists("dirty.lck"));
  InstallPolicy(KvixPolicy());
  EXPECT_EQ(LoadSystemForToss().NextText, 3u);
  // 2283 bytes of record plus the 16 of GIT: saving the record must not truncate the file.
  EXPECT_EQ(fs::file_size("dat/system.dat"), 2283u + 16u) << "the GIT behind the record stays";
}

TEST_F(StoreDirTest, SaveSystemWritesRecordAndGitAndKvixReadsThemBack) {
  WriteStore(7, 4, 16);
  LoadedSystem s = LoadSystemForKvix();
  EXPECT_EQ(s.record.ProgramStamp, 23040u);
  ASSERT_EQ(s.git.Capacity(), 4u);
  // AssignNewText returns the index, while numbers start at NextText: indices 0 and 1 get numbers
  // 1 and 2, leaving NextText at 3. Looking up number 2 after reloading therefore gives index 1.
  EXPECT_EQ(AssignNewText(s.record, s.git), 0u);
  EXPECT_EQ(AssignNewText(s.record, s.git), 1u);
  SaveSystem(s.record, &s.git);
  const LoadedSystem again = LoadSystemForKvix();
  EXPECT_EQ(again.record.TextCount, 2);
  EXPECT_EQ(again.record.NextText, 3u);
  EXPECT_EQ(again.git.GitFind(2, again.record.TextCount), 1u);
}

TEST_F(StoreDirTest, KvixRefusesBadStoresWithExitCode33) {
  struct Case {
    const char* name;
    std::uint16_t version;
    std::size_t gitBytes;
    std::string text;
  };
  const std::string gitShort =
      "\n%%% Internal error in init() - File init  Line 196\n%%% Unable to read GIT\n";
  const Case cases[] = {
      {"version 6", 6, 16, "Data version 6 not supported, v7-v7 is required.\n"},
      {"version 8", 8, 16, "Data version 8 not supported, v7-v7 is required.\n"},
      {"GIT short", 7, 15, gitShort},
      {"record short", 7, 0, ""},
      {"missing", 7, 0, "%%% Could not open SYSTEM.DAT.\n"},
  };
  capturePath = (dir_ / "out.txt").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // CaptureOutput appends, so the previous case's text would otherwise be compared too.
    fs::remove(capturePath);
    WriteStore(c.version, 4, c.gitBytes);
    std::string expected = c.text;
    if (std::string_view(c.name) == "record short") {
      // One byte less than the 2283-byte record, the smallest shortage that must be refused.
      fs::resize_file("dat/system.dat", 2282);
      expected = "\n%%% Internal error in init() - File init  Line 171\n%%% Error reading SYSTEM.DAT\n";
    }
    if (std::string_view(c.name) == "missing") fs::remove("dat/system.dat");
    // The capture policy is installed inside the child, so it does not carry over into the parent
    // or later tests.
    EXPECT_EXIT(
        {
          InstallCapture(KvixPolicy());
          LoadSystemForKvix();
        },
        testing::ExitedWithCode(33), "");
    EXPECT_EQ(Captured(), expected);
  }
}

TEST_F(StoreDirTest, TossRefusesAnotherVersionAndAShortRecord) {
  capturePath = (dir_ / "out.txt").string();
  WriteStore(8, 4, 16);
  EXPECT_EXIT(
      {
        InstallCapture(TossPolicy());
        LoadSystemForToss();
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(Captured(), "%%% Unsupported version of datafiles.\r\n");
  fs::remove(capturePath);
  // Cuts into the record itself, so the load fails in the general read routine, with its message,
  // before any version can be compared.
  fs::resize_file("dat/system.dat", 100);
  EXPECT_EXIT(
      {
        InstallCapture(TossPolicy());
        LoadSystemForToss();
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EQ(Captured(),
            "\r\n%%% Internal error in Get() - File ..\\common\\file  Line 201\r\n%%% To few bytes read\n");
}

TEST_F(StoreDirTest, RepairHoldsDirtyReadOnlyLeavesSysfixAndExits3) {
  // Stands for the marker of an interrupted run. It is made directly, so this process's own dirty
  // flag stays unset.
  Touch("dirty.lck");
  ASSERT_EQ(KvixStoreState(), StoreState::kNeedsRepair);
  capturePath = (dir_ / "out.txt").string();
  EXPECT_EXIT(
      {
        InstallCapture(KvixPolicy());
        RepairAndExit([] {
          // Records the marker's state while the repair is running; sharing the capture file with
          // the start text also proves that the text comes first.
          CaptureOutput(platform::IsReadOnly("dirty.lck") ? "fixGit: held\n" : "fixGit: open\n");
        });
      },
      testing::ExitedWithCode(3), "");
  EXPECT_EQ(Captured(), "System files may be corrupt, calling fixGit()\nfixGit: held\n");
  EXPECT_TRUE(fs::exists("SYSFIX.LCK"));
  EXPECT_FALSE(platform::IsReadOnly("dirty.lck"));
  EXPECT_TRUE(TakeRepairNotice());
  EXPECT_FALSE(TakeRepairNotice()) << "the notice is shown once";
  Touch("maint.lck");
  // "maint.lck" is tested before "dirty.lck", so the answer is the same whether or not the dirty
  // marker is still there.
  EXPECT_EQ(KvixStoreState(), StoreState::kMaintenance);
}

}  // namespace
}  // namespace common
