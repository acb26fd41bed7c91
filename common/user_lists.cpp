// common/user_lists.cpp: the stored form of the membership and marked lists.
// Lists are written zero-filled to their block room; a stored list shorter
// than its count decodes to the entries that are there.
#include "common/user_lists.h"

#include <algorithm>

#include "platform/file/byte_order.h"

namespace common {

std::vector<std::byte> EncodeUserList(std::span<const std::uint16_t> list, std::size_t block) {
  // Zero-filled, so the free slots never carry leftovers of an older list.
  std::vector<std::byte> bytes(BlockRoom(list.size(), block) * 2, std::byte{0});
  for (std::size_t i = 0; i < list.size(); ++i) platform::PutU16(bytes, 2 * i, list[i]);
  return bytes;
}

std::vector<std::uint16_t> DecodeUserList(std::span<const std::byte> bytes, std::size_t count) {
  const std::size_t present = std::min(count, bytes.size() / 2);
  std::vector<std::uint16_t> list(present);
  for (std::size_t i = 0; i < present; ++i) list[i] = platform::GetU16(bytes, 2 * i);
  return list;
}

std::optional<std::size_t> FindEntry(std::span<const std::uint16_t> list, std::uint16_t entry) {
  const auto it = std::find(list.begin(), list.end(), entry);
  if (it == list.end()) return std::nullopt;
  return static_cast<std::size_t>(it - list.begin());
}

}  // namespace common
