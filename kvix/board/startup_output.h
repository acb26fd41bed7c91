// kvix/board/startup_output.h: where the start-up and exit paths show their
// messages: through the terminal output (to the caller once the line is open,
// and echoed on the console's main window), and on the terminal the board was
// started from, so they outlast the console.
//
// Invariants:
//  1. Every text reaches the sysop exactly once as plain text on standard
//     output: at once while no console holds the terminal, else when the
//     console gives it back (the console's screen goes with it). Standard
//     output that is the caller's line (the stdio kind) gets nothing this way.
//  2. Once the carrier is lost the caller gets nothing more, but the console
//     still shows the text.
#pragma once

#include <string_view>

namespace kvix::board {

// Shows the text as it is (its own line ends).
void ShowStartupText(std::string_view text);
// Shows the text and a newline when it has none of its own at the end.
void ShowStartupLine(std::string_view text);
// On the sysop's side only, never to the caller ("Carrier lost.").
void ShowLocalText(std::string_view text);
// A report of the store layer: in the error colour (slot 3), the colour
// selected before restored afterwards.
void ShowReport(std::string_view text);

// Called once the console has given the terminal back: the texts shown while
// it held the terminal, in their order.
void ShowHeldStartupText();

}  // namespace kvix::board
