// kvix/external/console_echo.h: the screen of a program run for the caller,
// echoed on the sysop's console as plain text: the program's control
// sequences (ANSI/VT100 escapes) are taken out, line ends and backspaces
// kept, so the console window shows what the caller types and reads
// without being driven by the program.
//
// State between calls: a sequence cut between two pieces of output is
// finished in the next piece, never shown half.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvix::external {

class ConsoleEcho {
 public:
  // The text of `output` with the control sequences removed.
  std::string Plain(std::string_view output);

 private:
  enum class State : std::uint8_t { kText, kEscape, kCsi, kCharset, kOsc };
  State state_ = State::kText;
};

}  // namespace kvix::external
