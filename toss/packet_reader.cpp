// toss/packet_reader.cpp: reading received packets message by message; see
// packet_reader.h for what becomes of each message.
#include "toss/packet_reader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/file/byte_order.h"
#include "common/fatal_report.h"
#include "common/msgid_index.h"
#include "toss/echo_sender.h"
#include "toss/find_user.h"
#include "toss/responses.h"
#include "toss/seen_by.h"
#include "toss/message_date.h"
#include "toss/packet_header.h"
#include "toss/packet_stream.h"
#include "toss/parse_node.h"
#include "toss/stored_message.h"
#include "toss/toss_log.h"

namespace toss {
namespace {

namespace fs = std::filesystem;

// The name a bad packet is kept under: its extension's first letter becomes
// B (".PKT" -> ".BKT"). Mailers reuse packet names, so when an earlier bad
// packet holds that name the last letter steps through 0-9 (".BK0" ...)
// rather than the packet being thrown away unread. Empty when all are taken.
fs::path FreeBadName(const fs::path& path) {
  std::string ext = path.extension().string();
  if (ext.size() < 2) return {};
  ext[1] = std::islower(static_cast<unsigned char>(ext[1])) ? 'b' : 'B';
  fs::path bad = path;
  bad.replace_extension(ext);
  std::error_code ec;
  if (!fs::exists(bad, ec)) return bad;
  for (char digit = '0'; digit <= '9'; ++digit) {
    ext.back() = digit;
    bad.replace_extension(ext);
    if (!fs::exists(bad, ec)) return bad;
  }
  return {};
}

constexpr std::size_t kTextLimit = 31999;  // characters kept of one message
constexpr std::size_t kLineLimit = 4096;   // characters of one line examined
constexpr std::size_t kCutLength = 31000;  // a cut message keeps this much
constexpr std::size_t kTextReserve = 4096;  // a message's text is given at first
constexpr std::uint16_t kAttrMask = 0xF001;

}  // namespace

struct ReceivedMessage {
  common::TextHeader header;
  FidoAddress origin;  // the sender, into FidoAddr when stored
  FidoAddress destination;
  std::array<std::byte, kNameBlockSize> names{};
  std::string text;
  bool cut = false;
  DupKey dupKey;
  std::uint16_t midCrc = 0, midSum = 0;
  std::string msgidKey;  // after "MSGID:", up to the CR
  bool hasMsgid = false;
  bool originSeen = false, intlSeen = false, toptSeen = false, fmptSeen = false;
  bool doNotStore = false, receiptRequested = false, skip = false;
  bool netmail = false, dupeToDupeConf = false, forNetmailDirectory = false;
  bool anyLineEnded = false;
  std::size_t afterOrigin = 0;
  int lines = 0;
  bool staysInDirectory = false;  // netmail directory: leave the file for later
};

namespace {

using Message = ReceivedMessage;

std::string_view NameField(const Message& m, std::size_t at) {
  return reinterpret_cast<const char*>(m.names.data()) + at;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string_view SkipBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

// The value of a kludge: what follows the colon after its name.
std::string_view AfterColon(std::string_view line) {
  const std::size_t colon = line.find(':');
  return colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
}

// Reads a number of one to four digits at s[at] that the next character
// does not continue; the value is then what "%hd" reads there.
std::optional<std::uint16_t> ShortNumberAt(std::string_view s, std::size_t& at) {
  std::size_t end = at;
  std::uint16_t value = 0;
  while (end < s.size() && end - at < 4 && s[end] >= '0' && s[end] <= '9')
    value = static_cast<std::uint16_t>(value * 10 + (s[end++] - '0'));
  if (end == at || (end < s.size() && s[end] >= '0' && s[end] <= '9')) return std::nullopt;
  at = end;
  return value;
}

// The address as it nearly always stands, "z:n/f" or "z:n/f.p" with plain
// short numbers, read without the scanner: the count of parts, or 0 when
// the text is anything else and the scanner must decide.
int ReadPlainAddress(std::string_view s, FidoAddress& out) {
  s = s.substr(0, 63);  // what the scanner is given
  std::size_t at = 0;
  const auto zone = ShortNumberAt(s, at);
  if (!zone || at >= s.size() || s[at++] != ':') return 0;
  const auto net = ShortNumberAt(s, at);
  if (!net || at >= s.size() || s[at++] != '/') return 0;
  const auto node = ShortNumberAt(s, at);
  if (!node) return 0;
  if (at < s.size() && s[at] == '.') {
    ++at;
    const auto point = ShortNumberAt(s, at);
    if (!point) return 0;
    out = {*zone, *net, *node, *point};
    return 4;
  }
  out = {*zone, *net, *node, 0};
  return 3;
}

// Reads "z:n/f.p" (three or four numbers) as the address parts that were there.
int ScanAddress(std::string_view s, FidoAddress& out) {
  if (const int got = ReadPlainAddress(s, out); got != 0) return got;
  char buf[64] = {};
  // An empty view may carry no data pointer at all, which memcpy must not see.
  if (!s.empty()) std::memcpy(buf, s.data(), std::min(s.size(), sizeof buf - 1));
  short z = 0, n = 0, f = 0, p = 0;
  const int got = std::sscanf(buf, "%hd:%hd/%hd.%hd", &z, &n, &f, &p);
  if (got >= 3) out = {static_cast<std::uint16_t>(z), static_cast<std::uint16_t>(n),
                       static_cast<std::uint16_t>(f), got == 4 ? static_cast<std::uint16_t>(p)
                                                               : std::uint16_t{0}};
  return got;
}

std::uint16_t NumberAfter(std::string_view line, std::size_t nameLength) {
  // The kludge name, one separator, then the number.
  if (line.size() <= nameLength + 1) return 0;
  char buf[16] = {};
  const std::string_view rest = line.substr(nameLength + 1, sizeof buf - 1);
  std::memcpy(buf, rest.data(), rest.size());
  unsigned v = 0;
  if (std::sscanf(buf, "%u", &v) != 1) return 0;
  return static_cast<std::uint16_t>(v);
}

void ParseAddressList(std::string_view list, NodeList& out) {
  FidoAddress running;
  while (!list.empty()) {
    list = SkipBlanks(list);
    const std::size_t end = list.find(' ');
    const std::string_view token = list.substr(0, end);
    if (!token.empty()) {
      ParseNode(token, running);
      out.push_back({running.net, running.node});
    }
    if (end == std::string_view::npos) break;
    list.remove_prefix(end);
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void PutNameField(Message& m, std::size_t at, std::size_t max, std::string_view text) {
  for (std::size_t i = 0; i < text.size() && i < max; ++i)
    m.names[at + i] = static_cast<std::byte>(text[i]);
}

// The bytes after the last message: nothing, or (part of) the zero word.
bool IsTerminator(std::span<const std::byte> rest) {
  return rest.size() <= 2 &&
         std::all_of(rest.begin(), rest.end(), [](std::byte b) { return b == std::byte{0}; });
}

}  // namespace

bool ReadString(PacketStream& f, char* out, std::size_t max) {
  std::size_t n = 0;
  for (;;) {
    const int c = f.Get();
    if (c == EOF) {
      out[n] = '\0';
      return false;
    }
    if (c == 0 || c == '\r') break;
    if (c == '\n' || c == 0x8D) continue;
    out[n++] = static_cast<char>(c);
    if (n < max) continue;
    // Cut at the maximum, and the rest of the field is passed over up to
    // its end, so that the next field starts where it does in the packet
    // (one over-long name must not shift every later field). A field that
    // runs on beyond any sane length is garbage: the reading goes on there.
    for (std::size_t skipped = 0; skipped < kFieldSanityLimit; ++skipped) {
      const int rest = f.Get();
      if (rest == EOF) {
        out[n] = '\0';
        return false;
      }
      if (rest == 0 || rest == '\r') break;
    }
    break;
  }
  out[n] = '\0';
  return true;
}

bool PacketReader::TossPackets() {
  struct Found {
    fs::path path;
    fs::file_time_type time;
  };
  std::vector<Found> files;
  std::error_code ec;
  const fs::path dir = ctx_.inboundDir.empty() ? fs::path(".") : fs::path(ctx_.inboundDir);
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string ext = entry.path().extension().string();
    if (ext.size() != 4) continue;
    std::string upper = ext;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper != ".PKT" || !entry.is_regular_file(ec)) continue;
    files.push_back({entry.path(), entry.last_write_time(ec)});
  }
  if (files.size() > 1) TossPrint("\r\n%sSorting %d file(s)", kPhaseMark, static_cast<int>(files.size()));
  std::stable_sort(files.begin(), files.end(),
                   [](const Found& a, const Found& b) { return a.time < b.time; });
  for (const Found& f : files) {
    const auto space = fs::space(dir, ec);
    if (!ec && space.available < 1048576) {
      TossLog("%%%%%% Low on disk space, did not toss all messages.\r\n");
      return false;
    }
    ReadPacket(f.path);
  }
  return !files.empty();
}

void PacketReader::ProcessNetmailDir() {
  ctx_.packetOrigin = {};
  ctx_.packetLink = -1;
  packetAka_ = -1;
  fakenet_ = 0;
  TossPrint("  Processing netmail directory...\r\n");
  for (const fs::path& path : ctx_.Netmail().Files()) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) continue;
    keepPacket_ = false;
    MessageResult r;
    {
      PacketStream in(f);
      r = ReadStoredMessage(in);
      in.Release();
    }
    std::fclose(f);
    const bool handled = r == MessageResult::kStored || r == MessageResult::kLocalNetmailHandled;
    if (!handled || keepPacket_) continue;
    // The file is the message's only copy until the store has it.
    ctx_.store.FlushTexts();
    std::error_code ec;
    fs::remove(path, ec);
  }
}

