// toss/dup_key_set.cpp: the flat lookup set of duplicate keys; see
// dup_key_set.h for what holds between calls.
#include "toss/dup_key_set.h"

#include <cassert>

namespace toss {
namespace {

constexpr std::size_t kFirstSlots = 1024;

}  // namespace

std::size_t DupKeySet::Home(std::uint64_t slotValue) const {
  // Fibonacci hashing: the multiply spreads the 48 key bits over the top,
  // where the slot number is taken from.
  const std::uint64_t mixed = slotValue * 0x9E3779B97F4A7C15u;
  return static_cast<std::size_t>(mixed >> 20) & (slots_.size() - 1);
}

void DupKeySet::Grow() {
  std::vector<std::uint64_t> old = std::move(slots_);
  slots_.assign(old.empty() ? kFirstSlots : old.size() * 2, 0);
  size_ = 0;
  for (const std::uint64_t v : old)
    if (v != 0) Insert(v & (kTaken - 1));
}

bool DupKeySet::Insert(std::uint64_t key) {
  assert(key < kTaken && "a key has 48 bits");
  if ((size_ + 1) * 2 > slots_.size()) Grow();
  const std::uint64_t v = key | kTaken;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = Home(v);; i = (i + 1) & mask) {
    if (slots_[i] == v) return false;
    if (slots_[i] != 0) continue;
    slots_[i] = v;
    ++size_;
    return true;
  }
}

void DupKeySet::Erase(std::uint64_t key) {
  if (slots_.empty()) return;
  const std::uint64_t v = key | kTaken;
  const std::size_t mask = slots_.size() - 1;
  std::size_t gap = Home(v);
  for (; slots_[gap] != v; gap = (gap + 1) & mask)
    if (slots_[gap] == 0) return;  // not there
  // Close the gap: a later key of the run moves into it when its home does
  // not lie between the gap and itself (going round the end).
  for (std::size_t j = (gap + 1) & mask; slots_[j] != 0; j = (j + 1) & mask) {
    const std::size_t home = Home(slots_[j]);
    const bool homeInGapToJ = gap <= j ? (home > gap && home <= j) : (home > gap || home <= j);
    if (homeInGapToJ) continue;
    slots_[gap] = slots_[j];
    gap = j;
  }
  slots_[gap] = 0;
  --size_;
}

void DupKeySet::Clear() {
  slots_.clear();
  size_ = 0;
}

}  // namespace toss
