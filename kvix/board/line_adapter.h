// kvix/board/line_adapter.h: the caller's line (BoardLine()) as the board's
// terminal output writes to it, and the attachment of the two.
//
// The output and the line each keep carrier and abort flags; they are kept in
// step here: a carrier the output finds gone is recorded in the line (through
// its own carrier check), a line that dropped answers "no carrier" to the
// output, and opening the line clears the output's flags as it clears its own.
// Invariants:
//  1. The output has this sink attached exactly while the line has a port.
//  2. No call waits longer than one short step; a line that has taken no
//     output for the stall limit, or takes none while the program has been
//     asked to end, counts as gone, so the output's write and drain loops
//     always come to an end.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "kvix/terminal/line_sink.h"
#include "platform/line/line.h"
#include "platform/time/deadline.h"

namespace kvix::board {

class LineAdapter : public kvix::terminal::LineSink {
 public:
  static constexpr std::uint32_t kWriteStepMs = 200;

  explicit LineAdapter(platform::Line& line) : line_(line) {}

  void SetStallLimit(std::uint32_t milliseconds) { stallLimitMs_ = milliseconds; }

  std::size_t Write(std::span<const std::uint8_t> bytes) override;
  bool CarrierPresent() override;
  bool WaitOutputEmpty(std::chrono::milliseconds within) override;
  std::uint16_t CheckAbortKeys(bool enable) override;
  void PurgeOutput() override;
  void PurgeInput() override;
  void SendBreak(std::chrono::milliseconds length) override;
  std::uint16_t Port() const override { return line_.ComPort(); }

 private:
  void NoteProgress() { stuckUntil_.reset(); }
  void NoteNoProgress();
  bool Stuck() const;

  platform::Line& line_;
  std::uint32_t stallLimitMs_ = platform::Line::kDefaultStallLimitMs;
  // Set at the first attempt that moved nothing since the last progress.
  std::optional<platform::Deadline> stuckUntil_;
  std::uint64_t lastPending_ = 0;
};

// The board's one adapter over BoardLine().
LineAdapter& BoardLineAdapter();

// After the line was opened: attaches it to the terminal output (or detaches
// it for a console session), clears the output's carrier and abort flags and
// switches the caller's abort keys on.
void ConnectLineToOutput();
// Before the line is closed.
void DisconnectLineFromOutput();

// True when the caller's line has dropped, as either side saw it.
bool CallerLineDropped();

}  // namespace kvix::board
