#include "common/conference_record.h"

#include "common/byte_order.h"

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

ConferenceBytes EncodeConference(const ConferenceRecord& c) {
  ConferenceBytes b{};
  for (std::size_t i = 0; i < c.reserved.size(); ++i) b[kReserved + i] = c.reserved[i];
  PutU32(b, kCreated, c.Created);
  PutU32(b, kLastText, c.LastText);
  PutU32(b, kTextListPos, c.TextListPos);
  PutU32(b, kRightsListPos, c.RightsListPos);
  for (std::size_t i = 0; i < c.MemberBits.size(); ++i) PutU8(b, kMemberBits + i, c.MemberBits[i]);
  PutU16(b, kTextLifeDays, c.TextLifeDays);
  PutU16(b, kConfLifeDays, c.ConfLifeDays);
  PutU16(b, kCreator, c.Creator);
  PutU16(b, kCommentLink, c.CommentLink);
  PutU16(b, kRightsCount, c.RightsCount);
  PutU16(b, kExportCount, c.ExportCount);
  PutU16(b, kExportMark, c.ExportMark);
  PutU16(b, kMaxTexts, c.MaxTexts);
  PutU16(b, kConfTexts, c.ConfTexts);
  PutU8(b, kConfCharset, c.ConfCharset);
  PutU8(b, kOriginIndex, c.OriginIndex);
  PutU8(b, kAkaIndex, c.AkaIndex);
  PutU8(b, kConfType, c.ConfType);
  PutU8(b, kDefaultRights, c.DefaultRights);
  PutU8(b, kMinLevel, c.MinLevel);
  PutU8(b, kConfFlags, c.ConfFlags);
  for (std::size_t i = 0; i < c.ExportList.size(); ++i) PutU8(b, kExportList + i, c.ExportList[i]);
  PutString(b, kEchoTag, kEchoTagWidth, c.EchoTag);
  return b;
}

ConferenceRecord DecodeConference(std::span<const std::byte, kConferenceRecordSize> b) {
  ConferenceRecord c;
  for (std::size_t i = 0; i < c.reserved.size(); ++i) c.reserved[i] = b[kReserved + i];
  c.Created = GetU32(b, kCreated);
  c.LastText = GetU32(b, kLastText);
  c.TextListPos = GetU32(b, kTextListPos);
  c.RightsListPos = GetU32(b, kRightsListPos);
  for (std::size_t i = 0; i < c.MemberBits.size(); ++i) c.MemberBits[i] = GetU8(b, kMemberBits + i);
  c.TextLifeDays = GetU16(b, kTextLifeDays);
  c.ConfLifeDays = GetU16(b, kConfLifeDays);
  c.Creator = GetU16(b, kCreator);
  c.CommentLink = GetU16(b, kCommentLink);
  c.RightsCount = GetU16(b, kRightsCount);
  c.ExportCount = GetU16(b, kExportCount);
  c.ExportMark = GetU16(b, kExportMark);
  c.MaxTexts = GetU16(b, kMaxTexts);
  c.ConfTexts = GetU16(b, kConfTexts);
  c.ConfCharset = GetU8(b, kConfCharset);
  c.OriginIndex = GetU8(b, kOriginIndex);
  c.AkaIndex = GetU8(b, kAkaIndex);
  c.ConfType = GetU8(b, kConfType);
  c.DefaultRights = GetU8(b, kDefaultRights);
  c.MinLevel = GetU8(b, kMinLevel);
  c.ConfFlags = GetU8(b, kConfFlags);
  for (std::size_t i = 0; i < c.ExportList.size(); ++i) c.ExportList[i] = GetU8(b, kExportList + i);
  c.EchoTag = GetString(b, kEchoTag, kEchoTagWidth);
  return c;
}

bool HasMemberBit(const ConferenceRecord& c, std::size_t user) {
  if (user >= kMemberBitUsers) return false;
  return (c.MemberBits[user / 8] >> (user % 8)) & 1u;
}

void SetMemberBit(ConferenceRecord& c, std::size_t user, bool member) {
  if (user >= kMemberBitUsers) return;
  const auto bit = static_cast<std::uint8_t>(1u << (user % 8));
  if (member)
    c.MemberBits[user / 8] |= bit;
  else
    c.MemberBits[user / 8] &= static_cast<std::uint8_t>(~bit);
}

bool IsEchoConference(const ConferenceRecord& c) { return c.ConfType >= kConfEcho; }

}  // namespace common
