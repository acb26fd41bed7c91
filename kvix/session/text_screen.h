// kvix/session/text_screen.h: the sysop's text screens shown with their
// whole control-code language: session values (^F), pauses and paging,
// abort keys, questions whose replies go into a reply file, branches on the
// user's level and on a menu choice, program lines, an end of the session
// with an errorlevel, and chains to another screen (^O).
//
// A screen is read byte by byte; characters from 32 up and ESC go to the
// caller through the output table unchanged (no page counting) and, when the
// session is echoed, to the console's ANSI reading. Carriage returns and the
// other control characters without a meaning are dropped; ^Z ends a screen.
//
// Reply files are named by the screen's author and live in the system
// directory: a name is taken relative to it, never absolute and never with
// "..", opened without following links; the caller's replies go in as text.
//
// Invariants after ShowScreen returns:
//  1. abortKeysOn is what it was at the call, outputAborted is clear, the
//     screen height is the saved one and the colour is slot 0.
//  2. No reply file and no menu choice outlive the display.
#pragma once

#include <string_view>

namespace kvix::session {

// 0 when shown, -1 when no file exists (with reportMissing noted on the
// console alone: "Can not find TXT\<name>.ASC").
int ShowScreen(std::string_view name, bool reportMissing);

// Makes ShowScreen the display every room's screens go through.
void InstallTextScreens();

}  // namespace kvix::session
