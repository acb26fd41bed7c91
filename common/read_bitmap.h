// common/read_bitmap.h: a user's read marks, one bit per text index, as kept
// in "dat/ubitm.dat".
// Record u - 1 belongs to user u >= 1 and has B = GitCapacity / 8 bytes
// (rounded down), so record u - 1 starts at (u - 1) * B. Bit i is bit i % 16
// of the little-endian 16-bit word i / 16, which is bit i % 8 of byte i / 8.
// The default user (0) has no record: its bitmap is all zero in memory.
//
// Invariants:
//  1. The bitmap holds exactly B bytes; indices at or beyond 8 * B read as
//     unread and cannot be set (indices come from files and are not trusted).
//  2. Indices are unsigned: texts above 32767 have bits like any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace common {

inline constexpr char kBitmapFile[] = "dat/ubitm.dat";

// B: the bytes of one user's record in "dat/ubitm.dat".
constexpr std::size_t BitmapBytes(std::uint16_t gitCapacity) { return gitCapacity / 8U; }

class ReadBitmap {
 public:
  // All texts unread.
  explicit ReadBitmap(std::size_t bytes) : bits_(bytes, std::byte{0}) {}

  bool IsRead(std::uint32_t index) const;
  // Returns true when the bit was clear and is now set.
  bool SetRead(std::uint32_t index);
  // Returns true when the bit was set and is now clear.
  bool ClearRead(std::uint32_t index);
  void ClearAll();

  std::span<std::byte> Bytes() { return bits_; }
  std::span<const std::byte> Bytes() const { return bits_; }

 private:
  std::vector<std::byte> bits_;
};

}  // namespace common
