// platform/line/fossil_port.h: one open line, function by function as a
// FOSSIL driver offers it (FSC-0015 numbers in the comments).
//
// Two kinds stand behind it:
//  - driver: the resident driver `lined` owns the line (telnet or serial) and
//    keeps it across program runs; this object is attached to it through the
//    port's socket in the system directory (see line_wire.h);
//  - stdio: no driver; the line is a pair of descriptors of this program
//    (normally standard input and output). Carrier is on until end of input.
//
// Invariants between any two calls:
//  1. Input the driver delivered is kept here in arrival order, at most
//     kInputCapacity bytes; what arrives beyond that is dropped and reported
//     as an overrun (status bit), as a full FOSSIL buffer does.
//  2. Every call first takes in everything the driver has said, so carrier,
//     output progress and the abort flag are never older than the call.
//  3. Nothing here blocks without a deadline: block writes take what fits now
//     and the waiting calls give up at the deadline they are given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/line/descriptor.h"
#include "platform/time/deadline.h"

namespace platform {

// What is known about the caller on the other end of the line.
struct LineCaller {
  std::string address;       // "127.0.0.1:40312"; empty when unknown (serial, stdio)
  bool local = false;        // a call from the local machine
  std::uint16_t columns = 0; // telnet window size; 0 when not reported
  std::uint16_t rows = 0;
  std::string terminalType;  // telnet terminal type; empty when not reported
};

class FossilPort {
 public:
  static constexpr std::uint16_t kSignature = 0x1954;
  static constexpr std::size_t kInputCapacity = 1u << 20;
  static constexpr std::size_t kInfoSize = 19;

  // Status word of function 03h.
  static constexpr std::uint16_t kStatusCarrier = 0x0080;      // AL bit 7
  static constexpr std::uint16_t kStatusAlwaysSet = 0x0008;    // AL bit 3
  static constexpr std::uint16_t kStatusInput = 0x0100;        // AH bit 0
  static constexpr std::uint16_t kStatusOverrun = 0x0200;      // AH bit 1
  static constexpr std::uint16_t kStatusRoom = 0x2000;         // AH bit 5
  static constexpr std::uint16_t kStatusOutputEmpty = 0x4000;  // AH bit 6

  // 04h: attach to port `port` (1-based) of the driver whose sockets are in
  // `systemDir`. nullopt when no driver serves the port; *why says so.
  static std::optional<FossilPort> Initialise(const std::filesystem::path& systemDir, int port, std::string* why);
  // 04h for the stdio kind: the line is `inFd`/`outFd`, which stay owned by
  // the caller; their blocking mode is restored when the port closes.
  static std::optional<FossilPort> InitialiseStdio(int inFd, int outFd);

  // Destruction is 05h: detach; DTR and the call stay as they are, so the
  // next program finds the caller still connected.

  void SetSpeed(std::uint8_t code);                                   // 00h
  bool TransmitWait(std::uint8_t ch, const Deadline& until);          // 01h
  std::optional<std::uint8_t> ReceiveWait(const Deadline& until);     // 02h
  std::uint16_t Status();                                             // 03h
  void SetDtr(bool on);                                               // 06h
  bool FlushOutput(const Deadline& until);                            // 08h: true when all sent
  void PurgeOutput();                                                 // 09h
  void PurgeInput();                                                  // 0Ah
  std::uint16_t PeekAhead();                                          // 0Ch: FFFFh when nothing waits
  void SetFlowControl(std::uint8_t bits);                             // 0Fh
  bool AbortCheck(bool enable);                                       // 10h: Ctrl-C/K since last call
  std::size_t ReadBlock(std::span<std::byte> out);                    // 18h
  std::size_t WriteBlock(std::span<const std::byte> data);            // 19h: may take fewer
  void SetBreak(bool on);                                             // 1Ah
  std::size_t DriverInfo(std::span<std::byte> out);                   // 1Bh

  bool Carrier();
  bool OutputEmpty();
  bool IsStdio() const { return stdio_; }
  const LineCaller& Caller();
  std::uint8_t SpeedCode() const { return speedCode_; }

  // Waiting in poll together with other descriptors (the keyboard): wait
  // for `InputDescriptor` readable, but only when HasInput() is false, since
  // input already taken in does not wake a poll.
  int InputDescriptor() const;
  bool HasInput();
  // Blocks until input, a carrier change or any word from the driver, or the
  // deadline. True when something arrived.
  bool WaitInput(const Deadline& until);
  // Blocks until the driver says anything (input, carrier, output progress),
  // whatever input is already buffered: the wait of a drain.
  bool WaitDriver(const Deadline& until);
  // Output handed over but not yet reported sent.
  std::uint64_t OutputPending();
  // Blocks until a block write can take bytes again (or carrier/driver loss).
  bool WaitWritable(const Deadline& until);

 private:
  FossilPort() = default;
  void Pump();
  void PumpDriver();
  void PumpStdio();
  void TakeInput(std::span<const std::byte> bytes);
  void HandleMessage(std::span<const std::byte> message);
  void SendControl(std::uint8_t type, std::span<const std::byte> payload = {});
  std::size_t Buffered() const { return input_.size() - inputStart_; }

  bool stdio_ = false;
  Descriptor control_;         // driver: message socket
  Descriptor data_;            // driver: our end of the output stream
  int inFd_ = -1, outFd_ = -1; // stdio: the caller's descriptors
  // Restores a descriptor's file flags (blocking mode) when the port closes.
  class FlagsRestore {
   public:
    FlagsRestore() = default;
    explicit FlagsRestore(int fd);  // remembers the flags and sets O_NONBLOCK
    FlagsRestore(FlagsRestore&& o) noexcept : fd_(std::exchange(o.fd_, -1)), flags_(o.flags_) {}
    FlagsRestore& operator=(FlagsRestore&& o) noexcept {
      std::swap(fd_, o.fd_);
      std::swap(flags_, o.flags_);
      return *this;
    }
    ~FlagsRestore();
   private:
    int fd_ = -1;
    int flags_ = 0;
  };
  FlagsRestore inFlags_, outFlags_;
  bool driverGone_ = false;

  std::vector<std::uint8_t> input_;
  std::size_t inputStart_ = 0;
  bool overrun_ = false;
  bool carrier_ = false;
  std::uint64_t written_ = 0;  // output bytes handed to the driver since attach
  std::uint64_t sent_ = 0;     // of those, bytes the driver reports sent
  bool abortCheck_ = false;
  bool abortArrived_ = false;
  std::uint8_t speedCode_ = 0x23;
  std::uint8_t kind_ = 0;
  LineCaller caller_;
};

}  // namespace platform
