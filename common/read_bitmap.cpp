// common/read_bitmap.cpp: bit access to a user's read marks.
// An index beyond the bitmap reads as unread and is never set.
#include "common/read_bitmap.h"

#include <algorithm>

namespace common {
namespace {

constexpr std::byte BitOf(std::uint32_t index) {
  return std::byte(static_cast<unsigned char>(1U << (index % 8)));
}

}  // namespace

bool ReadBitmap::IsRead(std::uint32_t index) const {
  const std::size_t at = index / 8;
  return at < bits_.size() && (bits_[at] & BitOf(index)) != std::byte{0};
}

bool ReadBitmap::SetRead(std::uint32_t index) {
  const std::size_t at = index / 8;
  if (at >= bits_.size() || IsRead(index)) return false;
  bits_[at] |= BitOf(index);
  return true;
}

bool ReadBitmap::ClearRead(std::uint32_t index) {
  if (!IsRead(index)) return false;
  bits_[index / 8] &= ~BitOf(index);
  return true;
}

void ReadBitmap::ClearAll() { std::fill(bits_.begin(), bits_.end(), std::byte{0}); }

}  // namespace common
