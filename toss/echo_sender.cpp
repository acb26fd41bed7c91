// toss/echo_sender.cpp: sending one echomail message to the area's links
// with its SEEN-BY and PATH lines rebuilt; see echo_sender.h.
#include "toss/echo_sender.h"

#include "toss/packet_header.h"
#include "toss/toss_log.h"

namespace toss {

// The targets are chosen first, since the SEEN-BY lines must name them before the text is packed.
// The text is the caller's and is changed: both kinds of lines are appended even when no target is
// left, but then without this system and without counting an export.
void SendEcho(TossContext& ctx, std::span<const std::byte, kNameBlockSize> nameBlock,
              std::string& text) {
  const Area* area = ctx.areas.Current();
  if (area == nullptr) return;
  if (area->distribution.empty()) {
    TossLog("%%%%%% Error, nDistr = 0 in area '%s'\r\n", area->tag.c_str());
    return;
  }
  std::vector<std::size_t> targets;
  for (std::uint8_t i : area->distribution) {
    const common::FidoLink& link = ctx.setup.links[i];
    if (link.address == ctx.packetOrigin) continue;
    targets.push_back(i);
    // SEEN-BY entries hold net and node only, so a link that is a point cannot be named there.
    if (link.address.point == 0) ctx.seenBy.push_back({link.address.net, link.address.node});
  }
  if (targets.empty()) {
    WriteSeenBy(text, ctx.seenBy);
    WritePath(text, ctx.path);
    return;
  }
  const common::AkaAddress& aka = ctx.store.system.Aka[area->akaIndex % common::kMaxAkas];
  const common::FidoAddress own{aka.zone, aka.net, aka.node, aka.point};
  if (own.point != 0) {
    // A point is seen as fakenet/point by its boss's other systems.
    for (std::size_t t : targets) {
      // With own point 5, a link whose Fakenet is 31000 adds 31000/5; a Fakenet of 0 adds nothing.
      const std::uint16_t fakenet = ctx.setup.links[t].Fakenet;
      if (fakenet == 0) continue;
      ctx.seenBy.push_back({fakenet, own.point});
      ctx.path.push_back({fakenet, own.point});
    }
  } else {
    ctx.seenBy.push_back({own.net, own.node});
    ctx.path.push_back({own.net, own.node});
  }
  WriteSeenBy(text, ctx.seenBy);
  WritePath(text, ctx.path);
  // Counted once a message, however many links get it.
  ++ctx.counters.Exported;
  for (std::size_t t : targets) {
    const std::string packed =
        EncodePackedMessage(own, ctx.setup.links[t].address, nameBlock, area->tag, text);
    ctx.Packets().Send(t, own, packed);
  }
}

}  // namespace toss
