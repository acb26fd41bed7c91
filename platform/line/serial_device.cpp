// platform/line/serial_device.cpp: termios and the modem-line ioctls.
// The device stays raw and non-blocking, and carrier is read from the modem
// lines, never from a hang-up of the descriptor.
#include "platform/line/serial_device.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Drives an open terminal device through kernel calls alone: no setting is cached, so each query
// asks the kernel afresh. Opening makes the descriptor raw before an object exists, then applies
// the speed. Later setting changes read the current termios, alter only their own part and write
// it back, which keeps the raw mode intact. The table below serves both directions, from bits per
// second to termios code and back.
struct SpeedCode {
  std::uint32_t bps;
  speed_t code;
};
constexpr SpeedCode kSpeeds[] = {{300, B300},     {600, B600},     {1200, B1200},   {2400, B2400},
                                 {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400},
                                 {57600, B57600}, {115200, B115200}};

}  // namespace

std::optional<SerialDevice> SerialDevice::Open(const std::string& path, std::uint32_t speed, std::string* why) {
  Descriptor fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.IsOpen()) {
    if (why) *why = "open " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  termios tio{};
  if (::tcgetattr(fd.Get(), &tio) != 0) {
    if (why) *why = "tcgetattr " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  // With VMIN 1 on a non-blocking descriptor, an idle line fails with EAGAIN. With VMIN 0 a read
  // may return 0 instead, which ReadSome would report as closed.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  ::tcsetattr(fd.Get(), TCSANOW, &tio);
  SerialDevice device(std::move(fd));
  // The result is ignored: a speed outside the table does not fail the open, and the device keeps
  // its present rate.
  device.SetSpeed(speed);
  return device;
}

bool SerialDevice::SetSpeed(std::uint32_t speed) {
  for (const SpeedCode& s : kSpeeds) {
    if (s.bps != speed) continue;
    termios tio{};
    if (::tcgetattr(Fd(), &tio) != 0) return false;
    ::cfsetispeed(&tio, s.code);
    ::cfsetospeed(&tio, s.code);
    return ::tcsetattr(Fd(), TCSANOW, &tio) == 0;
  }
  return false;
}

std::uint32_t SerialDevice::Speed() const {
  termios tio{};
  if (::tcgetattr(Fd(), &tio) != 0) return 0;
  const speed_t code = ::cfgetospeed(&tio);
  for (const SpeedCode& s : kSpeeds)
    if (s.code == code) return s.bps;
  // Zero stands for both a failed query and a rate outside the table.
  return 0;
}

void SerialDevice::SetHardwareFlow(bool on) {
  termios tio{};
  if (::tcgetattr(Fd(), &tio) != 0) return;
  if (on) tio.c_cflag |= CRTSCTS;
  else tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  ::tcsetattr(Fd(), TCSANOW, &tio);
}

void SerialDevice::SetDtr(bool on) {
  int bits = TIOCM_DTR;
  ::ioctl(Fd(), on ? TIOCMBIS : TIOCMBIC, &bits);  // no modem lines: nothing to do
}

bool SerialDevice::Carrier() const {
  int bits = 0;
  if (::ioctl(Fd(), TIOCMGET, &bits) != 0) return true;  // no modem lines (pty)
  return (bits & TIOCM_CD) != 0;
}

void SerialDevice::SetBreak(bool on) { ::ioctl(Fd(), on ? TIOCSBRK : TIOCCBRK); }

std::size_t SerialDevice::OutputQueued() const {
  int queued = 0;
  // A negative count must not reach the cast, where it would become a huge unsigned size.
  if (::ioctl(Fd(), TIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  return static_cast<std::size_t>(queued);
}

void SerialDevice::DiscardOutput() { ::tcflush(Fd(), TCOFLUSH); }
void SerialDevice::DiscardInput() { ::tcflush(Fd(), TCIFLUSH); }

}  // namespace platform
