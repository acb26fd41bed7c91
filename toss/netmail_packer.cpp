// toss/netmail_packer.cpp: stored messages into link packets; see
// netmail_packer.h.
#include "toss/netmail_packer.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/file/byte_order.h"
#include "toss/packet_reader.h"
#include "toss/stored_message.h"
#include "toss/toss_log.h"

namespace toss {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kPackedAttributes = 0x7413;  // what a packed message may carry (FTS-0001)

struct Route {
  common::FidoAddress destination, origin;
};

Route RouteOf(const StoredMessageHeader& h, const std::string& text, std::uint16_t zone) {
  Route r{{zone, h.destNet, h.destNode, 0}, {zone, h.origNet, h.origNode, 0}};
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\r', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] != '\x01') break;  // kludges come first
    unsigned short v[6] = {};
    if (line.rfind("\x01INTL ", 0) == 0 &&
        std::sscanf(line.c_str() + 6, "%hu:%hu/%hu %hu:%hu/%hu", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) == 6) {
      r.destination = {v[0], v[1], v[2], r.destination.point};
      r.origin = {v[3], v[4], v[5], r.origin.point};
    } else if (line.rfind("\x01TOPT ", 0) == 0) {
      r.destination.point = static_cast<std::uint16_t>(std::atoi(line.c_str() + 6));
    } else if (line.rfind("\x01" "FMPT ", 0) == 0) {
      r.origin.point = static_cast<std::uint16_t>(std::atoi(line.c_str() + 6));
    }
  }
  return r;
}

std::string PackedNetmail(const StoredMessageHeader& h, const Route& r, const std::string& text) {
  std::array<std::byte, 14> m{};
  platform::PutU16(m, 0, 2);
  platform::PutU16(m, 2, r.origin.node);
  platform::PutU16(m, 4, r.destination.node);
  platform::PutU16(m, 6, r.origin.net);
  platform::PutU16(m, 8, r.destination.net);
  platform::PutU16(m, 10, static_cast<std::uint16_t>(h.attribute & kPackedAttributes));
  std::string out(reinterpret_cast<const char*>(m.data()), m.size());
  std::string date = h.date.substr(0, 19);
  date.resize(20, '\0');
  out += date;
  for (const std::string* s : {&h.to, &h.from, &h.subject}) {
    out += *s;
    out.push_back('\0');
  }
  out += text;
  out.push_back('\0');
  return out;
}

int LinkIndexOf(const TossContext& ctx, const common::FidoAddress& a) {
  for (std::size_t i = 0; i < ctx.setup.links.size(); ++i)
    if (ctx.setup.links[i].address == a) return static_cast<int>(i);
  return -1;
}

bool Eligible(const StoredMessageHeader& h) {
  if (h.from == kArcmailName) return false;
  if (h.attribute & (kAttrSent | kAttrFileAttached | kAttrHold)) return false;
  return (h.attribute & (kAttrLocal | kAttrTransit)) != 0;
}

}  // namespace

int PackNetmailDirectory(TossContext& ctx) {
  const common::SystemRecord& sys = ctx.store.system;
  const std::uint16_t zone = sys.AkaCount > 0 ? sys.Aka[0].zone : std::uint16_t{0};
  int packed = 0;
  for (const fs::path& p : ctx.Netmail().Files()) {
    std::string bytes;
    {
      std::ifstream in(p, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (bytes.size() < kStoredHeaderSize) continue;
    StoredHeaderBytes raw{};
    std::copy_n(reinterpret_cast<const std::byte*>(bytes.data()), raw.size(), raw.begin());
    StoredMessageHeader h = DecodeStoredHeader(raw);
    if (!Eligible(h)) continue;
    const std::string text = bytes.substr(kStoredHeaderSize);
    const Route r = RouteOf(h, text, zone);
    const int link = LinkIndexOf(ctx, r.destination);
    if (link < 0) continue;  // not a link: left for a mailer that routes
    ctx.Packets().Send(static_cast<std::size_t>(link), r.origin, PackedNetmail(h, r, text));
    ++packed;
    // The packet holds the only copy once the file goes.
    ctx.Packets().FlushPackets();
    std::error_code ec;
    if (h.attribute & kAttrKillSent) {
      fs::remove(p, ec);
      continue;
    }
    h.attribute |= kAttrSent;
    const StoredHeaderBytes marked = EncodeStoredHeader(h);
    std::fstream out(p, std::ios::binary | std::ios::in | std::ios::out);
    out.write(reinterpret_cast<const char*>(marked.data()), static_cast<std::streamsize>(marked.size()));
  }
  if (packed > 0) TossLog("  %d netmail message(s) packed for the links.\r\n", packed);
  return packed;
}

}  // namespace toss
