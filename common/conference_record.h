// common/conference_record.h: the 235-byte conference record of
// "dat/confhead.dat" (record c at c * 235 belongs to number c, 0 to 768).
// Numbers 1-512 are users' mailboxes, 513-768 ordinary conferences; the name
// is record c of "dat/names.dat", and an empty name or one starting with "("
// marks a deleted conference.
//
// Layout (little-endian; "mem" fields mean nothing on disk, are written as
// zero and cleared on load):
//   0  8  reserved (carried through)   100  2 RightsCount
//   8  4  Created                      102  2 ExportCount
//  12  4  LastText                     104  2 ExportMark (FFFFh = none)
//  16  4  TextListPos                  106  2 MaxTexts
//  20  4  RightsListPos                108  2 ConfTexts
//  24  4  mem: rights list             110  4 mem: text list
//  28 64  MemberBits                   114  1 ConfCharset  115 1 OriginIndex
//  92  2  TextLifeDays                 116  1 AkaIndex     117 1 ConfType
//  94  2  ConfLifeDays                 118  1 DefaultRights 119 1 MinLevel
//  96  2  Creator                      120  1 mem: ConfDirty 121 1 ConfFlags
//  98  2  CommentLink                  122 32 ExportList   154 81 EchoTag
//
// Invariants between any two calls: when a list is loaded (`TextList`,
// `RightsList` hold a value) its size equals `ConfTexts` / `RightsCount`;
// `ConfDirty` says which parts differ from the files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/rights_list.h"

namespace common {

inline constexpr std::size_t kConferenceRecordSize = 235;
inline constexpr std::uint16_t kFirstConference = 513;   // below: users' mailboxes
inline constexpr std::uint16_t kLastConference = 768;
inline constexpr std::size_t kMemberBitUsers = 512;      // users 0-511 have a bit

// `ConfDirty` bits.
inline constexpr std::uint8_t kConfRecordChanged = 0x01;
inline constexpr std::uint8_t kConfTextListChanged = 0x08;
inline constexpr std::uint8_t kConfRightsListChanged = 0x10;
inline constexpr std::uint8_t kConfTextListMoves = 0x20;
inline constexpr std::uint8_t kConfRightsListMoves = 0x40;

// `ConfFlags` bits.
inline constexpr std::uint8_t kConfErased = 0x01;
inline constexpr std::uint8_t kConfNo7BitConversion = 0x02;
inline constexpr std::uint8_t kConfStripTearLines = 0x04;
inline constexpr std::uint8_t kConfSotEotLines = 0x08;

// `ConfType` values; kConfEcho and above are echo conferences.
inline constexpr std::uint8_t kConfLocal = 0;      // "Lokalt"
inline constexpr std::uint8_t kConfAnonymous = 1;  // "Anonymt"
inline constexpr std::uint8_t kConfEcho = 2;       // "ECHO"
inline constexpr std::uint8_t kConfIntEcho = 3;    // "Int. ECHO"

// The five `DefaultRights` values, in the order the settings menu shows them.
inline constexpr std::uint8_t kRightsOpen = 7;            // "Öppet"
inline constexpr std::uint8_t kRightsClosed = 0;          // "Slutet"
inline constexpr std::uint8_t kRightsReadOnly = 1;        // "Skrivskyddat"
inline constexpr std::uint8_t kRightsNoComments = 3;      // "Kommentarsskyddat"
inline constexpr std::uint8_t kRightsReadProtected = 6;   // "Lässkyddat"

struct ConferenceRecord {
  std::array<std::byte, 8> reserved{};
  std::uint32_t Created = 0;   // unsigned seconds since 1970: right after 2038
  std::uint32_t LastText = 0;
  std::uint32_t TextListPos = 0;
  std::uint32_t RightsListPos = 0;
  std::array<std::uint8_t, 64> MemberBits{};
  std::uint16_t TextLifeDays = 0;
  std::uint16_t ConfLifeDays = 0;
  std::uint16_t Creator = 0;
  std::uint16_t CommentLink = 0;
  std::uint16_t RightsCount = 0;
  std::uint16_t ExportCount = 0;
  std::uint16_t ExportMark = 0xFFFF;  // kNoExportMark, or a list position
  std::uint16_t MaxTexts = 0;
  std::uint16_t ConfTexts = 0;
  std::uint8_t ConfCharset = 0;
  std::uint8_t OriginIndex = 0;
  std::uint8_t AkaIndex = 0;
  std::uint8_t ConfType = kConfLocal;
  std::uint8_t DefaultRights = 0;
  std::uint8_t MinLevel = 0;
  std::uint8_t ConfDirty = 0;  // in memory only
  std::uint8_t ConfFlags = 0;
  std::array<std::uint8_t, 32> ExportList{};
  std::string EchoTag;  // at most 80 characters

  // In memory only: the lists, when loaded.
  std::optional<std::vector<std::uint16_t>> TextList;
  std::optional<std::vector<RightsEntry>> RightsList;
};

using ConferenceBytes = std::array<std::byte, kConferenceRecordSize>;

ConferenceBytes EncodeConference(const ConferenceRecord& c);

// In-memory fields come back cleared: no lists, `ConfDirty` 0.
ConferenceRecord DecodeConference(std::span<const std::byte, kConferenceRecordSize> b);

// Membership bits exist for users 0-511 only; user 512 and above never has a
// bit set and setting one is ignored, so the record never holds a stray bit.
bool HasMemberBit(const ConferenceRecord& c, std::size_t user);
void SetMemberBit(ConferenceRecord& c, std::size_t user, bool member);

bool IsEchoConference(const ConferenceRecord& c);

}  // namespace common
