// kvix/startup/main_loop.h: one run of the board, from the command line to
// the exit code the batch loop sees.
#pragma once

namespace kvix::startup {

// Returns the exit code of a run whose sessions ended normally (2); every
// other end leaves through Quit or the standard exit.
int RunBoard(int argc, char** argv);

}  // namespace kvix::startup
