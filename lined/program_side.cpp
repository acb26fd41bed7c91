// lined/program_side.cpp: attaching programs and moving messages to them.
// The attached program is served before a new connection is judged, so a
// program that closes to open again is seen gone first.
#include "lined/program_side.h"

#include <array>

#include "platform/file/byte_order.h"
#include "lined/driver_log.h"
#include "platform/line/line_wire.h"
#include "platform/line/socket.h"

namespace lined {
namespace wire = platform::line_wire;

void ProgramSide::AddWaits(WaitSet& set, const LineEnd& end) {
  iListener_ = set.Add(listener_.Get(), true, false);
  iControl_ = set.Add(control_.Get(), true, !queue_.empty());
  iOutput_ = set.Add(output_.Get(), end.CanTakeOutput(), false);
  // Not polled (the port was full): whether the stream holds anything is
  // unknown, so it is read once the port has room again.
  outputReady_ = iOutput_ == WaitSet::kNone;
}

void ProgramSide::Handle(const WaitSet& set, LineEnd& end) {
  // The attached program first: one that just closed to open again must be
  // seen gone before its new connection is judged.
  if (set.Readable(iControl_)) {
    std::span<const std::byte> none;
    ReadControl(end, none);
  }
  if (set.Readable(iListener_)) Accept(end);
  if (set.Readable(iOutput_)) outputReady_ = true;
  Pump(end);
}

// Output is read when poll saw it, or when the stream was left out of the
// poll for a full port that has made room during this turn.
void ProgramSide::Pump(LineEnd& end) {
  if (Attached() && outputReady_ && end.CanTakeOutput()) ReadOutput(end);
  if (Attached()) Flush();
}

void ProgramSide::Accept(LineEnd& end) {
  for (;;) {
    bool sameUser = false;
    auto socket = platform::AcceptUnix(listener_.Get(), &sameUser);
    if (!socket) return;
    const auto refuse = [&](std::string_view why) {
      std::string message(1, static_cast<char>(wire::kRefused));
      message += why;
      platform::SendMessage(socket->Get(), std::as_bytes(std::span(message)));
      log_.Write("port " + std::to_string(port_) + ": program refused: " + std::string(why));
    };
    // The attach is read before any answer: a socket closed with unread
    // data resets the peer, and the refusal's reason would be lost with it.
    std::array<std::byte, 16> buffer;
    platform::Descriptor stream;
    platform::IoResult r{};
    for (int tries = 0; tries < 2; ++tries) {
      r = platform::ReceiveMessage(socket->Get(), buffer, &stream);
      if (!r.wouldBlock) break;
      // The attach is sent right after connect; give it a moment to land.
      platform::WaitReadable(socket->Get(), platform::Deadline::After(200));
    }
    if (!sameUser) {
      refuse("not the driver's user");
      continue;
    }
    if (Attached()) {
      // A program that closed the port and opened it again may be here
      // before this turn's poll saw it leave: its goodbye is read first.
      std::span<const std::byte> none;
      ReadControl(end, none);
    }
    if (Attached()) {
      refuse("port " + std::to_string(port_) + " is in use by another program");
      continue;
    }
    if (r.bytes == 0 || static_cast<std::uint8_t>(buffer[0]) != wire::kAttach || !stream.IsOpen()) {
      refuse("no attach");
      continue;
    }
    control_ = std::move(*socket);
    output_ = std::move(stream);
    taken_ = reported_ = 0;
    outputReady_ = true;  // the program may have written before this turn's poll knew it
    end.OnAttach();
    MoveHeldInput();
    Flush();
  }
}

void ProgramSide::Detach(const char* why) {
  control_.Reset();
  output_.Reset();
  // Input queued for the vanished program goes back to the held input, so the
  // next program still sees what the caller typed (control messages are state
  // that the next hello repeats).
  std::string held;
  for (const std::string& m : queue_)
    if (!m.empty() && static_cast<std::uint8_t>(m[0]) == wire::kData) held.append(m, 1);
  held_ = held + held_;
  queue_.clear();
  queuedBytes_ = 0;
  log_.Write("port " + std::to_string(port_) + ": program detached (" + why + ")");
}

namespace {
std::uint64_t GetU64(std::span<const std::byte> bytes, std::size_t at) {
  return platform::GetU32(bytes, at) | (std::uint64_t{platform::GetU32(bytes, at + 4)} << 32);
}
}  // namespace

// `chunk` is output read from the stream and not yet handed to the port; its
// first byte is number taken_. A message acts after the chunk's bytes before
// its mark and before the rest, so output written after a request never
// overtakes it.
void ProgramSide::ReadControl(LineEnd& end, std::span<const std::byte>& chunk) {
  std::array<std::byte, wire::kMaxMessage> buffer;
  while (Attached()) {
    const platform::IoResult r = platform::ReceiveMessage(control_.Get(), buffer);
    if (r.wouldBlock) return;
    if (r.closed || r.bytes == 0) {
      // The program closed the port: what it wrote before still goes out.
      Deliver(end, chunk, chunk.size());
      DrainOutput(end);
      Detach("closed");
      return;
    }
    const auto message = std::span<const std::byte>(buffer.data(), r.bytes);
    if (message.size() < wire::kControlArgOffset) continue;  // no mark: not ours
    const auto type = static_cast<std::uint8_t>(message[0]);
    const std::uint64_t mark = GetU64(message, wire::kMarkOffset);
    const std::size_t before = static_cast<std::size_t>(std::min<std::uint64_t>(mark - std::min(mark, taken_), chunk.size()));
    const bool flag = message.size() > wire::kControlArgOffset && message[wire::kControlArgOffset] != std::byte{0};
    const auto byte = static_cast<std::uint8_t>(flag ? message[wire::kControlArgOffset] : std::byte{0});
    if (type == wire::kPurgeOutput) {
      // Output before the mark that the port has not taken is the purge's.
      chunk = chunk.subspan(before);
      taken_ += before;
      if (chunk.empty()) DiscardOutput(mark);
      end.OnPurgeOutput();
      ReportAllSent();
      continue;
    }
    Deliver(end, chunk, before);
    switch (type) {
      case wire::kDtr: end.OnDtr(flag); break;
      case wire::kSpeed: end.OnSpeed(byte); break;
      case wire::kFlow: end.OnFlow(byte); break;
      case wire::kPurgeInput:
        DiscardInput();
        end.OnPurgeInput();
        break;
      case wire::kBreak: end.OnBreak(flag); break;
      default: break;  // unknown requests are ignored, as a FOSSIL ignores unknown functions
    }
  }
}

void ProgramSide::Deliver(LineEnd& end, std::span<const std::byte>& chunk, std::size_t n) {
  if (n == 0) return;
  taken_ += n;
  end.OnOutput(chunk.first(n));
  chunk = chunk.subspan(n);
}

void ProgramSide::ReadOutput(LineEnd& end) {
  while (Attached() && end.CanTakeOutput()) {
    const platform::IoResult r = platform::ReadSome(output_.Get(), outputBuffer_);
    if (r.wouldBlock) {
      outputReady_ = false;
      return;
    }
    if (r.closed) {
      Detach("output closed");
      return;
    }
    // Requests sent before any of these bytes are on the message socket by
    // now: the program sends them before it writes.
    std::span<const std::byte> chunk(outputBuffer_.data(), r.bytes);
    ReadControl(end, chunk);
    if (!Attached()) return;
    Deliver(end, chunk, chunk.size());
    // A short read emptied the stream; poll says when more comes.
    if (r.bytes < outputBuffer_.size()) {
      outputReady_ = false;
      return;
    }
  }
}

// After the program closed its end, the stream holds its last output; the
// port takes it all (bounded by the stream's own buffer).
void ProgramSide::DrainOutput(LineEnd& end) {
  for (;;) {
    const platform::IoResult r = platform::ReadSome(output_.Get(), outputBuffer_);
    if (r.wouldBlock || r.closed) return;
    taken_ += r.bytes;
    end.OnOutput(std::span<const std::byte>(outputBuffer_.data(), r.bytes));
  }
}

void ProgramSide::DiscardOutput(std::uint64_t mark) {
  // The stream holds every byte written before the purge was sent.
  while (Attached() && taken_ < mark) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(mark - taken_, outputBuffer_.size()));
    const platform::IoResult r = platform::ReadSome(output_.Get(), std::span(outputBuffer_).first(want));
    if (r.wouldBlock || r.closed) return;
    taken_ += r.bytes;
  }
}

