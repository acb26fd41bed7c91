// lined/ssh/ssh_port.h: an ssh port: TCP listener, SSH connections, one call,
// virtual modem; towards the programs the same line as a telnet port.
//
// States of the call: idle (no call) -> ringing (a caller's terminal is
// open: RING every ring_interval seconds) -> connected (answered: carrier
// on, bytes flow) -> idle again on hang-up (DTR low, ATH), caller gone, or
// ring timeout.
// Invariants:
//  1. At most one call. Other connections may negotiate meanwhile (at most
//     kMaxLinks in all, each for at most kLoginGraceSeconds); one reaching a
//     terminal while the call lasts gets the busy text and is closed.
//  2. Carrier is on exactly while connected.
//  3. Bytes to the caller are held in the port's queue (at most kQueueLimit,
//     beyond which the program is not read: back-pressure) until the link
//     takes them.
//  4. Before the answer the caller's typing is discarded, as a modem that
//     has not picked up passes nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lined/byte_queue.h"
#include "lined/driver_port.h"
#include "lined/program_side.h"
#include "lined/ssh/ssh_link.h"
#include "lined/virtual_modem.h"
#include "platform/line/descriptor.h"
#include "platform/line/line_config.h"

namespace lined {

class DriverLog;

class SshPort final : public DriverPort, public LineEnd {
 public:
  static constexpr std::size_t kQueueLimit = 256 * 1024;
  static constexpr std::size_t kMaxLinks = 8;
  static constexpr std::uint64_t kLoginGraceSeconds = 60;

  // Takes over bind (holding the host key).
  SshPort(int number, const platform::LinePortConfig& config, ssh_bind bind, platform::Descriptor listener,
          platform::Descriptor programListener, DriverLog& log);
  ~SshPort() override;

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
  void OnBreak(bool) override {}
  bool CanTakeOutput() const override;
  void OnOutput(std::span<const std::byte> bytes) override;

 private:
  struct Pending {
    std::unique_ptr<SshLink> link;
    std::string address;
    bool local = false;
    platform::Deadline giveUp = platform::Deadline::Never();
    std::size_t wait = WaitSet::kNone;
  };
  struct Call {
    Pending caller;
    bool answered = false;
    ByteQueue data;
    int rings = 0;
    platform::Deadline nextRing = platform::Deadline::Never();
    platform::Deadline giveUp = platform::Deadline::Never();
  };

  void AcceptCallers();
  void TurnPending(const WaitSet& set);
  void Ring(Pending pending);
  void ReadCaller();
  void WriteCaller();
  void Answer();
  void EndCall(const std::string& why, bool tellCaller = false);
  void SendCallerDetails();
  void SendWindow();
  void CommandInput(std::span<const std::byte> bytes);
  std::string Name() const { return "port " + std::to_string(number_); }

  int number_;
  platform::LinePortConfig config_;
  ssh_bind bind_;
  platform::Descriptor listener_;
  ProgramSide program_;
  DriverLog& log_;
  VirtualModem modem_;
  std::vector<Pending> pending_;
  std::optional<Call> call_;
  bool inputLeft_ = false;  // the link holds typed bytes the program could not take yet
  std::uint8_t speedCode_ = 0x23;
  std::size_t iListener_ = WaitSet::kNone;
  std::vector<std::byte> readBuffer_ = std::vector<std::byte>(64 * 1024);
};

}  // namespace lined
