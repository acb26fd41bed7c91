// kvix/external/external_commands.h: the sysop's own commands of
// "extcmd.cfg" put into the command table, and their routine: each shows the
// text screen "EXTERN" followed by its number, which does the work (asks,
// writes drop files, runs programs through its program lines).
//
// Invariants after LoadExternalCommands returns:
//  1. Without the file, or with comments only, the table and the groups are
//     as they were; with the group line, group 8 carries its names.
//  2. Each command of the file is one external row in file order: its
//     number as `arg`, its level, any argument, this routine.
//  3. A faulty line was reported as "%%% Error in extcmd.cfg, line <n>."
//     and the run ended with exit code 33 (group 8 and the row emptied).
#pragma once

#include <cstdint>

namespace kvix::external {

// Reads "extcmd.cfg" of the current (system) directory, whatever its case.
void LoadExternalCommands();

// The external rows' routine: "EXTERN<arg>", a missing screen noted.
void ExternalCommandCommand(std::uint16_t arg);

}  // namespace kvix::external
