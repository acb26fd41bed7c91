// platform/line/line.h: the board's serial line: open, speed, carrier, the
// caller's abort keys, draining and hanging up, with the results a FOSSIL
// session expects.
//
// States: no line (comPort 255: every operation is a silent no-op that
// succeeds; a console session lives here all its life) -> open (after
// OpenLine succeeded) -> carrier lost (carrierLost set by CheckCarrier,
// DrainOutput or SetDTR; only OpenLine clears it) -> closed (CloseLine).
//
// Invariants:
//  1. carrierLost implies outputAborted was set when the loss was seen.
//  2. No operation waits longer than the stall limit for a line that takes
//     no output and reports no progress: a dead line ends a wait, it never
//     hangs the board.
//
// The stdio kind is chosen for port N by "portN.kind = stdio" in "lined.cfg"
// or, for any port, by the environment variable KVIX_LINE=stdio; the line is
// then this program's standard input and output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/line/fossil_port.h"

namespace platform {

class Line {
 public:
  static constexpr std::uint16_t kSignature = FossilPort::kSignature;
  static constexpr std::uint8_t kNoLine = 255;
  static constexpr std::uint32_t kDefaultStallLimitMs = 30000;

  explicit Line(std::filesystem::path systemDir) : systemDir_(std::move(systemDir)) {}

  // Where the abort diagnostic ("\r\nAX = 1  DX = 0\r\n") goes: the local console.
  void SetConsoleSink(std::function<void(std::string_view)> sink) { console_ = std::move(sink); }
  void SetStallLimit(std::uint32_t milliseconds) { stallLimitMs_ = milliseconds; }

  // Port 1-based, 0 = console session. 1954h on success, else the driver's
  // reply (0: no driver serves the port); `FailureText` says why.
  std::uint16_t OpenLine(int port, std::uint32_t speed);
  void SetSpeed(std::uint32_t speed);  // 300..38400 by the table; others leave it
  std::size_t GetDriverInfo(std::span<std::byte> info);
  void SetFlowControl(std::uint8_t bits);
  void CloseLine();
  void SetDTR(bool on);
  int CheckCarrier();      // 1 carrier present (or no line), 0 lost
  int PeekChar();          // 0 nothing waiting, else character + 1
  std::uint8_t ReadChar(); // only after PeekChar reported one
  void SendRawChar(std::uint8_t ch);
  void WriteBlock(std::span<const std::byte> data);
  void DrainOutput();
  // The same, giving up after `ms` whatever the line does: for a last word
  // before a hang-up, which must not hold the hang-up back.
  void DrainOutputWithin(std::uint64_t ms);
  void FlushOutput();
  void Purge();
  int SetAbortKeys(bool on);  // 1 when an abort key was pending
  void Sleep(unsigned seconds);

  // State shared with the output layer.
  std::uint8_t ComPort() const { return comPort_; }
  bool CarrierLost() const { return carrierLost_; }
  bool OutputAborted() const { return outputAborted_; }
  void SetOutputAborted(bool on) { outputAborted_ = on; }
  bool AbortKeysOn() const { return abortKeysOn_; }
  bool BreakOnAbort() const { return breakOnAbort_; }
  void SetBreakOnAbort(bool on) { breakOnAbort_ = on; }

  const std::string& FailureText() const { return failure_; }
  // The open port (nullptr for no line): its descriptor for poll, the
  // caller's address and what the telnet client reported.
  FossilPort* Port() { return port_ ? &*port_ : nullptr; }
  // True for a call from the local machine (or the console session).
  bool LocalCaller();

 private:
  bool HasLine() const { return comPort_ != kNoLine && port_.has_value(); }
  bool AbortArrived();
  void ReportAbort();
  void MarkCarrierLost();
  Deadline StallDeadline() const { return Deadline::After(stallLimitMs_); }
  void DrainOutputBefore(const Deadline& giveUp);

  std::filesystem::path systemDir_;
  std::function<void(std::string_view)> console_;
  std::uint32_t stallLimitMs_ = kDefaultStallLimitMs;
  std::optional<FossilPort> port_;
  std::string failure_;
  std::uint8_t comPort_ = kNoLine;
  bool carrierLost_ = false;
  bool outputAborted_ = false;
  bool abortKeysOn_ = false;
  bool breakOnAbort_ = false;
};

// The FOSSIL function 00h byte of a speed (8N1), nullopt for speeds the
// table lacks (57600 and up leave the port as it is).
std::optional<std::uint8_t> SpeedCodeOf(std::uint32_t speed);
// The speed of a function 00h byte (its top three bits).
std::uint32_t SpeedOfCode(std::uint8_t code);

}  // namespace platform
