// hook/hook_console.h: the front end's screen and keyboard: a teletype
// screen (text scrolls up, a clear blanks it) on the sysop's console, and the
// keys typed there as PC key codes (F1 13Bh, Alt-X 12Dh).
// Invariant: output is code page 437 and shows at once; keys come out in the
// order typed, those queued with QueueKey after the console's own. With the
// copy to standard output on (the program has no terminal), every text goes
// there too as plain UTF-8 lines, so a script or a service manager learns
// why the front end stopped.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "platform/console/console.h"

namespace hook {

class HookConsole {
 public:
  // Takes the whole screen of `console` as one window.
  explicit HookConsole(platform::Console& console);

  void Print(std::string_view cp437);
  void Clear();
  void CopyToStandardOutput(bool on) { copyToStdout_ = on; }

  // A key typed, without waiting.
  std::optional<std::uint16_t> TakeKey();
  // Keys that reach the front end other than through the terminal (a
  // program driving it, the tests).
  void QueueKey(std::uint16_t key) { queued_.push_back(key); }

  // For one poll with the line: the keyboard's descriptor (-1: none) and the
  // longest that poll may sleep before TakeKey must look again.
  int KeyboardFd() const { return console_.keyboardFd(); }
  int KeyboardTimeoutMs() const;

  platform::Console& console() { return console_; }

 private:
  platform::Console& console_;
  std::deque<std::uint16_t> queued_;
  bool copyToStdout_ = false;
};

}  // namespace hook
