// common/system_record.cpp: field-by-field coding of the system record.
// Encoding overlays the fields on the image the record was decoded from, so
// the bytes no field names survive every save.
#include "common/system_record.h"

#include <algorithm>
#include <cassert>

#include "platform/console/cp437_literal.h"
#include "platform/file/byte_order.h"

namespace common {

using namespace platform::cp437_literals;

namespace {

// Translates the system record between its fixed byte layout and a struct, and holds the small
// rules that depend on its counters and flags. DecodeSystem keeps a copy of the input bytes in the
// record and fills the fields from that copy. EncodeSystem starts from the same copy and writes
// the fields over it, so both functions must use the same offset and width for a field. The
// offsets below are the file format itself: changing one makes existing files read wrongly.
// Stamping and the capacity checks work on the decoded struct and touch no file.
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

// Levels count from 1: level 1 sits at 20 and level 10 at 92. Level 0 would give 12, which is
// NextText. Each value takes 2 bytes of its 8-byte step, and the rest of the step belongs to no
// field here.
constexpr std::size_t SessionMinutesAt(std::size_t level) { return 12 + 8 * level; }

// The last named field ends at 1656 + 81 = 1737; the bytes from there to 2283 are carried along
// only in the raw image.
static_assert(kEditorCommand2At + kEditorCommandWidth <= kSystemRecordSize);
// These three tables must follow each other without gaps: 635 + 10 * 52 = 1155, 1155 + 15 * 8 =
// 1275 and 1275 + 15 * 16 = 1515. A changed count or width that would shift the next table fails
// to compile.
static_assert(kOriginsAt + kOriginCount * kOriginWidth == kAkaAt);
static_assert(kAkaAt + kMaxAkas * kAkaEntrySize == kAkaNetNameAt);
static_assert(kAkaNetNameAt + kMaxAkas * kAkaNetNameWidth == kAutoConfsAt);

// Unchanged text keeps the stored bytes, including whatever follows its NUL.
void OverlayString(std::span<std::byte> b, std::size_t at, std::size_t width, const std::string& s) {
  // The comparison also protects a field that fills its whole width without a NUL: PutString would
  // replace its last byte with one.
  if (platform::GetString(b, at, width) == s) return;
  platform::PutString(b, at, width, s);
}

}  // namespace

// Names with Swedish letters need the _cp437 suffix, while plain ASCII names are the same in both
// encodings. The size is fixed at 9 here and in the header, so a new flag needs both changed; a
// row left out would still compile and leave an empty entry at the end.
const std::array<SysFlagInfo, 9> kSysFlagTable{{
    {kSysClosed, 9, "Slutet system"},
    {kSysKeyboardLocked, 9, "Lås tangentbordet"_cp437},
    {kSysPrivLocked, 10, "Lås priv"_cp437},
    {kSysSnoop, 10, "Snoop"},
    {kSysFileSafety, 10, "Filsäkerhet"_cp437},
    {kSysExtraSafety, 10, "Extra säkerhet"_cp437},
    {kSysAllowCommandLineLogin, 10, "Tillåt inloggningar med -u"_cp437},
    {kSysAllowRename, 9, "Tillåt namnändring"_cp437},
    {kSysUseBreak, 10, "Använd break"_cp437},
}};

SystemRecord DecodeSystem(std::span<const std::byte> bytes) {
  // A precondition on the caller, not a check of file contents: both loaders pass arrays of
  // exactly kSystemRecordSize bytes and deal with short reads themselves.
  assert(bytes.size() >= kSystemRecordSize && "system record too short");
  SystemRecord r;
  // The whole image is kept first, since EncodeSystem needs it for the bytes without a field and
  // for comparing strings.
  std::copy_n(bytes.begin(), kSystemRecordSize, r.raw.begin());
  const std::span<const std::byte> b(r.raw);
  r.DataVersion = platform::GetU16(b, kDataVersionAt);
  r.VersionStamp = platform::GetU16(b, kVersionStampAt);
  r.ProgramStamp = platform::GetU32(b, kProgramStampAt);
  r.LoginCount = platform::GetU32(b, kLoginCountAt);
  r.NextText = platform::GetU32(b, kNextTextAt);
  for (std::size_t l = 1; l <= kUserLevels; ++l) r.SessionMinutes[l - 1] = platform::GetU16(b, SessionMinutesAt(l));
  r.YellFrom = platform::GetU16(b, kYellFromAt);
  r.YellTo = platform::GetU16(b, kYellToAt);
  r.FileAreaCount = platform::GetU16(b, kFileAreaCountAt);
  r.UserCount = platform::GetU16(b, kUserCountAt);
  r.ConfCount = platform::GetU16(b, kConfCountAt);
  r.AkaCount = platform::GetU16(b, kAkaCountAt);
  r.FileAreaMax = platform::GetU16(b, kFileAreaMaxAt);
  r.TopUser = platform::GetU16(b, kTopUserAt);
  r.TopConf = platform::GetU16(b, kTopConfAt);
  r.PresentationConf = platform::GetU16(b, kPresentationConfAt);
  r.SpecialConf = platform::GetU16(b, kSpecialConfAt);
  r.NoteConf = platform::GetU16(b, kNoteConfAt);
  r.DupeConf = platform::GetU16(b, kDupeConfAt);
  r.TextCount = platform::GetU16(b, kTextCountAt);
  r.GitCapacity = platform::GetU16(b, kGitCapacityAt);
  r.SysFlags = platform::GetU16(b, kSysFlagsAt);
  // The two tables lie side by side, 19 bytes each, so slot 18 is byte 162 in the first and byte
  // 181 in the second.
  for (std::size_t i = 0; i < kColourSlots; ++i) {
    r.AttrTable[i] = platform::GetU8(b, kAttrTableAt + i);
    r.ColourTable[i] = platform::GetU8(b, kColourTableAt + i);
  }
  r.FlowControl = platform::GetU8(b, kFlowControlAt);
  r.BbsName = platform::GetString(b, kBbsNameAt, kBbsNameWidth);
  r.NodelistDir = platform::GetString(b, kNodelistDirAt, kDirWidth);
  r.NetmailDir = platform::GetString(b, kNetmailDirAt, kDirWidth);
  r.OutboundDir = platform::GetString(b, kOutboundDirAt, kDirWidth);
  r.InboundDir = platform::GetString(b, kInboundDirAt, kDirWidth);
  r.LogDir = platform::GetString(b, kLogDirAt, kDirWidth);
  r.EditorCommand = platform::GetString(b, kEditorCommandAt, kEditorCommandWidth);
  for (std::size_t i = 0; i < kOriginCount; ++i)
    r.Origins[i] = platform::GetString(b, kOriginsAt + i * kOriginWidth, kOriginWidth);
  // An address and its net name share an index but live in separate tables: entry 14 has its
  // address at 1267 and its name at 1499. All 15 slots are read whatever AkaCount says, so slots
  // beyond the count keep their contents through a save.
  for (std::size_t i = 0; i < kMaxAkas; ++i) {
    const std::size_t at = kAkaAt + i * kAkaEntrySize;
    r.Aka[i] = {platform::GetU16(b, at), platform::GetU16(b, at + 2), platform::GetU16(b, at + 4), platform::GetU16(b, at + 6)};
    r.AkaNetName[i] = platform::GetString(b, kAkaNetNameAt + i * kAkaNetNameWidth, kAkaNetNameWidth);
  }
  for (std::size_t i = 0; i < kAutoConfSlots; ++i) r.AutoConfs[i] = platform::GetU16(b, kAutoConfsAt + 2 * i);
  r.LogFlags = platform::GetU8(b, kLogFlagsAt);
  r.SemaphoreDir = platform::GetString(b, kSemaphoreDirAt, kSemaphoreDirWidth);
  r.EditorCommand2 = platform::GetString(b, kEditorCommand2At, kEditorCommandWidth);
  return r;
}

// Works on a copy and leaves r.raw as it was decoded, so encoding the same record twice gives the
// same bytes. A record that was never decoded is laid over zeros.
std::array<std::byte, kSystemRecordSize> EncodeSystem(const SystemRecord& r) {
  std::array<std::byte, kSystemRecordSize> out = r.raw;
  const std::span<std::byte> b(out);
  // The fields do not overlap, so the order of the writes is free. A field added to DecodeSystem
  // must be added here too, or changes to it are silently lost on saving.
  platform::PutU16(b, kDataVersionAt, r.DataVersion);
  platform::PutU16(b, kVersionStampAt, r.VersionStamp);
  platform::PutU32(b, kProgramStampAt, r.ProgramStamp);
  platform::PutU32(b, kLoginCountAt, r.LoginCount);
  platform::PutU32(b, kNextTextAt, r.NextText);
  for (std::size_t l = 1; l <= kUserLevels; ++l) platform::PutU16(b, SessionMinutesAt(l), r.SessionMinutes[l - 1]);
  platform::PutU16(b, kYellFromAt, r.YellFrom);
  platform::PutU16(b, kYellToAt, r.YellTo);
  platform::PutU16(b, kFileAreaCountAt, r.FileAreaCount);
  platform::PutU16(b, kUserCountAt, r.UserCount);
  platform::PutU16(b, kConfCountAt, r.ConfCount);
  platform::PutU16(b, kAkaCountAt, r.AkaCount);
  platform::PutU16(b, kFileAreaMaxAt, r.FileAreaMax);
  platform::PutU16(b, kTopUserAt, r.TopUser);
  platform::PutU16(b, kTopConfAt, r.TopConf);
  platform::PutU16(b, kPresentationConfAt, r.PresentationConf);
  platform::PutU16(b, kSpecialConfAt, r.SpecialConf);
  platform::PutU16(b, kNoteConfAt, r.NoteConf);
  platform::PutU16(b, kDupeConfAt, r.DupeConf);
  platform::PutU16(b, kTextCountAt, r.TextCount);
  platform::PutU16(b, kGitCapacityAt, r.GitCapacity);
  platform::PutU16(b, kSysFlagsAt, r.SysFlags);
  for (std::size_t i = 0; i < kColourSlots; ++i) {
    platform::PutU8(b, kAttrTableAt + i, r.AttrTable[i]);
    platform::PutU8(b, kColourTableAt + i, r.ColourTable[i]);
  }
  platform::PutU8(b, kFlowControlAt, r.FlowControl);
  // At this point the string areas of the buffer still hold the raw image, which is what
  // OverlayString compares the text with.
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
    platform::PutU16(b, at, r.Aka[i].zone);
    platform::PutU16(b, at + 2, r.Aka[i].net);
    platform::PutU16(b, at + 4, r.Aka[i].node);
    platform::PutU16(b, at + 6, r.Aka[i].point);
    OverlayString(b, kAkaNetNameAt + i * kAkaNetNameWidth, kAkaNetNameWidth, r.AkaNetName[i]);
  }
  for (std::size_t i = 0; i < kAutoConfSlots; ++i) platform::PutU16(b, kAutoConfsAt + 2 * i, r.AutoConfs[i]);
  platform::PutU8(b, kLogFlagsAt, r.LogFlags);
  OverlayString(b, kSemaphoreDirAt, kSemaphoreDirWidth, r.SemaphoreDir);
  OverlayString(b, kEditorCommand2At, kEditorCommandWidth, r.EditorCommand2);
  return out;
}

