// toss/echo_export.cpp: the scan of the echo conferences and the making of
// an echomail message from a stored text; see echo_export.h.
#include "toss/echo_export.h"

#include <cstdio>

#include "common/msgid_index.h"
#include "toss/echo_sender.h"
#include "toss/message_date.h"
#include "toss/toss_log.h"

namespace toss {
namespace {

// Exported marks held before the packets are flushed and the marks written.
constexpr std::size_t kMarksPerWrite = 256;

// The buffer holds 128 bytes and snprintf cuts longer output to fit, so only short number formats
// go through here; long text such as the origin is appended as a string.
std::string Printf(const char* format, auto... args) {
  char buf[128];
  std::snprintf(buf, sizeof buf, format, args...);
  return buf;
}

// Two digits are written first, so 90 gives ".90" and then ".9", 10 gives ".1" and 5 stays ".05".
// The size check keeps the dot, so 0 would give a lone "."; ProgramVersion calls this only for a
// minor that is not 0.
std::string MinorWithoutTrailingZeros(unsigned minor) {
  std::string s = Printf(".%02d", minor);
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  return s;
}

std::string AddressText(const common::AkaAddress& a) {
  std::string s = Printf("%d:%d/%d", a.zone, a.net, a.node);
  if (a.point != 0) s += Printf(".%d", a.point);
  return s;
}

// Copies at most max bytes and writes no NUL: the end of a name comes from the zeroed block, so
// max must be smaller than the distance to the next field.
void PutName(std::array<std::byte, kNameBlockSize>& block, std::size_t at, std::size_t max,
             std::string_view text) {
  for (std::size_t i = 0; i < text.size() && i < max; ++i)
    block[at + i] = std::byte(static_cast<unsigned char>(text[i]));
}

}  // namespace

// Major, minor and revision are the low three bytes of the stamp: 0x010A02 is 1, 10 and 2 and
// gives "KVIX 1.1b". Revision 1 is the letter a, and parts that are 0 are left out.
std::string ProgramVersion(std::uint32_t stamp) {
  std::string v = "KVIX ";
  const unsigned major = (stamp >> 16) & 0xFF, minor = (stamp >> 8) & 0xFF, rev = stamp & 0xFF;
  if (major != 0) v += Printf("%d", major);
  if (minor != 0) v += MinorWithoutTrailingZeros(minor);
  if (rev != 0) v.push_back(static_cast<char>('a' + rev - 1));
  return v;
}

std::string ProgramKludges(std::uint32_t programStamp) {
  return "\x01TID: KVIX-Toss " + MinorWithoutTrailingZeros(90) + "\r\x01PID: " +
         ProgramVersion(programStamp) + "\r";
}

EchoExporter::EchoExporter(TossContext& ctx)
    : ctx_(ctx), exportedThisRun_(static_cast<std::size_t>(ctx.store.system.GitCapacity) + 1) {}

// The table is kept between messages and rebuilt only when the charset changes. If building fails,
// the previous table and outCharset_ stay, so the result says whether there is a table to convert
// with, and the next call for that charset tries again.
bool EchoExporter::SelectOutTable(int charset) {
  if (outTable_ && charset == outCharset_) return true;
  auto table = BuildOutboundTable(charset, ctx_.outTab);
  if (!table) {
    TossLog("%%%%%% Unknown outcharset %d\r\n", charset);
    return outTable_.has_value();
  }
  outTable_ = table;
  outCharset_ = charset;
  return true;
}

void EchoExporter::ScanAreas() {
  const auto& areas = ctx_.areas.Areas();
  for (std::size_t i = 0; i < areas.size(); ++i) {
    // ExportConference and BuildEchoMessage read the area through Current(), so it has to be set
    // before they run.
    ctx_.areas.SetCurrent(static_cast<int>(i));
    const Area& area = areas[i];
    TossPrint("Scanning %s for message(s) to export - ", area.tag.c_str());
    if (area.conference > ctx_.store.system.TopConf) {
      TossPrint("nothing new.\r\n");
      continue;
    }
    common::ConferenceRecord c = ctx_.store.ReadConference(area.conference);
    // Read as signed: a stored 0xFFFF becomes -1, passes the test below when there are texts, and
    // makes ExportConference start at 0.
    const auto mark = static_cast<std::int16_t>(c.ExportMark);
    if (c.ConfTexts == 0 || mark >= static_cast<std::int32_t>(c.ConfTexts)) {
      TossPrint("nothing new.\r\n");
      continue;
    }
    const std::vector<std::uint16_t> list = ctx_.store.ReadTextList(c);
    ExportConference(c, list);
    WriteMarks();  // the last-exported position must not pass texts still unsent
    ctx_.store.WriteConference(area.conference, c);
  }
  ctx_.seenBy.clear();
  ctx_.path.clear();
}

void EchoExporter::ExportConference(common::ConferenceRecord& c,
                                    const std::vector<std::uint16_t>& list) {
  auto start = static_cast<std::int32_t>(static_cast<std::int16_t>(c.ExportMark));
  if (start < 0 || start > static_cast<std::int32_t>(c.ConfTexts)) start = 0;
  TossPrint("%d message(s) to check.\r\n", static_cast<int>(c.ConfTexts) - start);
  for (std::size_t pos = static_cast<std::size_t>(start); pos < list.size(); ++pos) {
    const std::uint16_t index = list[pos];
    if (index >= ctx_.store.system.TextCount) continue;
    common::TextHeader h = ctx_.store.ReadHeader(index);
    if (h.TextFlags & (common::kTextDeleted | common::kTextImported)) continue;
    // A set flag with a clear bit is an export of an earlier run and is skipped; with the bit set
    // it was made in this run for another conference. Text 40 listed in two echo conferences thus
    // goes out in both, and in neither next time.
    const bool bit = index < exportedThisRun_.size() && exportedThisRun_[index];
    if ((h.FidoAttr & 0x0008) && !bit) continue;
    if (index < exportedThisRun_.size()) exportedThisRun_[index] = true;
    h.FidoAttr |= 0x0008;
    // The MSGID goes out under the area's own address; the text keeps that
    // address so a rebuilt MSGID index finds the same key.
    h.TextAka = static_cast<std::uint8_t>(ctx_.areas.Current()->akaIndex);
    ctx_.store.HoldHeader(index, h);
    BuildEchoMessage(index, h, c);
    if (ctx_.store.HeldHeaderCount() >= kMarksPerWrite) WriteMarks();
  }
  c.ExportMark = c.ConfTexts;
}

// A text's mark reaches its file only after the packet bytes that carry
// it: a run killed in between sends the text again next time instead of
// losing it.
void EchoExporter::WriteMarks() {
  if (ctx_.packets) ctx_.packets->FlushPackets();
  ctx_.store.WriteHeldHeaders();
}

void EchoExporter::BuildEchoMessage(std::uint16_t index, const common::TextHeader& h,
                                    const common::ConferenceRecord& conference) {
  const Area& area = *ctx_.areas.Current();
  const common::SystemRecord& sys = ctx_.store.system;
  const common::AkaAddress& own = sys.Aka[area.akaIndex % common::kMaxAkas];
  // The lists live in the context and still hold the previous message's entries; a text written
  // here has no route behind it, so it starts with empty ones.
  ctx_.seenBy.clear();
  ctx_.path.clear();
  TossPrint(" Exporting message %ld\r\n", static_cast<long>(h.Gn));

  std::string text;
  const std::string msgidKey =
      common::ExportedMsgidKey(own.zone, own.net, own.node, own.point, h.Gn);
  text += "\x01MSGID:" + msgidKey + "\r";
  const auto hash = common::HashMsgidKey(msgidKey);
  ctx_.mids.MidAdd(hash.crc, hash.sum, index);
  if (h.Parent != common::kNoParent && h.Parent < sys.TextCount) {
    const common::TextHeader parent = ctx_.store.ReadHeader(h.Parent);
    if (!(parent.TextFlags & common::kTextImported)) {
      text += "\x01REPLY:" +
              common::ExportedMsgidKey(own.zone, own.net, own.node, own.point, parent.Gn) + "\r";
    } else if (parent.TextFlags & common::kTextHasMsgid) {
      std::string line = ctx_.store.ReadBody(parent, parent.MsgidOffset, 80);
      // SOH and MSGID are six characters, so substr(6) keeps the colon and the id, and only the
      // word in front changes to REPLY. If the 80 bytes read hold no CR, they are used whole.
      line = line.substr(0, line.find('\r'));
      if (line.starts_with("\x01MSGID")) {
        text += "\x01REPLY" + line.substr(6) + "\r";
      }
    }
  }
  text += ProgramKludges(sys.ProgramStamp);
  if (area.charset != 0 || (area.flags & kAreaConvertSevenBit)) {
    // The literal is split because C is a hex digit and would be taken into the \x01 escape; the
    // EOT line below is split for the same reason.
    text += "\x01" "CHRS: ";
    text += area.charset == 1 ? "IBMPC 2" : area.charset == 2 ? "LATIN-1 2" : "SWEDISH 1";
    text += "\r";
  }
  if (area.flags & kAreaSotEot) text += "\x01SOT:\r";
  std::string body = ctx_.store.ReadBody(h, 0, h.BodyLength);
  // The body must end its last line, or the EOT kludge would not start a new one. An empty body
  // becomes a single CR.
  if (body.empty() || body.back() != '\r') body += '\r';
  text += body;
  if (area.flags & kAreaSotEot) text += "\x01" "EOT:\r";
  if (!(conference.ConfFlags & common::kConfStripTearLines)) text += "\r---";
  const std::string& origin = sys.Origins[area.originIndex % common::kOriginCount];
  text += "\r * Origin: " + origin + " (" + AddressText(own) + ")\r";

  std::string author = h.AuthorName, subject = h.Subject, to = h.ToName;
  // Conversion waits until the origin line is in place so that it covers that line too, while
  // ConvertBody passes over the kludges. With no table the message goes out unconverted.
  if (SelectOutTable(area.charset)) {
    ConvertBody(text, *outTable_);
    ConvertText(author, *outTable_);
    ConvertText(subject, *outTable_);
    ConvertText(to, *outTable_);
    // The table sends 127 as 0; a NUL inside a packed message would end it
    // there and turn the rest into a grunged message, so it is left out.
    for (std::string* s : {&text, &author, &subject, &to}) std::erase(*s, '\0');
  }
  // Tested after the conversion, since leaving out the NULs can empty a name.
  if (to.empty()) to = "All";

  std::array<std::byte, kNameBlockSize> names{};
  std::string date;
  if (auto d = FormatMessageDate(static_cast<std::time_t>(h.Written))) {
    date = *d;
  } else {
    TossLog("%%%%%% Invalid date.\r\n");
    date = "00 Jan 80  00:00:00";
  }
  PutName(names, 0, 19, date);
  PutName(names, 21, 35, to);
  PutName(names, 58, 35, author);
  PutName(names, 95, 71, subject);
  SendEcho(ctx_, names, text);
}

}  // namespace toss
