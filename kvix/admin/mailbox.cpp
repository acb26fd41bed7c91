// kvix/admin/mailbox.cpp: a free user number (free in the name table, its
// mailbox conference erased) and a new user's mailbox, which only its owner
// reads.
#include "kvix/admin/mailbox.h"

#include "common/conference_store.h"
#include "common/user_store.h"
#include "kvix/admin/conference_settings_editor.h"
#include "kvix/board/board_data.h"

namespace kvix::admin {

std::optional<std::uint16_t> FreeUserNumber() {
  common::ConferenceStore confs(board::Board().names);
  return common::FindFreeUserNumber(board::Board().names, [&](std::uint16_t n) {
    common::ConferenceRecord record;
    return confs.LoadConf(n, record, common::kConfRecord) == 0 && (record.ConfFlags & common::kConfErased) != 0;
  });
}

// The conference settings routine gives a new mailbox its defaults and
// writes it without showing its menu.
void CreateMailbox(std::uint16_t user) {
  common::ConferenceRecord box;
  EditConfSettings(true, user, box, "");
}

}  // namespace kvix::admin