// The array counts from 0 and levels from 1, so level 10 reads element 9.
std::uint16_t SessionMinutesOf(const SystemRecord& record, int level) {
  assert(level >= 1 && level <= 10 && "user levels are 1 to 10");
  return record.SessionMinutes[static_cast<std::size_t>(level - 1)];
}

// Sets the versions without looking at the old ones, so a caller must have checked DataVersion
// already. The flag changes go one way: clearing kSysExtraSafety later does not bring back the
// earlier lock and login bits. As an example, SysFlags 0x00D0 becomes 0x005C.
void StampAtKvixStart(SystemRecord& record) {
  record.ProgramStamp = kProgramStamp;
  record.DataVersion = kDataVersion;
  record.VersionStamp = kDataVersion;
  if (record.SysFlags & kSysExtraSafety) {
    record.SysFlags |= kSysKeyboardLocked | kSysPrivLocked;
    // The operator ~ widens its operand to int; the cast brings the mask back to the 16 bits of
    // SysFlags.
    record.SysFlags &= static_cast<std::uint16_t>(~kSysAllowCommandLineLogin);
  }
}

// Widened to int: a capacity below 100 must not wrap around.
bool CanStoreText(const SystemRecord& r) { return r.TextCount < r.GitCapacity; }
// Strictly greater, so with capacity 16000 the first count that warns is 15901.
bool TossNearlyFull(const SystemRecord& r) { return int{r.TextCount} > int{r.GitCapacity} - 100; }
// Starts one text earlier than the toss limit: with capacity 16000 it is already true at 15900.
// With capacity 50 the limit is -50, so even an empty store counts as nearly full.
bool KvixNearlyFull(const SystemRecord& r) { return int{r.TextCount} >= int{r.GitCapacity} - 100; }

}  // namespace common
