// kvix/session/logoff.cpp
#include "kvix/session/logoff.h"

#include "common/lock_files.h"
#include "common/session_log.h"
#include "common/system_file.h"
#include "common/user_store.h"
#include "kvix/reading/board_store.h"
#include "kvix/reading/reading_state.h"
#include "kvix/reading/session_tables.h"
#include "kvix/session/board_data.h"
#include "kvix/session/current_user.h"
#include "kvix/session/program_settings.h"
#include "kvix/session/session_loop.h"
#include "platform/time/clock.h"

namespace kvix::session {
namespace {

void SettleReadMarks(common::User& user) {
  if (!user.readBits) return;
  reading::ReadingState& r = reading::Reading();
  if (common::HasUserFlag(user.record, common::UserFlag::kResetRead)) {
    user.readBits->ClearAll();
  } else {
    for (std::uint16_t index : r.keepUnread) user.readBits->ClearRead(index);
  }
  r.keepUnread.clear();
}

}  // namespace

void LogoffUser(bool ends) {
  CurrentUserState& who = CurrentUser();
  if (who.number == 0) return;
  const std::uint32_t now = platform::NowSeconds();
  common::User& user = who.user;
  const SessionValues& s = Session();
  if (ends) {
    SettleReadMarks(user);
    user.record.LastOn = now;
    if (now > s.sessionStart) user.record.TimeOn += now - s.sessionStart;
    user.UserDirty |= common::kUserChanged;
  }
  common::SaveUser(who.number, user, ends);
  common::SaveSystem(Board().system.record, &Board().system.git);
  reading::SessionTables& t = reading::Tables();
  if (t.currentConf != 0) reading::BoardConferences().ucSaveConf(t.currentConf, t.current, ends);
  if (!ends) return;
  common::RewriteLastSessionLog(common::LogoutRecord(
      s.sessionStart, who.number, now, Program().lineSpeed, user.record.TextsRead, s.textsReadAtLogin,
      user.record.TextsWritten, s.textsWrittenAtLogin));
  t.currentConf = 0;
  ClearCurrentUser();
}

void Logoff(bool ends) {
  LogoffUser(ends);
  if (Board().textFiles) {
    CloseTextStore();
    OpenTextStore();
  }
  common::ClearDirty();
}

}  // namespace kvix::session
