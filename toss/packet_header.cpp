// toss/packet_header.cpp: the 58-byte packet header read (the three
// flavours, links and own addresses, fakenets) and written.
#include "toss/packet_header.h"

#include "platform/file/byte_order.h"

namespace toss {
namespace {

using platform::GetU16;
using platform::GetU8;

// Works out from a packet's header bytes which link sent it and which own address it is for, and
// builds the header of packets going out. Reading goes in steps: choose the field layout, match
// the origin to a link, fall back to fakenets, fill in missing zones, check the password, then
// look up the destination. Later steps use addresses that earlier ones may have changed, so their
// order matters.
constexpr Product kProducts[] = {
    {0x0C, "FrontDoor", true}, {0x1A, "DBridge", true},   {0x29, "QMail", false},
    {0x35, "ZMailQ", false},   {0x3F, "TosScan", true},   {0x4B, "IMail", false},
    {0x45, "XRS", true},       {0x59, "KVIX Toss", false}, {0x7A, "Squish", true},
    {0x7F, "TCL", false},
};
// Returned by reference for codes not in the table. Its false flag leaves the capability words to
// decide the layout.
constexpr Product kUnknown{0xFFFF, "Unknown", false};

bool SameNetNode(const FidoAddress& a, const FidoAddress& b) {
  return a.net == b.net && a.node == b.node;
}

bool SameAka(const FidoAddress& a, const common::AkaAddress& b) {
  return a.zone == b.zone && a.net == b.net && a.node == b.node && a.point == b.point;
}

std::string PacketPassword(std::span<const std::byte, kPacketHeaderSize> h) {
  return platform::GetString(h, 26, 8);
}

}  // namespace

const Product& FindProduct(std::uint16_t code) {
  for (const Product& p : kProducts)
    if (p.code == code) return p;
  return kUnknown;
}

void MapFakenet(FidoAddress& address, std::uint16_t fakenet, const FidoLink* originLink) {
  if (originLink == nullptr || fakenet == 0 || address.net != fakenet) return;
  // On a fakenet the node number is the point number, so it is saved before being overwritten.
  // With fakenet 30001 and a link at 2:310/4, 30001/7 becomes 310/4 point 7; the zone is
  // untouched.
  address.point = address.node;
  address.net = originLink->address.net;
  address.node = originLink->address.node;
}

PacketAddresses WorkOutAddresses(std::span<const std::byte, kPacketHeaderSize> h,
                                 const std::vector<FidoLink>& links,
                                 std::span<const common::AkaAddress> akas) {
  PacketAddresses r;
  FidoAddress& o = r.origin;
  FidoAddress& d = r.destination;
  const bool type22 = platform::GetU16(h, 16) == 2;
  bool twoPlus = false;
  bool fourD = type22;
  if (type22) {
    o = {platform::GetU16(h, 34), platform::GetU16(h, 20), platform::GetU16(h, 0), platform::GetU16(h, 4)};
    d = {platform::GetU16(h, 36), platform::GetU16(h, 22), platform::GetU16(h, 2), platform::GetU16(h, 6)};
  } else {
    std::uint16_t code = platform::GetU8(h, 24);
    const std::uint16_t cap = platform::GetU16(h, 44);
    const std::uint16_t swapped = platform::GetU16(h, 40);
    // The word counts only if its swapped copy agrees: 0x0100 at 40 swaps to 0x0001, matching
    // 0x0001 at 44. Zero is excluded, since two empty fields would agree as well.
    if (cap != 0 && cap == static_cast<std::uint16_t>((swapped >> 8) | (swapped << 8))) {
      code = static_cast<std::uint16_t>(platform::GetU8(h, 42) * 256 + platform::GetU8(h, 24));
      twoPlus = true;
    }
    const Product& product = FindProduct(code);
    twoPlus = twoPlus || product.writesTwoPlus;
    if (twoPlus) {
      const std::uint16_t net = platform::GetU16(h, 20);
      // A net of 0xFFFF says that the real origin net is in the auxiliary field.
      o = {platform::GetU16(h, 46), net == 0xFFFF ? platform::GetU16(h, 38) : net, platform::GetU16(h, 0), platform::GetU16(h, 50)};
      d = {platform::GetU16(h, 48), platform::GetU16(h, 22), platform::GetU16(h, 2), platform::GetU16(h, 52)};
      fourD = true;
    } else if (code == 0x29 || code == 0x35) {
      o = {platform::GetU16(h, 34), platform::GetU16(h, 20), platform::GetU16(h, 0), 0};
      d = {platform::GetU16(h, 36), platform::GetU16(h, 22), platform::GetU16(h, 2), 0};
      fourD = true;
    } else {
      // This layout gives no zone or point, so fourD stays false and links are compared by net and
      // node alone.
      o = {0, platform::GetU16(h, 20), platform::GetU16(h, 0), 0};
      d = {0, platform::GetU16(h, 22), platform::GetU16(h, 2), 0};
    }
  }
  for (std::size_t i = 0; i < links.size() && r.linkIndex < 0; ++i) {
    const FidoLink& link = links[i];
    if (link.address.zone == 0) continue;
    if (fourD ? link.address == o : SameNetNode(link.address, o)) r.linkIndex = static_cast<int>(i);
  }
  bool viaFakenet = false;
  if (r.linkIndex < 0 && !type22 && !twoPlus) {
    for (std::size_t i = 0; i < links.size(); ++i) {
      const FidoLink& link = links[i];
      if (link.address.zone == 0 || link.Fakenet == 0 || link.Fakenet != o.net) continue;
      r.linkIndex = static_cast<int>(i);
      viaFakenet = true;
      MapFakenet(o, link.Fakenet, &link);
      break;
    }
  }
  if (r.linkIndex >= 0) {
    const FidoLink& link = links[static_cast<std::size_t>(r.linkIndex)];
    // The link supplies zones the header lacked. This has to come before the lookup below, where
    // SameAka compares zones too.
    if (o.zone == 0) o.zone = link.address.zone;
    if (d.zone == 0) d.zone = link.address.zone;
    // An origin without a point is the node itself, so a destination on its fakenet is one of its
    // points and needs mapping before the lookup.
    if (o.point == 0 && link.Fakenet != 0 && !type22 && !twoPlus) MapFakenet(d, link.Fakenet, &link);
    if (link.Fakenet != 0 && (viaFakenet || o.point == 0)) r.fakenet = link.Fakenet;
    if (!link.Password.empty() && PacketPassword(h) != link.Password) {
      // Taking the link back makes the caller treat the origin as unknown, while both addresses
      // stay filled in for its log line.
      r.wrongPassword = true;
      r.linkIndex = -1;
      r.fakenet = 0;
    }
  }
  for (std::size_t i = 0; i < akas.size(); ++i) {
    if (SameAka(d, akas[i])) {
      r.akaIndex = static_cast<int>(i);
      break;
    }
  }
  return r;
}

std::array<std::byte, kPacketHeaderSize> EncodePacketHeader(const FidoAddress& own,
                                                            const FidoLink& link,
                                                            const std::tm& utc) {
  using platform::PutU16;
  // Zeroed first, so a short password is padded and offset 16 does not read as sub-version 2.
  std::array<std::byte, kPacketHeaderSize> h{};
  std::span<std::byte> b(h);
  platform::PutU16(b, 0, own.node);
  platform::PutU16(b, 2, link.address.node);
  platform::PutU16(b, 4, static_cast<std::uint16_t>(utc.tm_year + 1900));
  // Months count from 0 in std::tm and in the packet alike, so nothing is added.
  platform::PutU16(b, 6, static_cast<std::uint16_t>(utc.tm_mon));
  platform::PutU16(b, 8, static_cast<std::uint16_t>(utc.tm_mday));
  platform::PutU16(b, 10, static_cast<std::uint16_t>(utc.tm_hour));
  platform::PutU16(b, 12, static_cast<std::uint16_t>(utc.tm_min));
  platform::PutU16(b, 14, static_cast<std::uint16_t>(utc.tm_sec));
  platform::PutU16(b, 18, 2);
  platform::PutU16(b, 20, own.net);
  platform::PutU16(b, 22, link.address.net);
  platform::PutU8(b, 24, static_cast<std::uint8_t>(kOurProductCode));
  platform::PutU8(b, 25, 0);
  for (std::size_t i = 0; i < 8 && i < link.Password.size(); ++i)
    b[26 + i] = std::byte(static_cast<unsigned char>(link.Password[i]));
  platform::PutU16(b, 34, own.zone);
  platform::PutU16(b, 36, link.address.zone);
  // Must remain the byte-swapped twin of the word at 44. Otherwise WorkOutAddresses would read our
  // own header as plain type 2 and lose zones and points.
  platform::PutU16(b, 40, 0x0100);
  platform::PutU8(b, 43, 90);
  platform::PutU16(b, 44, 0x0001);
  platform::PutU16(b, 46, own.zone);
  platform::PutU16(b, 48, link.address.zone);
  platform::PutU16(b, 50, own.point);
  platform::PutU16(b, 52, link.address.point);
  return h;
}

}  // namespace toss
