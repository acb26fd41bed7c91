// common/system_record.cpp: field-by-field coding of the system record.
#include "common/system_record.h"

#include <algorithm>
#include <cassert>

#include "common/byte_order.h"

namespace common {
namespace {

constexpr std::size_t kDataVersionAt = 0;
constexpr std::size_t kVersionStampAt = 2;
constexpr std::size_t kProgramStampAt = 4;
constexpr std::size_t kLoginCountAt = 8;
constexpr std::size_t kNextTextAt = 12;
constexpr std::size_t kYellFromAt = 98;
constexpr std::size_t kYellToAt = 100;
constexpr std::size_t kFileAreaCountAt = 108;
constexpr std::size_t kUserCountAt = 110;
constexpr std::size_t kConfCountAt = 112;
constexpr std::size_t kAkaCountAt = 114;
constexpr std::size_t kFileAreaMaxAt = 116;
constexpr std::size_t kTopUserAt = 124;
constexpr std::size_t kTopConfAt = 126;
constexpr std::size_t kPresentationConfAt = 128;
constexpr std::size_t kSpecialConfAt = 130;
constexpr std::size_t kNoteConfAt = 132;
constexpr std::size_t kDupeConfAt = 134;
constexpr std::size_t kTextCountAt = 138;
constexpr std::size_t kGitCapacityAt = 140;
constexpr std::size_t kSysFlagsAt = 142;
constexpr std::size_t kAttrTableAt = 144;
constexpr std::size_t kColourTableAt = 163;
constexpr std::size_t kFlowControlAt = 182;
constexpr std::size_t kBbsNameAt = 183;
constexpr std::size_t kNodelistDirAt = 219;
constexpr std::size_t kNetmailDirAt = 286;
constexpr std::size_t kOutboundDirAt = 353;
constexpr std::size_t kInboundDirAt = 420;
constexpr std::size_t kLogDirAt = 487;
constexpr std::size_t kEditorCommandAt = 554;
constexpr std::size_t kOriginsAt = 635;
constexpr std::size_t kAkaAt = 1155;
constexpr std::size_t kAkaEntrySize = 8;
constexpr std::size_t kAkaNetNameAt = 1275;
constexpr std::size_t kAutoConfsAt = 1515;
constexpr std::size_t kLogFlagsAt = 1579;
constexpr std::size_t kSemaphoreDirAt = 1585;
constexpr std::size_t kEditorCommand2At = 1656;

constexpr std::size_t SessionMinutesAt(std::size_t level) { return 12 + 8 * level; }

static_assert(kEditorCommand2At + kEditorCommandWidth <= kSystemRecordSize);
static_assert(kOriginsAt + kOriginCount * kOriginWidth == kAkaAt);
static_assert(kAkaAt + kMaxAkas * kAkaEntrySize == kAkaNetNameAt);
static_assert(kAkaNetNameAt + kMaxAkas * kAkaNetNameWidth == kAutoConfsAt);

// Unchanged text keeps the stored bytes, including whatever follows its NUL.
void OverlayString(std::span<std::byte> b, std::size_t at, std::size_t width, const std::string& s) {
  if (GetString(b, at, width) == s) return;
  PutString(b, at, width, s);
}

}  // namespace

const std::array<SysFlagInfo, 9> kSysFlagTable{{
    {kSysClosed, 9, "Slutet system"},
    {kSysKeyboardLocked, 9, "L\x86s tangentbordet"},
    {kSysPrivLocked, 10, "L\x86s priv"},
    {kSysSnoop, 10, "Snoop"},
    {kSysFileSafety, 10, "Fils\x84kerhet"},
    {kSysExtraSafety, 10, "Extra s\x84kerhet"},
    {kSysAllowCommandLineLogin, 10, "Till\x86t inloggningar med -u"},
    {kSysAllowRename, 9, "Till\x86t namn\x84ndring"},
    {kSysUseBreak, 10, "Anv\x84nd break"},
}};

SystemRecord DecodeSystem(std::span<const std::byte> bytes) {
  assert(bytes.size() >= kSystemRecordSize && "system record too short");
  SystemRecord r;
  std::copy_n(bytes.begin(), kSystemRecordSize, r.raw.begin());
  const std::span<const std::byte> b(r.raw);
  r.DataVersion = GetU16(b, kDataVersionAt);
  r.VersionStamp = GetU16(b, kVersionStampAt);
  r.ProgramStamp = GetU32(b, kProgramStampAt);
  r.LoginCount = GetU32(b, kLoginCountAt);
  r.NextText = GetU32(b, kNextTextAt);
  for (std::size_t l = 1; l <= kUserLevels; ++l) r.SessionMinutes[l - 1] = GetU16(b, SessionMinutesAt(l));
  r.YellFrom = GetU16(b, kYellFromAt);
  r.YellTo = GetU16(b, kYellToAt);
  r.FileAreaCount = GetU16(b, kFileAreaCountAt);
  r.UserCount = GetU16(b, kUserCountAt);
  r.ConfCount = GetU16(b, kConfCountAt);
  r.AkaCount = GetU16(b, kAkaCountAt);
  r.FileAreaMax = GetU16(b, kFileAreaMaxAt);
  r.TopUser = GetU16(b, kTopUserAt);
  r.TopConf = GetU16(b, kTopConfAt);
  r.PresentationConf = GetU16(b, kPresentationConfAt);
  r.SpecialConf = GetU16(b, kSpecialConfAt);
  r.NoteConf = GetU16(b, kNoteConfAt);
  r.DupeConf = GetU16(b, kDupeConfAt);
  r.TextCount = GetU16(b, kTextCountAt);
  r.GitCapacity = GetU16(b, kGitCapacityAt);
  r.SysFlags = GetU16(b, kSysFlagsAt);
  for (std::size_t i = 0; i < kColourSlots; ++i) {
    r.AttrTable[i] = GetU8(b, kAttrTableAt + i);
    r.ColourTable[i] = GetU8(b, kColourTableAt + i);
  }
  r.FlowControl = GetU8(b, kFlowControlAt);
  r.BbsName = GetString(b, kBbsNameAt, kBbsNameWidth);
  r.NodelistDir = GetString(b, kNodelistDirAt, kDirWidth);
  r.NetmailDir = GetString(b, kNetmailDirAt, kDirWidth);
  r.OutboundDir = GetString(b, kOutboundDirAt, kDirWidth);
  r.InboundDir = GetString(b, kInboundDirAt, kDirWidth);
  r.LogDir = GetString(b, kLogDirAt, kDirWidth);
  r.EditorCommand = GetString(b, kEditorCommandAt, kEditorCommandWidth);
  for (std::size_t i = 0; i < kOriginCount; ++i)
    r.Origins[i] = GetString(b, kOriginsAt + i * kOriginWidth, kOriginWidth);
  for (std::size_t i = 0; i < kMaxAkas; ++i) {
    const std::size_t at = kAkaAt + i * kAkaEntrySize;
    r.Aka[i] = {GetU16(b, at), GetU16(b, at + 2), GetU16(b, at + 4), GetU16(b, at + 6)};
    r.AkaNetName[i] = GetString(b, kAkaNetNameAt + i * kAkaNetNameWidth, kAkaNetNameWidth);
  }
  for (std::size_t i = 0; i < kAutoConfSlots; ++i) r.AutoConfs[i] = GetU16(b, kAutoConfsAt + 2 * i);
  r.LogFlags = GetU8(b, kLogFlagsAt);
  r.SemaphoreDir = GetString(b, kSemaphoreDirAt, kSemaphoreDirWidth);
  r.EditorCommand2 = GetString(b, kEditorCommand2At, kEditorCommandWidth);
  return r;
}

std::array<std::byte, kSystemRecordSize> EncodeSystem(const SystemRecord& r) {
  std::array<std::byte, kSystemRecordSize> out = r.raw;
  const std::span<std::byte> b(out);
  PutU16(b, kDataVersionAt, r.DataVersion);
  PutU16(b, kVersionStampAt, r.VersionStamp);
  PutU32(b, kProgramStampAt, r.ProgramStamp);
  PutU32(b, kLoginCountAt, r.LoginCount);
  PutU32(b, kNextTextAt, r.NextText);
  for (std::size_t l = 1; l <= kUserLevels; ++l) PutU16(b, SessionMinutesAt(l), r.SessionMinutes[l - 1]);
  PutU16(b, kYellFromAt, r.YellFrom);
  PutU16(b, kYellToAt, r.YellTo);
  PutU16(b, kFileAreaCountAt, r.FileAreaCount);
  PutU16(b, kUserCountAt, r.UserCount);
  PutU16(b, kConfCountAt, r.ConfCount);
  PutU16(b, kAkaCountAt, r.AkaCount);
  PutU16(b, kFileAreaMaxAt, r.FileAreaMax);
  PutU16(b, kTopUserAt, r.TopUser);
  PutU16(b, kTopConfAt, r.TopConf);
  PutU16(b, kPresentationConfAt, r.PresentationConf);
  PutU16(b, kSpecialConfAt, r.SpecialConf);
  PutU16(b, kNoteConfAt, r.NoteConf);
  PutU16(b, kDupeConfAt, r.DupeConf);
  PutU16(b, kTextCountAt, r.TextCount);
  PutU16(b, kGitCapacityAt, r.GitCapacity);
  PutU16(b, kSysFlagsAt, r.SysFlags);
  for (std::size_t i = 0; i < kColourSlots; ++i) {
    PutU8(b, kAttrTableAt + i, r.AttrTable[i]);
    PutU8(b, kColourTableAt + i, r.ColourTable[i]);
  }
  PutU8(b, kFlowControlAt, r.FlowControl);
  OverlayString(b, kBbsNameAt, kBbsNameWidth, r.BbsName);
  OverlayString(b, kNodelistDirAt, kDirWidth, r.NodelistDir);
  OverlayString(b, kNetmailDirAt, kDirWidth, r.NetmailDir);
  OverlayString(b, kOutboundDirAt, kDirWidth, r.OutboundDir);
  OverlayString(b, kInboundDirAt, kDirWidth, r.InboundDir);
  OverlayString(b, kLogDirAt, kDirWidth, r.LogDir);
  OverlayString(b, kEditorCommandAt, kEditorCommandWidth, r.EditorCommand);
  for (std::size_t i = 0; i < kOriginCount; ++i)
    OverlayString(b, kOriginsAt + i * kOriginWidth, kOriginWidth, r.Origins[i]);
  for (std::size_t i = 0; i < kMaxAkas; ++i) {
    const std::size_t at = kAkaAt + i * kAkaEntrySize;
    PutU16(b, at, r.Aka[i].zone);
    PutU16(b, at + 2, r.Aka[i].net);
    PutU16(b, at + 4, r.Aka[i].node);
    PutU16(b, at + 6, r.Aka[i].point);
    OverlayString(b, kAkaNetNameAt + i * kAkaNetNameWidth, kAkaNetNameWidth, r.AkaNetName[i]);
  }
  for (std::size_t i = 0; i < kAutoConfSlots; ++i) PutU16(b, kAutoConfsAt + 2 * i, r.AutoConfs[i]);
  PutU8(b, kLogFlagsAt, r.LogFlags);
  OverlayString(b, kSemaphoreDirAt, kSemaphoreDirWidth, r.SemaphoreDir);
  OverlayString(b, kEditorCommand2At, kEditorCommandWidth, r.EditorCommand2);
  return out;
}

std::uint16_t SessionMinutesOf(const SystemRecord& record, int level) {
  assert(level >= 1 && level <= 10 && "user levels are 1 to 10");
  return record.SessionMinutes[static_cast<std::size_t>(level - 1)];
}

void StampAtKvixStart(SystemRecord& record) {
  record.ProgramStamp = kProgramStamp;
  record.DataVersion = kDataVersion;
  record.VersionStamp = kDataVersion;
  if (record.SysFlags & kSysExtraSafety) {
    record.SysFlags |= kSysKeyboardLocked | kSysPrivLocked;
    record.SysFlags &= static_cast<std::uint16_t>(~kSysAllowCommandLineLogin);
  }
}

// Widened to int: a capacity below 100 must not wrap around.
bool CanStoreText(const SystemRecord& r) { return r.TextCount < r.GitCapacity; }
bool TossNearlyFull(const SystemRecord& r) { return int{r.TextCount} > int{r.GitCapacity} - 100; }
bool KvixNearlyFull(const SystemRecord& r) { return int{r.TextCount} >= int{r.GitCapacity} - 100; }

}  // namespace common
