// toss/bundles.cpp: the unpack and pack passes; see bundles.h for the names,
// the bounds and the outbound layout.
#include "toss/bundles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "platform/file/byte_order.h"
#include "platform/file/private_directory.h"
#include "platform/process/bounded_program.h"
#include "toss/archiver.h"
#include "toss/flow_files.h"
#include "toss/new_stored_message.h"
#include "toss/packet_header.h"
#include "toss/toss_log.h"

namespace toss {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
constexpr std::uint16_t kAttachAttributes = 0x0191;  // private, file attached, kill/sent, local

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The directory of a path prefix, absolute and without a trailing "/", so
// paths made from it compare equal however the setting was spelt.
fs::path DirectoryPath(const std::string& prefix) {
  fs::path p = (prefix.empty() ? fs::current_path() : fs::absolute(prefix)).lexically_normal();
  if (!p.has_filename()) p = p.parent_path();
  return p;
}

std::string StartPath() {
  const char* p = std::getenv("PATH");
  return p != nullptr ? p : "/usr/bin:/bin";
}

bool IsToday(const fs::path& p) {
  std::error_code ec;
  const auto written = fs::last_write_time(p, ec);
  if (ec) return false;
  const std::time_t w = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
  const std::time_t now = std::time(nullptr);
  std::tm a{}, b{};
  localtime_r(&w, &a);
  localtime_r(&now, &b);
  return a.tm_year == b.tm_year && a.tm_yday == b.tm_yday;
}

// ".MO0" -> ".BO0": the first character after the first dot becomes B.
std::optional<fs::path> BadBundleName(const fs::path& p) {
  std::string name = p.filename().string();
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos || dot + 1 >= name.size()) return std::nullopt;
  name[dot + 1] = 'B';
  return p.parent_path() / name;
}

void KeepAsBad(const fs::path& bundle) {
  std::error_code ec;
  const auto bad = BadBundleName(bundle);
  if (bad && !fs::exists(*bad, ec)) {
    fs::rename(bundle, *bad, ec);
    if (!ec) return;
  }
  // Kept under its own name: the next run tries it again rather than the
  // mail in it being thrown away.
  TossLog("%%%%%% Could not rename '%s'.\r\n", bundle.string().c_str());
}

