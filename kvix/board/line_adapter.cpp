// kvix/board/line_adapter.cpp: the terminal output's line sink on the
// caller's line; a caller who takes nothing is waited for up to the stall
// limit, and never once the program has been told to end.
#include "kvix/board/line_adapter.h"

#include "kvix/board/board_line.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/startup_output.h"
#include "kvix/terminal/process_output.h"
#include "platform/process/termination_signals.h"
#include "platform/time/delay.h"

namespace kvix::board {

std::size_t LineAdapter::Write(std::span<const std::uint8_t> bytes) {
  platform::FossilPort* port = line_.Port();
  if (port == nullptr || line_.CarrierLost() || bytes.empty()) return 0;
  const std::span<const std::byte> data = std::as_bytes(bytes);
  std::size_t taken = port->WriteBlock(data);
  if (taken == 0) {
    port->WaitWritable(platform::Deadline::After(kWriteStepMs));
    taken = port->WriteBlock(data);
  }
  if (taken > 0) {
    NoteProgress();
  } else {
    NoteNoProgress();
  }
  return taken;
}

void LineAdapter::NoteNoProgress() {
  if (!stuckUntil_) stuckUntil_ = platform::Deadline::After(stallLimitMs_);
}

// A caller that takes nothing is waited for up to the stall limit, but not
// once the program has been told to end: its exit path must not hang on it.
bool LineAdapter::Stuck() const {
  if (!stuckUntil_) return false;
  return stuckUntil_->Expired() || platform::PendingTermination().has_value();
}

bool LineAdapter::CarrierPresent() {
  if (Stuck()) return false;
  return line_.CheckCarrier() != 0;
}

bool LineAdapter::WaitOutputEmpty(std::chrono::milliseconds within) {
  platform::FossilPort* port = line_.Port();
  if (port == nullptr) return true;
  const auto ms = static_cast<std::uint64_t>(within.count() > 0 ? within.count() : 0);
  if (port->FlushOutput(platform::Deadline::After(ms))) {
    NoteProgress();
    lastPending_ = 0;
    return true;
  }
  const std::uint64_t pending = port->OutputPending();
  if (pending < lastPending_) {
    NoteProgress();
  } else {
    NoteNoProgress();
  }
  lastPending_ = pending;
  return false;
}

std::uint16_t LineAdapter::CheckAbortKeys(bool enable) {
  platform::FossilPort* port = line_.Port();
  if (port == nullptr) return 0;
  return port->AbortCheck(enable) ? 1 : 0;  // the driver's AX after an abort key
}

void LineAdapter::PurgeOutput() {
  if (platform::FossilPort* port = line_.Port()) port->PurgeOutput();
}

void LineAdapter::PurgeInput() {
  if (platform::FossilPort* port = line_.Port()) port->PurgeInput();
}

void LineAdapter::SendBreak(std::chrono::milliseconds length) {
  platform::FossilPort* port = line_.Port();
  if (port == nullptr) return;
  port->SetBreak(true);
  platform::Delay(static_cast<std::uint16_t>(std::min<long long>(length.count(), 0xFFFF)));
  port->SetBreak(false);
}

LineAdapter& BoardLineAdapter() {
  static LineAdapter adapter(BoardLine());
  return adapter;
}

void ConnectLineToOutput() {
  kvix::terminal::Output& out = kvix::terminal::ProcessOutput();
  out.State().carrierLost = false;
  out.State().outputAborted = false;
  BoardLine().SetConsoleSink([](std::string_view text) { ShowLocalText(text); });
  if (BoardLine().Port() == nullptr) {
    out.AttachLine(nullptr);
    return;
  }
  out.AttachLine(&BoardLineAdapter());
  out.SetAbortKeys(true);
}

void DisconnectLineFromOutput() { kvix::terminal::ProcessOutput().AttachLine(nullptr); }

bool CallerLineDropped() {
  if (Program().linePort == 0) return false;
  return BoardLine().CarrierLost() || kvix::terminal::ProcessOutput().State().carrierLost;
}

}  // namespace kvix::board
