// tools/maint_plan.h: what a maintenance run will do to a store, decided
// before anything is written: which texts each conference lets go (by its
// `TextLifeDays` and `MaxTexts`), which texts are left without a receiver,
// which users have been away longer than their `LifeDays`, and where every
// kept text lands.
//
// Invariants of a plan:
//  1. A text is kept exactly when it is live in the GIT and still has a
//     receiver after the expiry; kept texts keep their order, so
//     `newIndex` rises with the old index and maps onto 0 .. kept - 1.
//  2. A conference only loses texts from its own list and its own
//     receiver entries; a text that another receiver still holds stays.
//  3. `lists` holds, for every conference record 0-768, its text list
//     after the expiry in old indices; deleted texts are dropped only when
//     the lists are written (their lists can name texts that are gone).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/conference_record.h"
#include "tools/maint_store_files.h"

namespace tools {

inline constexpr std::uint16_t kGoneText = 0xFFFF;
inline constexpr std::uint32_t kSecondsPerDay = 86400;

struct ConferenceExpiry {
  std::uint16_t conference;
  std::size_t byAge = 0;    // older than TextLifeDays
  std::size_t byCount = 0;  // the oldest beyond MaxTexts
};

struct MaintPlan {
  // Per old index: the receiver entries after the expiry (empty for a text
  // that is gone).
  std::vector<std::vector<std::uint16_t>> receivers;
  std::vector<std::uint16_t> newIndex;  // per old index; kGoneText for a text that goes
  std::vector<std::uint16_t> keptOld;   // old index of each new index
  std::vector<std::vector<std::uint16_t>> lists;  // per conference record 0-768
  std::vector<ConferenceExpiry> expired;          // conferences that let texts go
  std::size_t leftWithoutReceivers = 0;  // live texts deleted because none was left
  std::size_t deletedBefore = 0;         // texts already deleted in the GIT
  std::vector<std::uint16_t> deletedUsers;
};

// The plan for the store as it is at `now` (seconds since 1970). The store
// has passed the store check, so every count and position in it is sound.
MaintPlan PlanMaintenance(const MaintStoreFiles& store, std::uint32_t now);

// A conference's text list as stored (empty when it lies outside its file).
std::vector<std::uint16_t> StoredTextList(const MaintStoreFiles& store, const common::ConferenceRecord& c);

// The receiver entries of a header as stored (count 1-25 by the check).
std::vector<std::uint16_t> StoredReceivers(const MaintStoreFiles& store, std::size_t index);

}  // namespace tools
