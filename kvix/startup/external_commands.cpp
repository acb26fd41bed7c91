// kvix/startup/external_commands.cpp: the reader of "extcmd.cfg" is plugged
// in here; a board without it simply has no commands of its own.
#include "kvix/startup/external_commands.h"

namespace kvix::startup {

void LoadExternalCommands() {}

}  // namespace kvix::startup
