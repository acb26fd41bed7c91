// kvix/terminal/terminal_input.h: the key input the output layer needs (page
// pause) and the small dialogues of the terminal settings. The line-input
// module provides the real implementation.
//
// Contract (as the key-wait promises everywhere): GetKey, each time it starts
// to wait, sets the output's linesLeft to the session screen height and
// clears outputAborted; it returns 0 for "nothing to act on", 1-255 for an
// internal character, 100h and above for an editing code.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kvix::terminal {

class TerminalInput {
 public:
  virtual ~TerminalInput() = default;

  virtual bool KeyWaiting() = 0;
  virtual int GetKey() = 0;
  // kind 1: "Nej"/"Ja", kind 0: "Av"/"På". Returns 0 or 1.
  virtual int YesNo(std::string_view question, int defaultAnswer, int kind) = 0;
  // Returns the chosen 0-based index.
  virtual int ChooseItem(std::span<const char* const> items, int defaultIndex,
                         std::string_view label) = 0;
  // The number typed, or -1 for nothing or no number.
  virtual int AskNumber(std::string_view prompt, int value) = 0;
  virtual unsigned EditInt(unsigned current, unsigned lowest, unsigned highest,
                           std::string_view prompt) = 0;
};

}  // namespace kvix::terminal
