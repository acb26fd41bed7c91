// platform/line/fossil_port.cpp: the FOSSIL functions over the driver's
// sockets or over the program's own descriptors.
#include "platform/line/fossil_port.h"

#include <fcntl.h>

#include <algorithm>
#include <array>

#include "platform/file/byte_order.h"
#include "platform/line/line_wire.h"
#include "platform/line/socket.h"
#include "platform/time/wait.h"

namespace platform {
namespace {

namespace wire = line_wire;

// How long a driver may take to answer an attach: it answers at once unless
// it is stuck, and a stuck driver is as good as none.
constexpr std::uint64_t kAttachWaitMs = 3000;

std::span<const std::byte> Bytes(const void* p, std::size_t n) {
  return {static_cast<const std::byte*>(p), n};
}

}  // namespace

FossilPort::FlagsRestore::FlagsRestore(int fd) : fd_(fd), flags_(::fcntl(fd, F_GETFL)) {
  if (flags_ < 0) {
    fd_ = -1;
    return;
  }
  ::fcntl(fd, F_SETFL, flags_ | O_NONBLOCK);
}

FossilPort::FlagsRestore::~FlagsRestore() {
  if (fd_ >= 0) ::fcntl(fd_, F_SETFL, flags_);
}

std::optional<FossilPort> FossilPort::Initialise(const std::filesystem::path& systemDir, int port, std::string* why) {
  auto control = ConnectUnix(systemDir / wire::SocketName(port));
  if (!control) {
    if (why) *why = "no line driver serves port " + std::to_string(port);
    return std::nullopt;
  }
  auto pair = StreamPair();
  if (!pair) {
    if (why) *why = "cannot make the output stream";
    return std::nullopt;
  }
  // A driver that refuses may close before the attach lands; its reason is
  // still waiting to be read, so a failed send is not the end.
  const std::byte attach{wire::kAttach};
  SendMessage(control->Get(), Bytes(&attach, 1), pair->second.Get());
  pair->second.Reset();  // the driver holds its end now

  FossilPort p;
  p.control_ = std::move(*control);
  p.data_ = std::move(pair->first);
  const Deadline until = Deadline::After(kAttachWaitMs);
  std::array<std::byte, wire::kMaxMessage> buffer;
  while (!until.Expired()) {
    if (!WaitReadable(p.control_.Get(), until)) continue;
    const IoResult r = ReceiveMessage(p.control_.Get(), buffer);
    if (r.wouldBlock) continue;
    if (r.closed || r.bytes == 0) break;
    const auto message = std::span<const std::byte>(buffer.data(), r.bytes);
    const auto type = static_cast<std::uint8_t>(message[0]);
    if (type == wire::kRefused) {
      if (why) *why = std::string(reinterpret_cast<const char*>(message.data()) + 1, message.size() - 1);
      return std::nullopt;
    }
    // The caller's details come ahead of the hello (see line_wire.h).
    if (type == wire::kCaller || type == wire::kWindow || type == wire::kTerminal) {
      p.HandleMessage(message);
      continue;
    }
    if (type != wire::kHello || message.size() < 6 || platform::GetU16(message, 1) != kSignature) break;
    p.kind_ = platform::GetU8(message, 3);
    p.speedCode_ = platform::GetU8(message, 4);
    p.carrier_ = platform::GetU8(message, 5) != 0;
    return p;
  }
  if (why) *why = "the line driver did not answer";
  return std::nullopt;
}

std::optional<FossilPort> FossilPort::InitialiseStdio(int inFd, int outFd) {
  FossilPort p;
  p.stdio_ = true;
  p.inFd_ = inFd;
  p.outFd_ = outFd;
  p.inFlags_ = FlagsRestore(inFd);
  if (outFd != inFd) p.outFlags_ = FlagsRestore(outFd);
  p.carrier_ = true;
  return p;
}

// ---- taking in what the line says -------------------------------------------

void FossilPort::Pump() {
  if (stdio_) PumpStdio();
  else PumpDriver();
}

void FossilPort::PumpDriver() {
  if (driverGone_) return;
  std::array<std::byte, wire::kMaxMessage> buffer;
  for (;;) {
    const IoResult r = ReceiveMessage(control_.Get(), buffer);
    if (r.wouldBlock) return;
    if (r.closed) {
      // The driver ended: no line any more, as if the carrier dropped.
      driverGone_ = true;
      carrier_ = false;
      return;
    }
    HandleMessage(std::span<const std::byte>(buffer.data(), r.bytes));
  }
}

void FossilPort::PumpStdio() {
  if (!carrier_) return;
  std::array<std::byte, 65536> buffer;
  for (;;) {
    const IoResult r = ReadSome(inFd_, buffer);
    if (r.wouldBlock) return;
    if (r.closed) {
      carrier_ = false;
      return;
    }
    TakeInput(std::span<const std::byte>(buffer.data(), r.bytes));
  }
}

void FossilPort::TakeInput(std::span<const std::byte> bytes) {
  if (inputStart_ > 0 && inputStart_ * 2 >= input_.size()) {
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(inputStart_));
    inputStart_ = 0;
  }
  if (abortCheck_ && !abortArrived_) {
    abortArrived_ = std::any_of(bytes.begin(), bytes.end(), [](std::byte b) {
      return b == std::byte{0x03} || b == std::byte{0x0B};
    });
  }
  const std::size_t room = kInputCapacity - std::min(Buffered(), kInputCapacity);
  if (bytes.size() > room) {
    overrun_ = true;
    bytes = bytes.first(room);
  }
  const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
  input_.insert(input_.end(), first, first + bytes.size());
}

