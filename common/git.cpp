// common/git.cpp: the global index table in memory and its on-disk coding.
// GitFind searches binary over the entries in use only, so the free entries
// behind TextCount never take part in a lookup.
#include "common/git.h"

#include <cassert>

#include "platform/file/byte_order.h"

namespace common {

Git Git::Decode(std::span<const std::byte> bytes) {
  Git git(bytes.size() / kGitEntrySize);
  for (std::size_t i = 0; i < git.entries_.size(); ++i) git.entries_[i] = platform::GetU32(bytes, i * kGitEntrySize);
  return git;
}

std::vector<std::byte> Git::Encode() const { return EncodeRange(0, entries_.size()); }

std::vector<std::byte> Git::EncodeRange(std::size_t first, std::size_t count) const {
  assert(first + count <= entries_.size() && "range beyond the table");
  std::vector<std::byte> out(count * kGitEntrySize);
  for (std::size_t i = 0; i < count; ++i) platform::PutU32(out, i * kGitEntrySize, entries_[first + i]);
  return out;
}

void Git::Set(std::size_t index, std::uint32_t number, bool deleted) {
  assert((number & kGitDeleted) == 0 && "global numbers have 31 bits");
  entries_.at(index) = number | (deleted ? kGitDeleted : 0u);
}

GitEntry Git::GitNumber(std::size_t index) const {
  const std::uint32_t e = entries_.at(index);
  return {e & kGitNumberMask, (e & kGitDeleted) != 0};
}

std::optional<std::size_t> Git::GitFind(std::uint32_t number, std::size_t textCount) const {
  std::size_t lo = 0;
  std::size_t hi = textCount < entries_.size() ? textCount : entries_.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const std::uint32_t e = entries_[mid];
    const std::uint32_t n = e & kGitNumberMask;
    if (n == number) {
      if (e & kGitDeleted) return std::nullopt;
      return mid;
    }
    if (n < number) lo = mid + 1;
    else hi = mid;
  }
  return std::nullopt;
}

}  // namespace common
