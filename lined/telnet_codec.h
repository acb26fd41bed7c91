// lined/telnet_codec.h: the telnet protocol between the driver and a caller.
//
// The driver offers binary both ways, server echo and suppress-go-ahead and
// asks for the window size (NAWS) and terminal type. Decoding turns the
// caller's bytes into data, replies to negotiation and reports; encoding
// doubles IAC. Invariants of the decoder between Feed calls:
//  1. A sequence split across reads is resumed exactly where it stopped.
//  2. CR NUL and CR LF from the client reach the program as one CR, also
//     when the CR and its follower arrive in different reads.
//  3. A subnegotiation longer than kMaxSub bytes is abandoned: a broken or
//     hostile client can make the driver drop its own bytes, never grow
//     without bound or wedge the line.
//  4. Every option is answered at most once per change of its state, so two
//     peers that both answer answers never loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace lined {

inline constexpr std::uint8_t kIac = 255;

struct TelnetInput {
  std::string data;                                 // bytes for the program
  std::string reply;                                // negotiation to send back to the client
  std::optional<std::pair<std::uint16_t, std::uint16_t>> window;  // columns, rows
  std::optional<std::string> terminalType;
};

class TelnetDecoder {
 public:
  static constexpr std::size_t kMaxSub = 512;

  TelnetDecoder();

  // What the driver says first to a new caller.
  static std::string Greeting();

  void Feed(std::span<const std::byte> in, TelnetInput& out);

 private:
  enum class State { kData, kCommand, kOption, kSub, kSubIac };
  void Command(std::uint8_t command, std::uint8_t option, TelnetInput& out);
  void EndSub(TelnetInput& out);
  void Data(std::uint8_t b, TelnetInput& out);

  State state_ = State::kData;
  std::uint8_t command_ = 0;
  bool afterCr_ = false;
  bool subOverflow_ = false;
  std::string sub_;
  // Options the client has been told we will do / asked to do; answered
  // only when the state changes (invariant 4).
  std::uint32_t weWill_[8] = {};
  std::uint32_t theyWill_[8] = {};
  std::uint32_t refused_[8] = {};
};

// Appends `data` to `out` with every IAC doubled.
void AppendEscaped(std::string& out, std::span<const std::byte> data);

}  // namespace lined