void FossilPort::HandleMessage(std::span<const std::byte> message) {
  if (message.empty()) return;
  const auto payload = message.subspan(1);
  const auto text = [&] { return std::string(reinterpret_cast<const char*>(payload.data()), payload.size()); };
  switch (static_cast<std::uint8_t>(message[0])) {
    case wire::kData: TakeInput(payload); break;
    case wire::kCarrier:
      if (!payload.empty()) carrier_ = payload[0] != std::byte{0};
      break;
    case wire::kSent:
      if (payload.size() >= 8)
        sent_ = platform::GetU32(payload, 0) | (std::uint64_t{platform::GetU32(payload, 4)} << 32);
      break;
    case wire::kWindow:
      if (payload.size() >= 4) {
        caller_.columns = platform::GetU16(payload, 0);
        caller_.rows = platform::GetU16(payload, 2);
      }
      break;
    case wire::kTerminal: caller_.terminalType = text(); break;
    case wire::kCaller:
      if (payload.empty()) break;
      // A new call: what the last caller's client reported is void.
      caller_ = LineCaller{};
      caller_.local = payload[0] != std::byte{0};
      caller_.address = text().substr(1);
      break;
    default: break;  // a newer driver's message: nothing for us
  }
}

void FossilPort::SendControl(std::uint8_t type, std::span<const std::byte> payload) {
  if (stdio_ || driverGone_) return;
  // The mark places the message on the output stream (see line_wire.h).
  std::array<std::byte, wire::kControlArgOffset + 1> message{};
  message[0] = std::byte{type};
  platform::PutU32(message, wire::kMarkOffset, static_cast<std::uint32_t>(written_));
  platform::PutU32(message, wire::kMarkOffset + 4, static_cast<std::uint32_t>(written_ >> 32));
  const std::size_t n = std::min(payload.size(), message.size() - wire::kControlArgOffset);
  std::copy_n(payload.begin(), n, message.begin() + wire::kControlArgOffset);
  // Control messages are tiny and the driver always reads them; a full
  // socket means a stuck driver, and the message is then lost with it.
  const IoResult r = SendMessage(control_.Get(), std::span<const std::byte>(message.data(), wire::kControlArgOffset + n));
  if (r.closed) {
    driverGone_ = true;
    carrier_ = false;
  }
}

// ---- the FOSSIL functions -----------------------------------------------------

void FossilPort::SetSpeed(std::uint8_t code) {
  speedCode_ = code;
  const std::byte b{code};
  SendControl(wire::kSpeed, Bytes(&b, 1));
}

bool FossilPort::TransmitWait(std::uint8_t ch, const Deadline& until) {
  const std::byte b{ch};
  while (WriteBlock(Bytes(&b, 1)) == 0) {
    if (!Carrier() || until.Expired()) return false;
    WaitWritable(until);
  }
  return true;
}

std::optional<std::uint8_t> FossilPort::ReceiveWait(const Deadline& until) {
  for (;;) {
    const std::uint16_t c = PeekAhead();
    if (c != 0xFFFF) {
      ++inputStart_;
      return static_cast<std::uint8_t>(c);
    }
    if (!Carrier() || until.Expired()) return std::nullopt;
    WaitInput(until);
  }
}

std::uint16_t FossilPort::Status() {
  Pump();
  std::uint16_t status = kStatusAlwaysSet;
  if (carrier_) status |= kStatusCarrier;
  if (Buffered() > 0) status |= kStatusInput;
  if (overrun_) status |= kStatusOverrun;
  if (OutputEmpty()) status |= kStatusOutputEmpty;
  std::array<WaitEntry, 1> probe{WaitEntry{.fd = stdio_ ? outFd_ : data_.Get(), .write = true}};
  if (WaitFor(probe, Deadline::After(0)) > 0 && probe[0].writable) status |= kStatusRoom;
  return status;
}

void FossilPort::SetDtr(bool on) {
  const std::byte b{static_cast<std::uint8_t>(on ? 1 : 0)};
  SendControl(wire::kDtr, Bytes(&b, 1));
  // Hanging up on the stdio kind: the line is gone for this program.
  if (stdio_ && !on) carrier_ = false;
}

bool FossilPort::FlushOutput(const Deadline& until) {
  for (;;) {
    // Carrier first: asking for it reads the driver's reports, and the last
    // "sent" report may be among them. Looking at the output count before
    // that would wait for a report already taken and sleep the whole step.
    const bool carrier = Carrier();
    if (OutputEmpty()) return true;
    if (!carrier || until.Expired()) return false;
    WaitDriver(until);
  }
}