std::string Joined(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

// A packet name that is free in the inbound directory: its own, or the
// next number up.
fs::path FreePacketName(const fs::path& inbound, const std::string& name) {
  fs::path target = inbound / name;
  std::error_code ec;
  std::uint32_t n = static_cast<std::uint32_t>(std::strtoul(name.substr(0, 8).c_str(), nullptr, 16));
  while (fs::exists(target, ec) || fs::is_symlink(target, ec)) {
    char fresh[16];
    std::snprintf(fresh, sizeof fresh, "%08x.pkt", ++n);
    target = inbound / fresh;
  }
  return target;
}

// Moves the packets out of the private directory; logs what else it held.
int HarvestPackets(const fs::path& from, const fs::path& inbound) {
  int packets = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(from, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const fs::file_status st = it->symlink_status(ec);
    const std::string name = it->path().filename().string();
    if (fs::is_directory(st)) continue;
    if (!fs::is_regular_file(st) || !IsPacketName(name)) {
      TossLog("%%%%%% Not a packet in the bundle, deleted: '%s'\r\n",
              fs::relative(it->path(), from, ec).string().c_str());
      continue;
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
      const fs::path target = FreePacketName(inbound, name);
      std::error_code linkError;
      fs::create_hard_link(it->path(), target, linkError);  // fails rather than replace
      if (linkError) continue;
      if (target.filename() != name)
        TossLog("%%%%%% Packet '%s' from the bundle is kept as '%s' (the name was taken).\r\n",
                name.c_str(), target.filename().string().c_str());
      ++packets;
      break;
    }
  }
  return packets;
}

// Runs the unpack command; true when the bundle was unpacked cleanly.
bool UnpackOne(TossContext& ctx, const fs::path& bundle, const common::FidoArchiver& archiver) {
  const fs::path inbound = DirectoryPath(ctx.inboundDir);
  auto command = ArchiverCommand(archiver.UnpackCommand, bundle.string(), "*.*");
  if (!command) {
    TossLog("%%%%%% Program '%s' not found in path.\r\n", "");
    return false;
  }
  const auto program = FindOnPath(command->program, StartPath());
  if (!program) {
    TossLog("%%%%%% Program '%s' not found in path.\r\n", command->program.c_str());
    return false;
  }
  auto scratch = platform::PrivateDirectory::Create(inbound, ".unpack-");
  if (!scratch) {
    TossLog("%%%%%% Could not make a directory to unpack '%s' in.\r\n", bundle.string().c_str());
    return false;
  }
  TossPrint("%sSpawning %s %s\r\n", kPhaseMark, program->string().c_str(), Joined(command->args).c_str());
  command->program = program->string();
  const platform::BoundedResult r =
      platform::RunBounded(*command, scratch->Path(), {kMaxMemberBytes, kMaxUnpackedBytes, kMaxMembers});
  if (r.end == platform::BoundedEnd::kOverBounds) {
    TossLog("%%%%%% Bundle unpacks to more than %llu members or %llu bytes, not unpacked.\r\n",
            static_cast<unsigned long long>(kMaxMembers), static_cast<unsigned long long>(kMaxUnpackedBytes));
    return false;
  }
  if (r.end != platform::BoundedEnd::kExited) {
    TossLog("%%%%%% Archiver did not end normally (not run, or a member beyond %llu bytes).\r\n",
            static_cast<unsigned long long>(kMaxMemberBytes));
    return false;
  }
  // Packets it did unpack are tossed also when it reports a fault (members
  // it refused, a damaged archive): the tosser checks each packet, and the
  // bundle is kept for the sysop all the same.
  HarvestPackets(scratch->Path(), inbound);
  if (r.exitCode == 0) return true;
  TossLog("%%%%%% Archiver returned error code %d.\r\n", r.exitCode);
  return false;
}

struct TodaysBundle {
  common::FidoAddress destination;
  std::string fileName;
};

// A bundle one of our attach messages names, and it still exists.
struct OurAttach {
  common::FidoAddress destination;
  fs::path bundle;
};

std::optional<common::FidoAddress> AttachDestination(const StoredMessageHeader& h, const std::string& text,
                                                     std::uint16_t firstZone) {
  common::FidoAddress d{firstZone, h.destNet, h.destNode, 0};
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\r', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (line.rfind("\x01INTL", 0) == 0) {
      short v[6] = {};
      if (std::sscanf(line.c_str() + 5, "%hd:%hd/%hd %hd:%hd/%hd", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6)
        return std::nullopt;
      d = {static_cast<std::uint16_t>(v[0]), static_cast<std::uint16_t>(v[1]), static_cast<std::uint16_t>(v[2]), 0};
    } else if (line.rfind("\x01TOPT", 0) == 0 && std::atoi(line.c_str() + 5) != 0) {
      return std::nullopt;
    }
  }
  return d;
}

