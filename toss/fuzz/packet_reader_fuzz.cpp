// Feeds arbitrary bytes to the packet reader as a received packet: header,
// message headers, strings, text, kludges, origin, SEEN-BY and PATH lines.
// The store is full from the start, so nothing is written to disk; what is
// exercised is every path that reads outside input.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "toss/packet_header.h"
#include "toss/packet_reader.h"
#include "toss/toss_context.h"
#include "toss/toss_log.h"

namespace {

toss::TossContext& Context() {
  static toss::TossContext* ctx = [] {
    auto* c = new toss::TossContext;
    toss::SetConsoleOutput(false);
    toss::SetLogDirectory("/nonexistent/");  // log lines are formatted, then dropped
    c->store.system.DataVersion = 7;
    c->store.system.AkaCount = 2;
    c->store.system.Aka[0] = {2, 201, 100, 0};
    c->store.system.Aka[1] = {2, 201, 100, 1};
    c->store.system.TopConf = 520;
    c->store.system.TopUser = 10;
    c->store.system.GitCapacity = 0;  // full: SaveImported refuses before any write
    c->store.lowerNames = {"", "sysop"};
    c->setup.links.resize(2);
    c->setup.links[0].address = {2, 201, 200, 0};
    c->setup.links[1].address = {2, 201, 300, 5};
    c->setup.links[1].Fakenet = 31000;
    toss::Area a;
    a.conference = 513;
    a.tag = "SWE.TEST";
    a.distribution = {0};
    a.flags = toss::kAreaConvertSevenBit;
    c->areas.SetAreas({a});
    return c;
  }();
  return *ctx;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  toss::TossContext& ctx = Context();
  std::FILE* f = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (f == nullptr) return 0;
  std::array<std::byte, toss::kPacketHeaderSize> header{};
  if (std::fread(header.data(), 1, header.size(), f) == header.size()) {
    const auto& sys = ctx.store.system;
    const toss::PacketAddresses a =
        toss::WorkOutAddresses(header, ctx.setup.links, std::span(sys.Aka).first(sys.AkaCount));
    ctx.packetOrigin = a.origin;
    ctx.packetLink = a.linkIndex >= 0 ? a.linkIndex : 0;  // read every packet as if accepted
    toss::PacketReader reader(ctx);
    (void)reader.ReadMessages(f, a.akaIndex);
  }
  std::fclose(f);
  return 0;
}
