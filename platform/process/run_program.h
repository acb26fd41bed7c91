// platform/process/run_program.h: running another program and waiting for it.
//
// A program is executed directly (fork and execv), never through a shell: the
// words of a Command reach the program as they are, so no text inside them
// is ever parsed again. The program is found along the PATH this process was
// started with when the name has no "/", and only in its absolute entries (an
// empty entry, "." or a relative one would let the current directory or a
// planted file win); a DOS name ("HOOK.EXE", ".COM", ".BAT") is also found by
// its lower-case name without the extension.
// Invariants:
//  1. The child inherits the standard descriptors and nothing else that this
//     process opened with close-on-exec (all platform descriptors are).
//  2. RunProgram returns only after the child has ended: no zombie is left.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Command {
  std::string program;
  std::vector<std::string> args;  // argv[1..]
};

// The file that would run for `name`: "" when the name is not found.
std::optional<std::filesystem::path> FindProgram(std::string_view name);

// PATH as it was when this process started ("/usr/bin:/bin" without one):
// what a program started for a caller is given, whatever changed since.
const std::string& StartupPath();

// The program's exit code (0-255); -1 when it could not be run (not found,
// not executable) or ended by a signal.
int RunProgram(const Command& command);

// The same with `input` as the program's standard input (from an unnamed
// file, so a program that stops reading blocks nobody) and its standard
// output and error thrown away: for programs that take a document, such as
// a print command, whose words must not reach a caller's screen.
int RunProgramOnInput(const Command& command, std::string_view input);

}  // namespace platform
