// kvix/external/call_program.h: running an outside program for the session
// from a command string ("DOOR.EXE *U *T", "/usr/games/arithmetic", "*C*S*!"):
// the string is read (kvix/external/command_string.h), the drop files it
// asks for are written, and the program runs on a pseudo-terminal of its own
// whose bytes are relayed to and from the caller's line and echoed on the
// console.
//
// The order of a call: read the string (its messages on a fault); find the
// program (along the PATH the board started with when asked to, else
// relative to the system directory); drain the caller's output unless *H;
// save the session (unless *V) so the store on disk is complete while the
// program runs; note the time and the colour; write the drop files into the
// program's working directory; run it; charge no time with *!; bring the
// caller's colours back; end the session (exit code 2) if the carrier went,
// unless *-; the failure messages.
//
// Invariants:
//  1. No shell ever sees the string: the program found is executed by its
//     absolute path with the words of the string as its arguments.
//  2. The program's environment is built here, never inherited: PATH (the
//     board's at start), HOME and KVIX_DROPDIR (its working directory),
//     TERM, LANG, TZ (when the board has one), and the KVIX_* values of the
//     session (KVIX_USER, KVIX_USER_NUMBER, KVIX_REAL_NAME, KVIX_LEVEL,
//     KVIX_MINUTES_LEFT, KVIX_ARG, KVIX_PORT, KVIX_SPEED).
//  3. CallDOS gives every program a private working directory (0700) of its
//     own, where its drop files lie, and removes it afterwards; the board's
//     current directory stays the system directory.
//  4. A caller who drops the line, or whose time runs out, ends the program
//     (SIGHUP, then SIGKILL); a lost carrier then ends the session with
//     exit code 2 unless the string has *-.
#pragma once

#include <filesystem>
#include <string_view>

#include "kvix/external/split_name.h"

namespace kvix::external {

// The whole call with a private working directory. The program's exit code
// (0-255), or -1 when the string is faulty, the program was not found or
// could not be run (after the message).
int CallDOS(std::string_view commandString, bool searchPath);

// The same in a working directory the caller owns (the external editor's,
// where its files lie), along the PATH.
int CallProgram(std::string_view commandString, const std::filesystem::path& workDir);

// What saves the session before a program runs (the session's Logoff); set
// once by the start-up. Without one nothing is saved.
void InstallSessionSave(void (*save)());

}  // namespace kvix::external
