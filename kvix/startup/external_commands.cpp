// kvix/startup/external_commands.cpp: the start-up's step that reads
// "extcmd.cfg" (kvix/external/external_commands.h); a board without the file
// simply has no commands of its own.
#include "kvix/startup/external_commands.h"

#include "kvix/external/external_commands.h"

namespace kvix::startup {

void LoadExternalCommands() { external::LoadExternalCommands(); }

}  // namespace kvix::startup
