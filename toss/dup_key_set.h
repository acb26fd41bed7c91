// toss/dup_key_set.h: the duplicate ring's lookup set, its keys packed into
// 48 bits (crc, sum, conference), in one flat table probed in line.
//
// Invariants between any two calls:
//  1. Every slot holds 0 (empty) or a key with bit 48 set (kTaken), so no
//     key is ever taken for an empty slot.
//  2. A key sits in its home slot or after it with no empty slot between:
//     a lookup stops at the first empty slot. Erase keeps this by moving the
//     keys behind the gap back.
//  3. At most half the slots are taken: the table doubles before it fills
//     further, so probes stay short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace toss {

class DupKeySet {
 public:
  // True when the key was not there and has been added.
  bool Insert(std::uint64_t key);
  void Erase(std::uint64_t key);
  void Clear();
  std::size_t Size() const { return size_; }

 private:
  static constexpr std::uint64_t kTaken = std::uint64_t{1} << 48;
  std::size_t Home(std::uint64_t slotValue) const;
  void Grow();

  std::vector<std::uint64_t> slots_;
  std::size_t size_ = 0;
};

}  // namespace toss
