// common/rot_sum.h: the rotating sum that pairs with Crc16 in duplicate keys
// and MSGID index entries: from 0, for each byte add it (16-bit, wrapping),
// then rotate the sum left by one bit. An empty input gives 0.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace common {

std::uint16_t RotSum(std::span<const std::byte> bytes);
std::uint16_t RotSum(std::string_view text);

}  // namespace common
