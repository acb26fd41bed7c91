// kvix/startup/init.h: bringing the board from a parsed command line to a
// state in which a user can log in, and the exit handler that undoes it.
//
// Order (each failure ends the run with its message and exit code):
//   "dat/system.dat" exists (33) -> line opened (34) -> "KVIX.LCK" created
//   exclusively (38) -> driver information for a port (34) -> system record
//   read, checked and stamped, GIT read (33) -> flow control, break, safety
//   flags -> console window -> text store files open -> termination signals
//   -> exit handler installed -> name table -> "maint.lck" (33) ->
//   "dirty.lck" repair (3) -> external commands -> log banner.
// Before "KVIX.LCK" exists nothing of the store has been touched; until the
// exit handler is installed a failure ends through Quit, which removes the
// lock; from then on every end runs ShutDown exactly once.
// A "dirty.lck" left by an interrupted earlier run survives every end of this
// run except a finished repair, so the interruption is never forgotten.
#pragma once

namespace kvix::startup {

void init();

// The exit handler; runs once, whatever ends the program.
void ShutDown();

}  // namespace kvix::startup
