// lined/serial_port.cpp: relaying between a program and a serial device.
// Carrier and the device's queue have no poll on Linux and are sampled on
// timers; everything else waits in the driver's one poll.
#include "lined/serial_port.h"

#include <array>

#include "platform/file/byte_order.h"
#include "lined/driver_log.h"
#include "platform/line/line.h"
#include "platform/line/line_wire.h"
#include "platform/line/socket.h"

namespace lined {
namespace wire = platform::line_wire;

namespace {
// DCD has no poll on Linux: it is sampled this often, and output progress
// of the device's own queue as well while a program waits for it.
constexpr std::uint64_t kCarrierPollMs = 250;
constexpr std::uint64_t kDrainPollMs = 20;
// OnFlow tests this bit alone; other bits in the program's flow setting have no effect on a serial
// port.
constexpr std::uint8_t kFlowCtsRts = 0x02;
}  // namespace

SerialPort::SerialPort(int number, const platform::LinePortConfig& config,
                       std::optional<platform::SerialDevice> device, platform::Descriptor programListener,
                       DriverLog& log)
    : number_(number),
      config_(config),
      device_(std::move(device)),
      program_(number, std::move(programListener), log),
      log_(log),
      speedCode_(platform::SpeedCodeOf(config.speed).value_or(0x23)) {
  // Sampled straight into the field, with no log line or message, so the first CheckCarrier
  // reports a change from this state, not the state itself.
  if (device_) carrier_ = device_->Carrier();
}

void SerialPort::AddWaits(WaitSet& set) {
  iDevice_ = WaitSet::kNone;
  // While the program's queue is full the device is not polled for reading. Write interest is
  // asked for only with bytes in out_, since an idle device is nearly always writable and would
  // wake the loop without end.
  if (device_) iDevice_ = set.Add(device_->Fd(), program_.CanTakeInput(), !out_.Empty());
  program_.AddWaits(set, *this);
}

void SerialPort::Handle(const WaitSet& set) {
  program_.Handle(set, *this);  // requests first, as on a telnet port
  if (device_ && set.Readable(iDevice_)) ReadDevice();
  // device_ is tested again because ReadDevice may just have closed it.
  if (device_ && !out_.Empty()) WriteDevice();
  ReportIfSent();
  program_.Pump(*this);
}

void SerialPort::OnTimer() {
  CheckCarrier();
  ReportIfSent();
  program_.Pump(*this);
  // With output in out_ or in the device's own queue the next sample comes after 20 ms, otherwise
  // after 250 ms; carrier is sampled at the same pace.
  const bool waiting = device_ && (!out_.Empty() || device_->OutputQueued() > 0);
  nextPoll_ = platform::Deadline::After(waiting ? kDrainPollMs : kCarrierPollMs);
}

void SerialPort::CheckCarrier() {
  // No device counts as no carrier, which is how DeviceFailed gets the loss logged and sent.
  const bool now = device_ && device_->Carrier();
  if (now == carrier_) return;
  carrier_ = now;
  log_.Write(Name() + (now ? ": carrier up on " : ": carrier lost on ") + config_.device);
  program_.SendCarrier(now);
}

void SerialPort::ReportIfSent() {
  if (!device_ || (out_.Empty() && device_->OutputQueued() == 0)) program_.ReportAllSent();
}

void SerialPort::ReadDevice() {
  std::array<std::byte, 16384> buffer;
  // At most four reads of 16384 bytes, 64 KiB a turn. The limit is checked before each read, so a
  // queue one byte short of it can still grow by a whole buffer.
  for (int turn = 0; turn < 4 && device_ && program_.CanTakeInput(); ++turn) {
    const platform::IoResult r = platform::ReadSome(device_->Fd(), buffer);
    if (r.wouldBlock) return;
    if (r.closed) return DeviceFailed();
    program_.DeliverInput(std::span<const std::byte>(buffer.data(), r.bytes));
    if (r.bytes < buffer.size()) return;  // drained; poll tells of more
  }
}

void SerialPort::WriteDevice() {
  const platform::IoResult r = platform::WriteSome(device_->Fd(), std::as_bytes(std::span(out_.View())));
  if (r.closed) return DeviceFailed();
  out_.Drop(r.bytes);
}

void SerialPort::DeviceFailed() {
  log_.Write(Name() + ": device " + config_.device + " failed; closed until the next open");
  // The reset must precede CheckCarrier, which would otherwise ask the failed device. Callers
  // return at once, as device_ is now empty; dropping out_ keeps old output from a device opened
  // later.
  device_.reset();
  out_.Clear();
  CheckCarrier();
}

void SerialPort::OnAttach() {
  if (!device_) {
    std::string why;
    device_ = platform::SerialDevice::Open(config_.device, platform::SpeedOfCode(speedCode_), &why);
    if (!device_) log_.Write(Name() + ": " + why);
    CheckCarrier();
  }
  // The hello goes out even when the open failed: the program attaches with carrier off, and the
  // next attach tries the device again.
  program_.SendHello(wire::kKindSerial, speedCode_, carrier_);
}

void SerialPort::OnDtr(bool on) {
  if (device_) device_->SetDtr(on);
}

void SerialPort::OnSpeed(std::uint8_t code) {
  // Kept even without a device, because OnAttach opens the device with this code and reports it in
  // the hello.
  speedCode_ = code;
  if (device_) device_->SetSpeed(platform::SpeedOfCode(code));
}

void SerialPort::OnFlow(std::uint8_t bits) {
  if (device_) device_->SetHardwareFlow((bits & kFlowCtsRts) != 0);
}

void SerialPort::OnPurgeOutput() {
  out_.Clear();
  if (device_) device_->DiscardOutput();
}

void SerialPort::OnPurgeInput() {
  if (device_) device_->DiscardInput();
}

void SerialPort::OnBreak(bool on) {
  if (device_) device_->SetBreak(on);
}

void SerialPort::OnOutput(std::span<const std::byte> bytes) {
  out_.Append(bytes);
}

}  // namespace lined