void PacketReader::ReadPacket(const fs::path& path) {
  ConsoleWrite("\r\n");
  TossLog("Packet: %s", path.string().c_str());
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    TossLog("\r\n%%%%%% Could not open packet.\r\n");
    return;
  }
  std::setvbuf(f, nullptr, _IOFBF, 8192);
  bool good = false;
  keepPacket_ = false;
  damaged_ = false;
  std::array<std::byte, kPacketHeaderSize> header{};
  if (std::fread(header.data(), 1, header.size(), f) != header.size()) {
    TossLog("\r\n%%%%%% PKT header too short.\r\n");
  } else {
    const common::SystemRecord& sys = ctx_.store.system;
    const PacketAddresses a = WorkOutAddresses(
        header, ctx_.setup.links,
        std::span(sys.Aka).first(std::min<std::size_t>(sys.AkaCount, common::kMaxAkas)));
    TossLog("  (%d:%d/%d.%d) -> (%d:%d/%d.%d)\r\n", a.origin.zone, a.origin.net, a.origin.node,
            a.origin.point, a.destination.zone, a.destination.net, a.destination.node,
            a.destination.point);
    if (a.linkIndex < 0) TossLog("%%%%%% Unknown origin address.\r\n");
    if (a.akaIndex < 0) TossLog("%%%%%% Unknown destination address.\r\n");
    if (a.linkIndex >= 0 && a.akaIndex >= 0) {
      ctx_.packetOrigin = a.origin;
      ctx_.packetLink = a.linkIndex;
      fakenet_ = a.fakenet;
      good = ReadMessages(f, a.akaIndex);
      ConsoleWrite("\r\n");
    }
  }
  std::fclose(f);
  ctx_.packetOrigin = {};
  ctx_.packetLink = -1;
  // The packet goes away or is renamed below: what it brought must be in the
  // files first, or a kill would lose the last messages with the packet.
  ctx_.store.FlushTexts();
  if (ctx_.packets) ctx_.packets->FlushPackets();
  // After the texts, so a kill between the two finds the texts by their
  // MSGIDs rather than keys of texts that never reached the store.
  if (!ctx_.dups.SaveProgress()) common::ReportError("SaveDups", "fwrite", 1, "dups", __LINE__);
  std::error_code ec;
  if (good && !keepPacket_ && !damaged_) {
    fs::remove(path, ec);
    return;
  }
  const fs::path bad = FreeBadName(path);
  if (bad.empty() || (fs::rename(path, bad, ec), ec)) {
    TossLog("%%%%%% Could not rename '%s'.\r\n", path.string().c_str());
    // Something in it was not read or not stored: keep the packet as it is.
    if (keepPacket_ || damaged_) return;
    fs::remove(path, ec);
    return;
  }
  if (good && damaged_)
    TossLog("%%%%%% Damaged packet kept as '%s'.\r\n", bad.string().c_str());
}

