// The conference record pinned at the literal offsets of its layout: every
// field where it belongs, the in-memory fields cleared, the echo tag's
// terminator kept.
#include "common/conference_record.h"

#include <gtest/gtest.h>

namespace common {
namespace {

// Encodes a sample record and compares single bytes with literal offsets and values, so a shifted
// field or swapped byte order fails even if encoder and decoder agree with each other. The way
// back is tested by spoiling memory-only bytes before decoding and comparing the result with the
// sample. Two further tests start from an empty record and try the limits: an echo tag that is too
// long, and member bits around user 512.
std::uint8_t At(const ConferenceBytes& b, std::size_t i) { return static_cast<std::uint8_t>(b[i]); }

ConferenceRecord Sample() {
  ConferenceRecord c;
  c.reserved = {std::byte{0xA1}, std::byte{0xA2}, std::byte{0xA3}, std::byte{0xA4},
                std::byte{0xA5}, std::byte{0xA6}, std::byte{0xA7}, std::byte{0xA8}};
  // Low byte first: 0x0D belongs at offset 8 and 0x9A at offset 11.
  c.Created = 0x9A0B0C0Du;  // after 2038: must stay unsigned
  c.LastText = 0x11223344u;
  c.TextListPos = 0x00012340u;
  c.RightsListPos = 0x00000618u;
  // Bit 1 of byte 0 is user 1; 0x80 in byte 63 is user 511, the last one with a bit.
  c.MemberBits[0] = 0x02;
  c.MemberBits[63] = 0x80;
  c.TextLifeDays = 0x0102;
  c.ConfLifeDays = 0x0304;
  c.Creator = 0x0207;
  c.CommentLink = 0x0301;
  c.RightsCount = 0x0009;
  c.ExportCount = 0x0003;
  c.ExportMark = 0x8001;  // above 32767: a position, not "none"
  c.MaxTexts = 0x0400;
  c.ConfTexts = 0x8002;
  c.ConfCharset = 2;
  c.OriginIndex = 5;
  c.AkaIndex = 6;
  c.ConfType = kConfIntEcho;
  c.DefaultRights = kRightsNoComments;
  c.MinLevel = 4;
  // Nonzero on purpose: a zero here could not show that the encoder leaves byte 120 alone.
  c.ConfDirty = 0x39;  // in memory only
  c.ConfFlags = 0x0C;
  c.ExportList[0] = 7;
  c.ExportList[31] = 9;
  c.EchoTag = "R20_KOM";
  // The encoder does not look at the list, so its two entries need not match `ConfTexts` here.
  c.TextList = std::vector<std::uint16_t>{1, 2};
  return c;
}

TEST(ConferenceRecordTest, EveryFieldSitsAtItsOffset) {
  const ConferenceBytes b = EncodeConference(Sample());
  // An assertion that stops the test, since the table below indexes up to byte 234.
  ASSERT_EQ(b.size(), 235u);
  struct Case { std::size_t offset; std::uint8_t value; };
  const Case cases[] = {
      {0, 0xA1}, {7, 0xA8},                            // reserved, carried
      {8, 0x0D}, {11, 0x9A},                           // Created
      {12, 0x44}, {15, 0x11},                          // LastText
      {16, 0x40}, {17, 0x23}, {18, 0x01},              // TextListPos
      {20, 0x18}, {21, 0x06},                          // RightsListPos
      {24, 0}, {25, 0}, {26, 0}, {27, 0},              // rights list pointer: memory only
      {28, 0x02}, {91, 0x80},                          // MemberBits
      {92, 0x02}, {93, 0x01}, {94, 0x04}, {95, 0x03},  // lifetimes
      {96, 0x07}, {97, 0x02}, {98, 0x01}, {99, 0x03},  // Creator, CommentLink
      {100, 0x09}, {102, 0x03},                        // RightsCount, ExportCount
      {104, 0x01}, {105, 0x80},                        // ExportMark
      {106, 0x00}, {107, 0x04}, {108, 0x02}, {109, 0x80},
      {110, 0}, {113, 0},                              // text list pointer: memory only
      {114, 2}, {115, 5}, {116, 6}, {117, 3}, {118, 3}, {119, 4},
      {120, 0},                                        // ConfDirty: memory only
      {121, 0x0C}, {122, 7}, {153, 9},
      {154, 'R'}, {160, 'M'}, {161, 0}, {234, 0},
  };
  for (const Case& c : cases) {
    // Adds the offset to a failure message; otherwise the cases of the loop would look alike.
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(At(b, c.offset), c.value);
  }
}

TEST(ConferenceRecordTest, DecodeRestoresDiskFieldsAndClearsMemoryOnes) {
  ConferenceBytes b = EncodeConference(Sample());
  // The encoder leaves zeros here, so nonzero bytes are planted to prove that the decoder ignores
  // them.
  b[120] = std::byte{0xFF};  // whatever an old writer left in ConfDirty
  b[24] = std::byte{0x55};
  const ConferenceRecord c = DecodeConference(b);
  ConferenceRecord want = Sample();
  want.ConfDirty = 0;
  want.TextList.reset();
  // Comparing encoded forms covers the disk fields in one step, but it cannot see the memory-only
  // ones, which are checked one by one below.
  EXPECT_EQ(EncodeConference(c), EncodeConference(want));
  EXPECT_EQ(c.ConfDirty, 0);
  EXPECT_FALSE(c.TextList.has_value());
  EXPECT_FALSE(c.RightsList.has_value());
  EXPECT_EQ(c.Created, 0x9A0B0C0Du);
  EXPECT_EQ(c.ExportMark, 0x8001);
  EXPECT_EQ(c.EchoTag, "R20_KOM");
}

TEST(ConferenceRecordTest, AnEightyCharacterEchoTagKeepsItsTerminator) {
  ConferenceRecord c;
  // Of the 100 characters 80 fit, at offsets 154 to 233.
  c.EchoTag = std::string(100, 'X');
  const ConferenceBytes b = EncodeConference(c);
  EXPECT_EQ(At(b, 233), 'X');
  EXPECT_EQ(At(b, 234), 0);
  EXPECT_EQ(DecodeConference(b).EchoTag, std::string(80, 'X'));
}

TEST(ConferenceRecordTest, MemberBitsCoverUsersBelow512Only) {
  ConferenceRecord c;
  // Users 0 and 1 share byte 0 (0x01 + 0x02 = 0x03), user 9 is 0x02 in byte 1, and user 511 is
  // 0x80 in byte 63.
  for (std::size_t user : {0u, 1u, 9u, 511u}) SetMemberBit(c, user, true);
  SetMemberBit(c, 512, true);  // has no bit: ignored
  EXPECT_EQ(c.MemberBits[0], 0x03);
  EXPECT_EQ(c.MemberBits[1], 0x02);
  EXPECT_EQ(c.MemberBits[63], 0x80);
  EXPECT_TRUE(HasMemberBit(c, 511));
  EXPECT_FALSE(HasMemberBit(c, 512));
  // Users 1 and 9 have the same bit number in different bytes, so clearing one must leave the
  // other set.
  SetMemberBit(c, 9, false);
  EXPECT_FALSE(HasMemberBit(c, 9));
  EXPECT_TRUE(HasMemberBit(c, 1));
}

}  // namespace
}  // namespace common
