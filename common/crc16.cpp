// common/crc16.cpp: the CRC eight bytes per step (slicing by eight), so
// hashing the name blocks of a 50 000-message toss stays cheap. The tables
// are computed at compile time from the polynomial, so they can never
// disagree with it; whatever the length, the result is the byte-at-a-time
// CRC's.
//
// Why eight at a time gives the same value: the CRC is linear and, being
// most significant bit first with no reflection, the running value simply
// adds (XOR) into the next two bytes. The CRC of eight bytes from a zero
// start is then the XOR over the bytes of TableAfter[k][byte], the CRC of
// that byte followed by k zero bytes, k counting the bytes after it.
#include "common/crc16.h"

#include <array>
#include <cstring>

namespace common {
namespace {

constexpr std::uint16_t kPolynomial = 0x1021;

using Table = std::array<std::uint16_t, 256>;

constexpr Table MakeByteTable() {
  Table table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) ? (crc << 1) ^ kPolynomial : crc << 1;
    table[i] = static_cast<std::uint16_t>(crc);
  }
  return table;
}

constexpr std::uint16_t Step(const Table& byteTable, std::uint16_t crc, unsigned char byte) {
  return static_cast<std::uint16_t>((crc << 8) ^ byteTable[((crc >> 8) ^ byte) & 0xFF]);
}

// kTables[k][b]: the CRC, from zero, of byte b followed by k zero bytes.
constexpr std::array<Table, 8> MakeTables() {
  std::array<Table, 8> tables{};
  tables[0] = MakeByteTable();
  for (std::size_t k = 1; k < tables.size(); ++k)
    for (unsigned b = 0; b < 256; ++b) tables[k][b] = Step(tables[0], tables[k - 1][b], 0);
  return tables;
}

constexpr std::array<Table, 8> kTables = MakeTables();

std::uint16_t Compute(const unsigned char* p, std::size_t n) {
  const Table* const t = kTables.data();
  std::uint16_t crc = 0;
  for (; n >= 8; p += 8, n -= 8) {
    crc = static_cast<std::uint16_t>(
        t[7][p[0] ^ (crc >> 8)] ^ t[6][p[1] ^ (crc & 0xFF)] ^ t[5][p[2]] ^ t[4][p[3]] ^
        t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
  }
  for (; n > 0; ++p, --n) crc = Step(t[0], crc, *p);
  return crc;
}

}  // namespace

std::uint16_t Crc16(std::span<const std::byte> bytes) {
  return Compute(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::uint16_t Crc16(std::string_view text) {
  return Compute(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

}  // namespace common
