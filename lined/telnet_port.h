// lined/telnet_port.h: a telnet port: TCP listener, one call, virtual modem.
//
// States: idle (no call) -> ringing (a caller waits; RING every
// ring_interval seconds) -> connected (answered: carrier on, bytes flow) ->
// idle again on hang-up (DTR low, ATH), caller gone, or ring timeout.
// Invariants:
//  1. At most one call; any further caller gets the busy text and is closed.
//  2. Carrier is on exactly while connected.
//  3. Bytes to the caller are held unescaped (at most kQueueLimit, beyond
//     which the program is not read: back-pressure) and escaped as written;
//     a write that ends inside a doubled IAC finishes the pair before
//     anything else goes out, so a purge never leaves a lone IAC.
//  4. Before the answer the caller's data is discarded, as a modem that has
//     not picked up passes nothing; negotiation is handled all the same.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lined/byte_queue.h"
#include "lined/driver_port.h"
#include "lined/program_side.h"
#include "lined/telnet_codec.h"
#include "lined/virtual_modem.h"
#include "platform/line/descriptor.h"
#include "platform/line/line_config.h"

namespace lined {

class DriverLog;

class TelnetPort final : public DriverPort, public LineEnd {
 public:
  static constexpr std::size_t kQueueLimit = 256 * 1024;

  TelnetPort(int number, const platform::LinePortConfig& config, platform::Descriptor listener,
             platform::Descriptor programListener, DriverLog& log);

  void AddWaits(WaitSet& set) override;
  void Handle(const WaitSet& set) override;
  platform::Deadline NextTimer() const override;
  void OnTimer() override;

  void OnAttach() override;
  void OnDtr(bool on) override;
  void OnSpeed(std::uint8_t code) override { speedCode_ = code; }
  void OnFlow(std::uint8_t) override {}
  void OnPurgeOutput() override;
  void OnPurgeInput() override {}
  void OnBreak(bool on) override;
  bool CanTakeOutput() const override;
  void OnOutput(std::span<const std::byte> bytes) override;

 private:
  struct Call {
    platform::Descriptor socket;
    std::string address;
    bool local = false;
    bool answered = false;
    TelnetDecoder decoder;
    std::string replies;  // negotiation for the client, escaped already
    ByteQueue data;       // output for the client, unescaped
    bool halfIac = false; // the second IAC of a pair is still owed
    int rings = 0;
    platform::Deadline nextRing = platform::Deadline::Never();
    platform::Deadline giveUp = platform::Deadline::Never();
    std::uint16_t columns = 0, rows = 0;
    std::string terminalType;
  };

  void AcceptCallers();
  void ReadCaller();
  void WriteCaller();
  void Answer();
  void EndCall(const std::string& why, bool tellCaller = false);
  void SendCallerDetails();
  void CommandInput(std::span<const std::byte> bytes);
  std::string Name() const { return "port " + std::to_string(number_); }

  int number_;
  platform::LinePortConfig config_;
  platform::Descriptor listener_;
  ProgramSide program_;
  DriverLog& log_;
  VirtualModem modem_;
  std::optional<Call> call_;
  bool dtr_ = true;
  std::uint8_t speedCode_ = 0x23;
  std::size_t iListener_ = WaitSet::kNone, iCall_ = WaitSet::kNone;
  std::vector<std::byte> readBuffer_ = std::vector<std::byte>(256 * 1024);  // large reads: fewer turns per megabyte
};

}  // namespace lined