bool PacketReader::ReadMessages(std::FILE* f, int akaIndex) {
  packetAka_ = akaIndex;
  PacketStream in(f);
  for (;;) {
    const MessageResult r = ReadMessage(in);
    if (r == MessageResult::kEndOfPacket || r == MessageResult::kBrokenHeader) {
      in.Release();
      return r == MessageResult::kEndOfPacket;
    }
  }
}

namespace {

// Moves the stream to the next message header after grunged bytes.
bool Resynchronise(PacketStream& f) {
  for (;;) {
    int c = f.Get();
    if (c == EOF) return false;
    if (c == 0) {
      c = f.Get();
      if (c == EOF) return false;
    }
    if (c != 2) continue;
    c = f.Get();
    if (c == EOF) return false;
    if (c == 0) return f.Seek(f.Tell() - 2);
  }
}

// Bytes that go into the text as they are: everything but the control
// characters and the soft carriage return 8Dh.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (unsigned c = 0x20; c < 256; ++c) plain[c] = c != 0x8D;
  return plain;
}();

// The high bit of each byte of the word that is below 20h or is 8Dh, and
// of no other: the sums are taken over the low seven bits of every byte, so
// none carries into the next.
std::uint64_t NotPlainBytes(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  constexpr std::uint64_t kLow7 = ~kHigh;
  const std::uint64_t control = ~(((w & kLow7) + 0x60 * kOnes) | w) & kHigh;
  const std::uint64_t soft = w ^ (0x8D * kOnes);
  const std::uint64_t softCr = ~(((soft & kLow7) + kLow7) | soft) & kHigh;
  return control | softCr;
}

// The plain bytes at the front, eight at a time: the first mark of a word,
// read little-endian, is its first byte that is not plain.
std::size_t PlainRun(std::span<const unsigned char> bytes) {
  std::size_t n = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; bytes.size() - n >= 8; n += 8) {
      std::uint64_t w;
      std::memcpy(&w, bytes.data() + n, sizeof w);
      if (const std::uint64_t marks = NotPlainBytes(w); marks != 0)
        return n + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
    }
  }
  while (n < bytes.size() && kPlainBytes[bytes[n]]) ++n;
  return n;
}

// The progress line of each echomail message, byte for byte what
// TossPrint("\r Message %ld to area %-54s", ...) writes (at most 511
// characters), put together without the formatter since it comes once per
// message.
void ShowEchoProgress(long number, const char* tag) {
  constexpr std::size_t kLineMax = 511;
  constexpr std::size_t kTagWidth = 54;
  const std::string_view name(tag);
  std::string line = "\r Message ";
  char digits[24];
  const auto written = std::to_chars(digits, digits + sizeof digits, number);
  line.append(digits, written.ptr);
  line += " to area ";
  line += name;
  if (name.size() < kTagWidth) line.append(kTagWidth - name.size(), ' ');
  if (line.size() > kLineMax) line.resize(kLineMax);
  ConsoleWrite(line);
}

bool UserExists(const TossContext& ctx, std::size_t user) {
  const auto& names = ctx.store.lowerNames;
  return user < names.size() && !names[user].empty() && names[user].front() != '(';
}

// The MSGID key a stored text carries: its MSGID line's, or for a text
// written here the one its export gave it.
std::string StoredMsgidKey(TossContext& ctx, const common::TextHeader& h) {
  if (h.TextFlags & common::kTextHasMsgid) {
    const std::string line = ctx.store.ReadBody(h, h.MsgidOffset, 128);
    return std::string(common::MsgidKeyFromLine(line));
  }
  const common::AkaAddress& own = ctx.store.system.Aka[h.TextAka % common::kMaxAkas];
  return common::ExportedMsgidKey(own.zone, own.net, own.node, own.point, h.Gn);
}

// True when the MSGID index names a stored text of that conference with
// this very MSGID: the message is one the store has already. The index
// holds only a 32-bit hash, which two MSGIDs share now and then among tens
// of thousands, so the key text itself is compared before a message is
// taken for a copy.
bool MsgidStoredIn(TossContext& ctx, std::string_view key, std::uint16_t crc, std::uint16_t sum,
                   std::uint16_t conference) {
  const std::int32_t found = ctx.mids.MidFind(crc, sum);
  if (found < 0 || found >= ctx.store.system.TextCount) return false;
  const common::TextHeader h = ctx.store.ReadHeader(static_cast<std::uint16_t>(found));
  const std::size_t receivers = std::min<std::size_t>(h.RcvCount, common::kHeaderReceivers);
  bool inConference = false;
  for (std::size_t k = 0; k < receivers; ++k)
    inConference |= common::ReceiverNumber(h.Rcv[k]) == conference;
  return inConference && StoredMsgidKey(ctx, h) == key;
}

