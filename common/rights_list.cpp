// common/rights_list.cpp: finding and changing a user's entry in a rights list,
// and its coding in blocks of eight 3-byte entries. An entry equal to the
// conference's default rights is never kept.
#include "common/rights_list.h"

#include <algorithm>
#include <cassert>

#include "platform/file/byte_order.h"

namespace common {

namespace {

// Looks up, changes and codes a conference's exceptions from its default rights. Lookups are
// linear searches by user number, and the list is never sorted. ChangeRights works on the decoded
// list and tells the caller through its result whether the encoded block can stay where it is in
// the file.
auto FindEntry(std::span<const RightsEntry> list, std::uint16_t user) {
  return std::find_if(list.begin(), list.end(),
                      [user](const RightsEntry& e) { return e.user == user; });
}

}  // namespace

std::optional<std::uint8_t> FindRights(std::span<const RightsEntry> list, std::uint16_t user) {
  const auto at = FindEntry(list, user);
  if (at == list.end()) return std::nullopt;
  return at->rights;
}

RightsChange ChangeRights(std::vector<RightsEntry>& list, std::uint16_t user, std::uint8_t rights,
                          std::uint8_t defaultRights) {
  // Searches again instead of calling FindEntry, whose iterator is read-only and could not be used
  // to erase or assign.
  const auto at = std::find_if(list.begin(), list.end(),
                               [user](const RightsEntry& e) { return e.user == user; });
  if (at != list.end()) {
    if (at->rights == rights) return RightsChange::kNone;
    // Erasing keeps the order of the others. A shorter list still fits its old room, so kChanged
    // is enough.
    if (rights == defaultRights)
      list.erase(at);
    else
      at->rights = rights;
    return RightsChange::kChanged;
  }
  if (rights == defaultRights) return RightsChange::kNone;
  const std::size_t before = list.size();
  list.push_back({user, rights});
  // Only an append can need more room: going from 7 entries to 8 takes the list from 24 to 48
  // bytes.
  return OutgrowsRoom(before, list.size(), kRightsListBlock) ? RightsChange::kChangedMustMove
                                                              : RightsChange::kChanged;
}

std::vector<std::byte> EncodeRightsList(std::span<const RightsEntry> list) {
  // Sized by room, not by entry count, and zeroed, so the tail is written as zeros.
  std::vector<std::byte> block(RightsListBytes(list.size()), std::byte{0});
  for (std::size_t i = 0; i < list.size(); ++i) {
    platform::PutU16(block, kRightsEntrySize * i, list[i].user);
    platform::PutU8(block, kRightsEntrySize * i + 2, list[i].rights);
  }
  return block;
}

std::vector<RightsEntry> DecodeRightsList(std::span<const std::byte> block, std::size_t count) {
  // The count comes from the caller, as the block itself does not tell used entries from its zero
  // tail.
  assert(block.size() >= kRightsEntrySize * count && "rights block shorter than its count");
  std::vector<RightsEntry> list(count);
  for (std::size_t i = 0; i < count; ++i)
    list[i] = {platform::GetU16(block, kRightsEntrySize * i), platform::GetU8(block, kRightsEntrySize * i + 2)};
  return list;
}

}  // namespace common
