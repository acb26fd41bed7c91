// Text lists: slots rounding up to a fresh block, the list staying ascending,
// the export mark following its texts, and the little-endian block with its
// zero tail.
#include "common/text_list.h"

#include <gtest/gtest.h>

namespace common {
namespace {

TEST(TextListTest, StoredSlotsRoundUpToAFreshBlock) {
  struct Case { std::size_t count; std::size_t slots; };
  for (auto [count, slots] : {Case{0, 16}, {15, 16}, {16, 32}, {17, 32}, {31, 32}, {32, 48}}) {
    SCOPED_TRACE(count);
    EXPECT_EQ(TextListSlots(count), slots);  // 16 -> 32: where a plain ceil fails
  }
}

TEST(TextListTest, AListMovesWhenItsCountReachesTheBlock) {
  struct Case { std::size_t from, to, block; bool moves; };
  const Case cases[] = {
      {14, 15, 16, false}, {15, 16, 16, true},  // the 16th text no longer fits 16 slots
      {16, 17, 16, false}, {31, 32, 16, true},
      {16, 15, 16, false},                      // shrinking always fits
      {7, 8, 8, true},    {8, 9, 8, false},     // rights lists
      {4, 5, 5, true},    {9, 10, 5, true},     // spill blocks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << "->" << c.to << " block " << c.block);
    EXPECT_EQ(OutgrowsRoom(c.from, c.to, c.block), c.moves);
  }
}

TEST(TextListTest, InsertKeepsTheListAscending) {
  struct Case { std::vector<std::uint16_t> before; std::uint16_t index; std::size_t at; };
  const Case cases[] = {
      {{}, 5, 0},
      {{1, 4, 9}, 12, 3},   // newest text: appended
      {{1, 4, 9}, 6, 2},    // an older text linked late goes in the middle
      {{1, 4, 9}, 0, 0},
      {{1, 4, 9}, 40000, 3},  // indices above 32767 compare unsigned
      {{40000}, 7, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    std::vector<std::uint16_t> list = c.before;
    EXPECT_EQ(InsertText(list, c.index), c.at);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    EXPECT_EQ(list.size(), c.before.size() + 1);
  }
}

TEST(TextListTest, RemoveReportsThePositionOrAbsence) {
  std::vector<std::uint16_t> list{3, 8, 11};
  EXPECT_EQ(RemoveText(list, 8), 1u);
  EXPECT_EQ(list, (std::vector<std::uint16_t>{3, 11}));
  EXPECT_EQ(RemoveText(list, 8), std::nullopt);
  std::vector<std::uint16_t> empty;
  EXPECT_EQ(RemoveText(empty, 0), std::nullopt);
}

TEST(TextListTest, ExportMarkFollowsTheTextsItCovers) {
  struct Case { std::uint16_t mark; std::size_t position; std::uint16_t inserted, removed; };
  const Case cases[] = {
      {kNoExportMark, 0, kNoExportMark, kNoExportMark},  // never exported stays so
      {5, 9, 5, 5},                                      // change after the mark
      {5, 5, 4, 4},
      {5, 2, 1, 4},  // an older text inserted before the mark counts as not exported
      {5, 0, kNoExportMark, 4},
      {0, 0, kNoExportMark, kNoExportMark},
      {40000, 39000, 38999, 39999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mark << " at " << c.position);
    EXPECT_EQ(ExportMarkAfterInsert(c.mark, c.position), c.inserted);
    EXPECT_EQ(ExportMarkAfterRemove(c.mark, c.position), c.removed);
  }
}

TEST(TextListTest, EncodedBlockIsLittleEndianWithAZeroTail) {
  const std::vector<std::uint16_t> list{0x0102, 0x8003};
  const std::vector<std::byte> block = EncodeTextList(list);
  ASSERT_EQ(block.size(), 32u);
  EXPECT_EQ(block[0], std::byte{0x02});
  EXPECT_EQ(block[1], std::byte{0x01});
  EXPECT_EQ(block[2], std::byte{0x03});
  EXPECT_EQ(block[3], std::byte{0x80});
  for (std::size_t i = 4; i < block.size(); ++i) EXPECT_EQ(block[i], std::byte{0}) << i;
  EXPECT_EQ(DecodeTextList(block, 2), list);
  EXPECT_EQ(EncodeTextList(std::vector<std::uint16_t>(16, 1)).size(), 64u);
}

}  // namespace
}  // namespace common