void ProgramSide::DiscardInput() {
  held_.clear();
  std::deque<std::string> kept;
  for (std::string& m : queue_) {
    if (!m.empty() && static_cast<std::uint8_t>(m[0]) == wire::kData) queuedBytes_ -= m.size();
    else kept.push_back(std::move(m));
  }
  queue_ = std::move(kept);
}

void ProgramSide::Enqueue(std::string message) {
  queuedBytes_ += message.size();
  queue_.push_back(std::move(message));
}

// The usual case, nothing waiting: the message goes out as it lies, without
// being framed into a copy. Anything else (a full socket, a vanished program
// that the next flush detaches) queues it.
void ProgramSide::SendOrEnqueue(std::uint8_t type, std::span<const std::byte> payload) {
  const std::byte head{type};
  if (queue_.empty()) {
    const platform::IoResult r = platform::SendMessageParts(control_.Get(), std::span(&head, 1), payload);
    if (!r.wouldBlock && !r.closed) return;
  }
  std::string message(1, static_cast<char>(type));
  message.append(reinterpret_cast<const char*>(payload.data()), payload.size());
  Enqueue(std::move(message));
}

void ProgramSide::DeliverInput(std::span<const std::byte> bytes) {
  if (bytes.empty()) return;
  if (!Attached()) {
    held_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return;
  }
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), wire::kMaxPayload);
    SendOrEnqueue(wire::kData, bytes.first(n));
    bytes = bytes.subspan(n);
  }
}

