// common/user.cpp: changes to a user in memory; SaveUser writes them.
#include "common/user.h"

#include <cassert>
#include <limits>

#include "common/user_lists.h"

namespace common {
namespace {

// Bits 0-13 of a receiver entry name the conference or mailbox.
constexpr std::uint16_t kReceiverNumberBits = 0x3FFF;

void RemoveAt(std::vector<std::uint16_t>& list, std::size_t position) {
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(position));
}

std::uint16_t CountOf(const std::vector<std::uint16_t>& list) {
  assert(list.size() <= std::numeric_limits<std::uint16_t>::max() && "list beyond its count field");
  return static_cast<std::uint16_t>(list.size());
}

void AdjustReadCounts(std::span<const std::uint16_t> receivers, std::int32_t delta,
                      ReadCounts& counts) {
  for (const std::uint16_t entry : receivers) {
    const std::uint16_t conf = entry & kReceiverNumberBits;
    if (counts.IsKnown(conf)) counts.nRead[conf] += delta;
  }
}

}  // namespace

std::optional<std::size_t> FindMember(const User& user, std::uint16_t conf) {
  assert(user.memberList && "membership list not loaded");
  return FindEntry(*user.memberList, conf);
}

void AddMember(User& user, std::uint16_t conf) {
  assert(user.memberList && "membership list not loaded");
  std::vector<std::uint16_t>& list = *user.memberList;
  const std::size_t before = list.size();
  list.push_back(conf);
  user.record.MemberCount = CountOf(list);
  // The room on disk was BlockRoom(before): a count that reaches the next
  // multiple of the block needs one more block than that.
  if (OutgrowsRoom(before, list.size(), kMemberListBlock)) user.UserDirty |= kMembersMove;
  user.UserDirty |= kUserChanged | kMembersChanged;
}

bool RemoveMember(User& user, std::uint16_t conf) {
  assert(user.memberList && "membership list not loaded");
  const std::optional<std::size_t> at = FindEntry(*user.memberList, conf);
  if (!at) return false;
  RemoveAt(*user.memberList, *at);
  user.record.MemberCount = CountOf(*user.memberList);
  user.UserDirty |= kUserChanged | kMembersChanged;
  return true;
}

std::optional<std::size_t> FindMarked(const User& user, std::uint16_t index) {
  assert(user.markedList && "marked list not loaded");
  return FindEntry(*user.markedList, index);
}

void AddMarked(User& user, std::uint16_t index) {
  assert(user.markedList && "marked list not loaded");
  std::vector<std::uint16_t>& list = *user.markedList;
  const std::size_t before = list.size();
  list.push_back(index);
  user.record.MarkedCount = CountOf(list);
  // An empty list has no place in the file yet (or gave it up when it was
  // emptied), so its first entry always goes to the end of the file.
  if (before == 0 || OutgrowsRoom(before, list.size(), kMarkedListBlock))
    user.MarkedDirty |= kMarkedMove;
  user.MarkedDirty |= kMarkedChanged;
  user.UserDirty |= kUserChanged;
}

bool RemoveMarked(User& user, std::uint16_t index) {
  assert(user.markedList && "marked list not loaded");
  const std::optional<std::size_t> at = FindEntry(*user.markedList, index);
  if (!at) return false;
  RemoveAt(*user.markedList, *at);
  user.record.MarkedCount = CountOf(*user.markedList);
  user.MarkedDirty |= kMarkedChanged;
  user.UserDirty |= kUserChanged;
  return true;
}

bool MarkRead(User& user, std::uint32_t index, std::span<const std::uint16_t> receivers,
              bool countIt, ReadCounts& counts) {
  assert(user.readBits && "read bitmap not loaded");
  if (!user.readBits->SetRead(index)) return false;
  if (countIt) ++user.record.TextsRead;
  AdjustReadCounts(receivers, +1, counts);
  user.UserDirty |= kUserChanged;
  return true;
}

bool MarkUnread(User& user, std::uint32_t index, std::span<const std::uint16_t> receivers,
                ReadCounts& counts) {
  assert(user.readBits && "read bitmap not loaded");
  if (!user.readBits->ClearRead(index)) return false;
  AdjustReadCounts(receivers, -1, counts);
  user.UserDirty |= kUserChanged;
  return true;
}

}  // namespace common
