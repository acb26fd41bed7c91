// kvix/board/termination.cpp: leaving through the standard exit (code 2)
// once a termination signal has been recorded.
#include "kvix/board/termination.h"

#include <cstdlib>

#include "kvix/board/exit_codes.h"
#include "platform/process/termination_signals.h"

namespace kvix::board {

void EndIfTerminationRequested() {
  if (platform::PendingTermination()) std::exit(kExitSessionEnded);
}

}  // namespace kvix::board
