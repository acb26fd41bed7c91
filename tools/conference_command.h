// tools/conference_command.h: kvixsetup's conference commands, so that a
// sysop can script a new board's conferences:
//   kvixsetup conf add DIR NAME [KEY=VALUE ...]   a new local conference at
//       the lowest free number, with the defaults the board gives a new one
//       (created by user 1), then the given conference keys without their
//       "conf.N." ("level=3", "echo.type=ECHO", "echo.tag=SWE.TEST"); the
//       new number is printed
//   kvixsetup conf delete DIR N   deletes conference N as the board does: the
//       name kept in parentheses, the record marked erased, the number never
//       free again, the obligatory and special conference settings that named
//       it cleared
// Both run under the settings lock, so never while the board or the tosser
// runs, and write nothing when any part is refused. Both ask the tosser to
// rebuild its area list. A conference that still holds texts is refused by
// delete: the board's own deletion deletes the texts that live only there.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tools {

// args: "add" or "delete" and their words; the exit code of RunSetup.
int ConferenceCommand(std::span<const std::string_view> args, std::string& out, std::string& err);

}  // namespace tools
