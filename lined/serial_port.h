// lined/serial_port.h: a serial port with a real modem on a device.
//
// The driver only relays: the modem's own responses reach the program as
// input, carrier is the device's DCD (polled, since Linux offers no poll for
// modem lines), and output counts as sent once the device's queue is empty.
// Invariants:
//  1. Output for the device is held here, at most kQueueLimit bytes, beyond
//     which the program is not read (back-pressure).
//  2. A device that fails (unplugged, pty master closed) is closed and
//     opened again at the next attach; until then carrier is off.
#pragma once

#include <optional>
#include <string>

#include "lined/byte_queue.h"
#include "lined/driver_port.h"
#include "lined/program_side.h"
#include "platform/line/line_config.h"
#include "platform/line/serial_device.h"

namespace lined {

class DriverLog;

class SerialPort final : public DriverPort, public LineEnd {
 public:
  static constexpr std::size_t kQueueLimit = 256 * 1024;

  SerialPort(int number, const platform::LinePortConfig& config, std::optional<platform::SerialDevice> device,
             platform::Descriptor programListener, DriverLog& log);

  void AddWaits(WaitSet& set) override;
  void Handle(const WaitSet& set) override;
  platform::Deadline NextTimer() const override { return nextPoll_; }
  void OnTimer() override;

  void OnAttach() override;
  void OnDtr(bool on) override;
  void OnSpeed(std::uint8_t code) override;
  void OnFlow(std::uint8_t bits) override;
  void OnPurgeOutput() override;
  void OnPurgeInput() override;
  void OnBreak(bool on) override;
  bool CanTakeOutput() const override { return device_ && out_.Size() < kQueueLimit; }
  void OnOutput(std::span<const std::byte> bytes) override;

 private:
  void ReadDevice();
  void WriteDevice();
  void DeviceFailed();
  void CheckCarrier();
  void ReportIfSent();
  std::string Name() const { return "port " + std::to_string(number_); }

  int number_;
  platform::LinePortConfig config_;
  std::optional<platform::SerialDevice> device_;
  ProgramSide program_;
  DriverLog& log_;
  ByteQueue out_;
  bool carrier_ = false;
  std::uint8_t speedCode_ = 0x23;
  platform::Deadline nextPoll_ = platform::Deadline::After(0);
  std::size_t iDevice_ = WaitSet::kNone;
};

}  // namespace lined
