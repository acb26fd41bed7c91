// kvix/parser/clock_checks.h: the session's clocks as the key wait keeps
// them: the end of the session time, the inactivity deadline, and the
// warnings shortly before either runs out.
//
// Ending by a clock is an ordinary logout: the message in the error colour,
// "User %s logged off" in the log when somebody is logged in, and exit code 2
// through the board's exit path (the exit handler saves the session).
#pragma once

#include <cstdint>

namespace kvix::parser {

// True when a warning was shown (the key wait then returns its redraw code).
// Ends the program when a clock has run out.
bool ClockChecks(std::uint32_t now, std::uint32_t idleDeadline);

// Installs the board's hooks into the process key wait: these clock checks,
// the session user's idle minutes and login state, and the board's exit.
void InstallBoardKeyWaitHooks();

}  // namespace kvix::parser
