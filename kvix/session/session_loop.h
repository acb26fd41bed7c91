// kvix/session/session_loop.h: one session at the main prompt, from the
// bookkeeping after login to the logout.
//
// One turn: RETURN's command is decided; the prompt shows that command's
// name (with the unread count when the user wants it) and "=" for a
// conference administrator, "-" otherwise; the typed line is read and acted
// on: "." ignores it, "#..." writes a letter, a number reads that text, "-"
// re-reads the commented text, "+" goes to the next conference, everything
// else is matched against the command table. Before and after every command
// the user's right to stand in the current conference is checked.
// Read-all mode runs RETURN's command turn after turn without prompt and
// without page pauses until nothing is left, the caller aborts, or the
// conference it was given has no news left.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvix::session {

struct SessionValues {
  std::uint32_t sessionStart = 0;
  std::uint32_t textsReadAtLogin = 0;
  std::uint32_t textsWrittenAtLogin = 0;
  bool readAllMode = false;
  std::uint16_t readAllConf = 0;
  // The session's "logged off" line is in the log (LogLoggedOff).
  bool logoffLogged = false;
};

SessionValues& Session();

// The start of every session, after the user's record is loaded.
void SessionBegin();
// The start-of-session steps and the loop, until sessionState is not 0.
void RunSessionLoop();
// One turn of the loop.
void SessionTurn();

// True when the user may read in the current conference; otherwise the user
// leaves it (when a member) and is taken to the mailbox.
bool CheckConfAccess();

void StartReadAll(std::uint16_t conference);
void StopReadAll();

// The reply to an unknown command: 0 is "Monkey + keyboard", 1-20 the
// nonsense replies; the typed line is shown as an argument, never as a format.
std::string NonsenseReply(int number, std::string_view typed);

}  // namespace kvix::session
