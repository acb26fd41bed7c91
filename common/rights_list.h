// common/rights_list.h: a conference's rights list as kept in "dat/confrght.dat".
// Invariants between any two calls:
//  1. A user has at most one entry, and only when the user's rights differ
//     from the conference's `DefaultRights`; entries keep the order in which
//     they were added (removal closes the gap).
//  2. n entries occupy BlockRoom(n, 8) entries of 3 bytes (u16 user number,
//     u8 rights); the tail after the last entry is written as zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/list_block.h"

namespace common {

// The rights byte of a user in a conference.
inline constexpr std::uint8_t kRightRead = 1;        // "Läsa"
inline constexpr std::uint8_t kRightWrite = 2;       // "Skriva"
inline constexpr std::uint8_t kRightComment = 4;     // "Kommentera"
inline constexpr std::uint8_t kRightAdminister = 8;  // "Administrera"
inline constexpr std::uint8_t kRightCreator = 16;

inline constexpr std::size_t kRightsEntrySize = 3;

struct RightsEntry {
  std::uint16_t user = 0;
  std::uint8_t rights = 0;
  friend bool operator==(const RightsEntry&, const RightsEntry&) = default;
};

// Bytes a rights list of `count` entries takes in "dat/confrght.dat".
constexpr std::size_t RightsListBytes(std::size_t count) {
  return BlockRoom(count, kRightsListBlock) * kRightsEntrySize;
}

// What ChangeRights did to the list.
enum class RightsChange {
  kNone,            // the user already had these rights
  kChanged,         // changed in place: the list still fits where it is
  kChangedMustMove  // appended into a new block: rewrite at the end of the file
};

// The entry's rights, or nullopt when the user has the default.
std::optional<std::uint8_t> FindRights(std::span<const RightsEntry> list, std::uint16_t user);

// Gives `user` the `rights`: an entry equal to them changes nothing, rights
// equal to the default remove the entry, others replace or append one.
RightsChange ChangeRights(std::vector<RightsEntry>& list, std::uint16_t user, std::uint8_t rights,
                          std::uint8_t defaultRights);

// The on-disk block: RightsListBytes(list.size()) bytes.
std::vector<std::byte> EncodeRightsList(std::span<const RightsEntry> list);

// The first `count` entries of a block; `block` holds at least 3 * count bytes.
std::vector<RightsEntry> DecodeRightsList(std::span<const std::byte> block, std::size_t count);

}  // namespace common
