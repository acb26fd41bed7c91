// kvix/parser/key_wait.cpp: the one wait for a key, with the clock checks
// run between sleeps; a lost line ends the program from here.
#include "kvix/parser/key_wait.h"

#include <cassert>

#include "kvix/parser/key_codes.h"
#include "kvix/parser/key_translation.h"
#include "kvix/terminal/process_output.h"

namespace kvix::parser {
namespace {

constexpr std::uint16_t kConsoleCtrlC = 3;
// The one extended console key HandleKey lets through while the console is locked: 100h plus scan
// code 25h.
constexpr std::uint16_t kAltK = 0x125;
constexpr std::uint8_t kDefaultIdleMinutes = 3;

bool IsExtendedKey(std::uint16_t key) { return key >= 0x100; }

}  // namespace

int KeyWait::GetKey() {
  assert(devices_ != nullptr && "the key wait needs its devices before the first prompt");
  terminal::OutputState& out = terminal::ProcessOutput().State();
  out.linesLeft = out.screenHeight;
  out.outputAborted = false;

  // The deadline is fixed once, ahead of the loop, so keys that are consumed inside this wait do
  // not push it back.
  std::uint8_t minutes = hooks_.idleMinutes ? hooks_.idleMinutes() : 0;
  if (minutes == 0) minutes = kDefaultIdleMinutes;
  const std::uint32_t idleDeadline = devices_->Now() + 60u * minutes;

  while (devices_->LineUp()) {
    const std::uint32_t now = devices_->Now();
    // lastClockCheck_ outlives the call, so fast typing cannot postpone the checks. It starts at
    // 0, which makes the first difference huge.
    if (now - lastClockCheck_ >= kClockCheckSeconds) {
      const bool warned = hooks_.clockChecks && hooks_.clockChecks(now, idleDeadline);
      lastClockCheck_ = now;
      if (warned) return kKeyRedraw;
    }
    if (const auto key = TakeArrivedKey()) return *key;
    WaitForInput(now);
  }
  const bool loggedIn = hooks_.userLoggedIn && hooks_.userLoggedIn();
  if (hooks_.endProgram) hooks_.endProgram(loggedIn ? 2 : 4);
  assert(false && "the end-program hook returned");
  return kKeyNone;
}

// One look at both sources; a key that is consumed (translated to 0, a
// dropped caller key, a console key the sysop handler took) keeps the wait
// going, so only keys to act on come back.
std::optional<int> KeyWait::TakeArrivedKey() {
  terminal::OutputState& out = terminal::ProcessOutput().State();
  while (devices_->LineCharWaiting()) {
    const auto c = devices_->ReadLineChar();
    if (!c) break;
    lastSource_ = KeySource::kLine;
    // The character has been read by now, so a switched-off caller's typing is dropped and does
    // not queue up for later.
    if (flags_.callerKeyboardOff) continue;
    if (const auto key = HandleKey(*c, KeySource::kLine)) return key;
  }
  while (devices_->ConsoleKeyWaiting()) {
    const auto k = devices_->ReadConsoleKey();
    if (!k) break;
    lastSource_ = KeySource::kConsole;
    // An optional holding kKeyNone is not the same as nullopt: it ends GetKey's loop, so the code
    // that waits wakes up and can see outputAborted.
    if (*k == kConsoleCtrlC && out.abortKeysOn) {
      out.outputAborted = true;
      plusCount_ = 0;
      return kKeyNone;
    }
    if (const auto key = HandleKey(*k, KeySource::kConsole)) return key;
  }
  if (out.abortKeysOn && devices_->AbortKeyArrived()) {
    out.outputAborted = true;
    return kKeyNone;
  }
  return std::nullopt;
}

std::optional<int> KeyWait::HandleKey(std::uint16_t key, KeySource source) {
  // Extended keys must branch off before the cast to one byte below, which would turn 125h into
  // 25h, a plain "%".
  if (source == KeySource::kConsole && IsExtendedKey(key)) {
    if (flags_.consoleLocked && key != kAltK) return std::nullopt;
    const int code = hooks_.consoleKeyHandler ? hooks_.consoleKeyHandler(key) : kKeyNone;
    if (code == kKeyNone) return std::nullopt;
    return code;
  }
  // Dropped ahead of TranslateKey, so a locked console cannot disturb a half-finished escape
  // sequence or prefix.
  if (source == KeySource::kConsole && flags_.consoleLocked) return std::nullopt;
  const int r = TranslateKey(static_cast<std::uint8_t>(key), source == KeySource::kConsole);
  if (r == kKeyNone) return std::nullopt;
  return CountPlus(r);
}

int KeyWait::CountPlus(int key) {
  if (key != '+') {
    plusCount_ = 0;
    return key;
  }
  // The NUL goes out before the third "+" is returned, and that "+" counts as the first of the
  // next group, so the fifth brings another NUL. Restarting at 0 would let the third, fourth and
  // fifth through as an unbroken "+++".
  if (++plusCount_ == 3) {
    devices_->SendLineByte(0);
    plusCount_ = 1;
  }
  return key;
}

void KeyWait::WaitForInput(std::uint32_t now) {
  const std::uint32_t since = now - lastClockCheck_;
  // With the last check at 1000 and now at 1045 the sleep is 15 seconds. The test keeps the
  // unsigned subtraction from wrapping.
  const std::uint32_t secondsToCheck = since >= kClockCheckSeconds ? 0 : kClockCheckSeconds - since;
  devices_->Wait(secondsToCheck * 1000u);
}

// Only looks and takes nothing; a waiting key may still be dropped or translated to nothing by
// GetKey.
int KeyWait::KeyWaiting() {
  if (devices_ == nullptr) return 0;
  if (devices_->LineCharWaiting()) return 1;
  if (devices_->ConsoleKeyWaiting()) return 2;
  return 0;
}

// Each skipped code starts a new GetKey, and with it a new inactivity deadline.
int KeyWait::WaitPlainKey() {
  while (true) {
    const int key = GetKey();
    if (key < 0x100) return key;
  }
}

KeyWait& ProcessKeyWait() {
  static KeyWait wait;
  return wait;
}

int GetKey() { return ProcessKeyWait().GetKey(); }
int KeyWaiting() { return ProcessKeyWait().KeyWaiting(); }
int WaitPlainKey() { return ProcessKeyWait().WaitPlainKey(); }

}  // namespace kvix::parser
