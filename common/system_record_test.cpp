// The system record's layout, pinned at the literal offsets of the format.
#include "common/system_record.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/git.h"

namespace common {
namespace {

// Pins the byte layout with literal offsets instead of the encoder's own constants, so that an
// accidental change of a constant fails here. The layout tests start from a patterned image in
// which neighbouring bytes differ (7, 38, 69 and so on), change one field, encode, and compare
// both the field and the bytes around it. The remaining tests cover the unchanged round trip, the
// stamping, the capacity limits, and lookup and coding in the Git table. Each test builds its own
// data in memory, so they share no state and can run in any order.
std::array<std::byte, kSystemRecordSize> PatternedImage() {
  std::array<std::byte, kSystemRecordSize> raw{};
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = std::byte((i * 31 + 7) & 0xFF);
  return raw;
}

TEST(SystemRecordTest, EveryNumericFieldSitsAtItsOffsetLittleEndian) {
  struct Case {
    const char* field;
    std::size_t offset;
    std::size_t width;
    std::function<void(SystemRecord&)> set;  // stores 0x...C3B2A1 truncated to width
  };
  // The four bytes all differ, so a swapped order or a wrong width shows. The 16-bit and 8-bit
  // values are the low parts of this one, which lets a single expected array serve every width.
  const std::uint32_t v32 = 0xD4C3B2A1;
  const std::uint16_t v16 = 0xB2A1;
  const std::uint8_t v8 = 0xA1;
  const Case cases[] = {
      {"DataVersion", 0, 2, [&](SystemRecord& r) { r.DataVersion = v16; }},
      {"VersionStamp", 2, 2, [&](SystemRecord& r) { r.VersionStamp = v16; }},
      {"ProgramStamp", 4, 4, [&](SystemRecord& r) { r.ProgramStamp = v32; }},
      {"LoginCount", 8, 4, [&](SystemRecord& r) { r.LoginCount = v32; }},
      {"NextText", 12, 4, [&](SystemRecord& r) { r.NextText = v32; }},
      {"minutes level 1", 20, 2, [&](SystemRecord& r) { r.SessionMinutes[0] = v16; }},
      {"minutes level 2", 28, 2, [&](SystemRecord& r) { r.SessionMinutes[1] = v16; }},
      {"minutes level 10", 92, 2, [&](SystemRecord& r) { r.SessionMinutes[9] = v16; }},
      {"YellFrom", 98, 2, [&](SystemRecord& r) { r.YellFrom = v16; }},
      {"YellTo", 100, 2, [&](SystemRecord& r) { r.YellTo = v16; }},
      {"FileAreaCount", 108, 2, [&](SystemRecord& r) { r.FileAreaCount = v16; }},
      {"UserCount", 110, 2, [&](SystemRecord& r) { r.UserCount = v16; }},
      {"ConfCount", 112, 2, [&](SystemRecord& r) { r.ConfCount = v16; }},
      {"AkaCount", 114, 2, [&](SystemRecord& r) { r.AkaCount = v16; }},
      {"FileAreaMax", 116, 2, [&](SystemRecord& r) { r.FileAreaMax = v16; }},
      {"TopUser", 124, 2, [&](SystemRecord& r) { r.TopUser = v16; }},
      {"TopConf", 126, 2, [&](SystemRecord& r) { r.TopConf = v16; }},
      {"PresentationConf", 128, 2, [&](SystemRecord& r) { r.PresentationConf = v16; }},
      {"SpecialConf", 130, 2, [&](SystemRecord& r) { r.SpecialConf = v16; }},
      {"NoteConf", 132, 2, [&](SystemRecord& r) { r.NoteConf = v16; }},
      {"DupeConf", 134, 2, [&](SystemRecord& r) { r.DupeConf = v16; }},
      {"TextCount", 138, 2, [&](SystemRecord& r) { r.TextCount = v16; }},
      {"GitCapacity", 140, 2, [&](SystemRecord& r) { r.GitCapacity = v16; }},
      {"SysFlags", 142, 2, [&](SystemRecord& r) { r.SysFlags = v16; }},
      {"AttrTable[0]", 144, 1, [&](SystemRecord& r) { r.AttrTable[0] = v8; }},
      {"AttrTable[18]", 162, 1, [&](SystemRecord& r) { r.AttrTable[18] = v8; }},
      {"ColourTable[0]", 163, 1, [&](SystemRecord& r) { r.ColourTable[0] = v8; }},
      {"ColourTable[18]", 181, 1, [&](SystemRecord& r) { r.ColourTable[18] = v8; }},
      {"FlowControl", 182, 1, [&](SystemRecord& r) { r.FlowControl = v8; }},
      {"Aka[0].zone", 1155, 2, [&](SystemRecord& r) { r.Aka[0].zone = v16; }},
      {"Aka[0].point", 1161, 2, [&](SystemRecord& r) { r.Aka[0].point = v16; }},
      {"Aka[14].node", 1271, 2, [&](SystemRecord& r) { r.Aka[14].node = v16; }},
      {"AutoConfs[0]", 1515, 2, [&](SystemRecord& r) { r.AutoConfs[0] = v16; }},
      {"AutoConfs[31]", 1577, 2, [&](SystemRecord& r) { r.AutoConfs[31] = v16; }},
      {"LogFlags", 1579, 1, [&](SystemRecord& r) { r.LogFlags = v8; }},
  };
  const std::byte expect[4]{std::byte{0xA1}, std::byte{0xB2}, std::byte{0xC3}, std::byte{0xD4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // A fresh image and record for each case keep one field's change from leaking into the next.
    const auto image = PatternedImage();
    SystemRecord r = DecodeSystem(image);
    c.set(r);
    const auto out = EncodeSystem(r);
    // The low byte comes first: DataVersion 0xB2A1 must appear as A1 at offset 0 and B2 at offset
    // 1.
    for (std::size_t i = 0; i < c.width; ++i) EXPECT_EQ(out[c.offset + i], expect[i]) << i;
    // Nothing else moved: every other byte is still the image's.
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (i >= c.offset && i < c.offset + c.width) continue;
      // ASSERT ends the test at the first stray byte; a shifted field would otherwise report a
      // long run of differences.
      ASSERT_EQ(out[i], image[i]) << "byte " << i;
    }
    // And the decoder reads it back from the same place.
    const SystemRecord back = DecodeSystem(out);
    // If the decoder took a field from another place than the encoder writes it, this second
    // encoding would put the wrong value there.
    EXPECT_EQ(EncodeSystem(back), out);
  }
}

TEST(SystemRecordTest, StringFieldsSitAtTheirOffsetsWithTheirWidths) {
  struct Case {
    const char* field;
    std::size_t offset;
    std::size_t width;
    // Returns a reference so that the same accessor can both set the field and read it back. The
    // lambdas below need their explicit return type, as a deduced one would be a copy of the
    // string.
    std::function<std::string&(SystemRecord&)> field_of;
  };
  const Case cases[] = {
      {"BbsName", 183, 36, [](SystemRecord& r) -> std::string& { return r.BbsName; }},
      {"NodelistDir", 219, 67, [](SystemRecord& r) -> std::string& { return r.NodelistDir; }},
      {"NetmailDir", 286, 67, [](SystemRecord& r) -> std::string& { return r.NetmailDir; }},
      {"OutboundDir", 353, 67, [](SystemRecord& r) -> std::string& { return r.OutboundDir; }},
      {"InboundDir", 420, 67, [](SystemRecord& r) -> std::string& { return r.InboundDir; }},
      {"LogDir", 487, 67, [](SystemRecord& r) -> std::string& { return r.LogDir; }},
      {"EditorCommand", 554, 81, [](SystemRecord& r) -> std::string& { return r.EditorCommand; }},
      {"Origins[0]", 635, 52, [](SystemRecord& r) -> std::string& { return r.Origins[0]; }},
      {"Origins[9]", 1103, 52, [](SystemRecord& r) -> std::string& { return r.Origins[9]; }},
      {"AkaNetName[0]", 1275, 16, [](SystemRecord& r) -> std::string& { return r.AkaNetName[0]; }},
      {"AkaNetName[14]", 1499, 16, [](SystemRecord& r) -> std::string& { return r.AkaNetName[14]; }},
      {"SemaphoreDir", 1585, 71, [](SystemRecord& r) -> std::string& { return r.SemaphoreDir; }},
      {"EditorCommand2", 1656, 81, [](SystemRecord& r) -> std::string& { return r.EditorCommand2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const auto image = PatternedImage();
    SystemRecord r = DecodeSystem(image);
    // For BbsName this stores 41 characters in a field of 36: bytes 183 to 217 must become 'x',
    // byte 218 the NUL, and byte 219, where NodelistDir begins, must stay as it was.
    c.field_of(r) = std::string(c.width + 5, 'x');  // longer than fits: cut, NUL kept
    const auto out = EncodeSystem(r);
    // The byte just before the field catches a write that starts too early; the check behind the
    // field catches one that runs too far.
    EXPECT_EQ(out[c.offset - 1], image[c.offset - 1]);
    for (std::size_t i = 0; i + 1 < c.width; ++i) ASSERT_EQ(out[c.offset + i], std::byte{'x'}) << i;
    EXPECT_EQ(out[c.offset + c.width - 1], std::byte{0});
    EXPECT_EQ(out[c.offset + c.width], image[c.offset + c.width]);
    // Assigning to r first replaces the overlong string still held there, so the comparison sees
    // only what was read from the bytes.
    EXPECT_EQ(c.field_of(r = DecodeSystem(out)), std::string(c.width - 1, 'x'));
  }
}

TEST(SystemRecordTest, AnUnchangedRecordIsWrittenBackByteForByte) {
  // Includes the setup program's bytes and the bytes behind each string's NUL.
  auto image = PatternedImage();
  // Makes BbsName three characters long and leaves 32 patterned bytes behind the NUL that must
  // come back as well.
  image[183 + 3] = std::byte{0};  // BbsName "..." with junk after its NUL
  const SystemRecord r = DecodeSystem(image);
  // Also covers fields without a NUL: the pattern has zero bytes at 231 and 487 but none between
  // them, so NetmailDir (286 to 352) fills its whole width. Rewriting it would turn its last byte
  // into a NUL.
  EXPECT_EQ(EncodeSystem(r), image);
}

TEST(SystemRecordTest, ExtraSafetyLocksAtKvixStart) {
  SystemRecord r;
  // An older version is accepted here because stamping does not check it; LoadSystemForKvix
  // refuses such a record before it gets this far.
  r.DataVersion = 6;
  r.SysFlags = kSysExtraSafety | kSysAllowCommandLineLogin | kSysSnoop;
  StampAtKvixStart(r);
  EXPECT_EQ(r.ProgramStamp, 23040u);
  EXPECT_EQ(r.VersionStamp, 7);
  // Comparing the whole value shows that the login bit is gone, both locks are set, and the
  // unrelated Snoop bit is untouched.
  EXPECT_EQ(r.SysFlags, kSysExtraSafety | kSysSnoop | kSysKeyboardLocked | kSysPrivLocked);
}

TEST(SystemRecordTest, CapacityLimits) {
  struct Case {
    std::uint16_t count, capacity;
    bool canStore, tossWarns, kvixWarns;
  };
  // The rows step over each limit: with capacity 16000 the kvix warning begins at 15900, the toss
  // warning at 15901, and storing stops at 16000. With capacity 0 nothing can be stored and both
  // warnings are on.
  const Case cases[] = {
      {0, 16000, true, false, false},       {15899, 16000, true, false, false},
      {15900, 16000, true, false, true},    {15901, 16000, true, true, true},
      {15999, 16000, true, true, true},     {16000, 16000, false, true, true},
      {0, 50, true, true, true},  // a tiny store warns from the start, no wrap-around
      {0, 0, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << "/" << c.capacity);
    SystemRecord r;
    r.TextCount = c.count;
    r.GitCapacity = c.capacity;
    EXPECT_EQ(CanStoreText(r), c.canStore);
    EXPECT_EQ(TossNearlyFull(r), c.tossWarns);
    EXPECT_EQ(KvixNearlyFull(r), c.kvixWarns);
  }
}

TEST(GitTest, FindSkipsDeletedTextsAndLooksOnlyAtEntriesInUse) {
  Git git(8);
  const std::uint32_t numbers[] = {1, 2, 5, 9, 10};
  // The numbers rise with the index, as AssignNewText produces them, but with gaps, so a number
  // cannot be used as an index.
  for (std::size_t i = 0; i < 5; ++i) git.Set(i, numbers[i]);
  git.MarkDeleted(2);
  git.Set(5, 11);  // beyond TextCount: not in use
  struct Case {
    std::uint32_t number;
    std::optional<std::size_t> index;
  };
  // Number 5 is present but deleted, 3 falls in a gap, 0 lies below the first entry, and 11 is
  // stored at index 5, just outside the count of 5 passed to GitFind.
  const Case cases[] = {{1, 0}, {2, 1}, {5, std::nullopt}, {9, 3}, {10, 4},
                        {3, std::nullopt}, {0, std::nullopt}, {11, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(git.GitFind(c.number, 5), c.index);
  }
  // Deleting hides a text from GitFind but keeps its number in the entry, so the entries behind it
  // do not move.
  EXPECT_EQ(git.GitNumber(2).number, 5u);
  EXPECT_TRUE(git.GitNumber(2).deleted);
  // An empty table must give no match rather than read an entry.
  EXPECT_FALSE(Git(0).GitFind(1, 0));
}

TEST(GitTest, AFullTableIsOneLittleEndianBlockOf262140Bytes) {
  // The largest capacity that the 16-bit GitCapacity field can hold: 65535 entries of 4 bytes make
  // 262140.
  Git git(65535);
  git.Set(0, 0x01020304);
  // The last entry starts at 65534 * 4 = 262136. The largest 31-bit number is used together with
  // the deleted mark to show that the two do not disturb each other.
  git.Set(65534, 0x7FFFFFFF, true);
  const auto bytes = git.Encode();
  ASSERT_EQ(bytes.size(), 262140u);
  EXPECT_EQ(bytes[0], std::byte{0x04});
  EXPECT_EQ(bytes[3], std::byte{0x01});
  EXPECT_EQ(bytes[262136], std::byte{0xFF});
  // The number alone would give 0x7F in its top byte; the deleted mark adds the highest bit and
  // makes it 0xFF. That leaves 31 bits for text numbers.
  EXPECT_EQ(bytes[262139], std::byte{0xFF});
  const Git back = Git::Decode(bytes);
  EXPECT_EQ(back.GitNumber(65534).number, 0x7FFFFFFFu);
  // Decoding must split that top bit off again, returning the number unchanged and the mark
  // separately.
  EXPECT_TRUE(back.GitNumber(65534).deleted);
}

}  // namespace
}  // namespace common
