// kvix/admin/conference_creation.cpp: "Skapa möte": the privilege check, the
// free number, the settings of the new conference, the counters of the
// system record and of the creator, and the way into the new conference.
#include "kvix/admin/conference_creation.h"

#include <string>

#include "common/conference_store.h"
#include "common/system_file.h"
#include "kvix/admin/conference_settings_editor.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/reading/conference_navigation.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/std_message.h"

namespace kvix::admin {
namespace {

constexpr int kNoCreateRight = 14;
constexpr int kNoRoomForConference = 4;

}  // namespace

std::optional<std::uint16_t> FreeConferenceNumber() {
  for (std::uint16_t n = common::kFirstConference; n <= common::kLastConference; ++n) {
    if (!board::Board().names.IsFree(n)) continue;
    common::ConferenceRecord record;
    if (board::BoardConferences().LoadConf(n, record, common::kConfRecord) != 0) continue;
    if (record.ConfFlags & common::kConfErased) return n;
  }
  return std::nullopt;
}

void CreateConfCommand(std::uint16_t) {
  board::CurrentUserState& me = board::CurrentUser();
  if (!common::HasPrivilege(me.user.record, common::Privilege::kCreateLocal)) {
    text::StdMessage(kNoCreateRight, true);
    return;
  }
  const std::optional<std::uint16_t> number = FreeConferenceNumber();
  if (!number) {
    text::StdMessage(kNoRoomForConference, true);
    return;
  }
  common::ConferenceRecord record;
  if (EditConfSettings(true, *number, record, board::Program().argBuffer) != 0) return;
  common::SystemRecord& system = board::Board().system.record;
  ++system.ConfCount;
  if (*number > system.TopConf) system.TopConf = *number;
  // The tosser numbers the areas it does not carry above TopConf; a new
  // conference of any type moves that border, so its list is built anew.
  system.SysFlags |= common::kSysRebuildAreas;
  common::SaveSystem(system, nullptr);
  ++me.user.record.ConfsCreated;
  me.user.UserDirty |= common::kUserChanged;
  terminal::OutNewline();
  reading::GoToConf(*number, false);
}

}  // namespace kvix::admin
