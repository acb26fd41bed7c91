// platform/line/line.cpp: the session's line operations over a FossilPort.
// No operation here waits longer than the stall limit on a line that makes
// no progress, and a lost carrier is kept until the next OpenLine.
#include "platform/line/line.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/line/line_config.h"
#include "platform/time/delay.h"

namespace platform {
namespace {

struct SpeedEntry {
  std::uint32_t speed;
  std::uint8_t code;
};
// The top three bits of a code carry the speed and the low five are 0x03 throughout: 9600 is 0xE0
// | 0x03 = 0xE3. The lookups in both directions rest on this table.
constexpr SpeedEntry kSpeedTable[] = {{300, 0x43},  {600, 0x63},  {1200, 0x83},  {2400, 0xA3},
                                      {4800, 0xC3}, {9600, 0xE3}, {19200, 0x03}, {38400, 0x23}};

constexpr std::uint8_t kAbortReply = 1;  // the driver's AX when an abort key arrived

// The environment variable is tried first and settles the matter for any port without touching the
// file; a port the file does not mention is not stdio.
bool StdioSelected(const std::filesystem::path& systemDir, int port) {
  if (const char* kind = std::getenv("KVIX_LINE"); kind != nullptr && std::string_view(kind) == "stdio")
    return true;
  const LineConfig config = ReadLineConfig(systemDir);
  const auto it = config.ports.find(port);
  return it != config.ports.end() && it->second.kind == LineKind::kStdio;
}

}  // namespace

std::optional<std::uint8_t> SpeedCodeOf(std::uint32_t speed) {
  for (const SpeedEntry& e : kSpeedTable)
    if (e.speed == speed) return e.code;
  return std::nullopt;
}

std::uint32_t SpeedOfCode(std::uint8_t code) {
  // Only the top three bits are compared, so other framing bits do not matter: 0xFF gives 9600.
  // The eight entries cover all eight bit patterns, so the 0 below is never reached.
  for (const SpeedEntry& e : kSpeedTable)
    if ((e.code & 0xE0) == (code & 0xE0)) return e.speed;
  return 0;
}

std::uint16_t Line::OpenLine(int port, std::uint32_t speed) {
  outputAborted_ = false;
  carrierLost_ = false;
  comPort_ = kNoLine;
  // The old port is let go before a new one is opened, because the driver refuses a port that is
  // still held.
  port_.reset();
  failure_.clear();
  if (port == 0) return kSignature;
  if (port < 0 || port > 99) {
    failure_ = "no such port";
    return 0;
  }
  if (StdioSelected(systemDir_, port)) port_ = FossilPort::InitialiseStdio(0, 1);
  else port_ = FossilPort::Initialise(systemDir_, port, &failure_);
  if (!port_) return 0;
  // Zero-based from here on: port 1 is stored as 0, and the limit of 99 keeps it clear of 255. It
  // must be set before the calls below, which do nothing on the port while HasLine is false.
  comPort_ = static_cast<std::uint8_t>(port - 1);
  // Initialising a FOSSIL raises DTR: a line left hung up answers again.
  port_->SetDtr(true);
  SetAbortKeys(true);
  SetSpeed(speed);
  return kSignature;
}

void Line::SetSpeed(std::uint32_t speed) {
  if (!HasLine()) return;
  if (const auto code = SpeedCodeOf(speed)) port_->SetSpeed(*code);
}

std::size_t Line::GetDriverInfo(std::span<std::byte> info) {
  if (!HasLine()) return 0;
  return port_->DriverInfo(info);
}

void Line::SetFlowControl(std::uint8_t bits) {
  if (HasLine()) port_->SetFlowControl(bits);
}

void Line::CloseLine() {
  port_.reset();
  comPort_ = kNoLine;
}

void Line::SetDTR(bool on) {
  if (!HasLine()) return;
  // Both flags are set before DTR falls, so CheckCarrier answers 0 from then on without asking the
  // port. Raising DTR again clears neither.
  if (!on) {
    carrierLost_ = true;
    outputAborted_ = true;
  }
  port_->SetDtr(on);
}

void Line::MarkCarrierLost() {
  carrierLost_ = true;
  outputAborted_ = true;
}

// The loss is marked before the purge, and later calls return at the flag, so the purge and its
// possible 100 ms break happen once per loss.
int Line::CheckCarrier() {
  if (!HasLine()) return 1;
  if (carrierLost_) return 0;
  if (port_->Carrier()) return 1;
  MarkCarrierLost();
  Purge();
  return 0;
}

int Line::PeekChar() {
  if (!HasLine() || CheckCarrier() == 0) return 0;
  // The cast wraps 0xFFFF + 1 to 0, the answer for nothing waiting; a NUL byte gives 1 and 'x'
  // (120) gives 121.
  return static_cast<std::uint16_t>(port_->PeekAhead() + 1);
}

std::uint8_t Line::ReadChar() {
  if (!HasLine() || CheckCarrier() == 0) return 0;
  // A timeout also yields 0, which looks the same as a received NUL; hence the need to peek first.
  return port_->ReceiveWait(StallDeadline()).value_or(0);
}

void Line::SendRawChar(std::uint8_t ch) {
  if (!HasLine()) return;
  if (!port_->TransmitWait(ch, StallDeadline())) CheckCarrier();
}

void Line::WriteBlock(std::span<const std::byte> data) {
  if (!HasLine()) return;
  Deadline stall = StallDeadline();
  while (!data.empty()) {
    const std::size_t taken = port_->WriteBlock(data);
    data = data.subspan(taken);
    // Accepted bytes restart the limit, so it bounds the silence and not the whole transfer: a
    // long block may take minutes as long as some of it keeps moving.
    if (taken > 0) stall = StallDeadline();
    if (data.empty()) return;
    if (CheckCarrier() == 0) return;
    if (stall.Expired()) {
      // The caller takes nothing any more: give the rest up rather than hang.
      outputAborted_ = true;
      return;
    }
    port_->WaitWritable(stall);
  }
}

// Needs an open port, since port_ is used unchecked; DrainOutputBefore has tested HasLine by then.
bool Line::AbortArrived() {
  if (!port_->AbortCheck(true)) return false;
  ReportAbort();
  return true;
}

void Line::ReportAbort() {
  if (console_) {
    std::array<char, 48> text{};
    // DX is the zero-based port in hex: port 1 prints 0, port 17 prints 10.
    std::snprintf(text.data(), text.size(), "\r\nAX = %x  DX = %x\r\n", unsigned{kAbortReply}, unsigned{comPort_});
    console_(text.data());
  }
  Purge();
  outputAborted_ = true;
}

void Line::DrainOutput() { DrainOutputBefore(Deadline::Never()); }

void Line::DrainOutputWithin(std::uint64_t ms) { DrainOutputBefore(Deadline::After(ms)); }

void Line::DrainOutputBefore(const Deadline& giveUp) {
  if (!HasLine() || outputAborted_) return;
  Deadline stall = StallDeadline();
  std::uint64_t pending = port_->OutputPending();
  for (;;) {
    const std::uint16_t status = port_->Status();
    // Carrier is tested before the empty queue, so a loss is recorded even when nothing was left
    // to send.
    if ((status & FossilPort::kStatusCarrier) == 0) {
      MarkCarrierLost();
      return;
    }
    if ((status & FossilPort::kStatusOutputEmpty) != 0) return;
    if (abortKeysOn_ && AbortArrived()) return;
    const std::uint64_t now = port_->OutputPending();
    // Progress means fewer bytes pending than at the last look: 500 then 400 restarts the limit,
    // 400 then 400 lets it run on.
    if (now < pending) stall = StallDeadline();
    pending = now;
    if (stall.Expired()) {
      outputAborted_ = true;
      return;
    }
    // Running out of the caller's own time is no abort: outputAborted_ stays clear, unlike after a
    // stall.
    if (giveUp.Expired()) return;
    port_->WaitDriver(Deadline::Earliest(stall, giveUp));
  }
}

void Line::FlushOutput() {
  if (!HasLine()) return;
  if (!port_->FlushOutput(StallDeadline())) CheckCarrier();
}

void Line::Purge() {
  if (!HasLine()) return;
  port_->PurgeOutput();
  if (breakOnAbort_) {
    port_->SetBreak(true);
    Delay(100);
    port_->SetBreak(false);
  }
  // Input goes last, so that whatever arrives during the 100 ms break is dropped too, along with
  // the abort key itself.
  port_->PurgeInput();
}

int Line::SetAbortKeys(bool on) {
  abortKeysOn_ = on;
  if (!HasLine()) {
    const bool was = outputAborted_;
    outputAborted_ = false;
    return was ? 1 : 0;
  }
  // AbortCheck stands left of the && so that it is called when `on` is false as well; a key found
  // then is not reported.
  if (port_->AbortCheck(on) && on) {
    ReportAbort();
    return 1;
  }
  outputAborted_ = false;
  return 0;
}

void Line::Sleep(unsigned seconds) {
  // The wait is capped at 65535 ms: 65 seconds gives 65000, 66 gives 65535.
  Delay(static_cast<std::uint16_t>(std::min<unsigned>(seconds * 1000u, 0xFFFF)));
}

bool Line::LocalCaller() {
  if (!HasLine()) return true;
  return port_->Caller().local;
}

}  // namespace platform
