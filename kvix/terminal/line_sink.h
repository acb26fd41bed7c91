// kvix/terminal/line_sink.h: what the output layer needs from the caller's
// line. The start-up code adapts the real line (the driver library) to it;
// tests use a byte recorder.
//
// Contract for implementations:
//  1. Write offers bytes and returns how many the driver took, possibly 0.
//     It may wait for room, but only for a bounded time (it returns 0 then),
//     so the caller can look at the carrier between attempts.
//  2. Nothing here blocks without a time limit; a dead line answers at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kvix::terminal {

class LineSink {
 public:
  virtual ~LineSink() = default;

  virtual std::size_t Write(std::span<const std::uint8_t> bytes) = 0;
  virtual bool CarrierPresent() = 0;
  // True as soon as everything queued has been sent; false when `within`
  // passed first.
  virtual bool WaitOutputEmpty(std::chrono::milliseconds within) = 0;
  // Enables (or disables) Ctrl-C/Ctrl-K detection and returns the driver's
  // reply: non-zero when one of them arrived since the last check.
  virtual std::uint16_t CheckAbortKeys(bool enable) = 0;
  virtual void PurgeOutput() = 0;
  virtual void PurgeInput() = 0;
  // BREAK on the line for `length`, then back to normal.
  virtual void SendBreak(std::chrono::milliseconds length) = 0;
  // 0-based port number, quoted in the abort diagnostic.
  virtual std::uint16_t Port() const = 0;
};

}  // namespace kvix::terminal
