// toss/plain_console.h: the tosser's console text made plain for a console
// that is no terminal (a pipe, a file, a service manager's journal), where
// nothing can be drawn again in place.
//
// The text comes in as the tosser writes it: CP437, CR LF line ends, a CR
// alone to draw a progress line again from its start, "|\-/" and a
// backspace for the spinner. It goes out as UTF-8 lines ending in LF.
// Invariants:
//  1. A line goes out when it ends (CR LF or LF, also split between two
//     writes), without its trailing blanks; an empty line stays a line.
//  2. A CR not followed by LF starts the line over: a line drawn again in
//     place goes out only as it last stood.
//  3. A backspace takes back the character before it on the line; the other
//     control codes but TAB are left out; every other byte becomes its glyph
//     in UTF-8.
//  4. Finish gives the unfinished line, if it holds more than blanks.
#pragma once

#include <string>
#include <string_view>

namespace toss {

class PlainConsole {
 public:
  // The lines this text finishes, ready to write.
  std::string Take(std::string_view cp437);
  std::string Finish();

 private:
  std::string EndLine();

  std::string line_;  // CP437, no control codes but TAB
  bool crPending_ = false;
};

}  // namespace toss
