// kvix/board/session_tables.h: where the user is and what the session
// knows about every conference: text and read counts, rights, kind, and the
// position in the membership list last entered through it.
//
// Invariants between any two calls:
//  1. currentConf == 0 (none) or 1-768; while it is not 0, `current` is its
//     record with text and rights lists loaded, and the store changes it in
//     place (common/store_session.h).
//  2. counts.nMsgs[c] == kCountUnknown until ComputeCounts(c) ran; a known
//     pair is kept right by every text operation of the store.
//  3. rights[c] == kRightsUnknown until computed; kind[c] is meaningful only
//     for a known count.
#pragma once

#include <array>
#include <cstdint>

#include "common/conference_record.h"
#include "common/read_counts.h"

namespace kvix::board {

inline constexpr std::uint8_t kRightsUnknown = 0x80;
inline constexpr std::uint8_t kKind7Bit = 0x80;  // added to the type: 7-bit conversion applies
inline constexpr std::size_t kNumbers = 769;

struct SessionTables {
  std::uint16_t currentConf = 0;
  common::ConferenceRecord current;
  common::ReadCounts counts;
  std::array<std::uint8_t, kNumbers> rights{};
  std::array<std::uint8_t, kNumbers> kind{};
  int membershipCursor = -1;

  SessionTables() { rights.fill(kRightsUnknown); }
  std::int32_t Unread(std::uint16_t c) const { return counts.nMsgs[c] - counts.nRead[c]; }
};

SessionTables& Tables();

// At every login: no conference, cursor -1, every count and right unknown.
void ResetSessionTables();

// Every count unknown again (after "endast" and after a deleted mailbox).
void ForgetCounts();

}  // namespace kvix::board