// A duplicate goes to the duplicates conference when there is one, else it
// is read to its end and dropped.
void MarkDuplicate(TossContext& ctx, Message& m, const Area& area) {
  TossPrint("\r\n Duplicate found in %s\r\n", area.tag.c_str());
  ++ctx.counters.Dups;
  if (ctx.store.system.DupeConf != 0) {
    m.header.Rcv[0] = ctx.store.system.DupeConf;
    m.dupeToDupeConf = true;
    return;
  }
  m.skip = true;
}

}  // namespace

MessageResult PacketReader::ReadMessage(PacketStream& f) {
  TossContext& ctx = ctx_;
  Message m;
  m.header.TextFlags = common::kTextImported;
  m.header.Parent = common::kNoParent;
  ctx.seenBy.clear();
  ctx.path.clear();

  std::array<std::byte, 14> mh{};
  for (;;) {
    const long at = f.Tell();
    const std::size_t got = f.Read(mh);
    if (got != mh.size()) {
      // A clean packet ends in its two-byte terminator; anything else there
      // is the start of a message that was cut off.
      if (!IsTerminator(std::span(mh).first(got))) damaged_ = true;
      return MessageResult::kEndOfPacket;
    }
    const std::uint16_t type = platform::GetU16(mh, 0);
    if (type == 2) break;
    TossLog("%%%%%% Skipping grunged message at position %ld (Packet version %d)\r\n", at, type);
    damaged_ = true;
    if (!f.Seek(at + 1) || !Resynchronise(f)) return MessageResult::kEndOfPacket;
  }
  char* names = reinterpret_cast<char*>(m.names.data());
  if (!ReadString(f, names + 0, 20) || !ReadString(f, names + 21, 36) ||
      !ReadString(f, names + 58, 36) || !ReadString(f, names + 95, 72)) {
    ConsoleWrite("\r\n");
    TossLog("%%%%%% Could not read message header.\r\n");
    return MessageResult::kBrokenHeader;
  }
  const std::string date(NameField(m, 0));
  if (const auto when = ParseDate(date)) {
    m.header.Written = static_cast<std::uint32_t>(*when);
  } else {
    ConsoleWrite("\r\n");
    TossLog("%%%%%% Bad date in message: %s\r\n", date.c_str());
    m.header.Written = static_cast<std::uint32_t>(std::time(nullptr));
  }
  m.header.AuthorName = std::string(NameField(m, 58));
  m.header.Subject = std::string(NameField(m, 95));
  m.dupKey = MakeDupKey(m.names, 0);
  m.origin = {0, platform::GetU16(mh, 6), platform::GetU16(mh, 2), 0};
  m.destination = {0, platform::GetU16(mh, 8), platform::GetU16(mh, 4), 0};
  const std::uint16_t attr = platform::GetU16(mh, 10);
  m.header.FidoAttr = attr & kAttrMask;
  m.receiptRequested = (attr & kAttrReceiptRequest) != 0;
  const std::string_view to = NameField(m, 21);
  if (to != "Alla" && to != "All") m.header.ToName = std::string(to);
  return ReadText(f, m, ReadMode::kPacket);
}

MessageResult PacketReader::ReadStoredMessage(PacketStream& f) {
  TossContext& ctx = ctx_;
  Message m;
  m.header.TextFlags = common::kTextImported;
  m.header.Parent = common::kNoParent;
  ctx.seenBy.clear();
  ctx.path.clear();
  StoredHeaderBytes raw{};
  if (f.Read(raw) != raw.size()) {
    ConsoleWrite("\r\n");
    TossLog("%%%%%% Could not read message header.\r\n");
    return MessageResult::kBrokenHeader;
  }
  const StoredMessageHeader h = DecodeStoredHeader(raw);
  if (h.attribute & kAttrLocal) return MessageResult::kNotStored;  // outgoing: the mailer's
  if (h.from == kArcmailName) {
    // Only our own attach messages (local) are trusted by that name; a
    // received one is left for the sysop rather than deleted unread.
    ConsoleWrite("\r\n");
    TossLog("%%%%%% Message from ARCmail that is not local left alone.\r\n");
    return MessageResult::kNotStored;
  }
  PutNameField(m, 0, 19, h.date);
  PutNameField(m, 21, 35, h.to);
  PutNameField(m, 58, 35, h.from);
  PutNameField(m, 95, 71, h.subject);
  // The date text is the local time every writer agrees on; the seconds at
  // offset 176 are written as local time counted as UTC, so they would move
  // a date by the zone's offset on each round trip. They serve when the
  // text is no date.
  if (const auto when = ParseDate(h.date)) {
    m.header.Written = static_cast<std::uint32_t>(*when);
  } else {
    m.header.Written = h.messageDate != 0 ? h.messageDate : static_cast<std::uint32_t>(std::time(nullptr));
  }
  m.header.AuthorName = h.from;
  m.header.Subject = h.subject;
  m.origin = {0, h.origNet, h.origNode, 0};
  m.destination = {0, h.destNet, h.destNode, 0};
  m.header.FidoAttr = h.attribute & kAttrMask;
  m.receiptRequested = (h.attribute & kAttrReceiptRequest) != 0;
  if (h.to != "Alla" && h.to != "All") m.header.ToName = h.to;
  return ReadText(f, m, ReadMode::kNetmailDirectory);
}

