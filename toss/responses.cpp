// toss/responses.cpp: writing bounces and receipts; see responses.h.
#include "toss/responses.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "toss/new_stored_message.h"
#include "toss/toss_log.h"

namespace toss {
namespace {

// Builds the text of a bounce or a receipt and writes it as a new netmail to the sender of the
// received one. DoResponse filters the names, picks the own address, fills a NewMessage and puts
// the kludges from NewStoredMessage in front of what BounceText or ReceiptText returns. Both build
// their lines with Format, which cuts its result at 511 characters, so text of open length has to
// be appended outside it.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...) {
  char buf[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  if (n < 0) return {};
  return std::string(buf, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1));
}

// Character set 1 is the store's own: only 127, which the output table
// sends as NUL, is left out of the names.
std::string OutName(std::string name) {
  std::erase(name, '\x7F');
  return name;
}

std::string BounceText(const ReceivedNetmail& m, const std::string& author,
                       const std::string& recipient, const common::AkaAddress& own,
                       std::string& text) {
  std::string out = Format(
      "If you got this message it means that the netmail you sent to:\r%s (%hu:%hu/%hu.%hu) did "
      "not reach it's destination.\r\r",
      recipient.c_str(), own.zone, own.net, own.node, own.point);
  out += Format(
      "Check the spelling of the receiver name and send it again.\r\rIf it still doesn't reach "
      "it's destination please contact:\rSysOp (%hu:%hu/%hu.%hu).\r\r",
      own.zone, own.net, own.node, own.point);
  out += "Here is a copy of the netmail you sent:\r\r";
  out += Format("From: %s (%hu:%hu/%hu.%hu)\r", author.c_str(), m.origin.zone, m.origin.net,
                m.origin.node, m.origin.point);
  out += Format("To: %s (%hu:%hu/%hu.%hu)\r", recipient.c_str(), own.zone, own.net, own.node,
                own.point);
  out += Format("Subject: %s\r\r", m.subject.c_str());
  // Done before the copy is appended, or the quoted kludge marks would count as kludges of the
  // bounce itself.
  std::replace(text.begin(), text.end(), '\x01', '@');
  out += text.empty() ? std::string(" The message you sent didn't have any contents.\r") : text;
  return out;
}

std::string ReceiptText(const std::string& recipient, const ReceivedNetmail& m,
                        const common::AkaAddress& own) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // tm_year counts from 1900 and tm_mon from 0, so 99 and 0 print as 1999-01. The hour has no
  // leading zero, as in 9:05.
  return Format(
      "Message receipt\r===============\r\rTo: %s (%hu:%hu/%hu.%hu)\rSubject: %s\r\rReceived by "
      "KVIX Toss at %d-%02d-%02d %d:%02d UTC.\r",
      recipient.c_str(), own.zone, own.net, own.node, own.point, m.subject.c_str(),
      utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min);
}

}  // namespace

void DoResponse(TossContext& ctx, ResponseMode mode, int ownIndex, const ReceivedNetmail& m,
                std::string& text) {
  const common::SystemRecord& sys = ctx.store.system;
  // The modulo keeps the index below kMaxAkas whatever ownIndex holds.
  const common::AkaAddress& own = sys.Aka[static_cast<std::size_t>(ownIndex) % common::kMaxAkas];
  const std::string author = OutName(m.author), recipient = OutName(m.recipient);
  ConsoleWrite("\r\n");
  const bool bounce = mode == ResponseMode::kBounce;
  if (bounce)
    TossLog("  Returning undelivered netmail from %s (%d:%d/%d.%d)\r\n", author.c_str(),
            m.origin.zone, m.origin.net, m.origin.node, m.origin.point);
  else
    TossLog("  Honoring RRQ from %s (%d:%d/%d.%d)\r\n", author.c_str(), m.origin.zone,
            m.origin.net, m.origin.node, m.origin.point);
  NewMessage n;
  // The two values differ in one bit, 0x2000, which is set for a receipt.
  n.attribute = bounce ? 0x0181 : 0x2181;
  n.subject = bounce ? "Return of undelivered netmail" : "Receipt";
  // The answer travels backwards: the author and origin of the received netmail become the
  // addressee.
  n.toName = author;
  n.fromName = "SysOp";
  n.to = m.origin;
  n.from = {own.zone, own.net, own.node, own.point};
  StoredMessageStart s = NewStoredMessage(n, sys.ProgramStamp);
  // The literal is split after \x01 because the C that follows is a hex digit and would be read as
  // part of the escape.
  std::string body = s.kludges + "\x01" "CHRS: IBMPC 2\r";
  body += bounce ? BounceText(m, author, recipient, own, text) : ReceiptText(recipient, m, own);
  ctx.Netmail().Write(s.header, body);
}

}  // namespace toss
