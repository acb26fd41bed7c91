// common/git.h: the global index table behind the system record.
// Entry i belongs to the text with index i (record i of "dat/msghdr.dat");
// bits 0-30 hold its global number, bit 31 marks it deleted.
// Invariants:
//  1. The table has exactly GitCapacity entries; only 0 .. TextCount - 1 are in use.
//  2. Global numbers of the entries in use rise strictly with the index, start
//     at 1 and are never reused, so GitFind can search binary.
//  3. On disk it is 4 x capacity bytes, little-endian, at offset 2283 of
//     "dat/system.dat"; a full 65535-entry table is 262140 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace common {

inline constexpr std::uint32_t kGitDeleted = 0x80000000u;
inline constexpr std::uint32_t kGitNumberMask = 0x7FFFFFFFu;
inline constexpr std::size_t kGitEntrySize = 4;

struct GitEntry {
  std::uint32_t number;  // the global number the users see
  bool deleted;
};

class Git {
 public:
  Git() = default;
  explicit Git(std::size_t capacity) : entries_(capacity, 0) {}

  // bytes.size() / 4 entries.
  static Git Decode(std::span<const std::byte> bytes);
  std::vector<std::byte> Encode() const;
  // Bytes of the entries first .. first + count - 1, for writing part of the table.
  std::vector<std::byte> EncodeRange(std::size_t first, std::size_t count) const;

  std::size_t Capacity() const { return entries_.size(); }
  std::size_t ByteSize() const { return entries_.size() * kGitEntrySize; }

  std::uint32_t Raw(std::size_t index) const { return entries_.at(index); }
  void SetRaw(std::size_t index, std::uint32_t value) { entries_.at(index) = value; }
  void Set(std::size_t index, std::uint32_t number, bool deleted = false);
  void MarkDeleted(std::size_t index) { entries_.at(index) |= kGitDeleted; }

  GitEntry GitNumber(std::size_t index) const;
  // Binary search over entries 0 .. textCount - 1 on bits 0-30: the index of
  // the text with that number, nullopt when there is none or it is deleted.
  std::optional<std::size_t> GitFind(std::uint32_t number, std::size_t textCount) const;

 private:
  std::vector<std::uint32_t> entries_;
};

}  // namespace common
