// common/system_record.h: the system record, the first 2283 bytes of
// "dat/system.dat".
//
// The record is created by kvixsetup and read by kvix and toss at start; they
// change a few counters and write it back whole. Bytes that no field below
// names belong to the setup program and must survive unchanged, so a record
// keeps the raw image it was decoded from and encoding overlays the fields on
// that image. A string field whose text did not change keeps its bytes too
// (whatever follows its NUL).
//
// Layout (offset: field; integers little-endian, u16 unsigned):
//    0 u16 DataVersion (must be 7)      2 u16 VersionStamp      4 u32 ProgramStamp
//    8 u32 LoginCount                  12 u32 NextText (starts at 1)
//   12 + 8*L u16 session minutes of level L = 1..10 (20, 28, ... 92)
//   98 u16 YellFrom  100 u16 YellTo (minutes after midnight)
//  108 u16 FileAreaCount  110 u16 UserCount  112 u16 ConfCount  114 u16 AkaCount
//  116 u16 FileAreaMax  124 u16 TopUser  126 u16 TopConf  128 u16 PresentationConf
//  130 u16 SpecialConf  132 u16 NoteConf  134 u16 DupeConf  138 u16 TextCount
//  140 u16 GitCapacity  142 u16 SysFlags  144 [19] AttrTable  163 [19] ColourTable
//  182 u8 FlowControl  183 [36] BbsName  219/286/353/420/487 [67] NodelistDir,
//  NetmailDir, OutboundDir, InboundDir, LogDir  554 [81] EditorCommand
//  635 [10 x 52] Origins  1155 [15 x 8] Aka (zone, net, node, point)
//  1275 [15 x 16] AkaNetName  1515 [32 x u16] AutoConfs  1579 u8 LogFlags
//  1585 [71] SemaphoreDir  1656 [81] EditorCommand2
// Directory fields hold DOS-style paths ending in a backslash.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/console/cp437_literal.h"

namespace common {

using platform::cp437_literals::operator""_cp437;

inline constexpr std::size_t kSystemRecordSize = 2283;
inline constexpr std::uint16_t kDataVersion = 7;
inline constexpr std::uint32_t kProgramStamp = 23040;  // 5A00h: version 90.0
inline constexpr std::size_t kColourSlots = 19;
inline constexpr std::size_t kOriginCount = 10;
inline constexpr std::size_t kMaxAkas = 15;
inline constexpr std::size_t kAutoConfSlots = 32;
inline constexpr std::size_t kAutoConfsReadAtLogin = 16;
inline constexpr std::size_t kUserLevels = 10;

// Widths of the string fields, NUL included.
inline constexpr std::size_t kBbsNameWidth = 36;
inline constexpr std::size_t kDirWidth = 67;
inline constexpr std::size_t kEditorCommandWidth = 81;
inline constexpr std::size_t kOriginWidth = 52;
inline constexpr std::size_t kAkaNetNameWidth = 16;
inline constexpr std::size_t kSemaphoreDirWidth = 71;

// SysFlags bits.
inline constexpr std::uint16_t kSysClosed = 0x0001;           // "Slutet system"
inline constexpr std::uint16_t kSysRebuildAreas = 0x0002;     // toss rebuilds its area list
inline constexpr std::uint16_t kSysKeyboardLocked = 0x0004;   // "Lås tangentbordet"
inline constexpr std::uint16_t kSysPrivLocked = 0x0008;       // "Lås priv"
inline constexpr std::uint16_t kSysSnoop = 0x0010;            // "Snoop"
inline constexpr std::uint16_t kSysFileSafety = 0x0020;       // "Filsäkerhet": commit after each text
inline constexpr std::uint16_t kSysExtraSafety = 0x0040;      // "Extra säkerhet"
inline constexpr std::uint16_t kSysAllowCommandLineLogin = 0x0080;  // "Tillåt inloggningar med -u"
inline constexpr std::uint16_t kSysAllowRename = 0x0100;      // "Tillåt namnändring"
inline constexpr std::uint16_t kSysUseBreak = 0x0200;         // "Använd break"

inline constexpr std::uint8_t kLogEnabled = 0x01;  // LogFlags bit 0

// One named flag of the flag listing: the name in CP437 and the level needed to change it.
struct SysFlagInfo {
  std::uint16_t bit;
  int level;
  std::string_view name;
};
// In listing order; kSysRebuildAreas has no name and is not listed.
extern const std::array<SysFlagInfo, 9> kSysFlagTable;

struct AkaAddress {
  std::uint16_t zone = 0, net = 0, node = 0, point = 0;
  bool operator==(const AkaAddress&) const = default;
};

struct SystemRecord {
  std::array<std::byte, kSystemRecordSize> raw{};  // the image the fields overlay

