// kvix/session/termination.cpp
#include "kvix/session/termination.h"

#include <cstdlib>

#include "kvix/session/exit_codes.h"
#include "platform/process/termination_signals.h"

namespace kvix::session {

// Exits through std::exit when a termination is pending, so callers' local objects are not
// destroyed; otherwise returns.
void EndIfTerminationRequested() {
  if (platform::PendingTermination()) std::exit(kExitSessionEnded);
}

}  // namespace kvix::session
