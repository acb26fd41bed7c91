// common/read_counts.h: the session's per-conference text and read counts.
// nMsgs[c] is the number of texts in conference c and nRead[c] how many of
// them the session's user has read; nMsgs[c] == kCountUnknown means the pair
// has not been computed yet (the reading layer computes it on demand).
// Marking read or unread, and adding or removing texts, adjust only known
// counts, so an unknown count is never turned into a wrong known one.
#pragma once

#include <array>
#include <cstdint>

namespace common {

inline constexpr std::int32_t kCountUnknown = -1;

struct ReadCounts {
  std::array<std::int32_t, 769> nMsgs;
  std::array<std::int32_t, 769> nRead;

  ReadCounts() { Reset(); }
  // At every login: every count unknown.
  void Reset() {
    nMsgs.fill(kCountUnknown);
    nRead.fill(0);
  }
  bool IsKnown(std::uint16_t conf) const { return conf < nMsgs.size() && nMsgs[conf] != kCountUnknown; }
};

}  // namespace common
