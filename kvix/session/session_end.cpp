// kvix/session/session_end.cpp
#include "kvix/session/session_end.h"

#include "common/lock_files.h"
#include "kvix/reading/reading_state.h"
#include "kvix/reading/session_tables.h"
#include "kvix/session/board_data.h"
#include "kvix/session/board_log.h"
#include "kvix/session/command_line.h"
#include "kvix/session/current_user.h"
#include "kvix/session/display_name.h"
#include "kvix/session/logoff.h"
#include "kvix/session/program_settings.h"
#include "kvix/session/session_loop.h"
#include "kvix/session/session_view.h"
#include "kvix/session/startup_output.h"

namespace kvix::session {

void EndSession(bool clearDirty) {
  LogLoggedOff();
  LogoffUser(true);
  if (Board().textFiles) {
    CloseTextStore();
    OpenTextStore();
  }
  if (clearDirty) common::ClearDirty();
  CurrentView() = SessionView{};
}

void LogCarrierDrop() {
  const std::uint16_t user = CurrentView().userNumber;
  if (user == 0) return;
  Log(kLogUser, "User %s logged off by dropping the carrier\r\n",
      NameOf(user, 0, false, "").c_str());
  Session().logoffLogged = true;
}

void LogLoggedOff() {
  const std::uint16_t user = CurrentUser().number;
  if (user == 0 || Session().logoffLogged) return;
  Log(kLogUser, "User %s logged off\r\n", NameOf(user, 0, false, "").c_str());
  Session().logoffLogged = true;
}

void ResetReadingState() {
  reading::ResetReadingSession();
  reading::ResetSessionTables();
}

}  // namespace kvix::session
