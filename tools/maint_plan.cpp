// tools/maint_plan.cpp: deciding the expiry of texts and users. Texts go by
// conference, oldest first, and a text is deleted only when the last
// receiver has let it go; users go as the board deletes them.
#include "tools/maint_plan.h"

#include <algorithm>
#include <span>

#include "common/conference_record.h"
#include "common/list_block.h"
#include "common/text_header.h"
#include "common/text_list.h"
#include "common/user_record.h"
#include "platform/file/byte_order.h"

namespace tools {

namespace {

using common::TextHeader;

TextHeader HeaderFields(const MaintStoreFiles& store, std::size_t index) {
  TextHeader h;
  common::DecodeTextHeaderFields(
      std::span<const std::byte, common::kTextHeaderSize>(store.headers.data() + index * common::kTextHeaderSize,
                                                          common::kTextHeaderSize),
      h);
  return h;
}

// Nothing is range-checked here: callers ask HasConferenceRecord first.
common::ConferenceRecord Conference(const MaintStoreFiles& store, std::size_t number) {
  return common::DecodeConference(std::span<const std::byte, common::kConferenceRecordSize>(
      store.confHead.data() + number * common::kConferenceRecordSize, common::kConferenceRecordSize));
}

// Tests where the record ends, not where it starts, so a record cut short by the end of the file
// counts as missing.
bool HasConferenceRecord(const MaintStoreFiles& store, std::size_t number) {
  return (number + 1) * common::kConferenceRecordSize <= store.confHead.size();
}

bool IsExpiring(const MaintStoreFiles& store, std::uint16_t number) {
  const bool user = number >= common::kFirstUser && number <= store.system.TopUser;
  const bool conf = number >= common::kFirstConf && number <= store.system.TopConf;
  return user || conf;
}

// Removes the texts that conference `number` lets go from its list and
// from the texts' receivers.
void ExpireConference(const MaintStoreFiles& store, std::uint16_t number, std::uint32_t now,
                      MaintPlan& plan) {
  const common::ConferenceRecord c = Conference(store, number);
  // A deleted user's or conference's texts still age by its settings, and
  // this run marks such records erased; a never used record has no texts.
  if ((c.ConfFlags & common::kConfErased) && !store.names.IsErased(number)) return;
  std::vector<std::uint16_t>& list = plan.lists[number];
  const std::size_t textCount = store.system.TextCount;
  // `i < textCount` must come first, since a list can name an index that `receivers` has no slot
  // for. No receivers means that the text was deleted before, or that an earlier conference let go
  // of its last one.
  auto isLive = [&](std::uint16_t i) { return i < textCount && !plan.receivers[i].empty(); };
  // Widened before the product: 50000 days are 4,320,000,000 seconds, more than 32 bits hold.
  const std::uint64_t lifeSeconds = std::uint64_t{c.TextLifeDays} * kSecondsPerDay;
  ConferenceExpiry expiry{number};
  std::vector<bool> goes(list.size(), false);
  std::size_t stay = 0;
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (!isLive(list[k])) continue;
    const std::uint32_t arrived = HeaderFields(store, list[k]).Arrived;
    // `arrived < now` keeps a text dated in the future, whose unsigned difference would wrap to a
    // huge age. The limit itself still stays: with 30 days a text goes at 2,592,001 seconds, not
    // at 2,592,000.
    if (c.TextLifeDays != 0 && arrived < now && now - arrived > lifeSeconds) {
      goes[k] = true;
      ++expiry.byAge;
    } else {
      ++stay;
    }
  }
  // The list is in the order the texts arrived: the first ones are the oldest.
  for (std::size_t k = 0; c.MaxTexts != 0 && stay > c.MaxTexts && k < list.size(); ++k) {
    // Texts gone by age are not in `stay`. With MaxTexts 3 and five live texts, one of them too
    // old, `stay` is 4, so just the oldest remaining one goes here.
    if (goes[k] || !isLive(list[k])) continue;
    goes[k] = true;
    ++expiry.byCount;
    --stay;
  }
  if (expiry.byAge + expiry.byCount == 0) return;
  std::vector<std::uint16_t> kept;
  for (std::size_t k = 0; k < list.size(); ++k) {
    // Entries that are not live were never marked, so they stay in the list.
    if (!goes[k]) {
      kept.push_back(list[k]);
      continue;
    }
    std::vector<std::uint16_t>& rcv = plan.receivers[list[k]];
    std::erase_if(rcv, [&](std::uint16_t r) { return common::ReceiverNumber(r) == number; });
    // Later conferences find this text not live, so they don't count it again.
    if (rcv.empty()) ++plan.leftWithoutReceivers;
  }
  list = std::move(kept);
  plan.expired.push_back(expiry);
}

void ExpireUsers(const MaintStoreFiles& store, std::uint32_t now, MaintPlan& plan) {
  const std::size_t records = store.users.size() / common::kUserRecordSize;
  for (std::uint16_t u = common::kFirstUser; u <= store.system.TopUser && u < records; ++u) {
    if (!store.names.IsInUse(u)) continue;
    const common::UserRecord r = common::DecodeUser(
        std::span(store.users).subspan(std::size_t{u} * common::kUserRecordSize, common::kUserRecordSize));
    // Zero days means no limit, as TextLifeDays does for texts.
    if (r.LifeDays == 0) continue;
    // A user who never logged in has been away since being created.
    const std::uint32_t last = r.LastOn != 0 ? r.LastOn : r.Created;
    if (last < now && now - last > std::uint64_t{r.LifeDays} * kSecondsPerDay) plan.deletedUsers.push_back(u);
  }
}

}  // namespace

