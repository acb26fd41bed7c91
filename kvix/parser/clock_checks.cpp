// kvix/parser/clock_checks.cpp: the session time and inactivity checks the key
// wait runs. A deadline already passed counts as negative time left, so an
// expired clock always ends the session and never wraps into hours left.
#include "kvix/parser/clock_checks.h"

#include <cstdint>

#include "kvix/parser/key_wait.h"
#include "kvix/board/current_user.h"
#include "kvix/text/duration_text.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/quit.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/cp437_literal.h"

namespace kvix::parser {

using namespace platform::cp437_literals;

namespace {

// Stored times are unsigned; the distance to a deadline is signed so that a
// deadline already passed reads as negative, not as a huge time left.
std::int64_t SecondsLeft(std::uint32_t deadline, std::uint32_t now) {
  return static_cast<std::int64_t>(deadline) - static_cast<std::int64_t>(now);
}

[[noreturn]] void EndByClock(const char* message) {
  terminal::OutErrPrintf("%s", message);
  if (board::CurrentUser().number != 0) {
    board::NoteSessionEnd();
    board::Program().sessionState = 1;
  }
  // The message reaches the caller before the line is hung up.
  terminal::ProcessOutput().DrainOutput();
  board::Quit(2);
}

}  // namespace

bool ClockChecks(std::uint32_t now, std::uint32_t idleDeadline) {
  const std::int64_t sessionLeft = SecondsLeft(board::Program().sessionEnd, now);
  if (sessionLeft <= 0) EndByClock("\nDin systemtid är slut.\n\n"_cp437);
  const std::int64_t idleLeft = SecondsLeft(idleDeadline, now);
  if (idleLeft <= 0) EndByClock("\nLoggar ut dig pga inaktivitet.\n\n");
  if (ProcessKeyWait().Flags().chatActive) return false;
  if (idleLeft / 60 <= 2) terminal::Bell();
  if (sessionLeft / 60 > 5) return false;
  const int previous = terminal::CurrentColour();
  terminal::SetColour(terminal::kSlotWarning);
  terminal::OutPrintf("\n\nDin systemtid tar slut om %s.\n",
                      text::DurationText(static_cast<std::uint32_t>(sessionLeft), true).c_str());
  terminal::SetColour(previous);
  return true;
}

void InstallBoardKeyWaitHooks() {
  KeyWaitHooks& hooks = ProcessKeyWait().Hooks();
  hooks.clockChecks = ClockChecks;
  hooks.endProgram = [](int code) { board::Quit(code); };
  hooks.idleMinutes = [] { return board::CurrentUser().user.record.IdleMinutes; };
  hooks.userLoggedIn = [] { return board::CurrentUser().number != 0; };
}

}  // namespace kvix::parser