MessageResult PacketReader::ReadText(PacketStream& f, ReceivedMessage& m, ReadMode mode) {
  TossContext& ctx = ctx_;
  const bool fromPacket = mode == ReadMode::kPacket;
  const std::string_view to = NameField(m, 21);

  // --- the text, line by line ---
  // Room for most messages at once, so the text is not moved as it grows.
  m.text.reserve(kTextReserve);
  // The current line, as far as it is examined (kLineLimit characters), is
  // the text from lineStart on while the text has taken all of it; only a
  // line the text has no room for, or one rewritten, is kept apart in
  // ownLine. So the bytes of a line are copied once, not twice.
  std::string ownLine;
  bool lineApart = false;   // the line is ownLine, not the end of the text
  bool rewritten = false;   // the line was rewritten (INTL) and replaces its text
  std::size_t lineStart = 0;
  const auto currentLine = [&]() -> std::string_view {
    if (lineApart) return ownLine;
    return std::string_view(m.text).substr(lineStart, kLineLimit);
  };
  const auto lineEmpty = [&] { return lineApart ? ownLine.empty() : m.text.size() == lineStart; };

  const auto appendToText = [&](std::string_view s) {
    const std::size_t room = kTextLimit > m.text.size() ? kTextLimit - m.text.size() : 0;
    if (s.size() > room) m.cut = true;
    m.text.append(s.substr(0, room));
  };

  const auto processKludge = [&](std::string_view l, std::size_t lineOffset) {
    const std::string_view k = l.substr(1);
    if (StartsWith(k, "MSGID")) {
      const std::string_view value = AfterColon(k);
      m.msgidKey = std::string(value);
      const auto h = common::HashMsgidKey(value);
      m.midCrc = h.crc;
      m.midSum = h.sum;
      m.hasMsgid = true;
      if (lineOffset + l.size() < kTextLimit) {
        m.header.MsgidOffset = static_cast<std::uint16_t>(lineOffset);
        m.header.TextFlags |= common::kTextHasMsgid;
      }
      if (m.origin.zone == 0) {
        FidoAddress a = m.origin;
        if (ScanAddress(SkipBlanks(value), a) >= 3) m.origin = a;
      }
    } else if (StartsWith(k, "REPLY")) {
      const auto h = common::HashMsgidKey(AfterColon(k));
      const std::int32_t parent = ctx.mids.MidFind(h.crc, h.sum);
      m.header.Parent = parent < 0 ? common::kNoParent : static_cast<std::uint16_t>(parent);
      m.header.TextFlags |= common::kTextIsReply;
    } else if (StartsWith(k, "I51")) {
    } else if (StartsWith(k, "FMPT")) {
      m.fmptSeen = true;
      m.origin.point = NumberAfter(k, 4);
    } else if (StartsWith(k, "TOPT")) {
      m.toptSeen = true;
      if (m.destination.point == 0) m.destination.point = NumberAfter(k, 4);
    } else if (StartsWith(k, "INTL")) {
      m.intlSeen = true;
      char buf[80] = {};
      const std::string_view rest = k.substr(std::min<std::size_t>(4, k.size()));
      std::memcpy(buf, rest.data(), std::min(rest.size(), sizeof buf - 1));
      short v[6] = {};
      if (std::sscanf(buf, "%hd:%hd/%hd %hd:%hd/%hd", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) ==
          6) {
        const FidoLink* link = ctx.packetLink >= 0
                                   ? &ctx.setup.links[static_cast<std::size_t>(ctx.packetLink)]
                                   : nullptr;
        FidoAddress d{static_cast<std::uint16_t>(v[0]), static_cast<std::uint16_t>(v[1]),
                      static_cast<std::uint16_t>(v[2]), 0};
        FidoAddress o{static_cast<std::uint16_t>(v[3]), static_cast<std::uint16_t>(v[4]),
                      static_cast<std::uint16_t>(v[5]), 0};
        const FidoAddress d0 = d, o0 = o;
        MapFakenet(d, fakenet_, link);
        MapFakenet(o, fakenet_, link);
        if (!(d == d0) || !(o == o0)) {
          char text[80];
          std::snprintf(text, sizeof text, "\x01INTL %hd:%hd/%hd %hd:%hd/%hd",
                        d.zone, d.net, d.node, o.zone, o.net, o.node);
          ownLine = text;
          rewritten = true;
        }
        if (m.destination.zone == 0) {
          const std::uint16_t p = d.point != 0 ? d.point : m.destination.point;
          m.destination = {d.zone, d.net, d.node, p};
        }
        if (m.origin.zone == 0) {
          const std::uint16_t p = o.point != 0 ? o.point : m.origin.point;
          m.origin = {o.zone, o.net, o.node, p};
        }
      }
    } else if (StartsWith(k, "PATH")) {
      std::string_view v = AfterColon(k);
      if (!v.empty()) v.remove_prefix(1);
      ParseAddressList(v, ctx.path);
    } else if (StartsWith(k, "CHARSET") || StartsWith(k, "CHRS")) {
      std::string_view v = SkipBlanks(AfterColon(k));
      const std::string_view word = v.substr(0, v.find(' '));
      if (const auto charsetMode = CharsetMode(word)) {
        const Area* area = ctx.areas.Current();
        const bool sevenBit =
            m.netmail || (area != nullptr && (area->flags & kAreaConvertSevenBit) != 0);
        ctx.inbound.SetConversion(*charsetMode, sevenBit);
      }
    } else if (StartsWith(k, "FLAGS")) {
      std::string_view v = k.substr(std::min<std::size_t>(6, k.size()));
      while (!v.empty()) {
        v = SkipBlanks(v);
        const std::string_view word = v.substr(0, std::min<std::size_t>(v.find(' '), 10));
        if (word == "RRQ") m.receiptRequested = true;
        const std::size_t next = v.find(' ');
        if (next == std::string_view::npos) break;
        v.remove_prefix(next);
      }
    }
  };

  const auto firstLine = [&](std::string_view l) -> bool {  // true: keep the line in the text
    if (!StartsWith(l, "AREA:")) {
      m.netmail = true;
      m.header.TextFlags |= common::kTextNetmail;
      ctx.inbound.SetConversion(0, true);
      ctx.areas.SetCurrent(-1);
      return true;
    }
    const std::string tag(TrimRight(l.substr(5)));
    const bool known = ctx.areas.FindArea(tag);
    if (!known && !fromPacket) {
      // Tried again in a later run, when the area may be there.
      ctx.areas.SetCurrent(-1);
      m.skip = true;
      m.staysInDirectory = true;
      return true;
    }
    if (!known) {
      ConsoleWrite("\r\n");
      TossLog("%%%%%% Bad area '%s'\r\n", tag.c_str());
      ++ctx.counters.Bad;
      ctx.areas.SetCurrent(-1);
      if (ctx.setup.Option(common::FidoOption::kKeepBad)) m.forNetmailDirectory = true;
      else m.skip = true;
      return true;
    }
    const Area& area = *ctx.areas.Current();
    ctx.inbound.SetConversion(0, (area.flags & kAreaConvertSevenBit) != 0);
    if (packetAka_ >= 0 && packetAka_ != area.akaIndex)
      TossLog("%%%%%% Warning: Probably wrong AKA set for area %s\r\n", area.tag.c_str());
    const bool fromAreaLink =
        std::find(area.distribution.begin(), area.distribution.end(), ctx.packetLink) !=
        area.distribution.end();
    if (fromPacket && !ctx.setup.openInbound && !fromAreaLink) {
      // Only a link the area is exchanged with may feed it; anything else
      // could inject texts into any conference.
      ConsoleWrite("\r\n");
      TossLog("%%%%%% Link %d:%d/%d.%d is not in the distribution list of %s\r\n",
              ctx.packetOrigin.zone, ctx.packetOrigin.net, ctx.packetOrigin.node,
              ctx.packetOrigin.point, area.tag.c_str());
      ++ctx.counters.Bad;
      m.skip = true;
      return true;
    }
    m.header.RcvCount = 1;
    m.header.Rcv[0] = area.conference;
    m.header.TextAka = area.akaIndex;
    m.dupKey.conference = area.conference;
    if (area.conference > ctx.store.system.TopConf) m.doNotStore = true;
    if (!fromPacket || !ctx.dups.IsDup(m.dupKey)) return false;
    MarkDuplicate(ctx, m, area);
    return true;
  };

  const auto endOfLine = [&]() {
    m.anyLineEnded = true;
    const std::size_t lineOffset = lineStart;
    const std::string_view line = currentLine();
    bool keep = true;
    if (m.lines++ == 0) {
      keep = firstLine(line);
    } else if (!line.empty() && line[0] == '\x01') {
      if (!m.dupeToDupeConf) processKludge(line, lineOffset);
    } else if (!m.netmail && !line.empty()) {
      if (line[0] == ' ' && StartsWith(line, " * Origin:")) {
        m.originSeen = true;
        if (m.origin.zone == 0) {
          const std::size_t paren = line.rfind('(');
          std::size_t i = paren == std::string::npos ? line.size() : paren;
          while (i < line.size() && !IsDigit(line[i])) ++i;
          FidoAddress a = m.origin;
          if (ScanAddress(std::string_view(line).substr(std::min(i, line.size())), a) >= 3) {
            m.origin = a;
          } else {
            ConsoleWrite("\r\n");
            TossLog("%%%%%% Invalid Origin '%s'\r\n", std::string(line).c_str());
          }
        }
        m.afterOrigin = std::min(kTextLimit, m.text.size() + 1);
      } else if (m.originSeen && line[0] == 'S' && StartsWith(line, "SEEN-BY:")) {
        ParseAddressList(std::string_view(line).substr(8), ctx.seenBy);
      }
    }
    if (!keep) {
      m.text.resize(lineOffset);
    } else {
      if (rewritten) m.text.replace(lineOffset, std::string::npos, ownLine);
      appendToText("\r");
    }
    rewritten = false;
    lineApart = false;
    ownLine.clear();
    lineStart = m.text.size();
  };

  // Text bytes go in by runs: the text keeps up to kTextLimit of them (the
  // rest cuts the message), the line up to kLineLimit.
  const auto appendPlain = [&](std::span<const unsigned char> run) {
    const std::string_view s(reinterpret_cast<const char*>(run.data()), run.size());
    const std::size_t room = kTextLimit > m.text.size() ? kTextLimit - m.text.size() : 0;
    if (s.size() > room) {
      m.cut = true;
      if (!lineApart) ownLine.assign(currentLine());
      lineApart = true;
    }
    m.text.append(s.substr(0, room));
    if (!lineApart) return;
    const std::size_t lineRoom = kLineLimit > ownLine.size() ? kLineLimit - ownLine.size() : 0;
    ownLine.append(s.substr(0, lineRoom));
  };
  for (;;) {
    const std::span<const unsigned char> have = f.Peek();
    if (have.empty()) {
      damaged_ = true;  // the packet ends inside the text: what was read is kept
      break;
    }
    if (m.skip) {
      // Nothing of the message is kept: only its end is looked for.
      const void* nul = std::memchr(have.data(), 0, have.size());
      if (nul == nullptr) {
        f.Skip(have.size());
        continue;
      }
      f.Skip(static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - have.data()) + 1);
      break;
    }
    if (const std::size_t n = PlainRun(have); n > 0) {
      appendPlain(have.first(n));
      f.Skip(n);
      continue;
    }
    const unsigned char c = have[0];
    f.Skip(1);
    if (c == 0) break;
    if (c == '\r') {
      endOfLine();
      continue;
    }
    if (c == 1 && lineEmpty()) appendPlain(have.first(1));  // SOH only starts a kludge line
  }

  // --- the end of the text ---
  const common::SystemRecord& sys = ctx.store.system;
  if (fromPacket) {
    if (m.origin.zone == 0) m.origin.zone = ctx.packetOrigin.zone;
    if (m.destination.zone == 0) m.destination.zone = ctx.packetOrigin.zone;
    const FidoLink* link =
        ctx.packetLink >= 0 ? &ctx.setup.links[static_cast<std::size_t>(ctx.packetLink)] : nullptr;
    FidoAddress o = m.origin;
    MapFakenet(o, fakenet_, link);
    m.origin = o;
    MapFakenet(m.destination, fakenet_, link);
  } else {
    const std::uint16_t firstZone = sys.AkaCount > 0 ? sys.Aka[0].zone : std::uint16_t{0};
    if (m.origin.zone == 0) m.origin.zone = firstZone;
    if (m.destination.zone == 0) m.destination.zone = firstZone;
  }
  if (fromPacket && !m.skip && !m.netmail && !m.dupeToDupeConf && m.hasMsgid &&
      ctx.areas.Current() != nullptr &&
      MsgidStoredIn(ctx, m.msgidKey, m.midCrc, m.midSum, ctx.areas.Current()->conference)) {
    // Stored before, by a run that was stopped before its ring reached the
    // disk: what the ring would have said. Its kludges were read, so the
    // links they made are undone, as for a copy the ring finds.
    m.header.Parent = common::kNoParent;
    m.header.TextFlags &= static_cast<std::uint8_t>(~(common::kTextHasMsgid | common::kTextIsReply));
    m.header.MsgidOffset = 0;
    m.hasMsgid = false;
    MarkDuplicate(ctx, m, *ctx.areas.Current());
  }
  if (m.skip) return MessageResult::kNotStored;
  m.header.FidoAddr = {m.origin.zone, m.origin.net, m.origin.node, m.origin.point};
  if (m.originSeen && m.afterOrigin <= m.text.size()) m.text.resize(m.afterOrigin);
  if (m.cut) {
    // Leave room for the SEEN-BY and PATH lines read beyond the cut, so the
    // copies sent on still name every system that has seen the message.
    if (m.text.size() > kCutLength) m.text.resize(kCutLength);
    if (m.text.back() != '\r') m.text.back() = '\r';
    TossLog("%%%%%% Msg %ld was cut to %d characters.\r\n",
            static_cast<long>(ctx.store.system.NextText), static_cast<int>(m.text.size()));
  }
  ConvertText(m.header.AuthorName, ctx.inbound.Names());
  ConvertText(m.header.ToName, ctx.inbound.Names());
  ConvertText(m.header.Subject, ctx.inbound.Current());
  if (!m.anyLineEnded && !m.netmail) {
    m.netmail = true;
    m.header.TextFlags |= common::kTextNetmail;
  }

  if (m.netmail) {
    if (const MessageResult r = DecideNetmail(m, mode); r != MessageResult::kStored) return r;
  }
  if (!m.dupeToDupeConf && (m.forNetmailDirectory || ctx.store.nearlyFull)) {
    if (!fromPacket) return MessageResult::kNotStored;  // it is there already
    const bool parkedEcho = !m.netmail && !m.forNetmailDirectory;
    if (parkedEcho) {
      // The directory's pass stores such a message later but never sends it
      // on: the links get their copies now.
      SendEcho(ctx, m.names, m.text);
    } else {
      WriteSeenBy(m.text, ctx.seenBy);
      WritePath(m.text, ctx.path);
    }
    if (ctx.store.nearlyFull || ctx.setup.Option(common::FidoOption::kKeepBad)) {
      if (m.netmail) ++ctx.counters.Netmail;
      WriteToNetmailDirectory(m);
    }
    return MessageResult::kToNetmailDirectory;
  }

  const auto store = [&]() {
    // The text is not looked at again: the store takes it over.
    if (ctx.store.SaveImported(m.header, std::move(m.text), ctx.inbound.Current(), m.header.Rcv[0]) !=
        SaveResult::kStored) {
      ConsoleWrite("\r\n");
      if (fromPacket)
        TossLog("%%%%%% Message database full, message kept in the packet.\r\n");
      else
        TossLog("%%%%%% Message database full, message kept in the netmail directory.\r\n");
      if (fromPacket) ctx.dups.Forget(m.dupKey);
      keepPacket_ = true;
      return false;
    }
    if (m.hasMsgid)
      ctx.mids.MidAdd(m.midCrc, m.midSum, static_cast<std::uint16_t>(ctx.store.system.TextCount - 1));
    return true;
  };

  if (m.netmail) {
    ++ctx.counters.Netmail;
    TossPrint("\r\n Netmail %ld to %s", static_cast<long>(ctx.store.system.NextText),
              std::string(to).c_str());
    store();
    return fromPacket ? MessageResult::kStored : MessageResult::kLocalNetmailHandled;
  }
  if (m.dupeToDupeConf) {
    store();
    return MessageResult::kStored;
  }
  if (fromPacket) {
    SendEcho(ctx, m.names, m.text);
    if (ctx.seenBy.empty() || ctx.path.empty()) {
      ConsoleWrite("\r\n");
      TossLog("%%%%%% Msg %ld has %d PathEntries, %d SeenByEntries.\r\n",
              static_cast<long>(ctx.store.system.NextText), static_cast<int>(ctx.path.size()),
              static_cast<int>(ctx.seenBy.size()));
    }
  }
  const Area* area = ctx.areas.Current();
  ShowEchoProgress(static_cast<long>(ctx.store.system.NextText),
                   area != nullptr ? area->tag.c_str() : "");
  if (m.doNotStore) return MessageResult::kNotStored;
  if (store()) ++ctx.counters.Imported;
  return MessageResult::kStored;
}

