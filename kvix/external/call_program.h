// kvix/external/call_program.h: running an outside program for the session
// from a command string ("rnano MSGTMP", "DOOR.EXE *U *T"): the program's
// name, its command line, and "*" codes that put session values into it or
// choose options.
//
// The program's name ends at the first blank (it may be a path with "/");
// the command line is split into words at blanks and handed to the program
// as its arguments without any shell; a value a code inserts (a user's name
// with blanks in it) stays inside the word it stands in, so no text from a
// user ever becomes a second argument or a command.
//
// Codes: *! time not charged, *# user number, *& level, ** a "*", *- no
// carrier check afterwards, *A the command's argument, *B line speed, *E
// character set, *F first name, *H and *S accepted (the line stays open, no
// swapping is needed), *L the rest of the name, *N real name, *P port, *Q,
// *T minutes left, *U name, *V accepted. Others (among them the drop files
// *D, *G, *M) are refused with "Error in CallDOS, invalid format".
//
// Invariants:
//  1. After a call the current directory is the system directory again and
//     the caller's terminal colours are known again.
//  2. A caller who drops the line while the program runs ends the session
//     (exit code 2) unless the string has *-; the program is ended first.
//  3. The program's environment is built here (PATH, TERM for the caller's
//     terminal, HOME the work directory), never the board's own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvix/external/split_name.h"
#include "platform/process/run_program.h"

namespace kvix::external {

struct ParsedCall {
  platform::Command command;
  bool chargeTime = true;
  bool carrierCheck = true;
};

// The command string read against the session; nullopt after its message.
std::optional<ParsedCall> ParseCallString(std::string_view commandString);

// Runs the program in `workDir` on a terminal of its own, joined to the
// caller's line. The exit code, or -1 when it could not be run (after the
// message "Program %s").
int CallProgram(std::string_view commandString, const std::filesystem::path& workDir);

}  // namespace kvix::external
