// kvix/session/session_end.cpp: the bookkeeping of a session's end; each
// session's logoff is logged once, however it ends.
#include "kvix/session/session_end.h"

#include "common/lock_files.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_log.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/reading_state.h"
#include "kvix/board/session_tables.h"
#include "kvix/board/session_view.h"
#include "kvix/board/startup_output.h"
#include "kvix/session/logoff.h"
#include "kvix/session/session_loop.h"
#include "kvix/text/display_name.h"

namespace kvix::session {

// Does the bookkeeping shared by the ways a session can end. EndSession calls LogLoggedOff before
// LogoffUser, because LogoffUser clears the current user whose number the log line needs. The
// logoffLogged flag in Session() is set by both logging functions and stops LogLoggedOff from
// writing a second line; SessionBegin clears it for the next user.
void EndSession(bool clearDirty) {
  LogLoggedOff();
  LogoffUser(true);
  if (board::Board().textFiles) {
    board::CloseTextStore();
    board::OpenTextStore();
  }
  if (clearDirty) common::ClearDirty();
  board::CurrentView() = board::SessionView{};
}

void LogCarrierDrop() {
  // The number comes from the session view, not from CurrentUser; EndSession empties that view,
  // after which this does nothing.
  const std::uint16_t user = board::CurrentView().userNumber;
  if (user == 0) return;
  board::Log(board::kLogUser, "User %s logged off by dropping the carrier\r\n",
      text::NameOf(user, 0, false, "").c_str());
  Session().logoffLogged = true;
}

void LogLoggedOff() {
  const std::uint16_t user = board::CurrentUser().number;
  if (user == 0 || Session().logoffLogged) return;
  board::Log(board::kLogUser, "User %s logged off\r\n", text::NameOf(user, 0, false, "").c_str());
  Session().logoffLogged = true;
}

void ResetReadingState() {
  // For use after EndSession: LogoffUser still needs keepUnread and the current conference, which
  // belong to this state.
  board::ResetReadingSession();
  board::ResetSessionTables();
}

}  // namespace kvix::session
