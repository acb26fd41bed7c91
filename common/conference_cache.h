// common/conference_cache.h: the last two conferences loaded for keeping.
// Besides the session's current conference, the board keeps copies of the
// two conferences most recently loaded with kConfKeep, so that listings
// which walk the same conferences again read no files.
// Invariants between any two calls:
//  1. A slot's record and lists are equal to the files (every save writes
//     through first and then refreshes the slot).
//  2. A slot's list is present only when it was loaded or saved with it, and
//     then its size is the record's count.
//  3. Slots are ordered by use: a hit or a fill makes a slot the most recent,
//     a fill replaces the least recent.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "common/conference_record.h"

namespace common {

class ConferenceCache {
 public:
  static constexpr std::size_t kSlots = 2;

  // The cached copy of `number` (and marks it most recently used), or nullptr.
  const ConferenceRecord* Find(std::uint16_t number);

  // Keeps a copy of `record` with whatever lists it carries, replacing the
  // least recently used slot unless `number` is already cached (then lists
  // the copy lacks are kept from the slot, as they are still the files').
  void Keep(std::uint16_t number, const ConferenceRecord& record);

  // Refreshes the slot of `number`, if any, after a save; no slot is filled.
  void Refresh(std::uint16_t number, const ConferenceRecord& record);

  void Clear();

 private:
  struct Slot {
    std::optional<std::uint16_t> number;  // empty slot: none
    ConferenceRecord record;
    unsigned lastUse = 0;
  };
  Slot* SlotOf(std::uint16_t number);
  void Store(Slot& slot, std::uint16_t number, const ConferenceRecord& record);

  std::array<Slot, kSlots> slots_{};
  unsigned clock_ = 0;
};

}  // namespace common
