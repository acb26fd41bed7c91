// kvix/board/local_console.h: the sysop's console for one run of the board:
// taken at start-up, the main window over the status line, and the terminal
// given back however the program ends.
//
// The console is live (drawn on a terminal, keys read from it) when the
// board's standard output is a terminal and is not the caller's line (the
// stdio line kind); otherwise it is headless: the cells are kept the same,
// nothing is drawn, no key arrives. So `kvix >file` and a board started by a
// service manager run as they would at the sysop's screen.
// Invariants:
//  1. Between OpenConsoleWindow and RestoreConsole the terminal output echoes
//     into the console's active window (the main window unless another was
//     opened over it); before and after, nothing is echoed.
//  2. RestoreConsole runs at most once to effect: the status line cleared,
//     both windows closed, the terminal's own mode and screen back; every
//     later call does nothing.
#pragma once

#include "platform/console/console.h"

namespace kvix::board {

// Start-up step 12: takes the console and opens the main and status windows
// in the colours of slots 0 and 4 (the system record's tables must be in the
// terminal output by then).
void OpenConsoleWindow();
// The exit handler's and Quit's last look at the console.
void RestoreConsole();

// The console while it is open, else nullptr: for the key wait, the status
// line and the sysop's windows.
platform::Console* LocalConsole();
// True while a live console holds the terminal (its screen is not the
// sysop's own), so plain writes to standard output would not be seen.
bool ConsoleHoldsTerminal();

// Around a program that runs on the console's terminal (the front end, the
// sysop's shell): the terminal in its own mode meanwhile, then redrawn.
void SuspendConsole();
void ResumeConsole();

}  // namespace kvix::board
