// toss/netmail_export.cpp: turning queued board netmail into stored messages;
// see netmail_export.h.
#include "toss/netmail_export.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "common/board_options.h"
#include "common/msgid_index.h"
#include "common/text_store.h"
#include "toss/attached_files.h"
#include "toss/new_stored_message.h"
#include "toss/toss_log.h"

namespace toss {
namespace {

constexpr std::uint16_t kAttrPrivateKillLocal = 0x0181;

const common::AkaAddress& OwnAddressOf(const common::SystemRecord& sys, std::uint8_t akaIndex) {
  const std::size_t i = akaIndex < std::min<std::size_t>(sys.AkaCount, common::kMaxAkas) &&
                                sys.Aka[akaIndex].zone != 0
                            ? akaIndex
                            : 0;
  return sys.Aka[i];
}

std::string KludgeLine(const char* name, const common::AkaAddress& a, std::uint32_t gn) {
  return std::string("\x01") + name + ":" +
         common::ExportedMsgidKey(a.zone, a.net, a.node, a.point, gn) + "\r";
}

// Character set 1 is the store's own: only 127 (sent as NUL) is left out.
void OutCharset(std::string& s) { std::erase(s, '\x7F'); }

// The stored message's subject field holds this much before its NUL.
constexpr std::size_t kStoredSubjectMax = 71;

// A name as the log shows it: control codes would act on the console.
std::string Shown(std::string name) {
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  return name;
}

// A file attach is exported only when every file it names is still one the
// attach directory holds, and the subject fits the message whole (a cut
// name could name another file). The others stay in the store, unsent.
bool AttachMaySend(std::uint16_t index, const std::string& subject,
                   const std::filesystem::path& attachDir) {
  std::optional<std::string> refused;
  if (subject.size() > kStoredSubjectMax) refused = subject;
  else refused = RefusedAttachName(subject, attachDir);
  if (!refused) return true;
  TossLog(
      "%%%%%% File attach (%ld) names '%s', not a file of the attach directory; not exported.\r\n",
      static_cast<long>(index), Shown(*refused).c_str());
  return false;
}

void ExportOne(TossContext& ctx, std::uint16_t index, const std::filesystem::path& attachDir) {
  const common::SystemRecord& sys = ctx.store.system;
  const common::TextHeader h = ctx.store.ReadHeader(index);
  if (common::IsDeleted(h)) return;
  if (!(h.TextFlags & common::kTextNetmail)) {
    TossLog("%%%%%% Tried to export a message (%ld) that hasn't the NETMAIL-flag set.\r\n",
            static_cast<long>(index));
    return;
  }
  const common::AkaAddress& own = OwnAddressOf(sys, h.TextAka);
  std::string body = ctx.store.ReadBody(h, 0, h.BodyLength);
  std::string author = h.AuthorName, to = h.ToName, subject = h.Subject;
  for (std::string* s : {&body, &author, &to, &subject}) OutCharset(*s);
  if ((h.FidoAttr & kAttrFileAttached) && !AttachMaySend(index, subject, attachDir)) return;

  NewMessage n;
  n.attribute = static_cast<std::uint16_t>(h.FidoAttr | kAttrPrivateKillLocal);
  n.subject = subject;
  n.toName = to;
  n.fromName = author;
  n.to = {h.FidoAddr.zone, h.FidoAddr.net, h.FidoAddr.node, h.FidoAddr.point};
  n.from = {own.zone, own.net, own.node, own.point};
  n.date = static_cast<std::time_t>(h.Written);
  StoredMessageStart s = NewStoredMessage(n, sys.ProgramStamp);
  std::string text = s.kludges + KludgeLine("MSGID", own, h.Gn);
  const auto hash = common::HashMsgidKey(
      common::ExportedMsgidKey(own.zone, own.net, own.node, own.point, h.Gn));
  ctx.mids.MidAdd(hash.crc, hash.sum, index);
  if (h.Parent != common::kNoParent && h.Parent < sys.TextCount) {
    const common::TextHeader parent = ctx.store.ReadHeader(h.Parent);
    if (!(parent.TextFlags & common::kTextImported)) {
      text += KludgeLine("REPLY", OwnAddressOf(sys, parent.TextAka), parent.Gn);
    } else if (parent.TextFlags & common::kTextHasMsgid) {
      std::string line = ctx.store.ReadBody(parent, parent.MsgidOffset, 80);
      line = line.substr(0, line.find('\r'));
      if (line.starts_with("\x01MSGID")) text += "\x01REPLY" + line.substr(6) + "\r";
    }
  }
  text += "\x01" "CHRS: IBMPC 2\r";
  text += body;
  ctx.Netmail().Write(s.header, text);
  ++ctx.counters.Netmail;
}

}  // namespace

void ExportNetmailQueue(TossContext& ctx) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(common::kNetmailQueueFile, ec)) return;
  TossLog("%sExporting netmail\r\n", kPhaseMark);
  std::ifstream in(common::kNetmailQueueFile, std::ios::binary);
  const std::vector<char> raw{std::istreambuf_iterator<char>(in), {}};
  in.close();
  const fs::path attachDir = common::ReadBoardOptions(".").attachDir;
  for (std::size_t at = 0; at + 2 <= raw.size(); at += 2) {
    const std::uint16_t index = static_cast<std::uint16_t>(
        static_cast<unsigned char>(raw[at]) | static_cast<unsigned char>(raw[at + 1]) << 8);
    if (index >= ctx.store.system.TextCount) continue;  // not a text (yet): nothing to send
    ExportOne(ctx, index, attachDir);
  }
  if (!fs::remove(common::kNetmailQueueFile, ec))
    TossLog("%%%%%% Error, could not remove file '%s'.\r\n", common::kNetmailQueueFile);
}

}  // namespace toss
