// common/text_header.cpp: coding the 231-byte text header field by field at
// the offsets of its layout; the first five receivers and comments sit in the
// header, the rest in the spill files.
#include "common/text_header.h"

#include "platform/file/byte_order.h"

namespace common {

namespace {

// Converts a TextHeader to and from its fixed byte record through one shared set of offsets, so a
// changed offset moves the write and the read together. EncodeTextHeader starts from zeroed bytes,
// and DecodeTextHeader fills a fresh header by running the field pass and then the string pass.
// The ranges join without gaps: Rcv runs 48-57, Rpl 58-67, and Subject ends at 143 + 88 = 231. A
// field that changes width therefore shifts everything after it.
constexpr std::size_t kFidoAddr = 0, kArrived = 8, kWritten = 12, kGn = 16, kRcvSpillPos = 20,
                      kRplSpillPos = 24, kBodyPos = 28, kTextFlags = 32, kTextFlags2 = 33,
                      kFidoAttr = 34, kBodyLength = 36, kAuthor = 38, kParentAuthor = 40,
                      kRcvCount = 42, kRplCount = 44, kMsgidOffset = 46, kRcv = 48, kRpl = 58,
                      kParent = 68, kTextAka = 70, kAuthorName = 71, kToName = 107,
                      kSubject = 143, kNameWidth = 36, kSubjectWidth = 88;

}  // namespace

// Nothing is checked against the counts. With RcvCount 7 the record still holds only Rcv[0..4],
// and the caller must have put the other two in the spill file and set RcvSpillPos.
TextHeaderBytes EncodeTextHeader(const TextHeader& h) {
  TextHeaderBytes b{};
  platform::PutU16(b, kFidoAddr, h.FidoAddr.zone);
  platform::PutU16(b, kFidoAddr + 2, h.FidoAddr.net);
  platform::PutU16(b, kFidoAddr + 4, h.FidoAddr.node);
  platform::PutU16(b, kFidoAddr + 6, h.FidoAddr.point);
  platform::PutU32(b, kArrived, h.Arrived);
  platform::PutU32(b, kWritten, h.Written);
  platform::PutU32(b, kGn, h.Gn);
  platform::PutU32(b, kRcvSpillPos, h.RcvSpillPos);
  platform::PutU32(b, kRplSpillPos, h.RplSpillPos);
  platform::PutU32(b, kBodyPos, h.BodyPos);
  platform::PutU8(b, kTextFlags, h.TextFlags);
  platform::PutU8(b, kTextFlags2, h.TextFlags2);
  platform::PutU16(b, kFidoAttr, h.FidoAttr);
  platform::PutU16(b, kBodyLength, h.BodyLength);
  platform::PutU16(b, kAuthor, h.Author);
  platform::PutU16(b, kParentAuthor, h.ParentAuthor);
  platform::PutU16(b, kRcvCount, h.RcvCount);
  platform::PutU16(b, kRplCount, h.RplCount);
  platform::PutU16(b, kMsgidOffset, h.MsgidOffset);
  // Entries are two bytes apart, so Rcv[4] lands at 48 + 8 = 56, the last slot before Rpl.
  for (std::size_t i = 0; i < kHeaderReceivers; ++i) platform::PutU16(b, kRcv + 2 * i, h.Rcv[i]);
  for (std::size_t i = 0; i < kHeaderComments; ++i) platform::PutU16(b, kRpl + 2 * i, h.Rpl[i]);
  platform::PutU16(b, kParent, h.Parent);
  platform::PutU8(b, kTextAka, h.TextAka);
  // A string that fills its width loses its tail, because the last byte stays zero. Decoding gives
  // back an equal header only when the strings fit.
  platform::PutString(b, kAuthorName, kNameWidth, h.AuthorName);
  platform::PutString(b, kToName, kNameWidth, h.ToName);
  platform::PutString(b, kSubject, kSubjectWidth, h.Subject);
  return b;
}

TextHeader DecodeTextHeader(std::span<const std::byte, kTextHeaderSize> b) {
  // The two passes together cover every member, so no default value survives in the result.
  TextHeader h;
  DecodeTextHeaderFields(b, h);
  DecodeTextHeaderStrings(b, h);
  return h;
}

void DecodeTextHeaderFields(std::span<const std::byte, kTextHeaderSize> b, TextHeader& h) {
  // The braces fill Address in declaration order, so zone, net, node and point must keep that
  // order in the struct.
  h.FidoAddr = {platform::GetU16(b, kFidoAddr), platform::GetU16(b, kFidoAddr + 2), platform::GetU16(b, kFidoAddr + 4),
                platform::GetU16(b, kFidoAddr + 6)};
  h.Arrived = platform::GetU32(b, kArrived);
  h.Written = platform::GetU32(b, kWritten);
  h.Gn = platform::GetU32(b, kGn);
  h.RcvSpillPos = platform::GetU32(b, kRcvSpillPos);
  h.RplSpillPos = platform::GetU32(b, kRplSpillPos);
  h.BodyPos = platform::GetU32(b, kBodyPos);
  h.TextFlags = platform::GetU8(b, kTextFlags);
  h.TextFlags2 = platform::GetU8(b, kTextFlags2);
  h.FidoAttr = platform::GetU16(b, kFidoAttr);
  h.BodyLength = platform::GetU16(b, kBodyLength);
  h.Author = platform::GetU16(b, kAuthor);
  h.ParentAuthor = platform::GetU16(b, kParentAuthor);
  h.RcvCount = platform::GetU16(b, kRcvCount);
  h.RplCount = platform::GetU16(b, kRplCount);
  h.MsgidOffset = platform::GetU16(b, kMsgidOffset);
  for (std::size_t i = 0; i < kHeaderReceivers; ++i) h.Rcv[i] = platform::GetU16(b, kRcv + 2 * i);
  for (std::size_t i = 0; i < kHeaderComments; ++i) h.Rpl[i] = platform::GetU16(b, kRpl + 2 * i);
  h.Parent = platform::GetU16(b, kParent);
  h.TextAka = platform::GetU8(b, kTextAka);
}

// Touches only the three strings, so it can follow the field pass on the same header in either
// order.
void DecodeTextHeaderStrings(std::span<const std::byte, kTextHeaderSize> b, TextHeader& h) {
  h.AuthorName = platform::GetString(b, kAuthorName, kNameWidth);
  h.ToName = platform::GetString(b, kToName, kNameWidth);
  h.Subject = platform::GetString(b, kSubject, kSubjectWidth);
}

}  // namespace common
