// common/crc16.cpp: table-driven, so hashing a 50 000-message toss stays cheap.
// The table is computed at compile time from the polynomial, so the two can
// never disagree.
#include "common/crc16.h"

#include <array>

namespace common {
namespace {

constexpr std::array<std::uint16_t, 256> MakeTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
    table[i] = static_cast<std::uint16_t>(crc);
  }
  return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();

std::uint16_t Step(std::uint16_t crc, unsigned char byte) {
  return static_cast<std::uint16_t>((crc << 8) ^ kTable[((crc >> 8) ^ byte) & 0xFF]);
}

}  // namespace

std::uint16_t Crc16(std::span<const std::byte> bytes) {
  std::uint16_t crc = 0;
  for (std::byte b : bytes) crc = Step(crc, static_cast<unsigned char>(b));
  return crc;
}

std::uint16_t Crc16(std::string_view text) {
  std::uint16_t crc = 0;
  for (char c : text) crc = Step(crc, static_cast<unsigned char>(c));
  return crc;
}

}  // namespace common