void ProgramSide::DeliverText(std::string_view text) { DeliverInput(std::as_bytes(std::span(text))); }

void ProgramSide::MoveHeldInput() {
  std::string held;
  held.swap(held_);
  DeliverText(held);
}

void ProgramSide::Send(std::uint8_t type, std::span<const std::byte> payload) {
  if (!Attached()) return;
  SendOrEnqueue(type, payload);
}

void ProgramSide::SendText(std::uint8_t type, std::string_view text) { Send(type, std::as_bytes(std::span(text))); }

void ProgramSide::SendCarrier(bool on) {
  const std::byte b{static_cast<std::uint8_t>(on ? 1 : 0)};
  Send(wire::kCarrier, std::span(&b, 1));
}

void ProgramSide::SendHello(std::uint8_t kind, std::uint8_t speedCode, bool connected) {
  std::array<std::byte, 5> hello{};
  platform::PutU16(hello, 0, wire::kSignature);
  platform::PutU8(hello, 2, kind);
  platform::PutU8(hello, 3, speedCode);
  platform::PutU8(hello, 4, connected ? 1 : 0);
  Send(wire::kHello, hello);
}

void ProgramSide::ReportAllSent() {
  if (!Attached() || reported_ == taken_) return;
  reported_ = taken_;
  std::array<std::byte, 8> payload{};
  platform::PutU32(payload, 0, static_cast<std::uint32_t>(taken_));
  platform::PutU32(payload, 4, static_cast<std::uint32_t>(taken_ >> 32));
  // Only the latest count matters: replace one still waiting to go out.
  if (!queue_.empty() && static_cast<std::uint8_t>(queue_.back()[0]) == wire::kSent) {
    queuedBytes_ -= queue_.back().size();
    queue_.pop_back();
  }
  Send(wire::kSent, payload);
}

void ProgramSide::Flush() {
  while (Attached() && !queue_.empty()) {
    const std::string& m = queue_.front();
    const platform::IoResult r = platform::SendMessage(control_.Get(), std::as_bytes(std::span(m)));
    if (r.wouldBlock) return;
    if (r.closed) {
      Detach("gone");
      return;
    }
    queuedBytes_ -= m.size();
    queue_.pop_front();
  }
}

}  // namespace lined
