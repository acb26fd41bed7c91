// common/text_list.h: a conference's text list as kept in "dat/confmsg.dat".
// Invariants between any two calls:
//  1. Entries are text indices in ascending order (so also by global number);
//     a text's local number in its conference is its position, from 0.
//  2. n entries occupy BlockRoom(n, 16) slots on disk; the slots after the
//     last entry are written as zeros.
//  3. `ExportMark` is kNoExportMark or a position in the list: the last text
//     that needs no export. Inserting or removing before or at it keeps it
//     pointing at the same texts, so an inserted older text counts as new.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/list_block.h"

namespace common {

// `ExportMark` and `Parent` store FFFFh for "none"; every other value is an
// unsigned position or index so that lists longer than 32767 entries work.
inline constexpr std::uint16_t kNoExportMark = 0xFFFF;

// Slots a text list of `count` entries takes in "dat/confmsg.dat".
constexpr std::size_t TextListSlots(std::size_t count) { return BlockRoom(count, kTextListBlock); }

// Inserts `index` keeping the list ascending: before the first larger entry,
// or at the end. Returns the position it took.
std::size_t InsertText(std::vector<std::uint16_t>& list, std::uint16_t index);

// Removes `index`; returns the position it had, or nullopt when absent.
std::optional<std::size_t> RemoveText(std::vector<std::uint16_t>& list, std::uint16_t index);

// The export mark after a text was inserted at `position`: a mark at or
// beyond it moves to position - 1 (kNoExportMark when position is 0).
std::uint16_t ExportMarkAfterInsert(std::uint16_t mark, std::size_t position);

// The export mark after the text at `position` was removed.
std::uint16_t ExportMarkAfterRemove(std::uint16_t mark, std::size_t position);

// The on-disk block of a list: TextListSlots(list.size()) little-endian u16,
// zeros after the last entry.
std::vector<std::byte> EncodeTextList(std::span<const std::uint16_t> list);

// The first `count` entries of a block read from disk; `block` must hold
// at least 2 * count bytes.
std::vector<std::uint16_t> DecodeTextList(std::span<const std::byte> block, std::size_t count);

}  // namespace common
