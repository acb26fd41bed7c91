// common/list_block.h: how much room a variable-length list takes in its file.
// The store's lists (text lists, rights lists, receiver and comment spill
// blocks) are written in whole blocks: a list of n entries occupies
// n - n % B + B slots, so there is always at least one free slot after the
// last entry. A list whose needed room grows beyond the room it had when it
// was written no longer fits where it is and must be rewritten at the end of
// its file; the old place is left unused (a list's room is never shared).
#pragma once

#include <cassert>
#include <cstddef>

namespace common {

inline constexpr std::size_t kTextListBlock = 16;   // "dat/confmsg.dat"
inline constexpr std::size_t kRightsListBlock = 8;  // "dat/confrght.dat"
inline constexpr std::size_t kSpillBlock = 5;       // "dat/spillrcv.dat", "dat/spillrpl.dat"

// Slots written for a list of `count` entries: a full block gets an empty one.
constexpr std::size_t BlockRoom(std::size_t count, std::size_t block) {
  assert(block > 0 && "list block of no size");
  return count - count % block + block;
}

// True when a list written with `oldCount` entries cannot hold `newCount`
// in place. Counts that reach a multiple of the block already need the next
// block, because the room rule always keeps one slot beyond the last entry.
constexpr bool OutgrowsRoom(std::size_t oldCount, std::size_t newCount, std::size_t block) {
  return BlockRoom(newCount, block) > BlockRoom(oldCount, block);
}

}  // namespace common
