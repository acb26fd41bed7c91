// lined/ssh/ssh_port.cpp: connections, rings, the answer and hang-up of an ssh
// port. The call moves between idle, ringing and connected only here, and
// carrier is on exactly while it is connected.
#include "lined/ssh/ssh_port.h"

#include <array>

#include "lined/driver_log.h"
#include "lined/modem_commands.h"
#include "platform/file/byte_order.h"
#include "platform/line/line.h"
#include "platform/line/line_wire.h"
#include "platform/line/socket.h"

namespace lined {
namespace wire = platform::line_wire;

SshPort::SshPort(int number, const platform::LinePortConfig& config, ssh_bind bind, platform::Descriptor listener,
                 platform::Descriptor programListener, DriverLog& log)
    : number_(number),
      config_(config),
      bind_(bind),
      listener_(std::move(listener)),
      program_(number, std::move(programListener), log),
      log_(log),
      speedCode_(platform::SpeedCodeOf(config.connectSpeed).value_or(0x23)) {}

SshPort::~SshPort() {
  // Links were accepted through bind_, so they go before it is freed; left to the member
  // destructors, they would outlive it.
  pending_.clear();
  call_.reset();
  ssh_bind_free(bind_);
}

void SshPort::AddWaits(WaitSet& set) {
  iListener_ = set.Add(listener_.Get(), true, false);
  for (Pending& p : pending_) p.wait = set.Add(p.link->Fd(), true, p.link->WantsWrite());
  if (call_) {
    Pending& c = call_->caller;
    // Until the answer the caller is read regardless of the program's queue, since the typing is
    // thrown away. Once connected, a full queue stops the reading and so holds the caller back.
    const bool read = !call_->answered || program_.CanTakeInput();
    // Queued bytes wait for the caller's window, which a packet (readable)
    // opens; writable matters only while libssh holds bytes itself.
    c.wait = set.Add(c.link->Fd(), read, c.link->WantsWrite());
  }
  program_.AddWaits(set, *this);
}

void SshPort::Handle(const WaitSet& set) {
  // The program's requests first: a purge of input must not take bytes the
  // caller sent after it.
  program_.Handle(set, *this);
  if (set.Readable(iListener_)) AcceptCallers();
  TurnPending(set);
  if (call_) {
    call_->caller.link->Turn();
    ReadCaller();
  }
  if (call_) WriteCaller();
  // Checked after the write, because a failed write also marks the link closed.
  if (call_ && call_->caller.link->Closed()) EndCall("caller hung up");
  // Without a connected call, output goes to the modem commands and nothing waits for a caller, so
  // it counts as sent. In a call, bytes count once the link has taken them all from the queue.
  if (!call_ || !call_->answered || call_->data.Empty()) program_.ReportAllSent();
  program_.Pump(*this);
}

platform::Deadline SshPort::NextTimer() const {
  platform::Deadline next = platform::Deadline::Never();
  for (const Pending& p : pending_) next = platform::Deadline::Earliest(next, p.giveUp);
  // Left-over bytes may already sit inside libssh, where poll on the socket cannot see them, so
  // the timer must bring the loop back at once. Without the CanTakeInput test a full program queue
  // would make the loop spin.
  if (inputLeft_ && program_.CanTakeInput()) next = platform::Deadline::After(0);
  if (!call_ || call_->answered) return next;
  return platform::Deadline::Earliest(next, platform::Deadline::Earliest(call_->nextRing, call_->giveUp));
}

void SshPort::OnTimer() {
  std::erase_if(pending_, [&](Pending& p) {
    if (!p.giveUp.Expired()) return false;
    log_.Write(Name() + ": " + p.address + " did not open a terminal in time");
    p.link->Close();
    return true;
  });
  if (call_ && call_->answered && inputLeft_) ReadCaller();
  if (!call_ || call_->answered) return;
  // Tested before the ring, so a call that has run out of time gets no further RING. With a
  // ringTimeout of 0 the deadline stays at Never and the call rings on.
  if (call_->giveUp.Expired()) {
    EndCall("no answer", true);
    return;
  }
  if (!call_->nextRing.Expired()) return;
  call_->nextRing = platform::Deadline::After(std::uint64_t{config_.ringInterval} * 1000);
  modem_.SetRingCount(++call_->rings);
  // A RING nobody hears is gone, as on a real line; the next one comes soon.
  if (program_.Attached()) program_.DeliverText(modem_.Result("RING"));
  // With a setting of 2, the first ring leaves rings at 1 and the second answers, after its RING;
  // 0 turns auto-answer off. This happens with or without a program attached.
  if (modem_.AutoAnswerRings() > 0 && call_->rings >= modem_.AutoAnswerRings()) Answer();
}

// ---- connections ------------------------------------------------------------------

void SshPort::AcceptCallers() {
  while (auto accepted = platform::AcceptTcp(listener_.Get())) {
    // The current call counts too: seven pending links and a call make eight, so the next
    // connection is refused.
    if (pending_.size() + (call_ ? 1 : 0) >= kMaxLinks) {
      log_.Write(Name() + ": too many connections, refused " + accepted->address);
      continue;  // closed unanswered
    }
    Pending p;
    p.link = std::make_unique<SshLink>(bind_, std::move(accepted->socket), config_.sshUser);
    p.address = accepted->address;
    p.local = accepted->local;
    // One deadline covers key exchange, login and the opening of the terminal. It stops mattering
    // once TurnPending takes the link out of pending_.
    p.giveUp = platform::Deadline::After(kLoginGraceSeconds * 1000);
    log_.Write(Name() + ": ssh connection from " + p.address);
    pending_.push_back(std::move(p));
  }
}

void SshPort::TurnPending(const WaitSet& set) {
  std::vector<Pending> ready;
  std::erase_if(pending_, [&](Pending& p) {
    if (set.Readable(p.wait) || set.Writable(p.wait)) p.link->Turn();
    if (p.link->Ready()) {
      // The link has been moved out, so the emptied entry must be erased here and not looked at
      // again.
      ready.push_back(std::move(p));
      return true;
    }
    if (!p.link->Closed()) return false;
    log_.Write(Name() + ": " + p.address + " left before opening a terminal");
    return true;
  });
  // Rung in order of arrival: if two links become ready in one turn, the first gets the call and
  // the second the busy text.
  for (Pending& p : ready) Ring(std::move(p));
}

void SshPort::Ring(Pending p) {
  if (call_) {
    p.link->Close(config_.busyText);
    log_.Write(Name() + ": busy, refused " + p.address);
    return;
  }
  call_.emplace();
  call_->caller = std::move(p);
  // Due at once, so the first RING comes with the next OnTimer and not a whole interval later.
  call_->nextRing = platform::Deadline::After(0);
  if (config_.ringTimeout > 0)
    call_->giveUp = platform::Deadline::After(std::uint64_t{config_.ringTimeout} * 1000);
  log_.Write(Name() + ": connect from " + call_->caller.address);
  // Clears the change flag set by the terminal request; SendCallerDetails sends the size itself,
  // and ReadCaller would otherwise send it again.
  call_->caller.link->TakeWindowChange();
  SendCallerDetails();
}

void SshPort::SendCallerDetails() {
  if (!call_) return;
  const Pending& c = call_->caller;
  // The message is one byte, 1 for a local caller and 0 for others, followed by the address.
  std::string caller(1, c.local ? '\1' : '\0');
  caller += c.address;
  program_.SendText(wire::kCaller, caller);
  if (c.link->Columns() || c.link->Rows()) SendWindow();
  if (!c.link->TerminalType().empty()) program_.SendText(wire::kTerminal, c.link->TerminalType());
}

void SshPort::SendWindow() {
  std::array<std::byte, 4> size{};
  platform::PutU16(size, 0, call_->caller.link->Columns());
  platform::PutU16(size, 2, call_->caller.link->Rows());
  program_.Send(wire::kWindow, size);
}

void SshPort::ReadCaller() {
  SshLink& link = *call_->caller.link;
  if (link.TakeWindowChange()) SendWindow();
  std::span<std::byte> buffer(readBuffer_);
  // Cleared first and set again on the two exits where bytes may remain: the program's queue is
  // full, or all four reads filled the buffer. Four reads of 64 KiB make at most 256 KiB a turn.
  inputLeft_ = false;
  // A few reads per turn, so one flooding caller cannot starve the loop.
  for (int turn = 0; turn < 4; ++turn) {
    if (call_->answered && !program_.CanTakeInput()) {
      inputLeft_ = true;
      return;
    }
    const auto n = link.Read(buffer);
    if (!n || *n == 0) return;
    if (call_->answered) program_.DeliverInput(std::span<const std::byte>(buffer.data(), *n));
    if (*n < buffer.size()) return;
  }
  inputLeft_ = true;
}

void SshPort::WriteCaller() {
  SshLink& link = *call_->caller.link;
  while (!call_->data.Empty()) {
    const std::string_view view = call_->data.View();
    const std::size_t n = link.Write(std::as_bytes(std::span(view)));
    // Zero means the caller's window is full, libssh still holds bytes, or the link has ended; the
    // rest stays queued. Otherwise the loop goes on, as one write takes at most 65536 bytes:
    // 200000 queued bytes need at least four.
    if (n == 0) return;
    call_->data.Drop(n);
  }
}

void SshPort::Answer() {
  // A ringing call must exist. From here on program output goes to the caller's queue instead of
  // the modem commands.
  call_->answered = true;
  program_.SendCarrier(true);
  program_.DeliverText(modem_.Result("CONNECT " + std::to_string(config_.connectSpeed)));
  log_.Write(Name() + ": answered " + call_->caller.address);
}

void SshPort::EndCall(const std::string& why, bool tellCaller) {
  if (!call_) return;
  SshLink& link = *call_->caller.link;
  link.Close(tellCaller ? "\r\nNO ANSWER\r\n" : "");
  log_.Write(Name() + ": hang-up " + call_->caller.address + " (" + why + ")");
  // Saved before the reset, which destroys the call along with the link and address used above.
  const bool wasConnected = call_->answered;
  call_.reset();
  // Left set, it would keep NextTimer due at once with no call whose bytes OnTimer could read.
  inputLeft_ = false;
  // A call that was still ringing had not raised carrier, so the program is told nothing.
  if (!wasConnected) return;
  program_.SendCarrier(false);
  program_.DeliverText(modem_.Result("NO CARRIER"));
}

// ---- what the program asks ------------------------------------------------------

void SshPort::OnAttach() {
  // The details go before the hello, as on a telnet port: from the hello on
  // a program may judge the caller without reading the line. The kind is
  // telnet's: a network caller behind the virtual modem.
  SendCallerDetails();
  program_.SendHello(wire::kKindTelnet, speedCode_, call_ && call_->answered);
}

void SshPort::OnDtr(bool on) {
  // A ringing call is left alone, so a program that holds DTR low does not turn callers away.
  if (!on && call_ && call_->answered) EndCall("DTR dropped");
}

void SshPort::OnPurgeOutput() {
  // Drops what the port still queues; bytes libssh has taken go out all the same.
  if (call_) call_->data.Clear();
}

bool SshPort::CanTakeOutput() const {
  if (call_ && call_->answered) return call_->data.Size() < kQueueLimit;
  // Without a connected call output is handled as modem commands and does not enter the call's
  // queue, so there is no limit to keep.
  return true;
}

void SshPort::OnOutput(std::span<const std::byte> bytes) {
  if (call_ && call_->answered) {
    call_->data.Append(bytes);
    return;
  }
  CommandInput(bytes);
}

void SshPort::CommandInput(std::span<const std::byte> bytes) {
  // The state is read once, before the commands run; the two callbacks may then start or end the
  // connection.
  const CallState state = !call_ ? CallState::kNone : call_->answered ? CallState::kConnected : CallState::kRinging;
  RunModemCommands(modem_, program_, bytes, state, {[this] { Answer(); }, [this] { EndCall("ATH"); }});
}

}  // namespace lined
