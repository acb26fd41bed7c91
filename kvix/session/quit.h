// kvix/session/quit.h: the one way the board ends on purpose.
//
// Quit removes "KVIX.LCK" when this run created it, drains the output and
// lowers DTR when the line is to be hung up, restores the console, and ends the process with the code
// through the standard exit, so the exit handler runs when init installed it.
// A fatal report inside the exit handler itself ends the process at once
// (the lock still removed): exiting twice is undefined.
#pragma once

namespace kvix::session {

[[noreturn]] void Quit(int exitCode);

// True while the exit handler runs.
bool ShuttingDown();
void SetShuttingDown();

}  // namespace kvix::session
