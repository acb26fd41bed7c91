// common/user_lists.h: a user's two lists of 16-bit entries and how they are
// stored: the membership list in "dat/mlist.dat" (conference numbers, blocks
// of 8) and the marked list in "dat/marked.dat" (text indices, blocks of 16).
//
// Invariants:
//  1. A list of n entries is written as BlockRoom(n, B) little-endian u16
//     slots: there is always at least one free slot after the last entry,
//     and the slots after the last entry are zeros.
//  2. A list whose needed room grows beyond the room it was written with no
//     longer fits in its place: it is written at the end of its file and the
//     old place is left unused (never shared with another user's list).
//  3. Entries are unsigned: text indices above 32767 are ordinary indices.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/list_block.h"

namespace common {

inline constexpr char kMemberListFile[] = "dat/mlist.dat";
inline constexpr char kMarkedListFile[] = "dat/marked.dat";
inline constexpr std::size_t kMemberListBlock = 8;
inline constexpr std::size_t kMarkedListBlock = 16;

// Bytes a list of `count` entries takes in its file.
constexpr std::size_t MemberListBytes(std::size_t count) {
  return BlockRoom(count, kMemberListBlock) * 2;
}
constexpr std::size_t MarkedListBytes(std::size_t count) {
  return BlockRoom(count, kMarkedListBlock) * 2;
}

// The stored block: BlockRoom(list.size(), block) slots, zeros after the list.
std::vector<std::byte> EncodeUserList(std::span<const std::uint16_t> list, std::size_t block);

// Up to `count` entries from the bytes that were read; a block cut short by
// the end of its file yields only the entries it holds.
std::vector<std::uint16_t> DecodeUserList(std::span<const std::byte> bytes, std::size_t count);

// Position of `entry` in `list`, or nullopt (the -1 of FindMember/FindMarked).
std::optional<std::size_t> FindEntry(std::span<const std::uint16_t> list, std::uint16_t entry);

}  // namespace common
