// toss/packet_header.h: the 58-byte packet header (FTS-0001 type 2 with the
// type 2+ fields of FSC-0039/FSC-0048 and the type 2.2 form of FSC-0045).
//
// Offsets read (little-endian u16 unless noted): 0 origin node, 2 destination
// node, 4 year (2.2: origin point), 6 month (2.2: destination point), 16 baud
// (2.2: sub-version 2), 18 type, 20 origin net, 22 destination net, 24 product
// low byte, 25 major revision, 26 password (8 bytes), 34/36 origin and
// destination zone (FTS-0001 extension), 38 auxiliary net, 40 capability word
// byte-swapped, 42 product high byte, 43 minor revision, 44 capability word,
// 46/48 origin and destination zone, 50/52 origin and destination point.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/fido_setup.h"
#include "common/system_record.h"

namespace toss {

using common::FidoAddress;
using common::FidoLink;

inline constexpr std::size_t kPacketHeaderSize = 58;
inline constexpr std::uint16_t kOurProductCode = 0x59;

struct Product {
  std::uint16_t code;
  std::string_view name;
  bool writesTwoPlus;
};

// The first entry with the code, or the "Unknown" entry.
const Product& FindProduct(std::uint16_t code);

// Where a packet comes from and goes to, as worked out from its header and
// the links and own addresses.
struct PacketAddresses {
  FidoAddress origin;
  FidoAddress destination;
  int linkIndex = -1;  // -1: unknown origin (also after a wrong password)
  int akaIndex = -1;   // -1: unknown destination
  std::uint16_t fakenet = 0;  // in effect for the packet's messages; 0 = none
  bool wrongPassword = false;
};

PacketAddresses WorkOutAddresses(std::span<const std::byte, kPacketHeaderSize> header,
                                 const std::vector<FidoLink>& links,
                                 std::span<const common::AkaAddress> akas);

// Turns the 3-D address fakenet/point of a point system into its 4-D address
// when it is on the fakenet in effect.
void MapFakenet(FidoAddress& address, std::uint16_t fakenet, const FidoLink* originLink);

// The header this tosser writes; `utc` is the current time broken down as UTC.
// The year field holds the full year, as FTS-0001 defines it.
std::array<std::byte, kPacketHeaderSize> EncodePacketHeader(const FidoAddress& own,
                                                            const FidoLink& link,
                                                            const std::tm& utc);

}  // namespace toss
