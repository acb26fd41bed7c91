// kvix/startup/external_commands.h: the sysop's own commands from
// "extcmd.cfg", read once at start-up (an error there ends the run with 33).
#pragma once

namespace kvix::startup {

void LoadExternalCommands();

}  // namespace kvix::startup
