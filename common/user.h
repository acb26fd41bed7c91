// common/user.h: a user in memory: the record with the parts loaded for it,
// and the changes made to it between LoadUser and SaveUser
// (common/user_store.h).
//
// Invariants between any two calls:
//  1. A loaded list has exactly the record's count of entries
//     (memberList->size() == MemberCount, markedList->size() == MarkedCount).
//  2. Entry 0 of the membership list is the user's own number (the mailbox);
//     the rest are conferences in the user's priority order.
//  3. UserDirty & kMembersMove (and MarkedDirty & kMarkedMove) is set as soon
//     as a list needs more room than it had when it was loaded: on the add
//     whose count reaches a multiple of the block (the 8th membership, the
//     16th mark), or on the first mark of a user without a marked list.
//     A list without that bit always fits in its old place.
//  4. Every change sets kUserChanged; SaveUser writes nothing without it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/read_bitmap.h"
#include "common/read_counts.h"
#include "common/user_record.h"

namespace common {

// `UserDirty` bits.
inline constexpr std::uint8_t kUserChanged = 1;
inline constexpr std::uint8_t kMembersChanged = 2;
inline constexpr std::uint8_t kMembersMove = 4;
// `MarkedDirty` bits.
inline constexpr std::uint8_t kMarkedMove = 1;
inline constexpr std::uint8_t kMarkedChanged = 2;

struct User {
  UserRecord record;
  std::optional<ReadBitmap> readBits;                 // loaded with the bitmap part
  std::optional<std::vector<std::uint16_t>> memberList;  // conference numbers
  std::optional<std::vector<std::uint16_t>> markedList;  // text indices
  std::uint8_t UserDirty = 0;
  std::uint8_t MarkedDirty = 0;
};

// Position of the conference in the membership list, or nullopt. The list
// must be loaded.
std::optional<std::size_t> FindMember(const User& user, std::uint16_t conf);
// Appends the conference (the caller checked it is not there yet).
void AddMember(User& user, std::uint16_t conf);
// Removes the conference and closes the gap; the list keeps its place.
// Returns false (and changes nothing) when it was not in the list.
bool RemoveMember(User& user, std::uint16_t conf);

// Position of the text index in the marked list, or nullopt. Must be loaded.
std::optional<std::size_t> FindMarked(const User& user, std::uint16_t index);
// Appends the text index (the caller checked it is not there yet).
void AddMarked(User& user, std::uint16_t index);
// Removes the text index and closes the gap; false when it was not marked.
bool RemoveMarked(User& user, std::uint16_t index);

// Marks the text with `index` read for the user, whose bitmap must be
// loaded. `receivers` are the text's receiver entries as stored (bits 0-13
// the conference or mailbox, bits 14 and 15 flags). Only when the bit was
// clear: sets it, adds 1 to TextsRead when `countIt`, adds 1 to the read
// count of every receiver whose count is known, and marks the record
// changed. Returns whether the bit was newly set; a text already read
// changes nothing, so counts never run ahead of the bitmap.
bool MarkRead(User& user, std::uint32_t index, std::span<const std::uint16_t> receivers,
              bool countIt, ReadCounts& counts);
// The reverse: only when the bit was set, clears it, takes 1 from the read
// count of every receiver whose count is known, and marks the record changed.
// Returns whether the bit was set.
bool MarkUnread(User& user, std::uint32_t index, std::span<const std::uint16_t> receivers,
                ReadCounts& counts);

}  // namespace common
