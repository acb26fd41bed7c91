// kvix/board/console_ansi.h: the ANSI colour and cursor sequences of a text
// screen as the sysop's console shows them. The caller's terminal gets the
// screen's bytes unchanged; the console, which is a cell screen and not a
// terminal, acts on them here.
//
// Understood: ESC "[" parameters final, where parameters are digits and ";"
// (at most 24 characters; more, and what was collected is shown as text).
// Finals: A B C D (up, down, right, left by the number, default 1, kept
// inside the window), H and f (row;column, default 1), J (0 to the end of the
// window, 2 the whole window), K (to the end of the line), m (0 attribute 7,
// 1 bright, 5 blink, 30-37 and 40-47 in the ANSI colour order), s and u
// (save and restore the cursor). Any other final ends the sequence without
// effect. An ESC not followed by "[" is shown as it is, with the character
// after it.
// Invariant: between two calls the interpreter is either in plain text or
// part way through one sequence, which the next byte continues.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console/window_layer.h"

namespace kvix::board {

class ConsoleAnsi {
 public:
  // One byte of the screen into the active window of `windows`.
  void Put(platform::WindowLayer& windows, std::uint8_t c);
  // The screen has ended: plain text again, the normal attribute.
  void Reset(platform::WindowLayer& windows);

 private:
  enum class State : std::uint8_t { kText, kEscape, kParameters };
  static constexpr std::size_t kParameterLimit = 24;

  void Act(platform::WindowLayer& windows, char final);
  void ShowCollected(platform::WindowLayer& windows);

  State state_ = State::kText;
  std::string parameters_;
  int savedColumn_ = 1, savedRow_ = 1;
};

// The process's interpreter for the screen echo on the local console; does
// nothing while no console is open or the session is not echoed there.
void EchoScreenByte(std::uint8_t c);
void EndScreenEcho();

}  // namespace kvix::board