// Netmail for this system or through it. kStored: go on (store it, or,
// with forNetmailDirectory, park it); anything else is the message's result.
MessageResult PacketReader::DecideNetmail(ReceivedMessage& m, ReadMode mode) {
  TossContext& ctx = ctx_;
  const bool fromPacket = mode == ReadMode::kPacket;
  const common::SystemRecord& sys = ctx.store.system;
  const std::string to(NameField(m, 21));
  int own = -1;
  for (std::size_t i = 0; i < std::min<std::size_t>(sys.AkaCount, common::kMaxAkas); ++i) {
    const common::AkaAddress& a = sys.Aka[i];
    if (a.zone == m.destination.zone && a.net == m.destination.net &&
        a.node == m.destination.node && a.point == m.destination.point) {
      own = static_cast<int>(i);
      break;
    }
  }
  if (own < 0) {
    if (!fromPacket) return MessageResult::kToNetmailDirectory;  // transit: stays for the mailer
    TossPrint("\r\n Netmail to %s (%d:%d/%d.%d)\r\n", to.c_str(), m.destination.zone,
              m.destination.net, m.destination.node, m.destination.point);
    m.header.FidoAttr |= kAttrTransit | kAttrKillSent;
    m.forNetmailDirectory = true;
    return MessageResult::kStored;
  }
  const ReceivedNetmail received{m.header.AuthorName, m.header.ToName, m.header.Subject, m.origin};
  const auto user = FindUser(m.header.ToName, ctx.store.lowerNames, ctx.aliases, ctx.lowerTable);
  if (user) {
    if (m.receiptRequested) DoResponse(ctx, ResponseMode::kReceipt, own, received, m.text);
    m.header.RcvCount = 1;
    m.header.Rcv[0] = *user;
    if (*user != 1 || !ctx.setup.Option(common::FidoOption::kSysopNetmail))
      return MessageResult::kStored;
    if (!fromPacket) return MessageResult::kNotStored;  // the sysop reads it there
    TossPrint("\r\n Netmail to %s", to.c_str());
    ++ctx.counters.Netmail;
    WriteToNetmailDirectory(m);
    return MessageResult::kNotStored;
  }
  std::string lower = m.header.ToName;
  for (char& ch : lower) ch = static_cast<char>(ctx.lowerTable[static_cast<unsigned char>(ch)]);
  ConsoleWrite("\r\n");
  TossLog("%%%%%% Unknown user '%s'\r\n", lower.c_str());
  TossLog(" Netmail to unknown user %s.\r\n", to.c_str());
  ++ctx.counters.Bad;
  const bool bounced = ctx.setup.Option(common::FidoOption::kBounce);
  if (bounced) DoResponse(ctx, ResponseMode::kBounce, own, received, m.text);
  if (UserExists(ctx, 1)) {
    // Readable on the board: the sysop's mailbox takes what has no receiver.
    m.header.RcvCount = 1;
    m.header.Rcv[0] = 1;
    return MessageResult::kStored;
  }
  // No sysop to read it yet (a store nobody has logged into): a text
  // without an existing receiver would be lost in the store.
  if (bounced) return fromPacket ? MessageResult::kNotStored : MessageResult::kLocalNetmailHandled;
  if (!fromPacket) return MessageResult::kNotStored;
  ++ctx.counters.Netmail;
  WriteToNetmailDirectory(m);
  return MessageResult::kToNetmailDirectory;
}

