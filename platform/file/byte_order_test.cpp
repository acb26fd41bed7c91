// The record helpers store fields little-endian, read values above 2^31
// back unsigned, and always leave a string's field its terminating NUL.
#include "platform/file/byte_order.h"

#include <array>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ByteOrderTest, FieldsAreLittleEndianAndStringsStayTerminated) {
  std::array<std::byte, 12> rec{};
  PutU16(rec, 0, 0x1954);
  PutU32(rec, 2, 0xFEDCBA98u);
  PutString(rec, 6, 4, "KVIX");  // one byte short: the field keeps its NUL
  EXPECT_EQ(rec[0], std::byte{0x54});
  EXPECT_EQ(rec[1], std::byte{0x19});
  EXPECT_EQ(rec[2], std::byte{0x98});
  EXPECT_EQ(rec[5], std::byte{0xFE});
  EXPECT_EQ(GetU32(rec, 2), 0xFEDCBA98u);  // above 2^31: stays unsigned
  EXPECT_EQ(GetString(rec, 6, 4), "KVI");
  EXPECT_EQ(rec[9], std::byte{0});
}

}  // namespace
}  // namespace platform
