// platform/console/terminal_mode.h: the one owner of the console terminal's
// mode. While it lives the terminal is raw (keys come byte by byte, no echo,
// no signals from Ctrl-C, no output processing), shows the console on the
// alternate screen, and gets back its saved mode however the program ends:
// by the destructor, by RestoreConsoleTerminal() on the fatal path, or by a
// handler for the signals that would otherwise kill the program with the
// terminal left raw.
// Invariants:
//  1. At most one TerminalMode exists at a time.
//  2. Restoring is idempotent and async-signal-safe: it writes a prepared
//     byte string and calls tcsetattr, nothing else.
//  3. Signal handlers are installed only for signals whose disposition is the
//     default, and the previous dispositions come back with the destructor.
#pragma once

namespace platform {

class TerminalMode {
 public:
  // fd must be a terminal; it stays owned by the caller and must outlive this.
  // entered() is false when the terminal's mode cannot be read or set; then
  // nothing was changed.
  TerminalMode(int fd, bool alternateScreen);
  bool entered() const { return entered_; }

  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;
  ~TerminalMode();

  // Gives the terminal back for a while (a child program runs on it) and
  // takes it again; after Resume the caller must redraw everything.
  void Suspend();
  [[nodiscard]] bool Resume();

  // Whether a console holds the terminal raw right now (false after
  // RestoreConsoleTerminal, so nothing is drawn on the given-back screen).
  static bool Held();

  // True once since the last call when the terminal's size has changed.
  static bool TakeResized();

 private:
  bool entered_ = false;
};

// Puts the console terminal back into the mode it had before the console
// took it. Safe in a signal handler and on the fatal path; does nothing when
// no console holds the terminal.
void RestoreConsoleTerminal() noexcept;

}  // namespace platform
