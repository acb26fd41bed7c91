// common/text_list.cpp: inserting into and removing from a conference's
// ascending text list, with the export mark kept on the same texts, and the
// list's coding in blocks of 16 slots.
#include "common/text_list.h"

#include <algorithm>
#include <cassert>

#include "platform/file/byte_order.h"

namespace common {

// Keeps a vector of text indices ascending and reports where each change happened. A caller passes
// that position, with the old mark, to the matching ExportMark function, so list and mark must be
// updated as a pair. An index equal to an existing one goes after it.
std::size_t InsertText(std::vector<std::uint16_t>& list, std::uint16_t index) {
  const auto at = std::upper_bound(list.begin(), list.end(), index);
  const auto position = static_cast<std::size_t>(at - list.begin());
  list.insert(at, index);
  return position;
}

std::optional<std::size_t> RemoveText(std::vector<std::uint16_t>& list, std::uint16_t index) {
  const auto at = std::find(list.begin(), list.end(), index);
  if (at == list.end()) return std::nullopt;
  const auto position = static_cast<std::size_t>(at - list.begin());
  list.erase(at);
  return position;
}

std::uint16_t ExportMarkAfterInsert(std::uint16_t mark, std::size_t position) {
  // With mark 5, an insert at 2 gives 1: the new text and those after it count as not exported.
  if (mark == kNoExportMark || mark < position) return mark;
  if (position == 0) return kNoExportMark;
  return static_cast<std::uint16_t>(position - 1);
}

std::uint16_t ExportMarkAfterRemove(std::uint16_t mark, std::size_t position) {
  if (mark == kNoExportMark || mark < position) return mark;
  // The covered texts slide down one place, so 5 becomes 4. Removing the only covered text leaves
  // no mark.
  return mark == 0 ? kNoExportMark : static_cast<std::uint16_t>(mark - 1);
}

std::vector<std::byte> EncodeTextList(std::span<const std::uint16_t> list) {
  // Zero-filling first gives the unused slots their value; an empty list still takes 16 slots.
  std::vector<std::byte> block(TextListSlots(list.size()) * 2, std::byte{0});
  for (std::size_t i = 0; i < list.size(); ++i) platform::PutU16(block, 2 * i, list[i]);
  return block;
}

std::vector<std::uint16_t> DecodeTextList(std::span<const std::byte> block, std::size_t count) {
  assert(block.size() >= 2 * count && "text list block shorter than its count");
  std::vector<std::uint16_t> list(count);
  for (std::size_t i = 0; i < count; ++i) list[i] = platform::GetU16(block, 2 * i);
  return list;
}

}  // namespace common
