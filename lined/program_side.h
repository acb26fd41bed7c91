// lined/program_side.h: the program end of one port: the socket programs
// attach to, the attached program (at most one), and the input waiting for it.
//
// Invariants:
//  1. At most one program is attached; a second is refused with a reason and
//     closed, the first keeps the line.
//  2. Input for the program is held here (while none is attached) or in the
//     attached program's queue; together at most about kQueueLimit bytes, as
//     the port stops reading the caller when CanTakeInput() is false.
//  3. A program that vanishes (killed, crashed) only detaches: the call and
//     the modem state stay, so the next program finds the caller.
//  4. Only processes of the driver's own user may attach.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lined/wait_set.h"
#include "platform/line/descriptor.h"

namespace lined {

class DriverLog;

// What a port does for its program.
class LineEnd {
 public:
  virtual ~LineEnd() = default;
  virtual void OnAttach() = 0;  // send the caller's details, then the hello
  virtual void OnDtr(bool on) = 0;
  virtual void OnSpeed(std::uint8_t code) = 0;
  virtual void OnFlow(std::uint8_t bits) = 0;
  virtual void OnPurgeOutput() = 0;
  virtual void OnPurgeInput() = 0;
  virtual void OnBreak(bool on) = 0;
  virtual bool CanTakeOutput() const = 0;
  virtual void OnOutput(std::span<const std::byte> bytes) = 0;
};

class ProgramSide {
 public:
  static constexpr std::size_t kQueueLimit = 256 * 1024;

  ProgramSide(int port, platform::Descriptor listener, DriverLog& log)
      : port_(port), listener_(std::move(listener)), log_(log) {}

  void AddWaits(WaitSet& set, const LineEnd& end);
  void Handle(const WaitSet& set, LineEnd& end);

  // Moves what the turn produced: program output the line can take now, and
  // queued messages to the program.
  void Pump(LineEnd& end);

  bool Attached() const { return control_.IsOpen(); }
  bool CanTakeInput() const { return Queued() < kQueueLimit; }
  // Input for the program; held while none is attached.
  void DeliverInput(std::span<const std::byte> bytes);
  void DeliverText(std::string_view text);
  // A state message (carrier, caller, window ...); dropped when none is
  // attached, since the hello of the next attach tells the state anew.
  void Send(std::uint8_t type, std::span<const std::byte> payload);
  void SendText(std::uint8_t type, std::string_view text);
  // The two state messages every port kind sends alike: the carrier, and the
  // hello that answers an attach (the port's kind, its speed code, whether a
  // caller is on the line now).
  void SendCarrier(bool on);
  void SendHello(std::uint8_t kind, std::uint8_t speedCode, bool connected);
  // Reports every output byte taken so far as sent.
  void ReportAllSent();
  // Throws away input not yet delivered.
  void DiscardInput();
  // Throws away output the program wrote before `mark` (bytes since attach)
  // that the port has not read yet.
  void DiscardOutput(std::uint64_t mark);

 private:
  std::size_t Queued() const { return queuedBytes_ + held_.size(); }
  void Accept(LineEnd& end);
  void Detach(const char* why);
  void ReadControl(LineEnd& end, std::span<const std::byte>& chunk);
  void Deliver(LineEnd& end, std::span<const std::byte>& chunk, std::size_t n);
  void ReadOutput(LineEnd& end);
  void DrainOutput(LineEnd& end);
  void Flush();
  void Enqueue(std::string message);
  void SendOrEnqueue(std::uint8_t type, std::span<const std::byte> payload);
  void MoveHeldInput();

  int port_;
  platform::Descriptor listener_;
  DriverLog& log_;
  platform::Descriptor control_;
  platform::Descriptor output_;
  std::deque<std::string> queue_;  // messages to the program, oldest first
  std::size_t queuedBytes_ = 0;
  std::string held_;               // input while no program is attached
  std::uint64_t taken_ = 0;        // output bytes read from the program since attach
  std::uint64_t reported_ = 0;
  bool outputReady_ = false;        // the stream may hold output (poll saw it, or it was not polled)
  std::vector<std::byte> outputBuffer_ = std::vector<std::byte>(262144);
  std::size_t iListener_ = WaitSet::kNone, iControl_ = WaitSet::kNone, iOutput_ = WaitSet::kNone;
};

}  // namespace lined