// The message as a stored message for the mailer or the sysop: transit
// netmail, echomail of unknown areas (its AREA line still in the text),
// whatever the store had no room for.
void PacketReader::WriteToNetmailDirectory(ReceivedMessage& m) {
  TossContext& ctx = ctx_;
  const common::SystemRecord& sys = ctx.store.system;
  StoredMessageHeader h;
  h.from = m.header.AuthorName;
  h.to = m.header.ToName.empty() ? "All" : m.header.ToName;
  h.subject = m.header.Subject;
  h.date = StoredDateText(static_cast<std::time_t>(m.header.Written));
  h.origNet = m.origin.net;
  h.origNode = m.origin.node;
  h.attribute = m.header.FidoAttr;
  if (m.netmail) {
    h.destNet = m.destination.net;
    h.destNode = m.destination.node;
  } else {
    h.destNet = sys.AkaCount > 0 ? sys.Aka[0].net : std::uint16_t{0};
    h.destNode = sys.AkaCount > 0 ? sys.Aka[0].node : std::uint16_t{0};
    h.attribute |= kAttrSent;
  }
  h.messageDate = LocalSeconds(static_cast<std::time_t>(m.header.Written));
  h.writtenDate = LocalSeconds(std::time(nullptr));
  std::string text;
  char line[96];
  if (m.netmail) {
    if (!m.intlSeen) {
      std::snprintf(line, sizeof line, "\x01INTL %hu:%hu/%hu %hu:%hu/%hu\r", m.destination.zone,
                    m.destination.net, m.destination.node, m.origin.zone, m.origin.net,
                    m.origin.node);
      text += line;
    }
    if (!m.fmptSeen && m.origin.point != 0) {
      std::snprintf(line, sizeof line, "\x01" "FMPT %hu\r", m.origin.point);
      text += line;
    }
    if (!m.toptSeen && m.destination.point != 0) {
      std::snprintf(line, sizeof line, "\x01TOPT %hu\r", m.destination.point);
      text += line;
    }
  } else if (ctx.store.nearlyFull && ctx.areas.Current() != nullptr && !m.forNetmailDirectory) {
    text += "AREA:" + ctx.areas.Current()->tag + "\r";
  }
  text += m.text;
  ctx.Netmail().Write(h, text);
}

}  // namespace toss
