// common/conference_cache.cpp: the two slots of kept conferences. A slot is
// filled only from what was just read from or written to the files, so a hit
// never returns a record the files no longer hold.
#include "common/conference_cache.h"

#include <algorithm>

namespace common {

ConferenceCache::Slot* ConferenceCache::SlotOf(std::uint16_t number) {
  for (Slot& slot : slots_)
    if (slot.number == number) return &slot;
  return nullptr;
}

const ConferenceRecord* ConferenceCache::Find(std::uint16_t number) {
  Slot* slot = SlotOf(number);
  if (!slot) return nullptr;
  slot->lastUse = ++clock_;
  return &slot->record;
}

void ConferenceCache::Store(Slot& slot, std::uint16_t number, const ConferenceRecord& record) {
  const bool same = slot.number == number;
  std::optional<std::vector<std::uint16_t>> oldTexts;
  std::optional<std::vector<RightsEntry>> oldRights;
  if (same) {
    oldTexts = std::move(slot.record.TextList);
    oldRights = std::move(slot.record.RightsList);
  }
  slot.number = number;
  slot.record = record;
  slot.record.ConfDirty = 0;
  // A list the caller did not load is unchanged on disk, so the slot's copy
  // stays valid as long as the counts still agree.
  if (!slot.record.TextList && oldTexts && oldTexts->size() == record.ConfTexts)
    slot.record.TextList = std::move(oldTexts);
  if (!slot.record.RightsList && oldRights && oldRights->size() == record.RightsCount)
    slot.record.RightsList = std::move(oldRights);
  slot.lastUse = ++clock_;
}

void ConferenceCache::Keep(std::uint16_t number, const ConferenceRecord& record) {
  Slot* slot = SlotOf(number);
  if (!slot)
    slot = &*std::min_element(slots_.begin(), slots_.end(), [](const Slot& a, const Slot& b) {
      if (a.number.has_value() != b.number.has_value()) return !a.number.has_value();
      return a.lastUse < b.lastUse;
    });
  Store(*slot, number, record);
}

void ConferenceCache::Refresh(std::uint16_t number, const ConferenceRecord& record) {
  if (Slot* slot = SlotOf(number)) Store(*slot, number, record);
}

void ConferenceCache::Clear() {
  slots_ = {};
  clock_ = 0;
}

}  // namespace common
