// tools/setup_command.h: the command line of kvixsetup.
//   kvixsetup init DIR [--git-capacity N]
//   kvixsetup show DIR
//   kvixsetup set DIR KEY VALUE
//   kvixsetup apply DIR FILE
//   kvixsetup check DIR
//   kvixsetup passwd DIR USER [--clear]   USER a number or a full name; the
//       new password comes from standard input (twice without echo when it
//       is a terminal), never from the command line
//   kvixsetup maint DIR [--dry-run]   expires texts and users and compacts
//       the store (tools/maint_run.h); --dry-run only reports
//   kvixsetup nodelist DIR FILE...   compiles nodelists and pointlists for
//       the board's address lookup (tools/nodelist_compiler.h)
//   kvixsetup conf add DIR NAME [KEY=VALUE ...]   a new conference
//   kvixsetup conf delete DIR N   deletes one (tools/conference_command.h)
// Exit codes: 0 done, 1 refused or failed (nothing written), 2 usage.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tools {

int RunSetup(std::span<const std::string_view> args, std::string& out, std::string& err);

}  // namespace tools
