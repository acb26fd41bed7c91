// kvix/session/screen_program.h: the program line of a text screen (^O A
// with a command string): the one place where a screen hands a program to
// the board's program runner, so the runner can grow (drop files, doors)
// without the screen language changing.
#pragma once

#include <string_view>

namespace kvix::session {

// Runs the command string for the caller (names from the system directory); the
// program's exit code, or -1 after the runner's message when it could not
// be run.
int RunScreenProgram(std::string_view commandString);

}  // namespace kvix::session
