// Tests of the two key hashes shared by duplicate keys and the MSGID index.
#include <gtest/gtest.h>

#include <string_view>

#include "common/crc16.h"
#include "common/rot_sum.h"

namespace common {
namespace {

TEST(KeyHashTest, KnownValues) {
  struct Case { std::string_view text; std::uint16_t crc; std::uint16_t sum; };
  const Case cases[] = {
      {"", 0x0000, 0x0000},
      {"abc", 0x9DD6, 0x0556},
      {"123456789", 0x31C3, 0xC78A},  // the XMODEM check value
      // High bytes: the sum wraps and the rotation carries bit 15 into bit 0.
      {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 0x2ADC, 0xFA05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Crc16(c.text), c.crc);
    EXPECT_EQ(RotSum(c.text), c.sum);
  }
}

TEST(KeyHashTest, ByteAndTextFormsAgree) {
  const std::string_view text = " 2:201/100 0000002a";
  const auto* p = reinterpret_cast<const std::byte*>(text.data());
  EXPECT_EQ(Crc16(std::span<const std::byte>(p, text.size())), Crc16(text));
  EXPECT_EQ(RotSum(std::span<const std::byte>(p, text.size())), RotSum(text));
}

}  // namespace
}  // namespace common
