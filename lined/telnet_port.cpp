// lined/telnet_port.cpp: calls, rings, the answer and hang-up of a telnet port.
// The port moves between idle, ringing and connected only here, and carrier
// is on exactly while it is connected.
#include "lined/telnet_port.h"

#include <array>

#include "platform/file/byte_order.h"
#include "lined/driver_log.h"
#include "lined/modem_commands.h"
#include "platform/line/line.h"
#include "platform/line/line_wire.h"
#include "platform/line/socket.h"

namespace lined {
namespace wire = platform::line_wire;

namespace {
constexpr std::uint8_t kBrk = 243;
constexpr std::size_t kReadChunk = 262144;
}  // namespace

TelnetPort::TelnetPort(int number, const platform::LinePortConfig& config, platform::Descriptor listener,
                       platform::Descriptor programListener, DriverLog& log)
    : number_(number),
      config_(config),
      listener_(std::move(listener)),
      program_(number, std::move(programListener), log),
      log_(log),
      speedCode_(platform::SpeedCodeOf(config.connectSpeed).value_or(0x23)) {}

void TelnetPort::AddWaits(WaitSet& set) {
  iListener_ = set.Add(listener_.Get(), true, false);
  iCall_ = WaitSet::kNone;
  if (call_) {
    const bool read = !call_->answered || program_.CanTakeInput();
    const bool write = !call_->replies.empty() || !call_->data.Empty() || call_->halfIac;
    iCall_ = set.Add(call_->socket.Get(), read, write);
  }
  program_.AddWaits(set, *this);
}

void TelnetPort::Handle(const WaitSet& set) {
  // The program's requests first: a purge of input must not take bytes the
  // caller sent after it.
  program_.Handle(set, *this);
  if (set.Readable(iListener_)) AcceptCallers();
  if (call_ && set.Readable(iCall_)) ReadCaller();
  if (call_) WriteCaller();
  const bool drained = !call_ || !call_->answered || (call_->data.Empty() && !call_->halfIac);
  if (drained) program_.ReportAllSent();
  program_.Pump(*this);  // send what this turn produced at once
}

platform::Deadline TelnetPort::NextTimer() const {
  if (!call_ || call_->answered) return platform::Deadline::Never();
  return platform::Deadline::Earliest(call_->nextRing, call_->giveUp);
}

void TelnetPort::OnTimer() {
  if (!call_ || call_->answered) return;
  if (call_->giveUp.Expired()) {
    EndCall("no answer", true);
    return;
  }
  if (!call_->nextRing.Expired()) return;
  call_->nextRing = platform::Deadline::After(std::uint64_t{config_.ringInterval} * 1000);
  modem_.SetRingCount(++call_->rings);
  // A RING nobody hears is gone, as on a real line; the next one comes soon.
  if (program_.Attached()) program_.DeliverText(modem_.Result("RING"));
  if (modem_.AutoAnswerRings() > 0 && call_->rings >= modem_.AutoAnswerRings()) Answer();
}

// ---- callers ------------------------------------------------------------------

void TelnetPort::AcceptCallers() {
  while (auto accepted = platform::AcceptTcp(listener_.Get())) {
    if (call_) {
      // Best effort: the text is short enough for any socket buffer.
      platform::WriteSome(accepted->socket.Get(), std::as_bytes(std::span(config_.busyText)));
      log_.Write(Name() + ": busy, refused " + accepted->address);
      continue;
    }
    call_.emplace();
    call_->socket = std::move(accepted->socket);
    call_->address = accepted->address;
    call_->local = accepted->local;
    call_->replies = TelnetDecoder::Greeting();
    call_->nextRing = platform::Deadline::After(0);
    if (config_.ringTimeout > 0)
      call_->giveUp = platform::Deadline::After(std::uint64_t{config_.ringTimeout} * 1000);
    log_.Write(Name() + ": connect from " + call_->address);
    SendCallerDetails();
  }
}

void TelnetPort::SendCallerDetails() {
  if (!call_) return;
  std::string caller(1, call_->local ? '\1' : '\0');
  caller += call_->address;
  program_.SendText(wire::kCaller, caller);
  if (call_->columns || call_->rows) {
    std::array<std::byte, 4> size{};
    platform::PutU16(size, 0, call_->columns);
    platform::PutU16(size, 2, call_->rows);
    program_.Send(wire::kWindow, size);
  }
  if (!call_->terminalType.empty()) program_.SendText(wire::kTerminal, call_->terminalType);
}

void TelnetPort::ReadCaller() {
  std::span<std::byte> buffer(readBuffer_);
  // A few reads per turn, so one flooding caller cannot starve the loop.
  for (int turn = 0; turn < 4 && call_; ++turn) {
    if (call_->answered && !program_.CanTakeInput()) return;
    const platform::IoResult r = platform::ReadSome(call_->socket.Get(), buffer);
    if (r.wouldBlock) return;
    if (r.closed) {
      EndCall("caller hung up");
      return;
    }
    TelnetInput in;
    call_->decoder.Feed(std::span<const std::byte>(buffer.data(), r.bytes), in);
    call_->replies += in.reply;
    if (in.window) {
      call_->columns = in.window->first;
      call_->rows = in.window->second;
      std::array<std::byte, 4> size{};
      platform::PutU16(size, 0, call_->columns);
      platform::PutU16(size, 2, call_->rows);
      program_.Send(wire::kWindow, size);
    }
    if (in.terminalType) {
      call_->terminalType = *in.terminalType;
      program_.SendText(wire::kTerminal, call_->terminalType);
    }
    if (call_->answered) program_.DeliverText(in.data);
    if (r.bytes < buffer.size()) return;  // drained; poll tells of more
  }
}

void TelnetPort::WriteCaller() {
  const int fd = call_->socket.Get();
  for (;;) {
    if (call_->halfIac) {
      const std::byte iac{kIac};
      const platform::IoResult r = platform::WriteSome(fd, std::span(&iac, 1));
      if (r.closed) return EndCall("caller gone");
      if (r.bytes == 0) return;
      call_->halfIac = false;
    }
    if (!call_->replies.empty()) {
      const platform::IoResult r = platform::WriteSome(fd, std::as_bytes(std::span(call_->replies)));
      if (r.closed) return EndCall("caller gone");
      call_->replies.erase(0, r.bytes);
      if (!call_->replies.empty()) return;
    }
    if (call_->data.Empty()) return;
    const std::string_view chunk = call_->data.View().substr(0, kReadChunk);
    const std::size_t take = chunk.size();
    if (chunk.find(static_cast<char>(kIac)) == std::string_view::npos) {
      // Nothing to escape (the usual case): write straight from the queue.
      const platform::IoResult r = platform::WriteSome(fd, std::as_bytes(std::span(chunk)));
      if (r.closed) return EndCall("caller gone");
      call_->data.Drop(r.bytes);
      if (r.bytes < take) return;
      continue;
    }
    std::string escaped;
    AppendEscaped(escaped, std::as_bytes(std::span(chunk)));
    const platform::IoResult r = platform::WriteSome(fd, std::as_bytes(std::span(escaped)));
    if (r.closed) return EndCall("caller gone");
    if (r.bytes == 0) return;
    // Map the escaped bytes written back to the data they came from.
    std::size_t consumed = 0, out = 0;
    while (out < r.bytes) {
      const bool iac = static_cast<std::uint8_t>(chunk[consumed]) == kIac;
      out += iac ? 2 : 1;
      ++consumed;
      if (iac && out > r.bytes) call_->halfIac = true;  // the pair's second byte is owed
    }
    call_->data.Drop(consumed);
    if (r.bytes < escaped.size()) return;
  }
}

void TelnetPort::Answer() {
  call_->answered = true;
  program_.SendCarrier(true);
  program_.DeliverText(modem_.Result("CONNECT " + std::to_string(config_.connectSpeed)));
  log_.Write(Name() + ": answered " + call_->address);
}

void TelnetPort::EndCall(const std::string& why, bool tellCaller) {
  if (!call_) return;
  if (tellCaller) platform::WriteSome(call_->socket.Get(), std::as_bytes(std::span(std::string_view("\r\nNO ANSWER\r\n"))));
  log_.Write(Name() + ": hang-up " + call_->address + " (" + why + ")");
  const bool wasConnected = call_->answered;
  call_.reset();
  if (!wasConnected) return;
  program_.SendCarrier(false);
  program_.DeliverText(modem_.Result("NO CARRIER"));
}

// ---- what the program asks ------------------------------------------------------

void TelnetPort::OnAttach() {
  // The details go before the hello: a program's open returns with the
  // hello, and from then on it may judge the caller (a first caller on an
  // empty store is let in only from this machine) without reading the line.
  SendCallerDetails();
  program_.SendHello(wire::kKindTelnet, speedCode_, call_ && call_->answered);
}

void TelnetPort::OnDtr(bool on) {
  dtr_ = on;
  if (!on && call_ && call_->answered) EndCall("DTR dropped");
}

void TelnetPort::OnPurgeOutput() {
  if (call_) call_->data.Clear();  // a pending half IAC pair is still finished
}

void TelnetPort::OnBreak(bool on) {
  if (!on || !call_ || !call_->answered) return;
  call_->replies.push_back(static_cast<char>(kIac));
  call_->replies.push_back(static_cast<char>(kBrk));
}

bool TelnetPort::CanTakeOutput() const {
  if (call_ && call_->answered) return call_->data.Size() < kQueueLimit;
  return true;
}

void TelnetPort::OnOutput(std::span<const std::byte> bytes) {
  if (call_ && call_->answered) {
    call_->data.Append(bytes);
    return;
  }
  CommandInput(bytes);
}

void TelnetPort::CommandInput(std::span<const std::byte> bytes) {
  const CallState state = !call_ ? CallState::kNone : call_->answered ? CallState::kConnected : CallState::kRinging;
  RunModemCommands(modem_, program_, bytes, state, {[this] { Answer(); }, [this] { EndCall("ATH"); }});
}

}  // namespace lined
