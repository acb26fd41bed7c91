// kvix/parser/key_wait.h: the one wait for a key, from the caller's line or
// the sysop's console, that keeps the session's clocks while it waits.
//
// Every prompt of the board waits here. While nothing arrives the wait sleeps
// in the devices' Wait (a poll on the line and the keyboard) until the next
// clock check is due, so an idle board costs no processor time.
// Invariants:
//  1. GetKey never returns while the line is up and nothing arrives; when the
//     line drops it ends the program (2 with a user logged in, else 4).
//  2. The clock checks run at most once per kClockCheckSeconds of the
//     devices' clock, and at once in the first wait of the process.
//  3. Every wait starts a fresh inactivity deadline: now + 60 x the user's
//     IdleMinutes (0 counts as 3).
//  4. The "+" counter sends one NUL after the third "+" in a row (the
//     traditional modem escape "+++" never reaches a modem as typed).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace kvix::parser {

inline constexpr std::uint32_t kClockCheckSeconds = 60;

// Where keys and time come from. The board uses the line and the console
// (board_key_devices.h); tests use scripted keys and a clock of their own.
class KeyDevices {
 public:
  virtual ~KeyDevices() = default;
  // Carrier present (always true for a console session).
  virtual bool LineUp() = 0;
  virtual std::optional<std::uint8_t> ReadLineChar() = 0;
  virtual bool LineCharWaiting() = 0;
  // A console key as the BIOS gives it (100h + scan code for extended keys).
  virtual std::optional<std::uint16_t> ReadConsoleKey() = 0;
  virtual bool ConsoleKeyWaiting() = 0;
  // The line driver saw Ctrl-C or Ctrl-K since the last call.
  virtual bool AbortKeyArrived() = 0;
  virtual void SendLineByte(std::uint8_t byte) = 0;
  // Seconds since 1970, the clock the session limits are kept in.
  virtual std::uint32_t Now() = 0;
  // Sleeps until input may have arrived or `milliseconds` have passed.
  virtual void Wait(std::uint32_t milliseconds) = 0;
};

enum class KeySource { kLine, kConsole };

// What the session around the wait decides.
struct KeyWaitHooks {
  // The clock checks of the session (clock_checks.h); true when a warning was
  // shown, so the caller redraws its prompt. May end the program.
  std::function<bool(std::uint32_t now, std::uint32_t idleDeadline)> clockChecks;
  // The sysop's extended console keys: 0 when consumed, else a key code.
  std::function<int(std::uint16_t key)> consoleKeyHandler;
  // Ends the program with the code; never returns.
  std::function<void(int code)> endProgram;
  // The session user's IdleMinutes and whether anybody is logged in.
  std::function<std::uint8_t()> idleMinutes;
  std::function<bool()> userLoggedIn;
};

struct KeyWaitFlags {
  bool callerKeyboardOff = false;  // the sysop switched the caller's keys off
  bool consoleLocked = false;      // only Alt-K passes from the console
  bool chatActive = false;         // a chat with the sysop is in progress
};

class KeyWait {
 public:
  void Attach(KeyDevices* devices) { devices_ = devices; }
  KeyDevices* Devices() const { return devices_; }
  void SetHooks(KeyWaitHooks hooks) { hooks_ = std::move(hooks); }
  KeyWaitHooks& Hooks() { return hooks_; }
  KeyWaitFlags& Flags() { return flags_; }

  int GetKey();
  // 1: a character from the line waits, else 2: a console key waits, else 0.
  int KeyWaiting();
  // The next key below 256; editing codes are skipped.
  int WaitPlainKey();

  KeySource LastSource() const { return lastSource_; }
  std::uint32_t LastClockCheck() const { return lastClockCheck_; }

 private:
  std::optional<int> TakeArrivedKey();
  std::optional<int> HandleKey(std::uint16_t key, KeySource source);
  int CountPlus(int key);
  void WaitForInput(std::uint32_t now);

  KeyDevices* devices_ = nullptr;
  KeyWaitHooks hooks_;
  KeyWaitFlags flags_;
  KeySource lastSource_ = KeySource::kLine;
  std::uint32_t lastClockCheck_ = 0;
  int plusCount_ = 0;
};

// The process's key wait, which the line editor and the dialogues use.
KeyWait& ProcessKeyWait();

int GetKey();
int KeyWaiting();
int WaitPlainKey();

}  // namespace kvix::parser
