// kvix/board/termination.h: SIGHUP, SIGTERM and SIGPIPE end the board the
// normal way. The signal is only recorded when it arrives; every wait of the
// board checks here and leaves through the standard exit with code 2 (the
// session has ended), so the exit handler saves and unlocks as after a call.
#pragma once

namespace kvix::board {

void EndIfTerminationRequested();

}  // namespace kvix::board
