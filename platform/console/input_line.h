// platform/console/input_line.h: one line read from standard input, with the
// terminal's echo off when it is a terminal (a password typed by the sysop).
// Invariants:
//  1. Echo comes back however the read ends: at the end of the line, at the
//     end of input, or on SIGINT, SIGTERM, SIGHUP or SIGQUIT, which then end
//     the program as they would have (the handler restores, then re-raises).
//  2. The text goes only into the caller's buffer, in place: it is never
//     copied elsewhere, so the caller can zero it when done.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

bool InputIsTerminal();

enum class InputLine {
  kRead,    // a line (perhaps empty) is in the buffer
  kEnd,     // end of input before any character
  kFailed,  // the read failed, or the terminal's mode could not be set
};

// Reads up to the end of the line ("\n"; a "\r" before it is dropped) into
// `line`, which is cleared first. At most `limit` characters are kept (the
// rest of the line is read and dropped), so the buffer never grows past the
// capacity reserved here. With `hidden` and a terminal, nothing typed is
// echoed but the Enter that ends the line.
InputLine ReadInputLine(std::string& line, std::size_t limit, bool hidden);

}  // namespace platform
