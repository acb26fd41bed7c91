// The user record against the byte layout of "dat/users.dat": every field is
// pinned at its literal offset, so a shifted or resized field fails here.
#include "common/user_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace common {
namespace {

using Bytes = std::array<std::byte, kUserRecordSize>;

// Turns the bytes into plain numbers, so that they can be compared with lists of integer literals.
// The caller keeps offset + size within the record; nothing here checks it.
std::vector<unsigned> At(const Bytes& b, std::size_t offset, std::size_t size) {
  std::vector<unsigned> v;
  for (std::size_t i = 0; i < size; ++i) v.push_back(static_cast<unsigned>(b[offset + i]));
  return v;
}

// Each row sets one field in an otherwise zero record, then checks the bytes at the offset, that
// no other byte became non-zero, and that decoding gives the same record back.
TEST(UserRecordTest, EveryFieldLiesAtItsOffsetLittleEndian) {
  struct Case {
    const char* field;
    // A function, because the fields differ in type and can't share one member pointer.
    std::function<void(UserRecord&)> set;
    std::size_t offset;
    // May be shorter than the field: the rows for names and addresses list the text and its first
    // NUL, and the count of non-zero bytes covers the rest.
    std::vector<unsigned> bytes;
  };
  const std::vector<Case> cases = {
      {"Level", [](UserRecord& r) { r.Level = 10; }, 9, {10}},
      {"TermType", [](UserRecord& r) { r.TermType = 4; }, 10, {4}},
      {"ScreenLines", [](UserRecord& r) { r.ScreenLines = 234; }, 11, {234}},
      {"Charset", [](UserRecord& r) { r.Charset = 2; }, 12, {2}},
      {"TermFlags", [](UserRecord& r) { r.TermFlags = 7; }, 13, {7}},
      {"Birthday", [](UserRecord& r) { r.Birthday = {71, 12, 31}; }, 14, {71, 12, 31}},
      {"Created", [](UserRecord& r) { r.Created = 0x11223344; }, 17, {0x44, 0x33, 0x22, 0x11}},
      // After 2038: the top bit is data, not a sign.
      {"LastOn", [](UserRecord& r) { r.LastOn = 0xF0000001; }, 21, {0x01, 0x00, 0x00, 0xF0}},
      {"TimeOn", [](UserRecord& r) { r.TimeOn = 0x01020304; }, 25, {4, 3, 2, 1}},
      {"MemberListPos", [](UserRecord& r) { r.MemberListPos = 0x00ABCDEF; }, 35, {0xEF, 0xCD, 0xAB, 0}},
      {"Presentation", [](UserRecord& r) { r.Presentation = 0x80000002; }, 39, {2, 0, 0, 0x80}},
      {"Note", [](UserRecord& r) { r.Note = 0x05060708; }, 43, {8, 7, 6, 5}},
      {"TextsRead", [](UserRecord& r) { r.TextsRead = 0x0A0B0C0D; }, 47, {0x0D, 0x0C, 0x0B, 0x0A}},
      {"TextsWritten", [](UserRecord& r) { r.TextsWritten = 0x01000002; }, 51, {2, 0, 0, 1}},
      {"MarkedCount", [](UserRecord& r) { r.MarkedCount = 0x1234; }, 55, {0x34, 0x12}},
      {"MemberCount", [](UserRecord& r) { r.MemberCount = 0x8001; }, 57, {0x01, 0x80}},
      {"ConfsCreated", [](UserRecord& r) { r.ConfsCreated = 0x0203; }, 59, {3, 2}},
      {"LoginCount", [](UserRecord& r) { r.LoginCount = 0xFFFE; }, 61, {0xFE, 0xFF}},
      {"IdleMinutes", [](UserRecord& r) { r.IdleMinutes = 60; }, 71, {60}},
      {"EditorChoice", [](UserRecord& r) { r.EditorChoice = 1; }, 73, {1}},
      {"UserFlags", [](UserRecord& r) { r.UserFlags = 0x3F8001; }, 75, {0x01, 0x80, 0x3F}},
      {"Privileges", [](UserRecord& r) { r.Privileges = 0x0141; }, 83, {0x41, 0x01}},
      {"MarkedPos", [](UserRecord& r) { r.MarkedPos = 0x00000310; }, 89, {0x10, 0x03, 0, 0}},
      {"RealName", [](UserRecord& r) { r.RealName = "Ola"; }, 149, {'O', 'l', 'a', 0}},
      {"Password", [](UserRecord& r) { r.Password = "abcdefghijk"; }, 185,
       {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k'}},
      {"Address1", [](UserRecord& r) { r.Address1 = "Gata 1"; }, 196, {'G', 'a', 't', 'a', ' ', '1', 0}},
      {"Address2", [](UserRecord& r) { r.Address2 = "Box"; }, 232, {'B', 'o', 'x', 0}},
      {"Address3", [](UserRecord& r) { r.Address3 = "Ort"; }, 268, {'O', 'r', 't', 0}},
      {"Phone", [](UserRecord& r) { r.Phone = "08-1"; }, 304, {'0', '8', '-', '1', 0}},
      {"LifeDays", [](UserRecord& r) { r.LifeDays = 0x016D; }, 325, {0x6D, 0x01}},
  };
  for (const Case& c : cases) {
    // Names the field in a failure message; the checks below are the same lines for all rows.
    SCOPED_TRACE(c.field);
    UserRecord r;
    // The default kNoMarkedList would put four 0xFF bytes at 89 and break the count in the other
    // rows. It is cleared before `set` runs, so the MarkedPos row keeps its own value.
    r.MarkedPos = 0;  // a zero background, so only the field under test is set
    c.set(r);
    const Bytes b = EncodeUser(r);
    ASSERT_EQ(b.size(), 357u);
    EXPECT_EQ(At(b, c.offset, c.bytes.size()), c.bytes);
    // Counts over the whole record, since At sees the field alone. MemberListPos 0x00ABCDEF must
    // give exactly 3: EF, CD and AB, with its top byte zero.
    std::size_t nonZero = 0;
    for (std::byte x : b) nonZero += x != std::byte{0};
    std::size_t expected = 0;
    for (unsigned v : c.bytes) expected += v != 0;
    EXPECT_EQ(nonZero, expected) << "the field spilled into its neighbours";
    // Compares Image too, so a field byte left behind in it by DecodeUser would fail here.
    EXPECT_EQ(DecodeUser(b), r);
  }
}

TEST(UserRecordTest, ReservedBytesSurviveAndInMemoryFieldsAreNeverStored) {
  Bytes disk{};
  // Neighbouring bytes differ by 7, so a range shifted by one shows. The in-memory offsets all get
  // non-zero values (85 gets 84, 93 gets 140), so finding zeros there later proves that they were
  // cleared.
  for (std::size_t i = 0; i < disk.size(); ++i) disk[i] = std::byte(static_cast<unsigned char>(i * 7 + 1));
  UserRecord r = DecodeUser(disk);
  // Changes fields between reading and writing, as a real save does; the reserved bytes must come
  // through regardless.
  r.Level = 3;
  r.RealName = "Ny";
  const Bytes out = EncodeUser(r);
  // Reserved ranges: 29-34, 63-70, 72, 74, 78-82, 94-148, 327-356.
  for (auto [from, to] : {std::pair{29, 34}, {63, 70}, {72, 72}, {74, 74}, {78, 82}, {94, 148}, {327, 356}}) {
    // Both ends are inclusive here, while the codec's own table has half-open ranges: {29, 34}
    // here is {29, 35} there.
    for (int i = from; i <= to; ++i) EXPECT_EQ(out[i], disk[i]) << "reserved byte " << i;
  }
  // List pointers and dirty bits of the run that wrote the record mean nothing.
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 85, 86, 87, 88, 93}) EXPECT_EQ(out[i], std::byte{0}) << i;
  // The byte held 9 * 7 + 1 = 64 on disk; the changed Level must win over it.
  EXPECT_EQ(out[9], std::byte{3});
}

TEST(UserRecordTest, StringsAreCutToTheirFieldsAndTheEmptyPasswordIsAllZero) {
  UserRecord r;
  r.RealName = std::string(50, 'x');
  r.Phone = std::string(30, '5');
  r.Password = "";
  const Bytes b = EncodeUser(r);
  // Index 34 is the 35th character, the last that fits before the NUL at index 35; the other 15 of
  // the 50 are cut.
  EXPECT_EQ(b[149 + 34], std::byte{'x'});
  EXPECT_EQ(b[149 + 35], std::byte{0}) << "a name field always ends with a NUL";
  // The same edge for the 21-byte Phone: 20 characters, then the NUL at index 20.
  EXPECT_EQ(b[304 + 19], std::byte{'5'});
  EXPECT_EQ(b[304 + 20], std::byte{0});
  EXPECT_EQ(At(b, 185, 11), std::vector<unsigned>(11, 0));
  // A text that was cut comes back short, so the round trip gives an equal record just for texts
  // that fit their fields.
  const UserRecord back = DecodeUser(b);
  EXPECT_EQ(back.RealName.size(), 35u);
  EXPECT_EQ(back.Phone.size(), 20u);
  EXPECT_TRUE(back.Password.empty());
}

TEST(UserRecordTest, FlagBitsCountFromTheFirstByte) {
  UserRecord r;
  r.MarkedPos = 0;
  SetUserFlag(r, UserFlag::kResetRead, true);    // bit 15: byte 1, bit 7
  SetUserFlag(r, UserFlag::kInitials, true);     // bit 21: byte 2, bit 5
  Bytes b = EncodeUser(r);
  // Bit 15 is 0x8000 and bit 21 is 0x200000, together 0x208000, which is 00 80 20 with the low
  // byte first.
  EXPECT_EQ(At(b, 75, 3), (std::vector<unsigned>{0x00, 0x80, 0x20}));
  // Clearing one flag must leave the other set; a clear that wrote the whole word would fail the
  // second check.
  SetUserFlag(r, UserFlag::kResetRead, false);
  EXPECT_FALSE(HasUserFlag(r, UserFlag::kResetRead));
  EXPECT_TRUE(HasUserFlag(r, UserFlag::kInitials));
}

TEST(UserRecordTest, TheDefaultUserHasNoMarkedListAndItsMailboxOnly) {
  // Checks the encoded bytes rather than the fields, so both the default values and their places
  // on disk are pinned.
  const Bytes b = EncodeUser(DefaultUserRecord());
  EXPECT_EQ(At(b, 89, 4), (std::vector<unsigned>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(At(b, 57, 2), (std::vector<unsigned>{1, 0}));
  EXPECT_EQ(At(b, 35, 4), (std::vector<unsigned>{0, 0, 0, 0}));
  EXPECT_GE(b[71], std::byte{3}) << "idle minutes below 3 are corrected at every login";
}

}  // namespace
}  // namespace common
