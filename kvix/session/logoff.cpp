// kvix/session/logoff.cpp: writing a session back to the store: the user
// record, the system record and the current conference; at the session's
// end also the read marks, the time on and the session log entry.
#include "kvix/session/logoff.h"

#include "common/lock_files.h"
#include "common/session_log.h"
#include "common/system_file.h"
#include "common/user_store.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/reading_state.h"
#include "kvix/board/session_tables.h"
#include "kvix/session/session_loop.h"
#include "platform/time/clock.h"

namespace kvix::session {
namespace {

// Writes the logged-in user's session back to the store, with extra steps when the session ends.
// SettleReadMarks has to run before SaveUser because it changes the read bits that are then saved:
// with kResetRead set it clears all marks, otherwise only the texts in keepUnread become unread
// again. LogoffUser does nothing for user number 0, and Logoff adds the reopening of the text
// store and the removal of the dirty marker.
void SettleReadMarks(common::User& user) {
  if (!user.readBits) return;
  board::ReadingState& r = board::Reading();
  if (common::HasUserFlag(user.record, common::UserFlag::kResetRead)) {
    user.readBits->ClearAll();
  } else {
    for (std::uint16_t index : r.keepUnread) user.readBits->ClearRead(index);
  }
  r.keepUnread.clear();
}

}  // namespace

void LogoffUser(bool ends) {
  board::CurrentUserState& who = board::CurrentUser();
  if (who.number == 0) return;
  const std::uint32_t now = platform::NowSeconds();
  common::User& user = who.user;
  const SessionValues& s = Session();
  if (ends) {
    SettleReadMarks(user);
    user.record.LastOn = now;
    // Both times are unsigned, so a clock set back during the session would wrap to a huge value;
    // in that case TimeOn keeps its old total.
    if (now > s.sessionStart) user.record.TimeOn += now - s.sessionStart;
    user.UserDirty |= common::kUserChanged;
  }
  common::SaveUser(who.number, user, ends);
  common::SaveSystem(board::Board().system.record, &board::Board().system.git);
  board::SessionTables& t = board::Tables();
  if (t.currentConf != 0) board::BoardConferences().ucSaveConf(t.currentConf, t.current, ends);
  if (!ends) return;
  // Needs the user's number and text totals, so it comes before ClearCurrentUser; the totals at
  // login let the entry cover this session alone.
  common::RewriteLastSessionLog(common::LogoutRecord(
      s.sessionStart, who.number, now, board::Program().lineSpeed, user.record.TextsRead, s.textsReadAtLogin,
      user.record.TextsWritten, s.textsWrittenAtLogin));
  t.currentConf = 0;
  // From here the number is 0, so a second LogoffUser returns at its first check.
  board::ClearCurrentUser();
}

void Logoff(bool ends) {
  LogoffUser(ends);
  if (board::Board().textFiles) {
    board::CloseTextStore();
    board::OpenTextStore();
  }
  common::ClearDirty();
}

}  // namespace kvix::session
