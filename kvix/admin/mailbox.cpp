// kvix/admin/mailbox.cpp: a free user number (free in the name table, its
// mailbox conference erased) and a new user's mailbox, which only its owner
// reads.
#include "kvix/admin/mailbox.h"

#include "common/conference_store.h"
#include "common/user_store.h"
#include "kvix/board/board_data.h"
#include "platform/time/clock.h"

namespace kvix::admin {
namespace {

constexpr std::uint8_t kNewConfDirty = 0x79;  // record and both lists, both lists to the end
constexpr std::uint8_t kMailboxRights = 6;    // "Lässkyddat": only the owner reads

}  // namespace

std::optional<std::uint16_t> FreeUserNumber() {
  common::ConferenceStore confs(board::Board().names);
  return common::FindFreeUserNumber(board::Board().names, [&](std::uint16_t n) {
    common::ConferenceRecord record;
    return confs.LoadConf(n, record, common::kConfRecord) == 0 && (record.ConfFlags & common::kConfErased) != 0;
  });
}

void CreateMailbox(std::uint16_t user) {
  common::ConferenceStore confs(board::Board().names);
  common::ConferenceRecord box;
  box.Created = platform::NowSeconds();
  box.ConfCharset = 1;
  box.Creator = user;
  box.TextLifeDays = 7;
  box.ConfLifeDays = 0;
  box.MinLevel = 1;
  box.MaxTexts = 10;
  box.DefaultRights = kMailboxRights;
  common::SetMemberBit(box, user, true);
  box.TextList.emplace();
  box.RightsList.emplace();
  box.ConfDirty = kNewConfDirty;
  confs.ucSaveConf(user, box, true);
}

}  // namespace kvix::admin
