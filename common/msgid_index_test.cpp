// Tests of the MSGID index: its file image, merging, lookup and reports.
#include "common/msgid_index.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace common {
namespace {

namespace fs = std::filesystem;

std::vector<std::byte> Bytes(std::initializer_list<int> values) {
  std::vector<std::byte> out;
  for (int v : values) out.push_back(std::byte(v));
  return out;
}

// The directory name joins the random seed and the test name, which keeps tests apart; leftovers
// of an earlier run are removed first.
fs::path TempDir() {
  const fs::path dir = fs::temp_directory_path() /
      ("mid_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
       ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(MsgidIndexTest, FileImageIsCountThenSixByteEntriesLittleEndian) {
  MsgidIndex index;
  index.MidAdd(0x1234, 0xABCD, 7);
  index.MidAdd(0x0102, 0x0304, 0x0506);
  std::vector<std::string> reports;
  // The text count 0x0600 lies above the largest index used, 0x0506, so the merge has nothing to
  // report.
  index.MidMerge(0x0600, [&](std::string_view r) { reports.emplace_back(r); });
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(index.Encode(), Bytes({0x02, 0x00,                                 // count
                                   0x02, 0x01, 0x04, 0x03, 0x06, 0x05,        // smaller crc first
                                   0x34, 0x12, 0xCD, 0xAB, 0x07, 0x00}));
}

TEST(MsgidIndexTest, DecodeToleratesShortFiles) {
  struct Case { std::vector<std::byte> file; std::size_t entries; };
  const Case cases[] = {
      {{}, 0},
      {Bytes({0x05}), 0},                                       // short count: empty
      {Bytes({0x00, 0x00}), 0},                                 // an empty store's index
      {Bytes({0x03, 0x00, 1, 0, 2, 0, 3, 0, 9, 9}), 1},         // count beyond the bytes
  };
  // The last case has 10 bytes: after the count come one whole entry and two stray bytes, so 1 of
  // the 3 claimed entries survives.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.size());
    EXPECT_EQ(MsgidIndex::Decode(c.file).IndexedCount(), c.entries);
  }
}

TEST(MsgidIndexTest, FindsAmongEqualCrcsBeforeAndAfterMerging) {
  MsgidIndex index;
  // Same CRC, different sums, added out of order: the neighbours must be searched.
  index.MidAdd(0x5000, 3, 30);
  index.MidAdd(0x5000, 1, 10);
  index.MidAdd(0x5000, 2, 20);
  index.MidAdd(0x4FFF, 2, 99);
  // The first pass is answered from the lookup map of added entries, the second from the sorted
  // index, because the merge stands at the end of the loop body. Both must give the same answers.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    EXPECT_EQ(index.MidFind(0x5000, 1), 10);
    EXPECT_EQ(index.MidFind(0x5000, 2), 20);
    EXPECT_EQ(index.MidFind(0x5000, 3), 30);
    EXPECT_EQ(index.MidFind(0x4FFF, 2), 99);
    // The CRC exists but the sum does not, so the search must run past all three neighbours
    // without settling for one.
    EXPECT_EQ(index.MidFind(0x5000, 4), kMidNotFound);
    EXPECT_EQ(index.MidFind(0x5001, 1), kMidNotFound);
    index.MidMerge(100, [](std::string_view) {});
  }
}

// Takes 40000 entries through merge, encoding and decoding, which also exercises a count above the
// signed 16-bit range.
TEST(MsgidIndexTest, HoldsEveryEntryBeyondTheSixteenThousandOfTheRepair) {
  MsgidIndex index;
  constexpr int kCount = 40000;
  for (int i = 0; i < kCount; ++i) {
    const auto h = HashMsgidKey(ExportedMsgidKey(2, 201, 100, 0, static_cast<std::uint32_t>(i)));
    index.MidAdd(h.crc, h.sum, static_cast<std::uint16_t>(i));
  }
  // Text indices run from 0 to 39999, so a count of 40000 makes each of them valid.
  index.MidMerge(kCount, [](std::string_view) {});
  const MsgidIndex reread = MsgidIndex::Decode(index.Encode());
  EXPECT_EQ(reread.IndexedCount(), static_cast<std::size_t>(kCount));
  int found = 0;
  for (int i = 0; i < kCount; i += 97) {
    const auto h = HashMsgidKey(ExportedMsgidKey(2, 201, 100, 0, static_cast<std::uint32_t>(i)));
    const std::int32_t at = reread.MidFind(h.crc, h.sum);
    // A different key may share both hashes; what matters is that none is lost.
    if (at == i) ++found;
    EXPECT_NE(at, kMidNotFound);
  }
  // Steps of 97 below 40000 make 413 probes, so at most 12 may land on another text with the same
  // two hashes.
  EXPECT_GT(found, 400);
}

TEST(MsgidIndexTest, ValidationReportsNameTheArrayAndNeverStopTheMerge) {
  // An old index with a text index beyond TextCount in the second position,
  // and one out of CRC order in the second array.
  std::vector<MidEntry> old;
  for (std::uint16_t i = 0; i < 10003; ++i) old.push_back({i, 0, 1});
  // 50 is beyond the text count of 10 passed below and appears in the report as hexadecimal 32.
  old[1].TextIndex = 50;
  // CRC 2 follows 10001, which breaks the order. Overall position 10002 is position 2 of the
  // second array, as the expected report says.
  old[10002] = {2, 5, 1};
  // Build the file image by hand so the disorder survives into Decode.
  std::vector<std::byte> file(2 + old.size() * 6);
  // 10003 is 0x2713, stored low byte first as 0x13, 0x27.
  file[0] = std::byte(old.size() & 0xFF);
  file[1] = std::byte(old.size() >> 8);
  for (std::size_t i = 0; i < old.size(); ++i) {
    file[2 + 6 * i] = std::byte(old[i].MidCrc & 0xFF);
    file[3 + 6 * i] = std::byte(old[i].MidCrc >> 8);
    // The sums and text indices here are all below 256, so their high bytes can stay at the zero
    // the vector starts with.
    file[4 + 6 * i] = std::byte(old[i].MidSum);
    file[6 + 6 * i] = std::byte(old[i].TextIndex & 0xFF);
  }
  MsgidIndex index = MsgidIndex::Decode(file);
  index.MidAdd(0xFFFF, 0, 2);
  std::vector<std::string> reports;
  index.MidMerge(10, [&](std::string_view r) { reports.emplace_back(r); });
  // Only a lower bound is asked for: the bad text index survives the merge and is reported again
  // under 2.1. ASSERT stops the test before the subscripts below could run past the end.
  ASSERT_GE(reports.size(), 4u);
  EXPECT_EQ(reports[0], "VLErr 1 0 32 Pos = 1 Cnt = 10000\r\n");
  EXPECT_EQ(reports[1], "Validate 1.1 error.\r\n");
  EXPECT_EQ(reports[2], "VLErr 2 5 1 Pos = 2 Cnt = 3\r\n");
  EXPECT_EQ(reports[3], "Validate 1.2 error.\r\n");
  // 10003 old entries and 1 new one; an entry that fails validation is still kept.
  EXPECT_EQ(index.IndexedCount(), 10004u);
  EXPECT_EQ(index.MidFind(0xFFFF, 0), 2);
  EXPECT_EQ(index.MidFind(2, 5), 1);  // order restored, so the search still works
}

TEST(MsgidIndexTest, LoadCreatesAMissingFileAndSaveRoundTrips) {
  const fs::path dir = TempDir();
  const fs::path path = dir / "mid.dat";
  auto loaded = MidLoad(path);
  // ASSERT ends the test here on failure, since the lines below dereference the optional.
  ASSERT_TRUE(loaded.has_value());
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(loaded->IndexedCount(), 0u);

  loaded->MidAdd(0x1111, 0x2222, 3);
  ASSERT_TRUE(MidSave(path, *loaded, 4, [](std::string_view) {}));
  // A 2-byte count and one 6-byte entry.
  EXPECT_EQ(fs::file_size(path), 8u);
  // The rename has consumed the temporary file, so only the index itself remains.
  EXPECT_FALSE(fs::exists(dir / "mid.dat.new"));
  auto again = MidLoad(path);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->MidFind(0x1111, 0x2222), 3);
  fs::remove_all(dir);
}

TEST(MsgidIndexTest, KeyTextsOfStoredAndExportedTexts) {
  EXPECT_EQ(MsgidKeyFromLine("\x01MSGID: 2:201/100 0000002a\rrest"), " 2:201/100 0000002a");
  // Exactly seven characters, the longest line that still has no key.
  EXPECT_EQ(MsgidKeyFromLine("\x01MSGID:"), "");
  EXPECT_EQ(ExportedMsgidKey(2, 201, 100, 0, 42), " 2:201/100 0000002a");
  // A nonzero point adds ".7"; with point 0, as above, the dot is left out too.
  EXPECT_EQ(ExportedMsgidKey(2, 201, 100, 7, 0x1ABCDEF0), " 2:201/100.7 1abcdef0");
}

}  // namespace
}  // namespace common
