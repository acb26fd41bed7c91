// common/crc16.h: the 16-bit CRC that duplicate keys and MSGID index entries
// are made of: polynomial 1021h, initial value 0, most significant bit first,
// no final inversion (the XMODEM form of CRC-16-CCITT). Both kvix and toss
// compute index keys with it, so the two must agree bit for bit.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace common {

// An empty input gives 0.
std::uint16_t Crc16(std::span<const std::byte> bytes);
std::uint16_t Crc16(std::string_view text);

}  // namespace common
