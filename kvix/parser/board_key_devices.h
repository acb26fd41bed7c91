// kvix/parser/board_key_devices.h: the key wait's devices in the running
// board: the caller's line (through the line library) and, when attached,
// the sysop's console keyboard; time is the calendar clock.
//
// Invariant: Wait sleeps in one poll over the line's input descriptor, the
// keyboard's and the termination signals' wake-up (a pending signal ends the
// program through the standard exit, code 2), never longer than asked, and
// returns at once when input is already buffered on either side. Without a
// line, the session lasts only while the console has a keyboard to read
// (LineUp).
#pragma once

#include "kvix/parser/key_wait.h"
#include "platform/console/console.h"
#include "platform/line/line.h"

namespace kvix::parser {

class BoardKeyDevices : public KeyDevices {
 public:
  explicit BoardKeyDevices(platform::Line& line) : line_(line) {}
  // The console whose keyboard is the second source (nullptr: none).
  void AttachConsole(platform::Console* console) { console_ = console; }

  bool LineUp() override;
  std::optional<std::uint8_t> ReadLineChar() override;
  bool LineCharWaiting() override;
  std::optional<std::uint16_t> ReadConsoleKey() override;
  bool ConsoleKeyWaiting() override;
  bool AbortKeyArrived() override;
  void SendLineByte(std::uint8_t byte) override;
  std::uint32_t Now() override;
  void Wait(std::uint32_t milliseconds) override;

 private:
  platform::Line& line_;
  platform::Console* console_ = nullptr;
};

}  // namespace kvix::parser
