// tools/maint_read_marks.cpp: moving read marks to the compacted indices.
// Bit i of a bitmap is bit i % 8 of byte i / 8 (common/read_bitmap.h). The
// bits are moved by hand, in pieces of up to 32, because this runs over
// every kept text of every user.
#include "tools/maint_read_marks.h"

#include <algorithm>
#include <utility>

namespace tools {

namespace {

// `count` (at most 32) bits from bit `at` on; bits beyond the end read 0.
std::uint32_t ReadBits(std::span<const std::byte> bits, std::size_t at, unsigned count) {
  std::uint64_t word = 0;
  const std::size_t first = at / 8;
  for (std::size_t k = 0; k < 5 && first + k < bits.size(); ++k)
    word |= std::uint64_t{std::to_integer<unsigned char>(bits[first + k])} << (8 * k);
  return static_cast<std::uint32_t>((word >> (at % 8)) & ((std::uint64_t{1} << count) - 1));
}

// Appends bits to a zeroed bitmap from bit 0 on; bits past its end are dropped.
class BitAppender {
 public:
  explicit BitAppender(std::span<std::byte> out) : out_(out) {}
  void Append(std::uint32_t bits, unsigned count) {
    pending_ |= std::uint64_t{bits} << held_;
    held_ += count;
    while (held_ >= 8) Emit();
  }
  void Finish() {
    if (held_ > 0) Emit();
  }

 private:
  void Emit() {
    if (next_ < out_.size()) out_[next_++] = std::byte{static_cast<unsigned char>(pending_ & 0xFF)};
    pending_ >>= 8;
    held_ = held_ >= 8 ? held_ - 8 : 0;
  }
  std::span<std::byte> out_;
  std::size_t next_ = 0;
  std::uint64_t pending_ = 0;
  unsigned held_ = 0;
};

}  // namespace

std::vector<std::byte> CompactReadMarks(std::span<const std::byte> bitmaps, std::size_t recordBytes,
                                        std::span<const std::uint16_t> keptOld) {
  std::vector<std::pair<std::size_t, std::size_t>> runs;  // (first old index, length)
  for (const std::uint16_t old : keptOld) {
    if (!runs.empty() && runs.back().first + runs.back().second == old) ++runs.back().second;
    else runs.push_back({old, 1});
  }
  // A partial record at the end is none of ours to interpret: it stays.
  std::vector<std::byte> out(bitmaps.begin(), bitmaps.end());
  for (std::size_t at = 0; recordBytes != 0 && at + recordBytes <= bitmaps.size(); at += recordBytes) {
    const std::span<const std::byte> before = bitmaps.subspan(at, recordBytes);
    const std::span<std::byte> after = std::span(out).subspan(at, recordBytes);
    std::fill(after.begin(), after.end(), std::byte{0});
    BitAppender append(after);
    for (const auto& [first, length] : runs) {
      for (std::size_t k = 0; k < length; k += 32) {
        const auto count = static_cast<unsigned>(std::min<std::size_t>(32, length - k));
        append.Append(ReadBits(before, first + k, count), count);
      }
    }
    append.Finish();
  }
  return out;
}

}  // namespace tools
