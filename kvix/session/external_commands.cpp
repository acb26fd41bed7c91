// kvix/session/external_commands.cpp: the reader of "extcmd.cfg" is plugged
// in here; a board without it simply has no commands of its own.
#include "kvix/session/external_commands.h"

namespace kvix::session {

void LoadExternalCommands() {}

}  // namespace kvix::session
