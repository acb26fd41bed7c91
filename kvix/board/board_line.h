// kvix/board/board_line.h: the caller's line of this run, opened by init
// and closed by the exit handler; a console session keeps it without a port.
#pragma once

#include "platform/line/line.h"

namespace kvix::board {

// Created on first use for the current directory, which is the system
// directory from the command line on (the driver's sockets live there).
platform::Line& BoardLine();

// True while the open line is this program's own standard input and output
// (the stdio kind): standard output then belongs to the caller.
bool LineIsStandardOutput();

}  // namespace kvix::board
