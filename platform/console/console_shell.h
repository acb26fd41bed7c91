// platform/console/console_shell.h: the sysop's shell, run on the console's
// own terminal (never on the caller's line or its pseudo-terminal): the
// terminal is given back in its own mode for the shell's time and taken
// again and redrawn after it.
// Invariant: without a live console terminal nothing is run.
#pragma once

#include <optional>

#include "platform/console/console.h"

namespace platform {

// The shell of $SHELL (else /bin/sh) with the console's terminal as its
// standard input, output and error; its exit code, or nullopt when there is
// no terminal or the shell could not be started.
std::optional<int> RunShellOnConsole(Console& console);

}  // namespace platform
