// toss/toss_context.h: the state one tosser run shares between reading
// packets, forwarding and exporting: the configuration, the store, the
// indexes and the outbound packets, plus the run counters.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/board_options.h"
#include "common/fido_setup.h"
#include "common/msgid_index.h"
#include "toss/area_list.h"
#include "toss/conversion.h"
#include "toss/dup_ring.h"
#include "toss/netmail_directory.h"
#include "toss/packet_writer.h"
#include "toss/seen_by.h"
#include "toss/store.h"

namespace toss {

struct RunCounters {
  std::uint32_t Imported = 0, Exported = 0, Netmail = 0, Dups = 0, Bad = 0;
  std::uint64_t Sum() const {
    return std::uint64_t{Imported} + Exported + Netmail + Dups + Bad;
  }
};

struct Alias {
  std::uint16_t user = 0;
  std::string name;  // lower case
};

struct TossContext {
  Store store;
  common::FidoSetup setup;
  AreaList areas;
  std::vector<Alias> aliases;
  common::MsgidIndex mids;
  DupRing dups;
  InboundConverter inbound;
  std::array<std::uint8_t, 256> lowerTable{};
  std::array<std::uint8_t, 256> outTab{};
  std::unique_ptr<PacketWriter> packets;
  RunCounters counters;
  NodeList seenBy, path;

  // The origin of the packet being tossed; zero in the scan run, so that no
  // link is left out of an export.
  common::FidoAddress packetOrigin;
  int packetLink = -1;

  // From "dat/board.cfg": which outbound the pack passes write, and the only
  // directory whose files a file attach may send (relative to the system
  // directory, or absolute).
  common::TossOutbound outbound = common::TossOutbound::kBoth;
  std::string attachDir = common::kDefaultAttachDir;

  // Directories from the system record, converted to this system's form.
  std::string inboundDir, outboundDir, netmailDir, logDir, semaphoreDir;

  std::unique_ptr<NetmailDirectory> netmail;
  NetmailDirectory& Netmail() {
    if (!netmail) netmail = std::make_unique<NetmailDirectory>(netmailDir);
    return *netmail;
  }

  PacketWriter& Packets() {
    if (!packets) packets = std::make_unique<PacketWriter>(outboundDir, setup.links);
    return *packets;
  }
};

// A DOS-style directory setting as a path prefix here: "\" becomes "/", a
// drive prefix is dropped, and a non-empty result ends in "/".
std::string LocalDirectory(std::string_view setting);

}  // namespace toss
