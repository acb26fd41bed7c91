// common/user_record.h: the fixed 357-byte user record of "dat/users.dat".
// Record u lies at u * 357; user 0 is the default user, the template every
// new user is copied from. Integers are little-endian, times are unsigned
// 32-bit seconds since 1970 (right until 2106).
//
// Layout (offset: size field):
//    0: 4 MemberList*    4: 4 ReadBits*     8: 1 UserDirty*
//    9: 1 Level         10: 1 TermType     11: 1 ScreenLines    12: 1 Charset
//   13: 1 TermFlags     14: 3 Birthday (year of two digits, month, day)
//   17: 4 Created       21: 4 LastOn       25: 4 TimeOn         29: 6 reserved
//   35: 4 MemberListPos 39: 4 Presentation 43: 4 Note           47: 4 TextsRead
//   51: 4 TextsWritten  55: 2 MarkedCount  57: 2 MemberCount    59: 2 ConfsCreated
//   61: 2 LoginCount    63: 8 reserved     71: 1 IdleMinutes    72: 1 reserved
//   73: 1 EditorChoice  74: 1 reserved     75: 3 UserFlags      78: 5 reserved
//   83: 2 Privileges    85: 4 MarkedList*  89: 4 MarkedPos      93: 1 MarkedDirty*
//   94: 55 reserved    149: 36 RealName   185: 11 Password     196: 36 Address1
//  232: 36 Address2    268: 36 Address3   304: 21 Phone        325: 2 LifeDays
//  327: 30 reserved
// (*) in-memory fields: meaningless on disk. They live in common::User
// (common/user.h); the codec writes them as zeros and ignores them on reading.
//
// Invariants:
//  1. DecodeUser(EncodeUser(r)) == r for every record whose strings fit
//     their fields (35 characters for the 36-byte fields, 20 for Phone,
//     11 for Password).
//  2. Bytes that no field covers (reserved) are kept in `Image` as read and
//     written back unchanged, so settings of other programs survive.
//  3. The in-memory fields (*) are written as zeros.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace common {

inline constexpr std::size_t kUserRecordSize = 357;
inline constexpr char kUsersFile[] = "dat/users.dat";

inline constexpr std::uint16_t kDefaultUser = 0;
inline constexpr std::uint16_t kFirstUser = 1;
inline constexpr std::uint16_t kLastUser = 512;

// `MarkedPos` of a user whose marked list has no place in "dat/marked.dat" yet.
inline constexpr std::uint32_t kNoMarkedList = 0xFFFFFFFF;

// Bit numbers of `UserFlags`.
enum class UserFlag : unsigned {
  kUserNumbers = 0,     // "Användarnummer (efter namn)"
  kConfNumbers = 1,     // "Mötesnummer (efter möte)"
  kFullScreenEditor = 2,
  kShortHeaders = 3,
  kFidonetInfo = 4,
  kSeenBy = 5,
  kExpert = 6,
  kSerious = 7,
  kListNews = 8,
  kListLatest = 9,
  kIsoDates = 10,
  kProtected = 11,
  kUnderlineSubject = 12,
  kBulletin = 13,
  kClearScreen = 14,
  kResetRead = 15,      // "Nollställ lästa": the bitmap is cleared at logout
  kUnreadAtPrompt = 16,
  kNumberOrder = 17,
  kLineEditor = 18,
  kShowNote = 19,
  kNewConfs = 20,
  kInitials = 21,
};
inline constexpr unsigned kUserFlagCount = 22;

// Bit numbers of `Privileges`.
enum class Privilege : unsigned {
  kCreateEcho = 0,
  kYell = 1,
  kDisturb = 2,
  kNetmail = 3,
  kCrashMail = 4,
  kFileRequest = 5,
  kCreateLocal = 6,
};

// `TermFlags` bits.
inline constexpr std::uint8_t kTermColours = 1;
inline constexpr std::uint8_t kTermAttributes = 2;
inline constexpr std::uint8_t kTermDelIsNotBackspace = 4;

struct UserRecord {
  std::uint8_t Level = 0;
  std::uint8_t TermType = 0;
  std::uint8_t ScreenLines = 0;
  std::uint8_t Charset = 0;
  std::uint8_t TermFlags = 0;
  std::array<std::uint8_t, 3> Birthday{};  // year (two digits, 0 = not given), month, day
  std::uint32_t Created = 0;
  std::uint32_t LastOn = 0;                // 0 = never logged in
  std::uint32_t TimeOn = 0;                // seconds
  std::uint32_t MemberListPos = 0;         // byte position in "dat/mlist.dat"
  std::uint32_t Presentation = 0;          // global text number, 0 = none
  std::uint32_t Note = 0;                  // global text number, 0 = none
  std::uint32_t TextsRead = 0;
  std::uint32_t TextsWritten = 0;
  std::uint16_t MarkedCount = 0;
  std::uint16_t MemberCount = 0;
  std::uint16_t ConfsCreated = 0;
  std::uint16_t LoginCount = 0;
  std::uint8_t IdleMinutes = 0;
  std::uint8_t EditorChoice = 0;
  std::uint32_t UserFlags = 0;             // 24 bits on disk
  std::uint16_t Privileges = 0;
  std::uint32_t MarkedPos = kNoMarkedList; // byte position in "dat/marked.dat"
  std::string RealName;
  std::string Password;                    // 11 hash characters; empty = no password
  std::string Address1;
  std::string Address2;
  std::string Address3;
  std::string Phone;
  std::uint16_t LifeDays = 0;              // 0 = never deleted for absence

  // The reserved bytes at their offsets as last read (zeros for a new
  // record); every byte that a field covers is zero here.
  std::array<std::byte, kUserRecordSize> Image{};

  friend bool operator==(const UserRecord&, const UserRecord&) = default;
};

std::array<std::byte, kUserRecordSize> EncodeUser(const UserRecord& record);
// `bytes` must hold exactly kUserRecordSize bytes.
UserRecord DecodeUser(std::span<const std::byte> bytes);

bool HasUserFlag(const UserRecord& record, UserFlag flag);
void SetUserFlag(UserRecord& record, UserFlag flag, bool on);
bool HasPrivilege(const UserRecord& record, Privilege privilege);

// The default user of a fresh store: what a new caller starts with. Level 2
// (a registered caller below the operators), ANSI-BBS with colours on a
// 24-line screen, ISO Latin, 10 idle minutes, news and bulletin at login, a
// membership list of one entry (the mailbox) at position 0 of "dat/mlist.dat",
// no marks.
UserRecord DefaultUserRecord();

}  // namespace common