// The bundles our attach messages in the netmail directory name. Only our
// own messages count: local ones from "ARCmail" whose file lies in the
// outbound directory. The message of a bundle that is gone (a mailer that
// reads flow files sent it and deleted it) is deleted too: nobody else
// reads it, and kept it would only pile up.
std::vector<OurAttach> OurAttaches(TossContext& ctx) {
  std::vector<OurAttach> list;
  const fs::path outbound = DirectoryPath(ctx.outboundDir);
  const std::uint16_t firstZone = ctx.store.system.AkaCount > 0 ? ctx.store.system.Aka[0].zone : std::uint16_t{0};
  for (const fs::path& p : ctx.Netmail().Files()) {
    std::ifstream in(p, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    in.close();
    if (bytes.size() < kStoredHeaderSize) {
      TossLog("%%%%%% Read error in file '%s'.\r\n", p.string().c_str());
      continue;
    }
    StoredHeaderBytes raw{};
    std::copy_n(reinterpret_cast<const std::byte*>(bytes.data()), raw.size(), raw.begin());
    const StoredMessageHeader h = DecodeStoredHeader(raw);
    if (h.from != kArcmailName) continue;
    const fs::path file(h.subject);
    std::error_code ec;
    if (!(h.attribute & kAttrLocal) || file.parent_path() != outbound) {
      TossLog("%%%%%% Attach message '%s' is not ours, left alone.\r\n", p.string().c_str());
      continue;
    }
    if (!fs::exists(fs::symlink_status(file, ec))) {
      fs::remove(p, ec);
      continue;
    }
    const auto d = AttachDestination(h, bytes.substr(kStoredHeaderSize), firstZone);
    if (!d) continue;
    list.push_back({*d, file});
  }
  return list;
}

fs::path NewBundleName(const fs::path& outbound) {
  std::uint32_t n = static_cast<std::uint32_t>(std::time(nullptr));
  for (;;) {
    char name[24];
    std::snprintf(name, sizeof name, "%08X.%s0", n, DayCode(static_cast<std::time_t>(n)).c_str());
    const fs::path p = outbound / name;
    std::error_code ec;
    if (!fs::exists(p, ec)) return p;
    ++n;
  }
}

int LinkIndexOf(const TossContext& ctx, const common::FidoAddress& a) {
  for (std::size_t i = 0; i < ctx.setup.links.size(); ++i)
    if (ctx.setup.links[i].address == a) return static_cast<int>(i);
  return -1;
}

// A bundle of today that the link's flow file lists (how bundles are found
// again when no attach messages are written).
std::optional<fs::path> ListedBundleOfToday(const fs::path& flowFile, const fs::path& outbound) {
  for (const fs::path& f : FlowFileEntries(flowFile))
    if (f.parent_path() == outbound && IsBundleName(f.filename().string()) && IsToday(f)) return f;
  return std::nullopt;
}

// Lists the bundles of our attach messages that are missing from their
// link's flow file (an earlier run could not write it): unlisted, a bundle
// would never be sent by a mailer that reads flow files, and later runs of
// the day would only make it larger.
void ListUnlistedBundles(TossContext& ctx, const std::vector<OurAttach>& attaches) {
  for (const OurAttach& a : attaches) {
    if (LinkIndexOf(ctx, a.destination) < 0) continue;
    const std::string base = LinkFlowBase(ctx, a.destination);
    const fs::path flowFile = base + ".flo";
    if (FlowFileLists(flowFile, a.bundle)) continue;
    auto flag = LinkBusyFlag::Take(base);
    if (!flag) continue;  // the mailer has the link: a later run lists it
    if (ListInFlowFile(*flag, flowFile, '^', a.bundle))
      TossLog("Bundle %s was not in %s, listed now.\r\n", a.bundle.string().c_str(), flowFile.string().c_str());
  }
}

struct OutboundPacket {
  common::FidoAddress origin, destination;
};

// Reads our own packet's header and rewrites it for a point on a fakenet;
// nullopt when the header cannot be read.
std::optional<OutboundPacket> PreparePacket(TossContext& ctx, const fs::path& p, int& linkIndex) {
  std::FILE* f = std::fopen(p.c_str(), "r+b");
  if (f == nullptr) return std::nullopt;
  std::array<std::byte, kPacketHeaderSize> h{};
  if (std::fread(h.data(), 1, h.size(), f) != h.size()) {
    std::fclose(f);
    return std::nullopt;
  }
  OutboundPacket pk;
  pk.origin = {platform::GetU16(h, 46), platform::GetU16(h, 20), platform::GetU16(h, 0), platform::GetU16(h, 50)};
  pk.destination = {platform::GetU16(h, 48), platform::GetU16(h, 22), platform::GetU16(h, 2), platform::GetU16(h, 52)};
  linkIndex = LinkIndexOf(ctx, pk.destination);
  if (linkIndex >= 0 && ctx.setup.links[static_cast<std::size_t>(linkIndex)].Fakenet != 0) {
    const std::uint16_t fakenet = ctx.setup.links[static_cast<std::size_t>(linkIndex)].Fakenet;
    if (pk.destination.point != 0) {
      platform::PutU16(h, 22, fakenet);
      platform::PutU16(h, 2, pk.destination.point);
      platform::PutU16(h, 52, 0);
    } else if (pk.origin.point != 0) {
      platform::PutU16(h, 20, fakenet);
      platform::PutU16(h, 0, pk.origin.point);
      platform::PutU16(h, 50, 0);
    }
    platform::PutU16(h, 44, 0);  // now a plain 3-D type 2 packet
    platform::PutU16(h, 40, 0);
    std::fseek(f, 0, SEEK_SET);
    std::fwrite(h.data(), 1, h.size(), f);
  }
  std::fclose(f);
  return pk;
}

void WriteAttachMessage(TossContext& ctx, const OutboundPacket& pk, const fs::path& bundle) {
  NewMessage n;
  n.attribute = kAttachAttributes;
  n.subject = bundle.string();
  n.toName = "Sysop";
  n.fromName = kArcmailName;
  n.to = pk.destination;
  n.from = pk.origin;
  StoredMessageStart s = NewStoredMessage(n, ctx.store.system.ProgramStamp);
  ctx.Netmail().Write(s.header, s.kludges + "\x01" "FLAGS KFS\r");
}

// True when the archiver added the packet to the bundle.
bool PackInto(const common::FidoArchiver& archiver, const fs::path& bundle, const fs::path& packet) {
  TossLog("(Packing with %s)\r\n", archiver.Name.c_str());
  auto command = ArchiverCommand(archiver.PackCommand, bundle.string(), fs::absolute(packet).string());
  const auto program = command ? FindOnPath(command->program, StartPath()) : std::nullopt;
  if (!program) {
    TossLog("%%%%%% Program '%s' not found in path.\r\n", command ? command->program.c_str() : "");
    return false;
  }
  TossPrint("%sSpawning %s %s\r\n", kPhaseMark, program->string().c_str(), Joined(command->args).c_str());
  command->program = program->string();
  if (platform::RunProgram(*command) != 0) {
    TossLog("%%%%%% DosSwap() error.\r\n");
    return false;
  }
  return true;
}

void PackOne(TossContext& ctx, const fs::path& packet, std::vector<TodaysBundle>& today) {
  int linkIndex = -1;
  const auto pk = PreparePacket(ctx, packet, linkIndex);
  if (!pk) return;
  ConsoleWrite("\r\n");
  TossLog("ARCmail %hu:%hu/%hu.%hu -> %hu:%hu/%hu.%hu ", pk->origin.zone, pk->origin.net, pk->origin.node,
          pk->origin.point, pk->destination.zone, pk->destination.net, pk->destination.node,
          pk->destination.point);
  if (linkIndex < 0) {
    TossLog("(Unknown destination)\r\n");
    return;
  }
  const common::FidoLink& link = ctx.setup.links[static_cast<std::size_t>(linkIndex)];
  if (link.ArchiverIndex >= ctx.setup.archivers.size()) {
    TossLog("(No archiver)\r\n");
    return;
  }
  // Held from before the bundle is touched until it is listed: the mailer
  // neither sends a bundle being extended nor misses a new one.
  const std::string base = LinkFlowBase(ctx, link.address);
  const bool flowFiles = common::WritesFlowFiles(ctx.outbound);
  const std::optional<LinkBusyFlag> flag = flowFiles ? LinkBusyFlag::Take(base) : std::nullopt;
  if (flowFiles && !flag) {
    TossLog("(Busy, left for later)\r\n");
    return;
  }
  const fs::path outbound = DirectoryPath(ctx.outboundDir);
  auto found = std::find_if(today.begin(), today.end(),
                            [&](const TodaysBundle& b) { return b.destination == pk->destination; });
  std::optional<fs::path> bundle;
  if (found != today.end()) bundle = outbound / found->fileName;
  if (!bundle && flag) bundle = ListedBundleOfToday(base + ".flo", outbound);
  const bool fresh = !bundle;
  if (fresh) bundle = NewBundleName(outbound);
  if (!PackInto(ctx.setup.archivers[link.ArchiverIndex], *bundle, packet)) return;
  if (found == today.end()) today.push_back({pk->destination, bundle->filename().string()});
  if (fresh && common::WritesAttachMessages(ctx.outbound)) WriteAttachMessage(ctx, *pk, *bundle);
  if (flag) ListInFlowFile(*flag, base + ".flo", '^', *bundle);
  std::error_code ec;
  fs::remove(packet, ec);
}

}  // namespace