std::vector<std::uint16_t> StoredTextList(const MaintStoreFiles& store, const common::ConferenceRecord& c) {
  const std::size_t at = c.TextListPos;
  if (at + 2 * std::size_t{c.ConfTexts} > store.confMsg.size()) return {};
  return common::DecodeTextList(std::span(store.confMsg).subspan(at), c.ConfTexts);
}

// The first kHeaderReceivers entries lie in the header itself, the rest in the spill data from
// RcvSpillPos on, two bytes each. The count is capped at kMaxReceivers before either is read.
std::vector<std::uint16_t> StoredReceivers(const MaintStoreFiles& store, std::size_t index) {
  const TextHeader h = HeaderFields(store, index);
  const std::size_t count = std::min<std::size_t>(h.RcvCount, common::kMaxReceivers);
  std::vector<std::uint16_t> out(h.Rcv.begin(), h.Rcv.begin() + std::min(count, common::kHeaderReceivers));
  for (std::size_t k = common::kHeaderReceivers; k < count; ++k)
    out.push_back(platform::GetU16(store.rcvSpill, h.RcvSpillPos + 2 * (k - common::kHeaderReceivers)));
  return out;
}

// The order matters: receivers and lists are loaded before any conference expires, and new indices
// are given out after the last one, when it is settled which texts still have a receiver.
MaintPlan PlanMaintenance(const MaintStoreFiles& store, std::uint32_t now) {
  MaintPlan plan;
  const std::size_t textCount = store.system.TextCount;
  plan.receivers.resize(textCount);
  for (std::size_t i = 0; i < textCount; ++i) {
    if (store.git.GitNumber(i).deleted) {
      ++plan.deletedBefore;
      continue;
    }
    plan.receivers[i] = StoredReceivers(store, i);
  }
  plan.lists.resize(common::kNameCount);
  for (std::uint16_t n = 0; n < common::kNameCount && HasConferenceRecord(store, n); ++n)
    plan.lists[n] = StoredTextList(store, Conference(store, n));
  for (std::uint16_t n = 1; n < common::kNameCount && HasConferenceRecord(store, n); ++n)
    if (IsExpiring(store, n)) ExpireConference(store, n, now, plan);
  plan.newIndex.assign(textCount, kGoneText);
  for (std::size_t i = 0; i < textCount; ++i) {
    if (plan.receivers[i].empty()) continue;
    // The size before the push is the new index. If texts 1 and 3 of 0 to 4 are gone, keptOld is
    // 0, 2, 4 and newIndex is 0, gone, 1, gone, 2.
    plan.newIndex[i] = static_cast<std::uint16_t>(plan.keptOld.size());
    plan.keptOld.push_back(static_cast<std::uint16_t>(i));
  }
  // Adds just the user numbers: receivers and indices are settled by now, so this run does not
  // drop the texts in a mailbox because its user is deleted here.
  ExpireUsers(store, now, plan);
  return plan;
}

}  // namespace tools
