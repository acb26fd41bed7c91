// kvix/parser/board_key_devices.cpp: the running board's key devices, the
// caller's line and the sysop's keyboard, waited on together in one poll.
#include "kvix/parser/board_key_devices.h"

#include <array>
#include <cstdint>

#include "kvix/board/termination.h"
#include "platform/process/termination_signals.h"
#include "platform/time/clock.h"
#include "platform/time/wait.h"

namespace kvix::parser {

// A console session whose console has no terminal (output sent to a file, a
// service manager, a terminal that went away) has nobody who could ever type:
// waiting would hold the board and its lock for good. It ends like a call
// whose carrier is lost, so the key wait exits 4 before login and 2 after,
// and the exit handler saves the session as after any call.
bool BoardKeyDevices::LineUp() {
  if (line_.Port() == nullptr) return console_ != nullptr && console_->keyboardFd() >= 0;
  return line_.CheckCarrier() == 1;
}

bool BoardKeyDevices::LineCharWaiting() { return line_.PeekChar() != 0; }

std::optional<std::uint8_t> BoardKeyDevices::ReadLineChar() {
  if (line_.PeekChar() == 0) return std::nullopt;
  return line_.ReadChar();
}

bool BoardKeyDevices::ConsoleKeyWaiting() { return console_ != nullptr && console_->KeyWaiting(); }

std::optional<std::uint16_t> BoardKeyDevices::ReadConsoleKey() {
  if (console_ == nullptr) return std::nullopt;
  return console_->ReadKey(0);
}

bool BoardKeyDevices::AbortKeyArrived() {
  platform::FossilPort* port = line_.Port();
  return port != nullptr && port->AbortCheck(true);
}

void BoardKeyDevices::SendLineByte(std::uint8_t byte) { line_.SendRawChar(byte); }

std::uint32_t BoardKeyDevices::Now() { return platform::NowSeconds(); }

// A termination signal ends the board from inside the wait: the prompt it
// interrupts would otherwise hold the session until the next key or clock
// check, and the exit handler saves the user as after any ended call.
void BoardKeyDevices::Wait(std::uint32_t milliseconds) {
  board::EndIfTerminationRequested();
  std::array<platform::WaitEntry, 3> entries{};
  entries[2].fd = platform::TerminationWakeFd();
  entries[2].read = true;
  platform::FossilPort* port = line_.Port();
  if (port != nullptr) {
    if (port->HasInput()) return;
    entries[0].fd = port->InputDescriptor();
    entries[0].read = true;
  }
  std::uint32_t limit = milliseconds;
  if (console_ != nullptr) {
    entries[1].fd = console_->keyboardFd();
    entries[1].read = true;
    const int keyboardLimit = console_->KeyboardTimeoutMs();
    if (keyboardLimit >= 0 && static_cast<std::uint32_t>(keyboardLimit) < limit)
      limit = static_cast<std::uint32_t>(keyboardLimit);
  }
  platform::WaitFor(entries, platform::Deadline::After(limit));
  board::EndIfTerminationRequested();
}

}  // namespace kvix::parser
