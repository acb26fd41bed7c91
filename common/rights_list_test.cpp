// Rights lists: the rule that no entry equals the conference's default, and
// the coding in blocks of eight 3-byte entries.
#include "common/rights_list.h"

#include <gtest/gtest.h>

namespace common {
namespace {

// Checks the three parts of the rights list code: changing a list in memory, looking up a user,
// and the bytes of the encoded block. This value is the conference default throughout the change
// cases, so a row with these rights expects an entry to vanish or never appear.
constexpr std::uint8_t kDefault = 7;

TEST(RightsListTest, ChangesFollowTheDefaultRule) {
  struct Case {
    const char* what;
    std::vector<RightsEntry> before;
    std::uint16_t user;
    std::uint8_t rights;
    RightsChange result;
    std::vector<RightsEntry> after;
  };
  // Each row gives the list before, the change, the expected result and the list after. Rights 0
  // differ from the default 7, so "appended" stores an entry for a user with no rights at all. The
  // last row shows that a block is left when the eighth entry arrives, not the ninth.
  const Case cases[] = {
      {"same as entry", {{5, 1}}, 5, 1, RightsChange::kNone, {{5, 1}}},
      {"back to default removes", {{5, 1}, {6, 3}, {9, 0}}, 6, kDefault, RightsChange::kChanged,
       {{5, 1}, {9, 0}}},
      {"replaced", {{5, 1}}, 5, 3, RightsChange::kChanged, {{5, 3}}},
      {"default without entry", {{5, 1}}, 8, kDefault, RightsChange::kNone, {{5, 1}}},
      {"appended", {{5, 1}}, 8, 0, RightsChange::kChanged, {{5, 1}, {8, 0}}},
      {"eighth entry needs a new block",
       {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}, 8, 1,
       RightsChange::kChangedMustMove,
       {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<RightsEntry> list = c.before;
    // The list is changed in place, so result and contents are checked from the same call.
    EXPECT_EQ(ChangeRights(list, c.user, c.rights, kDefault), c.result);
    EXPECT_EQ(list, c.after);
  }
}

TEST(RightsListTest, FindRightsTellsEntriesFromDefault) {
  const std::vector<RightsEntry> list{{5, 0}, {700, 15}};
  // A stored 0 must come back as 0 and not be mistaken for a missing entry, which gives nullopt.
  EXPECT_EQ(FindRights(list, 5), 0);
  EXPECT_EQ(FindRights(list, 700), 15);
  EXPECT_EQ(FindRights(list, 6), std::nullopt);
}

TEST(RightsListTest, BlockHoldsThreeByteEntriesInBlocksOfEight) {
  // Unequal bytes in 0x0201 show that the low byte is stored first.
  const std::vector<RightsEntry> list{{0x0201, 0x1F}, {0x0003, 0x01}};
  const std::vector<std::byte> block = EncodeRightsList(list);
  ASSERT_EQ(block.size(), 24u);
  EXPECT_EQ(block[0], std::byte{0x01});
  EXPECT_EQ(block[1], std::byte{0x02});
  EXPECT_EQ(block[2], std::byte{0x1F});
  EXPECT_EQ(block[3], std::byte{0x03});
  EXPECT_EQ(block[4], std::byte{0x00});
  EXPECT_EQ(block[5], std::byte{0x01});
  // Two entries use 6 of the 24 bytes; the rest must be zero.
  for (std::size_t i = 6; i < block.size(); ++i) EXPECT_EQ(block[i], std::byte{0}) << i;
  EXPECT_EQ(DecodeRightsList(block, 2), list);
  // Eight entries already take two blocks, in line with the move expected above.
  EXPECT_EQ(RightsListBytes(8), 48u);
}

}  // namespace
}  // namespace common
