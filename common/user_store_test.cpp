// Users on real files in a scratch system directory: where lists land when
// they grow, that neighbours survive, and that a broken store ends the run
// with the fatal report instead of a half-loaded user.
#include "common/user_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/fatal_report.h"
#include "common/file_access.h"
#include "common/name_table.h"
#include "common/system_record.h"
#include "common/user_lists.h"
#include "common/store_test_fixture.h"

namespace common {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kCapacity = 16000;  // bitmap records of 2000 bytes

// A file that cannot be opened gives an empty vector, not an error, so callers check the size or
// read through U16At.
std::vector<unsigned char> ReadWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Low byte first, as the lists are stored: 0x40 0x9C gives 0x9C40, which is 40000. `at` throws on
// a short file, so the test fails instead of reading past the end.
std::uint16_t U16At(const std::vector<unsigned char>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

// A fresh store's user files in a scratch directory that is the current
// directory for the test, as the system directory is for the programs.
class UserStoreTest : public ScratchDirTest {
 protected:
  // The base set-up must run first: CreateUserFiles works relative to the current directory and
  // needs "dat" to exist there.
  void SetUp() override {
    ScratchDirTest::SetUp();
    CreateUserFiles(DefaultUserRecord());
  }

  // Creates users 1..n from the default user, as the creation dialogue does.
  void CreateUsers(std::uint16_t n) {
    // Going upwards from 1 fixes the places the tests rely on: each new list is appended, so user
    // u's list starts at 16 * u, and his bitmap record at 2000 * (u - 1).
    for (std::uint16_t u = 1; u <= n; ++u) {
      User user = NewUserFromDefault(u, 1000u + u, kCapacity);
      SaveUser(u, user, true);
    }
  }
};

TEST_F(UserStoreTest, AFreshStoreHasTheSizesTheProgramsRead) {
  // One record of 357 bytes, user 0's alone; the name file is 769 records of 36 bytes.
  EXPECT_EQ(fs::file_size("dat/users.dat"), 357u);
  EXPECT_EQ(fs::file_size("dat/names.dat"), 27684u);
  EXPECT_EQ(fs::file_size("dat/ubitm.dat"), 0u);
  const auto mlist = ReadWhole("dat/mlist.dat");
  EXPECT_EQ(mlist, std::vector<unsigned char>(16, 0)) << "user 0's list: its own number 0, zeros";
  const NameTable names = NameTable::Load();
  EXPECT_TRUE(names.IsFree(1));
  // The eight zero slots come back as one entry: the length of a list comes from the count in the
  // record, not from its contents, since 0 is a valid entry here.
  const User def = LoadUser(kDefaultUser, kAllParts, kCapacity);
  EXPECT_EQ(*def.memberList, std::vector<std::uint16_t>{0});
  EXPECT_TRUE(def.markedList->empty());
  EXPECT_EQ(def.record.MarkedPos, kNoMarkedList);
}

TEST_F(UserStoreTest, NewUsersGetTheirOwnListsAndTheFirstIsTheMasterOperator) {
  CreateUsers(3);
  // Four records but three bitmaps, because user 0 has a record and no bitmap.
  EXPECT_EQ(fs::file_size("dat/users.dat"), 4u * 357);
  EXPECT_EQ(fs::file_size("dat/ubitm.dat"), 3u * 2000);
  const auto mlist = ReadWhole("dat/mlist.dat");
  ASSERT_EQ(mlist.size(), 4u * 16);
  for (std::uint16_t u = 1; u <= 3; ++u) {
    SCOPED_TRACE(u);
    const User user = LoadUser(u, kAllParts, kCapacity);
    EXPECT_EQ(user.record.MemberListPos, 16u * u) << "appended, not over the default user's list";
    EXPECT_EQ(U16At(mlist, 16u * u), u);
    EXPECT_EQ(*user.memberList, std::vector<std::uint16_t>{u});
    EXPECT_EQ(user.record.Created, 1000u + u);
    // Only number 1 is raised; the others keep the default user's level 2 and no privileges.
    EXPECT_EQ(user.record.Level, u == 1 ? 10 : 2);
    EXPECT_EQ(user.record.Privileges, u == 1 ? 0xFFFF : 0);
  }
  EXPECT_EQ(U16At(mlist, 0), 0) << "the default user's list is untouched";
}

// Self-registration keeps the new user in memory for his first session:
// marks and memberships made then are saved with the rest at the logoff.
TEST_F(UserStoreTest, ANewUserKeptAfterItsSaveTakesMarksAndMemberships) {
  CreateUsers(1);
  User user = NewUserFromDefault(2, 2000, kCapacity);
  SaveUser(2, user, /*release=*/false);
  // Without release the save must leave all three parts loaded, or the two calls below would have
  // no lists to add to.
  ASSERT_TRUE(user.markedList && user.memberList && user.readBits);
  AddMarked(user, 40000);
  AddMember(user, 513);
  // The second save starts from what the first left in memory. Two memberships still fit in the 8
  // slots, while the marks get their first place in "dat/marked.dat".
  SaveUser(2, user, /*release=*/true);
  const User again = LoadUser(2, kAllParts, kCapacity);
  EXPECT_EQ(*again.markedList, std::vector<std::uint16_t>{40000});
  EXPECT_EQ(*again.memberList, (std::vector<std::uint16_t>{2, 513}));
  EXPECT_EQ(U16At(ReadWhole("dat/marked.dat"), again.record.MarkedPos), 40000);
}

TEST_F(UserStoreTest, TheEighthMembershipMovesTheListAndTheNextUsersListSurvives) {
  CreateUsers(2);  // user 1's list at 16, user 2's at 32
  // Six rounds take the list from 1 entry to 7. Loading anew each time makes every save judge the
  // room from the stored count.
  for (std::uint16_t c = 513; c < 513 + 6; ++c) {
    User u1 = LoadUser(1, kAllParts, kCapacity);
    AddMember(u1, c);
    SaveUser(1, u1, true);
    EXPECT_EQ(u1.record.MemberListPos, 16u) << "up to 7 entries fit in 8 slots";
  }
  User u1 = LoadUser(1, kAllParts, kCapacity);
  ASSERT_EQ(u1.memberList->size(), 7u);
  AddMember(u1, 700);  // the 8th: 16 slots needed, 8 there
  SaveUser(1, u1, true);
  // The room for 8 entries is 8 - 8 % 8 + 8 = 16 slots, or 32 bytes. The file held three blocks of
  // 16 bytes, so the list lands at 48.
  EXPECT_EQ(u1.record.MemberListPos, 48u) << "moved to the end of dat/mlist.dat";
  EXPECT_EQ(fs::file_size("dat/mlist.dat"), 48u + 32);

  // Written in place, the 32 bytes from 16 would have reached up to 48 and covered user 2's block
  // at 32.
  const User u2 = LoadUser(2, kAllParts, kCapacity);
  EXPECT_EQ(*u2.memberList, std::vector<std::uint16_t>{2}) << "the neighbour's list is intact";
  const auto mlist = ReadWhole("dat/mlist.dat");
  EXPECT_EQ(U16At(mlist, 32), 2);
  EXPECT_EQ(U16At(mlist, 34), 0);

  const User again = LoadUser(1, kAllParts, kCapacity);
  EXPECT_EQ(again.memberList->size(), 8u);
  EXPECT_EQ(again.memberList->back(), 700);
  EXPECT_EQ(again.memberList->front(), 1);
}

TEST_F(UserStoreTest, AListSavedShorterLeavesZerosBehindItsLastEntry) {
  CreateUsers(1);
  User u = LoadUser(1, kAllParts, kCapacity);
  AddMember(u, 600);
  AddMember(u, 601);
  SaveUser(1, u, true);
  u = LoadUser(1, kAllParts, kCapacity);
  ASSERT_TRUE(RemoveMember(u, 601));
  SaveUser(1, u, true);
  // The entries lay at 16, 18 and 20. The save has to write the whole block, not just the two
  // entries left, for the slot at 20 to become zero.
  const auto mlist = ReadWhole("dat/mlist.dat");
  EXPECT_EQ(U16At(mlist, 16), 1);
  EXPECT_EQ(U16At(mlist, 18), 600);
  EXPECT_EQ(U16At(mlist, 20), 0) << "no leftover of the removed entry";
}

TEST_F(UserStoreTest, MarksStartAtTheEndOfTheirFileAndMoveWhenTheSixteenthArrives) {
  CreateUsers(2);
  User u1 = LoadUser(1, kAllParts, kCapacity);
  EXPECT_EQ(u1.record.MarkedPos, kNoMarkedList);
  AddMarked(u1, 40000);  // an index beyond 32767
  SaveUser(1, u1, true);
  // Position 0 is a real place in this file, so a user without marks must be recognised by
  // kNoMarkedList and not by 0.
  EXPECT_EQ(u1.record.MarkedPos, 0u);
  EXPECT_EQ(fs::file_size("dat/marked.dat"), 32u) << "created on first use";

  User u2 = LoadUser(2, kAllParts, kCapacity);
  AddMarked(u2, 7);
  SaveUser(2, u2, true);
  EXPECT_EQ(u2.record.MarkedPos, 32u);

  u1 = LoadUser(1, kAllParts, kCapacity);
  // Fourteen more marks on top of 40000 make 15, the most that one block of 16 slots takes before
  // the list must move.
  for (std::uint16_t i = 1; i < 15; ++i) AddMarked(u1, i);
  SaveUser(1, u1, true);
  EXPECT_EQ(u1.record.MarkedPos, 0u) << "15 marks fit in 16 slots";
  u1 = LoadUser(1, kAllParts, kCapacity);
  AddMarked(u1, 15);  // the 16th
  SaveUser(1, u1, true);
  // The blocks of users 1 and 2 take 32 bytes each, so the end of the file is at 64.
  EXPECT_EQ(u1.record.MarkedPos, 64u);

  EXPECT_EQ(*LoadUser(2, kAllParts, kCapacity).markedList, std::vector<std::uint16_t>{7});
  const User back = LoadUser(1, kAllParts, kCapacity);
  ASSERT_EQ(back.markedList->size(), 16u);
  EXPECT_EQ(back.markedList->front(), 40000);
}

TEST_F(UserStoreTest, BitmapsAreRecordsOfGitCapacityOverEightBytes) {
  CreateUsers(3);
  User u3 = LoadUser(3, kAllParts, kCapacity);
  ReadCounts counts;
  const std::uint16_t mailbox[] = {3};
  // Index 9 is byte 9 / 8 = 1 and bit 9 % 8 = 1, so the mask is 0x02.
  ASSERT_TRUE(MarkRead(u3, 9, mailbox, true, counts));  // byte 1, bit 1
  SaveUser(3, u3, true);
  const auto bits = ReadWhole("dat/ubitm.dat");
  ASSERT_EQ(bits.size(), 6000u);
  EXPECT_EQ(bits[4000 + 1], 0x02) << "user 3's record starts at byte 4000";
  // ASSERT stops at the first stray byte instead of reporting up to 4000 of them.
  for (std::size_t i = 0; i < 4000; ++i) ASSERT_EQ(bits[i], 0) << i;
  EXPECT_TRUE(LoadUser(3, kAllParts, kCapacity).readBits->IsRead(9));
  EXPECT_EQ(LoadUser(3, kRecordOnly, kCapacity).record.TextsRead, 1u);
}

TEST_F(UserStoreTest, SavingTheDefaultUserNeverWritesABitmapRecord) {
  CreateUsers(1);
  const auto before = ReadWhole("dat/ubitm.dat");
  User def = LoadUser(kDefaultUser, kAllParts, kCapacity);
  def.record.Level = 3;
  // Writing to the record directly sets no dirty bit; without this SaveUser would skip the record
  // and the level check below would fail.
  def.UserDirty |= kUserChanged;
  SaveUser(kDefaultUser, def, true);
  // Comparing the whole contents catches both a record added at the end and one written over user
  // 1's.
  EXPECT_EQ(ReadWhole("dat/ubitm.dat"), before);
  EXPECT_EQ(LoadUser(kDefaultUser, kRecordOnly, kCapacity).record.Level, 3);
}

TEST_F(UserStoreTest, NothingIsWrittenWithoutAChangeAndReleaseDropsTheParts) {
  CreateUsers(1);
  User u = LoadUser(1, kAllParts, kCapacity);
  u.record.Level = 9;  // changed but not marked changed: not written
  SaveUser(1, u, true);
  EXPECT_FALSE(u.memberList || u.markedList || u.readBits);
  EXPECT_EQ(LoadUser(1, kRecordOnly, kCapacity).record.Level, 10);
}

TEST_F(UserStoreTest, AFreeNumberHasNoNameAndAnErasedMailbox) {
  NameTable names;
  names.SetInMemory(1, "Ada");
  names.SetInMemory(2, ErasedName("Zuv"));  // deleted: never free again
  // The mailboxes of 3 and 4 both count as still in use. With 1 named and 2 holding an erased
  // name, the search passes 1 to 4 and ends at 5; once all mailboxes are erased it ends at 3.
  const auto erasedExcept4 = [](std::uint16_t n) { return n != 3 && n != 4; };
  EXPECT_EQ(FindFreeUserNumber(names, erasedExcept4), 5);
  EXPECT_EQ(FindFreeUserNumber(names, [](std::uint16_t) { return true; }), 3);
  for (std::uint16_t n = 1; n <= 512; ++n) names.SetInMemory(n, "x");
  EXPECT_EQ(FindFreeUserNumber(names, [](std::uint16_t) { return true; }), std::nullopt);
}

TEST_F(UserStoreTest, ACreatedUserIsCountedAndTopUserNeverFalls) {
  SystemRecord system;
  system.DataVersion = 7;
  system.GitCapacity = kCapacity;
  const auto bytes = EncodeSystem(system);
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before CountNewUser saves to it.
  std::ofstream("dat/system.dat", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // UserCount goes 0, 1, 2 while TopUser goes to 5 and stays there when 3 is counted.
  CountNewUser(system, 5);
  CountNewUser(system, 3);  // a lower free number after deletions
  const auto file = ReadWhole("dat/system.dat");
  ASSERT_EQ(file.size(), 2283u);
  EXPECT_EQ(U16At(file, 110), 2) << "UserCount";
  EXPECT_EQ(U16At(file, 124), 5) << "TopUser";
}

TEST_F(UserStoreTest, AMissingShortOrUnwritableFileEndsTheRunWithTheReport) {
  struct Case {
    const char* name;
    void (*breakStore)();
    void (*operation)();
    const char* report;
  };
  // User 1's record starts at 357, so the second case leaves 100 of its 357 bytes; the third
  // leaves 1000 of his 2000 bitmap bytes. The lambdas capture nothing, which lets them convert to
  // the plain function pointers in Case.
  const Case cases[] = {
      {"mlist missing", [] { fs::remove("dat/mlist.dat"); },
       [] { (void)LoadUser(1, kAllParts, kCapacity); }, "File 'dat/mlist.dat'"},
      {"users short", [] { fs::resize_file("dat/users.dat", 357 + 100); },
       [] { (void)LoadUser(1, kRecordOnly, kCapacity); }, "To few bytes read"},
      {"bitmap short", [] { fs::resize_file("dat/ubitm.dat", 1000); },
       [] { (void)LoadUser(1, kAllParts, kCapacity); }, "To few bytes read"},
      {"users unwritable", [] {},
       [] {
         // The load must come before the file is replaced, so that it is the save that fails.
         User u = LoadUser(1, kRecordOnly, kCapacity);
         u.UserDirty |= kUserChanged;
         // A directory in its place cannot be opened for writing, even by root.
         fs::remove("dat/users.dat");
         fs::create_directory("dat/users.dat");
         SaveUser(1, u, false);
       },
       "File 'dat/users.dat'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The child's damage stays on disk: every case starts from a whole store.
    fs::remove_all("dat");
    fs::create_directory("dat");
    CreateUserFiles(DefaultUserRecord());
    CreateUsers(1);
    // The block runs in a child process, which must exit with code 16; `report` is a regular
    // expression searched for in its error output.
    EXPECT_EXIT(
        {
          c.breakStore();
          c.operation();
        },
        testing::ExitedWithCode(16), c.report);
  }
}

}  // namespace
}  // namespace common