void FossilPort::PurgeOutput() {
  // The message's mark tells the driver where on the output stream the purge
  // stands, so bytes written after it are never taken with it.
  SendControl(wire::kPurgeOutput);
}

void FossilPort::PurgeInput() {
  Pump();
  input_.clear();
  inputStart_ = 0;
  overrun_ = false;
  SendControl(wire::kPurgeInput);
}

std::uint16_t FossilPort::PeekAhead() {
  Pump();
  if (Buffered() == 0) return 0xFFFF;
  return input_[inputStart_];
}

void FossilPort::SetFlowControl(std::uint8_t bits) {
  const std::byte b{bits};
  SendControl(wire::kFlow, Bytes(&b, 1));
}

bool FossilPort::AbortCheck(bool enable) {
  Pump();
  const bool arrived = abortArrived_;
  abortArrived_ = false;
  abortCheck_ = enable;
  return arrived;
}

std::size_t FossilPort::ReadBlock(std::span<std::byte> out) {
  Pump();
  const std::size_t n = std::min(out.size(), Buffered());
  std::copy_n(reinterpret_cast<const std::byte*>(input_.data() + inputStart_), n, out.begin());
  inputStart_ += n;
  if (inputStart_ == input_.size()) {
    input_.clear();
    inputStart_ = 0;
  }
  return n;
}

std::size_t FossilPort::WriteBlock(std::span<const std::byte> data) {
  Pump();
  if (!stdio_ && driverGone_) return 0;
  if (stdio_ && !carrier_) return 0;
  const IoResult r = WriteSome(stdio_ ? outFd_ : data_.Get(), data);
  if (r.closed) {
    if (stdio_) carrier_ = false;
    else driverGone_ = true, carrier_ = false;
    return 0;
  }
  written_ += r.bytes;
  return r.bytes;
}

void FossilPort::SetBreak(bool on) {
  const std::byte b{static_cast<std::uint8_t>(on ? 1 : 0)};
  SendControl(wire::kBreak, Bytes(&b, 1));
}

std::size_t FossilPort::DriverInfo(std::span<std::byte> out) {
  Pump();
  std::array<std::byte, kInfoSize> info{};
  const auto clip = [](std::size_t v) { return static_cast<std::uint16_t>(std::min<std::size_t>(v, 0xFFFF)); };
  platform::PutU16(info, 0, kInfoSize);                          // strsiz
  platform::PutU8(info, 2, 5);                                   // majver
  platform::PutU8(info, 3, 0);                                   // minver
  platform::PutU32(info, 4, 0);                                  // ident: no DOS pointer here
  platform::PutU16(info, 8, clip(kInputCapacity));               // ibufr
  platform::PutU16(info, 10, clip(kInputCapacity - Buffered())); // ifree
  platform::PutU16(info, 12, 0xFFFF);                            // obufr
  platform::PutU16(info, 14, OutputEmpty() ? 0xFFFF : 0);        // ofree
  platform::PutU8(info, 16, static_cast<std::uint8_t>(caller_.columns ? std::min<int>(caller_.columns, 255) : 80));
  platform::PutU8(info, 17, static_cast<std::uint8_t>(caller_.rows ? std::min<int>(caller_.rows, 255) : 25));
  platform::PutU8(info, 18, speedCode_);                         // baud
  const std::size_t n = std::min(out.size(), info.size());
  std::copy_n(info.begin(), n, out.begin());
  return n;
}

bool FossilPort::Carrier() {
  Pump();
  return carrier_;
}

bool FossilPort::OutputEmpty() {
  Pump();
  return stdio_ || driverGone_ || sent_ >= written_;
}

const LineCaller& FossilPort::Caller() {
  Pump();
  return caller_;
}

int FossilPort::InputDescriptor() const { return stdio_ ? inFd_ : control_.Get(); }

bool FossilPort::HasInput() { return PeekAhead() != 0xFFFF; }

bool FossilPort::WaitInput(const Deadline& until) {
  if (HasInput()) return true;
  if (driverGone_ || (stdio_ && !carrier_)) return false;
  const bool arrived = WaitReadable(InputDescriptor(), until);
  Pump();
  return arrived;
}

bool FossilPort::WaitDriver(const Deadline& until) {
  if (driverGone_ || (stdio_ && !carrier_)) return false;
  const bool arrived = WaitReadable(InputDescriptor(), until);
  Pump();
  return arrived;
}

std::uint64_t FossilPort::OutputPending() {
  Pump();
  return OutputEmpty() ? 0 : written_ - sent_;
}

bool FossilPort::WaitWritable(const Deadline& until) {
  if (driverGone_ || (stdio_ && !carrier_)) return false;
  std::array<WaitEntry, 2> entries{
      WaitEntry{.fd = stdio_ ? outFd_ : data_.Get(), .write = true},
      WaitEntry{.fd = stdio_ ? -1 : control_.Get(), .read = true},
  };
  WaitFor(entries, until);
  Pump();
  return entries[0].writable;
}

}  // namespace platform
