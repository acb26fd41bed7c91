// platform/line/serial_device.h: a serial device in raw mode with its modem lines.
// Invariant: the device is open non-blocking, raw (no echo, no line editing,
// 8N1), and ignores the modem lines for reading (CLOCAL) so a dropped carrier
// is seen through Carrier(), never as a hang-up of the descriptor. Devices
// without modem lines (a pseudo-terminal) report carrier always on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/line/descriptor.h"

namespace platform {

class SerialDevice {
 public:
  static std::optional<SerialDevice> Open(const std::string& path, std::uint32_t speed, std::string* why);

  int Fd() const { return fd_.Get(); }
  // Known speeds (300 ... 115200) are set; any other leaves the speed as it is.
  bool SetSpeed(std::uint32_t speed);
  std::uint32_t Speed() const;
  void SetHardwareFlow(bool on);
  void SetDtr(bool on);
  bool Carrier() const;
  void SetBreak(bool on);
  std::size_t OutputQueued() const;  // bytes the driver has not sent yet
  void DiscardOutput();
  void DiscardInput();

 private:
  explicit SerialDevice(Descriptor fd) : fd_(std::move(fd)) {}
  Descriptor fd_;
};

}  // namespace platform
