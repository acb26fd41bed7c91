// Tests of the eight-bytes-per-step CRC against the definition itself, one
// bit at a time: every length across several steps and every byte value,
// so the two agree wherever kvix and toss compute index keys.
#include "common/crc16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace common {
namespace {

// The CRC as its definition reads: polynomial 1021h, most significant bit
// first, from zero, no final inversion.
std::uint16_t BitwiseCrc16(std::string_view text) {
  unsigned crc = 0;
  for (const char c : text) {
    crc ^= static_cast<unsigned>(static_cast<unsigned char>(c)) << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
    crc &= 0xFFFF;
  }
  return static_cast<std::uint16_t>(crc);
}

TEST(Crc16Test, AgreesWithTheBitwiseDefinitionAtEveryLength) {
  std::mt19937 random(1021);
  for (std::size_t length = 0; length <= 200; ++length) {
    SCOPED_TRACE(length);
    for (int round = 0; round < 8; ++round) {
      std::string text(length, '\0');
      for (char& c : text) c = static_cast<char>(random() & 0xFF);
      EXPECT_EQ(Crc16(text), BitwiseCrc16(text));
    }
  }
}

TEST(Crc16Test, EveryByteValueAtEveryPlaceOfAStep) {
  for (std::size_t place = 0; place < 9; ++place) {
    for (unsigned value = 0; value < 256; ++value) {
      std::string text(9, '\x5A');
      text[place] = static_cast<char>(value);
      ASSERT_EQ(Crc16(text), BitwiseCrc16(text)) << "place " << place << " value " << value;
    }
  }
}

}  // namespace
}  // namespace common