  std::uint16_t DataVersion = 0;
  std::uint16_t VersionStamp = 0;
  std::uint32_t ProgramStamp = 0;
  std::uint32_t LoginCount = 0;
  std::uint32_t NextText = 0;
  std::array<std::uint16_t, kUserLevels> SessionMinutes{};  // [L - 1] for level L
  std::uint16_t YellFrom = 0;
  std::uint16_t YellTo = 0;
  std::uint16_t FileAreaCount = 0;
  std::uint16_t UserCount = 0;
  std::uint16_t ConfCount = 0;
  std::uint16_t AkaCount = 0;
  std::uint16_t FileAreaMax = 0;
  std::uint16_t TopUser = 0;
  std::uint16_t TopConf = 0;
  std::uint16_t PresentationConf = 0;
  std::uint16_t SpecialConf = 0;
  std::uint16_t NoteConf = 0;
  std::uint16_t DupeConf = 0;
  std::uint16_t TextCount = 0;
  std::uint16_t GitCapacity = 0;
  std::uint16_t SysFlags = 0;
  std::array<std::uint8_t, kColourSlots> AttrTable{};
  std::array<std::uint8_t, kColourSlots> ColourTable{};
  std::uint8_t FlowControl = 0;
  std::string BbsName;
  std::string NodelistDir;
  std::string NetmailDir;
  std::string OutboundDir;
  std::string InboundDir;
  std::string LogDir;
  std::string EditorCommand;
  std::array<std::string, kOriginCount> Origins;
  std::array<AkaAddress, kMaxAkas> Aka{};
  std::array<std::string, kMaxAkas> AkaNetName;
  std::array<std::uint16_t, kAutoConfSlots> AutoConfs{};
  std::uint8_t LogFlags = 0;
  std::string SemaphoreDir;
  std::string EditorCommand2;
};

// bytes must hold at least kSystemRecordSize bytes; the first 2283 are used.
SystemRecord DecodeSystem(std::span<const std::byte> bytes);
std::array<std::byte, kSystemRecordSize> EncodeSystem(const SystemRecord& record);

// Minutes a session of the level may last (level 1..10).
std::uint16_t SessionMinutesOf(const SystemRecord& record, int level);

// The stamping kvix does at each start: ProgramStamp, VersionStamp and
// DataVersion, and "Extra säkerhet" locking keyboard and privileges and
// forbidding command-line logins.
void StampAtKvixStart(SystemRecord& record);

// Capacity: a text can be stored while TextCount < GitCapacity.
bool CanStoreText(const SystemRecord& record);
// toss warns for every text it saves from TextCount > GitCapacity - 100 on.
bool TossNearlyFull(const SystemRecord& record);
// kvix warns a system operator at login from TextCount >= GitCapacity - 100 on.
bool KvixNearlyFull(const SystemRecord& record);

inline constexpr std::string_view kTossNearlyFullText =
    "\r\n%%% Can't save more messages in message database, run MAINT.\r\n";
inline constexpr std::string_view kKvixNearlyFullText =
    "\nVarning! Det börjar bli ont om plats i textdatabasen."_cp437;

}  // namespace common
