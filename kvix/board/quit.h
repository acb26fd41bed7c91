// kvix/board/quit.h: the one way the board ends on purpose.
//
// Quit removes "KVIX.LCK" when this run created it, drains the output and
// lowers DTR when the line is to be hung up, restores the console, and ends the process with the code
// through the standard exit, so the exit handler runs when init installed it.
// A fatal report inside the exit handler itself ends the process at once
// (the lock still removed): exiting twice is undefined.
#pragma once

namespace kvix::board {

[[noreturn]] void Quit(int exitCode);

// A session the board ends on its own (a clock ran out) is logged as ended
// like one the caller ended; the start-up installs the session's note here, since
// the rooms that keep the clocks sit below it. Nothing is noted until then.
using SessionEndNote = void (*)();
void InstallSessionEndNote(SessionEndNote note);
void NoteSessionEnd();

// True while the exit handler runs.
bool ShuttingDown();
void SetShuttingDown();

}  // namespace kvix::board
