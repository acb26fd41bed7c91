// kvix/board/termination.cpp
#include "kvix/board/termination.h"

#include <cstdlib>

#include "kvix/board/exit_codes.h"
#include "platform/process/termination_signals.h"

namespace kvix::board {

void EndIfTerminationRequested() {
  if (platform::PendingTermination()) std::exit(kExitSessionEnded);
}

}  // namespace kvix::board
