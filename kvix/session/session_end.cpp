// kvix/session/session_end.cpp
//
// Login and the session loop come with their own modules; until they are
// wired in, a login greets the caller with the banner and the session ends at
// once as a normal logout, so the main loop and the exit codes are the real
// ones.
#include "kvix/session/session_end.h"

#include "common/lock_files.h"
#include "kvix/session/board_data.h"
#include "kvix/session/board_log.h"
#include "kvix/session/command_line.h"
#include "kvix/session/display_name.h"
#include "kvix/session/program_settings.h"
#include "kvix/session/session_view.h"
#include "kvix/session/startup_output.h"

namespace kvix::session {

void LoginUser() { ShowStartupText("\n" + VersionBannerText()); }

void RunSession() { Program().sessionState = 1; }

void EndSession(bool clearDirty) {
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
}

void ResetReadingState() {}

}  // namespace kvix::session