std::string DayCode(std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  return kDays[tm.tm_wday % 7];
}

bool IsBundleName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') return false;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.size() - dot != 4 || dot == 0) return false;
  const std::string day = Upper(std::string(name.substr(dot + 1, 2)));
  return std::find(std::begin(kDays), std::end(kDays), day) != std::end(kDays);
}

bool IsPacketName(std::string_view name) {
  if (name.size() != 12 || Upper(std::string(name.substr(8))) != ".PKT") return false;
  return std::all_of(name.begin(), name.begin() + 8, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

bool UnpackBundles(TossContext& ctx, PacketReader& reader) {
  std::error_code ec;
  const fs::path inbound = DirectoryPath(ctx.inboundDir);
  const auto space = fs::space(inbound, ec);
  if (!ec && space.available < 1048576) return false;
  struct Found {
    fs::path path;
    fs::file_time_type time;
  };
  std::vector<Found> bundles;
  for (const auto& e : fs::directory_iterator(inbound, ec)) {
    // Left by a run that was killed while unpacking; only this program
    // names directories so, and only one run holds the store at a time.
    if (e.path().filename().string().rfind(".unpack-", 0) == 0 && e.is_directory(ec) && !e.is_symlink(ec)) {
      fs::remove_all(e.path(), ec);
      continue;
    }
    if (!e.is_regular_file(ec) || e.is_symlink(ec) || !IsBundleName(e.path().filename().string())) continue;
    bundles.push_back({e.path(), e.last_write_time(ec)});
  }
  if (bundles.size() > 1) TossPrint("%sSorting %d file(s)\r\n", kPhaseMark, static_cast<int>(bundles.size()));
  std::stable_sort(bundles.begin(), bundles.end(), [](const Found& a, const Found& b) { return a.time < b.time; });
  for (const Found& b : bundles) {
    ConsoleWrite("\r\n");
    TossLog("Archive: %s ", b.path.string().c_str());
    const int index = ArchiverOf(b.path, ctx.setup.archivers);
    if (index < 0) {
      TossLog("\r\n%%%%%% Unknown format.\r\n");
      continue;
    }
    const common::FidoArchiver& archiver = ctx.setup.archivers[static_cast<std::size_t>(index)];
    TossLog("packed with %s\r\n", archiver.Name.c_str());
    if (UnpackOne(ctx, b.path, archiver)) {
      TossPrint("%sDeleting %s\r\n", kPhaseMark, b.path.string().c_str());
      if (!fs::remove(b.path, ec)) TossLog("%%%%%% Could not delete '%s'.\r\n", b.path.string().c_str());
    } else {
      KeepAsBad(b.path);
    }
    if (!reader.TossPackets()) return false;
  }
  return true;
}

void PackOutbound(TossContext& ctx) {
  const std::vector<OurAttach> attaches = OurAttaches(ctx);
  if (common::WritesFlowFiles(ctx.outbound)) ListUnlistedBundles(ctx, attaches);
  std::vector<TodaysBundle> today;
  for (const OurAttach& a : attaches)
    if (IsToday(a.bundle)) today.push_back({a.destination, a.bundle.filename().string()});
  std::error_code ec;
  std::vector<fs::path> packets;
  for (const auto& e : fs::directory_iterator(DirectoryPath(ctx.outboundDir), ec)) {
    const std::string ext = Upper(e.path().extension().string());
    if (ext.size() == 4 && ext.rfind(".PK", 0) == 0 && e.is_regular_file(ec)) packets.push_back(e.path());
  }
  std::sort(packets.begin(), packets.end());
  for (const fs::path& p : packets) PackOne(ctx, p, today);
}

}  // namespace toss
