#include "common/text_header.h"

#include "common/byte_order.h"

namespace common {

namespace {

constexpr std::size_t kFidoAddr = 0, kArrived = 8, kWritten = 12, kGn = 16, kRcvSpillPos = 20,
                      kRplSpillPos = 24, kBodyPos = 28, kTextFlags = 32, kTextFlags2 = 33,
                      kFidoAttr = 34, kBodyLength = 36, kAuthor = 38, kParentAuthor = 40,
                      kRcvCount = 42, kRplCount = 44, kMsgidOffset = 46, kRcv = 48, kRpl = 58,
                      kParent = 68, kTextAka = 70, kAuthorName = 71, kToName = 107,
                      kSubject = 143, kNameWidth = 36, kSubjectWidth = 88;

}  // namespace

TextHeaderBytes EncodeTextHeader(const TextHeader& h) {
  TextHeaderBytes b{};
  PutU16(b, kFidoAddr, h.FidoAddr.zone);
  PutU16(b, kFidoAddr + 2, h.FidoAddr.net);
  PutU16(b, kFidoAddr + 4, h.FidoAddr.node);
  PutU16(b, kFidoAddr + 6, h.FidoAddr.point);
  PutU32(b, kArrived, h.Arrived);
  PutU32(b, kWritten, h.Written);
  PutU32(b, kGn, h.Gn);
  PutU32(b, kRcvSpillPos, h.RcvSpillPos);
  PutU32(b, kRplSpillPos, h.RplSpillPos);
  PutU32(b, kBodyPos, h.BodyPos);
  PutU8(b, kTextFlags, h.TextFlags);
  PutU8(b, kTextFlags2, h.TextFlags2);
  PutU16(b, kFidoAttr, h.FidoAttr);
  PutU16(b, kBodyLength, h.BodyLength);
  PutU16(b, kAuthor, h.Author);
  PutU16(b, kParentAuthor, h.ParentAuthor);
  PutU16(b, kRcvCount, h.RcvCount);
  PutU16(b, kRplCount, h.RplCount);
  PutU16(b, kMsgidOffset, h.MsgidOffset);
  for (std::size_t i = 0; i < kHeaderReceivers; ++i) PutU16(b, kRcv + 2 * i, h.Rcv[i]);
  for (std::size_t i = 0; i < kHeaderComments; ++i) PutU16(b, kRpl + 2 * i, h.Rpl[i]);
  PutU16(b, kParent, h.Parent);
  PutU8(b, kTextAka, h.TextAka);
  PutString(b, kAuthorName, kNameWidth, h.AuthorName);
  PutString(b, kToName, kNameWidth, h.ToName);
  PutString(b, kSubject, kSubjectWidth, h.Subject);
  return b;
}

TextHeader DecodeTextHeader(std::span<const std::byte, kTextHeaderSize> b) {
  TextHeader h;
  DecodeTextHeaderFields(b, h);
  DecodeTextHeaderStrings(b, h);
  return h;
}

void DecodeTextHeaderFields(std::span<const std::byte, kTextHeaderSize> b, TextHeader& h) {
  h.FidoAddr = {GetU16(b, kFidoAddr), GetU16(b, kFidoAddr + 2), GetU16(b, kFidoAddr + 4),
                GetU16(b, kFidoAddr + 6)};
  h.Arrived = GetU32(b, kArrived);
  h.Written = GetU32(b, kWritten);
  h.Gn = GetU32(b, kGn);
  h.RcvSpillPos = GetU32(b, kRcvSpillPos);
  h.RplSpillPos = GetU32(b, kRplSpillPos);
  h.BodyPos = GetU32(b, kBodyPos);
  h.TextFlags = GetU8(b, kTextFlags);
  h.TextFlags2 = GetU8(b, kTextFlags2);
  h.FidoAttr = GetU16(b, kFidoAttr);
  h.BodyLength = GetU16(b, kBodyLength);
  h.Author = GetU16(b, kAuthor);
  h.ParentAuthor = GetU16(b, kParentAuthor);
  h.RcvCount = GetU16(b, kRcvCount);
  h.RplCount = GetU16(b, kRplCount);
  h.MsgidOffset = GetU16(b, kMsgidOffset);
  for (std::size_t i = 0; i < kHeaderReceivers; ++i) h.Rcv[i] = GetU16(b, kRcv + 2 * i);
  for (std::size_t i = 0; i < kHeaderComments; ++i) h.Rpl[i] = GetU16(b, kRpl + 2 * i);
  h.Parent = GetU16(b, kParent);
  h.TextAka = GetU8(b, kTextAka);
}

void DecodeTextHeaderStrings(std::span<const std::byte, kTextHeaderSize> b, TextHeader& h) {
  h.AuthorName = GetString(b, kAuthorName, kNameWidth);
  h.ToName = GetString(b, kToName, kNameWidth);
  h.Subject = GetString(b, kSubject, kSubjectWidth);
}

}  // namespace common
