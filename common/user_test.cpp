// A user's lists and read marks in memory: when a list must move, and how
// read counts follow the bitmap.
#include "common/user.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/user_lists.h"

namespace common {
namespace {

User WithLists(std::size_t members, std::size_t marks) {
  User u;
  u.memberList.emplace();
  u.markedList.emplace();
  for (std::size_t i = 0; i < members; ++i) u.memberList->push_back(static_cast<std::uint16_t>(513 + i));
  for (std::size_t i = 0; i < marks; ++i) u.markedList->push_back(static_cast<std::uint16_t>(100 + i));
  u.record.MemberCount = static_cast<std::uint16_t>(members);
  u.record.MarkedCount = static_cast<std::uint16_t>(marks);
  u.readBits.emplace(BitmapBytes(65535));
  return u;
}

TEST(UserTest, AListMustMoveExactlyWhenItsCountReachesAMultipleOfItsBlock) {
  // Stored room is n - n % B + B: 7 members have 8 slots, 8 need 16.
  struct Case { std::size_t before; bool membersMove; bool marksMove; };
  for (auto [before, membersMove, marksMove] :
       {Case{0, false, true},  // a first mark has no place yet
        Case{1, false, false}, Case{6, false, false}, Case{7, true, false}, Case{8, false, false},
        Case{14, false, false}, Case{15, true, true}, Case{16, false, false}, Case{31, true, true}}) {
    SCOPED_TRACE(before);
    User u = WithLists(before, before);
    AddMember(u, 768);
    AddMarked(u, 9);
    EXPECT_EQ((u.UserDirty & kMembersMove) != 0, membersMove);
    EXPECT_EQ((u.MarkedDirty & kMarkedMove) != 0, marksMove);
    EXPECT_EQ(u.record.MemberCount, before + 1);
    EXPECT_EQ(u.record.MarkedCount, before + 1);
    EXPECT_EQ(u.UserDirty & (kUserChanged | kMembersChanged), kUserChanged | kMembersChanged);
    EXPECT_NE(u.MarkedDirty & kMarkedChanged, 0);
    EXPECT_EQ(FindMember(u, 768), before);
    EXPECT_EQ(FindMarked(u, 9), before);
  }
}

TEST(UserTest, RemovingClosesTheGapAndKeepsTheListInPlace) {
  User u = WithLists(8, 3);  // 513..520, marks 100..102
  EXPECT_TRUE(RemoveMember(u, 515));
  EXPECT_TRUE(RemoveMarked(u, 100));
  EXPECT_EQ(*u.memberList, (std::vector<std::uint16_t>{513, 514, 516, 517, 518, 519, 520}));
  EXPECT_EQ(*u.markedList, (std::vector<std::uint16_t>{101, 102}));
  EXPECT_EQ(u.record.MemberCount, 7);
  EXPECT_EQ(u.record.MarkedCount, 2);
  EXPECT_EQ(u.UserDirty & kMembersMove, 0);
  EXPECT_EQ(u.MarkedDirty & kMarkedMove, 0);
  EXPECT_FALSE(FindMember(u, 515));
  // Absent entries change nothing.
  User v = WithLists(2, 2);
  EXPECT_FALSE(RemoveMember(v, 700));
  EXPECT_FALSE(RemoveMarked(v, 7));
  EXPECT_EQ(v.UserDirty, 0);
  EXPECT_EQ(v.MarkedDirty, 0);
}

TEST(UserTest, ReadCountsFollowTheBitmapAndOnlyKnownCountsChange) {
  ReadCounts counts;
  counts.nMsgs[513] = 10;
  counts.nRead[513] = 4;
  counts.nMsgs[3] = 2;  // mailbox of user 3
  counts.nRead[3] = 0;
  // Receiver entries as stored: bit 14 (read) and bit 15 (copy) are flags.
  const std::vector<std::uint16_t> receivers = {513, 0x4000 | 3, 0x8000 | 600};
  User u = WithLists(1, 0);
  const std::uint32_t index = 40000;  // beyond 32767: an unsigned index

  EXPECT_TRUE(MarkRead(u, index, receivers, true, counts));
  EXPECT_TRUE(u.readBits->IsRead(index));
  EXPECT_EQ(u.readBits->Bytes()[5000], std::byte{0x01});  // word 2500, bit 0
  EXPECT_EQ(counts.nRead[513], 5);
  EXPECT_EQ(counts.nRead[3], 1);
  EXPECT_EQ(counts.nMsgs[600], kCountUnknown) << "an unknown count stays unknown";
  EXPECT_EQ(u.record.TextsRead, 1u);
  EXPECT_NE(u.UserDirty & kUserChanged, 0);

  // Reading it again counts nothing twice.
  EXPECT_FALSE(MarkRead(u, index, receivers, true, counts));
  EXPECT_EQ(counts.nRead[513], 5);
  EXPECT_EQ(u.record.TextsRead, 1u);

  EXPECT_TRUE(MarkUnread(u, index, receivers, counts));
  EXPECT_EQ(counts.nRead[513], 4);
  EXPECT_EQ(counts.nRead[3], 0);
  // A text that is not read is not taken off the read count again.
  EXPECT_FALSE(MarkUnread(u, index, receivers, counts));
  EXPECT_EQ(counts.nRead[513], 4);
  EXPECT_EQ(counts.nRead[3], 0);

  EXPECT_TRUE(MarkRead(u, index, receivers, false, counts));
  EXPECT_EQ(u.record.TextsRead, 1u) << "a read that is not to be counted";
}

TEST(UserTest, BitmapIndicesBeyondItsSizeReadAsUnreadAndCannotBeSet) {
  ReadBitmap bits(BitmapBytes(16000));  // 2000 bytes: indices 0..15999
  ASSERT_EQ(bits.Bytes().size(), 2000u);
  EXPECT_TRUE(bits.SetRead(15999));
  EXPECT_EQ(bits.Bytes()[1999], std::byte{0x80});
  EXPECT_FALSE(bits.SetRead(16000));
  EXPECT_FALSE(bits.IsRead(16000));
  EXPECT_FALSE(bits.ClearRead(70000));
  bits.ClearAll();
  EXPECT_FALSE(bits.IsRead(15999));
}

TEST(UserListsTest, BlocksAreRoundedUpAndTheTailIsZero) {
  struct Case { std::size_t count; std::size_t block; std::size_t bytes; };
  for (auto [count, block, bytes] : {Case{0, 8, 16}, {7, 8, 16}, {8, 8, 32}, {9, 8, 32},
                                     {0, 16, 32}, {15, 16, 32}, {16, 16, 64}}) {
    SCOPED_TRACE(testing::Message() << count << "/" << block);
    std::vector<std::uint16_t> list(count, 0xBEEF);
    const std::vector<std::byte> out = EncodeUserList(list, block);
    ASSERT_EQ(out.size(), bytes);
    for (std::size_t i = 0; i < count; ++i) {
      EXPECT_EQ(out[2 * i], std::byte{0xEF});
      EXPECT_EQ(out[2 * i + 1], std::byte{0xBE});
    }
    for (std::size_t i = 2 * count; i < bytes; ++i) EXPECT_EQ(out[i], std::byte{0}) << i;
    EXPECT_EQ(DecodeUserList(out, count), list);
  }
  // A block cut short by the end of the file gives the entries it holds.
  const std::byte cut[] = {std::byte{0x01}, std::byte{0x02}, std::byte{0x03}};
  EXPECT_EQ(DecodeUserList(cut, 5), (std::vector<std::uint16_t>{0x0201}));
}

}  // namespace
}  // namespace common
