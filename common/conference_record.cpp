// common/conference_record.cpp: coding the 235-byte conference record field
// by field at the offsets of its layout. The reserved bytes are carried; the
// in-memory fields are written as zero and cleared on decode.
#include "common/conference_record.h"

#include "platform/file/byte_order.h"

namespace common {

namespace {

// Field offsets within the record.
constexpr std::size_t kReserved = 0, kCreated = 8, kLastText = 12, kTextListPos = 16,
                      kRightsListPos = 20, kMemberBits = 28, kTextLifeDays = 92,
                      kConfLifeDays = 94, kCreator = 96, kCommentLink = 98, kRightsCount = 100,
                      kExportCount = 102, kExportMark = 104, kMaxTexts = 106, kConfTexts = 108,
                      kConfCharset = 114, kOriginIndex = 115, kAkaIndex = 116, kConfType = 117,
                      kDefaultRights = 118, kMinLevel = 119, kConfFlags = 121,
                      kExportList = 122, kEchoTag = 154, kEchoTagWidth = 81;

}  // namespace

// The array starts zeroed and nothing is stored at 24-27, 110-113 or 120, so the in-memory fields
// come out as zero without a line of their own. `ConfDirty` and both lists are ignored: only
// counts and positions are coded here, and the lists have to be written separately.
ConferenceBytes EncodeConference(const ConferenceRecord& c) {
  ConferenceBytes b{};
  for (std::size_t i = 0; i < c.reserved.size(); ++i) b[kReserved + i] = c.reserved[i];
  platform::PutU32(b, kCreated, c.Created);
  platform::PutU32(b, kLastText, c.LastText);
  platform::PutU32(b, kTextListPos, c.TextListPos);
  platform::PutU32(b, kRightsListPos, c.RightsListPos);
  for (std::size_t i = 0; i < c.MemberBits.size(); ++i) platform::PutU8(b, kMemberBits + i, c.MemberBits[i]);
  platform::PutU16(b, kTextLifeDays, c.TextLifeDays);
  platform::PutU16(b, kConfLifeDays, c.ConfLifeDays);
  platform::PutU16(b, kCreator, c.Creator);
  platform::PutU16(b, kCommentLink, c.CommentLink);
  platform::PutU16(b, kRightsCount, c.RightsCount);
  platform::PutU16(b, kExportCount, c.ExportCount);
  platform::PutU16(b, kExportMark, c.ExportMark);
  platform::PutU16(b, kMaxTexts, c.MaxTexts);
  platform::PutU16(b, kConfTexts, c.ConfTexts);
  platform::PutU8(b, kConfCharset, c.ConfCharset);
  platform::PutU8(b, kOriginIndex, c.OriginIndex);
  platform::PutU8(b, kAkaIndex, c.AkaIndex);
  platform::PutU8(b, kConfType, c.ConfType);
  platform::PutU8(b, kDefaultRights, c.DefaultRights);
  platform::PutU8(b, kMinLevel, c.MinLevel);
  platform::PutU8(b, kConfFlags, c.ConfFlags);
  for (std::size_t i = 0; i < c.ExportList.size(); ++i) platform::PutU8(b, kExportList + i, c.ExportList[i]);
  // The tag is the last field: 154 + 81 = 235, the record size. A tag of 100 characters is cut to
  // 80, which leaves byte 234 for the terminator.
  platform::PutString(b, kEchoTag, kEchoTagWidth, c.EchoTag);
  return b;
}

// Bytes 24-27, 110-113 and 120 are never read; the members they stand for keep the defaults of a
// new record. The lists are therefore absent even when the counts are above zero, and the caller
// must load them from the positions decoded here.
ConferenceRecord DecodeConference(std::span<const std::byte, kConferenceRecordSize> b) {
  ConferenceRecord c;
  for (std::size_t i = 0; i < c.reserved.size(); ++i) c.reserved[i] = b[kReserved + i];
  c.Created = platform::GetU32(b, kCreated);
  c.LastText = platform::GetU32(b, kLastText);
  c.TextListPos = platform::GetU32(b, kTextListPos);
  c.RightsListPos = platform::GetU32(b, kRightsListPos);
  for (std::size_t i = 0; i < c.MemberBits.size(); ++i) c.MemberBits[i] = platform::GetU8(b, kMemberBits + i);
  c.TextLifeDays = platform::GetU16(b, kTextLifeDays);
  c.ConfLifeDays = platform::GetU16(b, kConfLifeDays);
  c.Creator = platform::GetU16(b, kCreator);
  c.CommentLink = platform::GetU16(b, kCommentLink);
  c.RightsCount = platform::GetU16(b, kRightsCount);
  c.ExportCount = platform::GetU16(b, kExportCount);
  c.ExportMark = platform::GetU16(b, kExportMark);
  c.MaxTexts = platform::GetU16(b, kMaxTexts);
  c.ConfTexts = platform::GetU16(b, kConfTexts);
  c.ConfCharset = platform::GetU8(b, kConfCharset);
  c.OriginIndex = platform::GetU8(b, kOriginIndex);
  c.AkaIndex = platform::GetU8(b, kAkaIndex);
  c.ConfType = platform::GetU8(b, kConfType);
  c.DefaultRights = platform::GetU8(b, kDefaultRights);
  c.MinLevel = platform::GetU8(b, kMinLevel);
  c.ConfFlags = platform::GetU8(b, kConfFlags);
  for (std::size_t i = 0; i < c.ExportList.size(); ++i) c.ExportList[i] = platform::GetU8(b, kExportList + i);
  c.EchoTag = platform::GetString(b, kEchoTag, kEchoTagWidth);
  return c;
}

// Bits run from the lowest upwards within a byte: user 9 is in byte 9 / 8 = 1 at bit 9 % 8 = 1,
// mask 0x02.
bool HasMemberBit(const ConferenceRecord& c, std::size_t user) {
  // User 512 would give byte 64, one past the end of the array.
  if (user >= kMemberBitUsers) return false;
  return (c.MemberBits[user / 8] >> (user % 8)) & 1u;
}

// Only the bit changes. `ConfDirty` is left alone, so the caller must set it, or ucSaveConf writes
// nothing.
void SetMemberBit(ConferenceRecord& c, std::size_t user, bool member) {
  if (user >= kMemberBitUsers) return;
  const auto bit = static_cast<std::uint8_t>(1u << (user % 8));
  // Both branches leave the other seven users of the byte as they were. The complement is computed
  // as an int, hence the cast back to a byte.
  if (member)
    c.MemberBits[user / 8] |= bit;
  else
    c.MemberBits[user / 8] &= static_cast<std::uint8_t>(~bit);
}

// Relies on the order of the type values: 2 and 3 pass, 0 and 1 do not, and a higher value read
// from a file counts as echo too.
bool IsEchoConference(const ConferenceRecord& c) { return c.ConfType >= kConfEcho; }

}  // namespace common
