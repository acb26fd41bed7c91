// lined/virtual_modem.h: the Hayes command set of a telnet port's virtual modem.
//
// In command mode the program's bytes are command lines: echoed while echo
// is on (E1), collected up to CR, and answered "OK", "ERROR" or a register
// value. Lines that do not begin with "AT" are ignored, as a modem ignores
// noise. Answering, hanging up and going on-line are returned as actions;
// the port decides what they mean for the call it has.
// Invariant: a pending command line never exceeds kMaxLine bytes; a longer
// one is refused with "ERROR" when its CR arrives.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lined {

class VirtualModem {
 public:
  enum class Action { kAnswer, kHangUp, kOnline, kDial };
  static constexpr std::size_t kMaxLine = 80;

  VirtualModem() { Reset(); }

  // Feeds command-mode bytes; text for the program is appended to `reply`.
  void Feed(std::span<const std::byte> in, std::string& reply, std::vector<Action>& actions);

  // A result in the modem's current form: "\r\nRING\r\n", or "2\r" with V0;
  // nothing at all with Q1.
  std::string Result(std::string_view word) const;

  int AutoAnswerRings() const { return registers_[0]; }
  void SetRingCount(int rings) { registers_[1] = static_cast<std::uint8_t>(rings > 255 ? 255 : rings); }

 private:
  void Reset();
  void Execute(std::string_view line, std::string& reply, std::vector<Action>& actions);

  std::string line_;
  bool overflow_ = false;
  bool echo_ = true;
  bool verbose_ = true;
  bool quiet_ = false;
  std::array<std::uint8_t, 32> registers_{};
};

}  // namespace lined
