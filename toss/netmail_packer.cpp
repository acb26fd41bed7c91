// toss/netmail_packer.cpp: stored messages into link packets; see
// netmail_packer.h.
#include "toss/netmail_packer.h"

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>
#include <algorithm>

#include "platform/file/byte_order.h"
#include "toss/attached_files.h"
#include "toss/flow_files.h"
#include "toss/packet_header.h"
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

// Crash mail goes out at once, not with the next bundle: into the link's
// crash packet "NNNNnnnn.cut", started or continued (its terminator moved
// behind the new message). The caller holds the link's busy flag. False
// when the packet there is not one or cannot be written.
bool AppendToCrashPacket(const LinkBusyFlag&, const std::string& base, const common::FidoLink& link,
                         const common::FidoAddress& own, std::string_view packed) {
  const std::string path = base + ".cut";
  bool written = false;
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  if (f == nullptr && (f = std::fopen(path.c_str(), "w+b")) != nullptr) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    const auto header = EncodePacketHeader(own, link, utc);
    written = std::fwrite(header.data(), 1, header.size(), f) == header.size();
    written = written && std::fwrite("\0\0", 1, 2, f) == 2;
  } else if (f != nullptr) {
    written = true;
  }
  if (written) {
    char end[2] = {1, 1};
    written = std::fseek(f, -2, SEEK_END) == 0 && std::fread(end, 1, 2, f) == 2 && end[0] == 0 &&
              end[1] == 0 && std::fseek(f, -2, SEEK_END) == 0 &&
              std::fwrite(packed.data(), 1, packed.size(), f) == packed.size() &&
              std::fwrite("\0\0", 1, 2, f) == 2;
  }
  if (f != nullptr) written = std::fclose(f) == 0 && written;
  if (!written) TossLog("%%%%%% Could not add to '%s'.\r\n", path.c_str());
  return written;
}

// The files a file attach of ours sends, as the mailer finds them; nullopt,
// logged, when a name is not a file of the board's attach directory (the
// only files the board lets a caller send): the flow file sends whatever
// it names.
std::optional<std::vector<fs::path>> AttachedFiles(const TossContext& ctx, const fs::path& message,
                                                   const std::string& subject) {
  if (const auto refused = RefusedAttachName(subject, ctx.attachDir)) {
    TossLog("%%%%%% File attach '%s' names '%s', not a file of the attach directory; not sent.\r\n",
            message.string().c_str(), refused->c_str());
    return std::nullopt;
  }
  std::vector<fs::path> files;
  for (std::size_t at = 0; at < subject.size();) {
    std::size_t end = subject.find(' ', at);
    if (end == std::string::npos) end = subject.size();
    if (end > at) files.push_back(fs::absolute(subject.substr(at, end - at)).lexically_normal());
    at = end + 1;
  }
  return files;
}

// What the mailer does with an attached file once sent, from the message's
// FLAGS line: "^" delete it (KFS), "#" truncate it (TFS), or keep it.
char SentFilePrefix(const std::string& text) {
  const std::size_t at = text.find("\x01" "FLAGS ");
  if (at == std::string::npos) return '\0';
  const std::string flags = text.substr(at, text.find('\r', at) - at);
  if (flags.find("KFS") != std::string::npos) return '^';
  if (flags.find("TFS") != std::string::npos) return '#';
  return '\0';
}

int LinkIndexOf(const TossContext& ctx, const common::FidoAddress& a) {
  for (std::size_t i = 0; i < ctx.setup.links.size(); ++i)
    if (ctx.setup.links[i].address == a) return static_cast<int>(i);
  return -1;
}

bool Eligible(const StoredMessageHeader& h) {
  if (h.from == kArcmailName) return false;
  if (h.attribute & (kAttrSent | kAttrHold)) return false;
  // Files go only from this system: a received message names no file here.
  if (h.attribute & kAttrFileAttached) return (h.attribute & kAttrLocal) != 0;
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
    const bool crash = (h.attribute & kAttrCrash) != 0;
    const bool attach = (h.attribute & kAttrFileAttached) != 0;
    // Without flow files a mailer that reads this directory sends them itself.
    if ((crash || attach) && !common::WritesFlowFiles(ctx.outbound)) continue;
    const std::string text = bytes.substr(kStoredHeaderSize);
    const Route r = RouteOf(h, text, zone);
    const int link = LinkIndexOf(ctx, r.destination);
    if (link < 0) continue;  // not a link: left for a mailer that routes
    const common::FidoLink& to = ctx.setup.links[static_cast<std::size_t>(link)];
    const auto files = attach ? AttachedFiles(ctx, p, h.subject) : std::nullopt;
    if (attach && !files) continue;
    const std::string message = PackedNetmail(h, r, text);
    const std::string base = LinkFlowBase(ctx, to.address);
    const std::optional<LinkBusyFlag> flag = crash || attach ? LinkBusyFlag::Take(base) : std::nullopt;
    if ((crash || attach) && !flag) continue;  // the mailer has the link: a later run
    // The files are listed first: listing is idempotent, so a message that
    // then cannot be packed is tried again without sending a file twice.
    const std::string flowFile = base + (crash ? ".clo" : ".flo");
    bool listed = true;
    for (const fs::path& f : files.value_or(std::vector<fs::path>{}))
      listed = listed && ListInFlowFile(*flag, flowFile, SentFilePrefix(text), f);
    if (!listed) continue;
    if (crash) {
      if (!AppendToCrashPacket(*flag, base, to, r.origin, message)) continue;  // stays for a later run
    } else {
      ctx.Packets().Send(static_cast<std::size_t>(link), r.origin, message);
      // The packet holds the only copy once the file goes.
      ctx.Packets().FlushPackets();
    }
    ++packed;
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
