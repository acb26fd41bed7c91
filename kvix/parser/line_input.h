// kvix/parser/line_input.h: the board's key input as the output layer and
// the terminal dialogues see it (terminal::TerminalInput), and the wiring of
// the process key wait to the caller's line and the sysop's console.
#pragma once

#include "kvix/terminal/terminal_input.h"

namespace kvix::parser {

class LineInput : public terminal::TerminalInput {
 public:
  bool KeyWaiting() override;
  int GetKey() override;
  int YesNo(std::string_view question, int defaultAnswer, int kind) override;
  int ChooseItem(std::span<const char* const> items, int defaultIndex, std::string_view label) override;
  int AskNumber(std::string_view prompt, int value) override;
  unsigned EditInt(unsigned current, unsigned lowest, unsigned highest, std::string_view prompt) override;
};

// Attaches the process key wait to the board's line and (when open) the
// local console, installs the session clocks, and gives the terminal output
// this input for its page pause. Safe to call again: it re-reads the console.
void AttachBoardInput();

}  // namespace kvix::parser
