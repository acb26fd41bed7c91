// toss/packet_writer.h: the outbound packets of a run, "<outbound>%08lX.PKT".
//
// Invariants between any two calls:
//  1. At most 8 packet files are open, most recently used first.
//  2. A link with a packet number in this run owns that packet; every packet
//     created in this run was created exclusively, so a packet an earlier run
//     left behind is never truncated: the number steps on until it is free.
//  3. After CloseAllPackets every packet of the run ends with exactly one
//     two-byte terminator and no link holds a packet number.
//  4. Each open packet writes through a 64 KiB buffer of its own; what it
//     holds reaches the file at FlushPackets, when the packet leaves the
//     cache, and at CloseAllPackets.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/fido_setup.h"
#include "toss/dup_ring.h"

namespace toss {

inline constexpr std::size_t kPacketCacheSize = 8;

// The 14-byte packed message header and its strings, as written.
std::string EncodePackedMessage(const common::FidoAddress& own, const common::FidoAddress& link,
                                std::span<const std::byte, kNameBlockSize> nameBlock,
                                std::string_view tag, std::string_view text);

class PacketWriter {
 public:
  PacketWriter(std::string outboundDirectory, std::vector<common::FidoLink>& links);
  ~PacketWriter();
  PacketWriter(const PacketWriter&) = delete;
  PacketWriter& operator=(const PacketWriter&) = delete;

  // Appends one packed message to the link's packet of this run, starting the
  // packet (with its header for `own`) on first use.
  void Send(std::size_t linkIndex, const common::FidoAddress& own, std::string_view packed);
  void CloseAllPackets();
  // Hands what was sent so far to the packet files (they stay open and
  // unterminated): before an inbound packet is deleted, its forwarded copies
  // must be out of this process.
  void FlushPackets();

  std::string PacketName(std::uint32_t number) const;

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  struct Open {
    std::uint32_t number;
    std::FILE* file;
    std::unique_ptr<char[]> buffer;  // the file's stdio buffer, freed after the close
  };
  static std::unique_ptr<char[]> GiveBuffer(std::FILE* f);
  std::FILE* PacketFor(std::uint32_t number);
  std::uint32_t NewPacketNumber();

  std::string outbound_;
  std::vector<common::FidoLink>& links_;
  std::vector<Open> cache_;  // most recently used first
  std::unordered_set<std::uint32_t> created_;
  std::uint32_t lastNumber_ = 0;
  std::FILE* fresh_ = nullptr;  // the file NewPacketNumber created, until used
  std::unique_ptr<char[]> freshBuffer_;
};

}  // namespace toss
