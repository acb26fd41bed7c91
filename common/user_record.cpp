// common/user_record.cpp: field-by-field codec of the user record.
// The reserved bytes are carried from the image the record was read from; the
// in-memory fields are always written as zero.
#include "common/user_record.h"

#include <cassert>
#include <string_view>
#include <utility>

#include "platform/file/byte_order.h"

namespace common {
namespace {

// Field offsets and widths, named as in the layout at the top of the header
// (the in-memory fields at 0-8, 85-88 and 93 have none: they are always zero).
constexpr std::size_t kLevel = 9;
constexpr std::size_t kTermType = 10;
constexpr std::size_t kScreenLines = 11;
constexpr std::size_t kCharset = 12;
constexpr std::size_t kTermFlags = 13;
constexpr std::size_t kBirthday = 14;
constexpr std::size_t kCreated = 17;
constexpr std::size_t kLastOn = 21;
constexpr std::size_t kTimeOn = 25;
// TimeOn ends at byte 28 and six reserved bytes follow, so this field starts at 35, not 29.
constexpr std::size_t kMemberListPos = 35;
constexpr std::size_t kPresentation = 39;
constexpr std::size_t kNote = 43;
constexpr std::size_t kTextsRead = 47;
constexpr std::size_t kTextsWritten = 51;
constexpr std::size_t kMarkedCount = 55;
constexpr std::size_t kMemberCount = 57;
constexpr std::size_t kConfsCreated = 59;
constexpr std::size_t kLoginCount = 61;
constexpr std::size_t kIdleMinutes = 71;
constexpr std::size_t kEditorChoice = 73;
// Three bytes wide (75-77), which is why it goes through GetU24 and PutU24; byte 78 is already
// reserved.
constexpr std::size_t kUserFlags = 75;
constexpr std::size_t kPrivileges = 83;
constexpr std::size_t kMarkedPos = 89;
constexpr std::size_t kRealName = 149;
// The widths chain from here on: 185 + 11 = 196 for Address1, then steps of 36 up to Phone at 304,
// and 304 + 21 = 325 for LifeDays.
constexpr std::size_t kPassword = 185;
constexpr std::size_t kAddress1 = 196;
constexpr std::size_t kAddress2 = 232;
constexpr std::size_t kAddress3 = 268;
constexpr std::size_t kPhone = 304;
constexpr std::size_t kLifeDays = 325;

constexpr std::size_t kNameWidth = 36;
constexpr std::size_t kPasswordWidth = 11;
constexpr std::size_t kPhoneWidth = 21;

// The password field holds exactly 11 characters with no room for a NUL;
// shorter texts are padded with NULs.
void PutFixed(std::span<std::byte> b, std::size_t at, std::size_t width, std::string_view s) {
  // The loop covers the whole width, so no byte of a longer old text can remain. "abc" gives three
  // characters and eight NULs, 11 characters leave no NUL, and a longer text is cut at the width.
  for (std::size_t i = 0; i < width; ++i)
    b[at + i] = i < s.size() ? std::byte(static_cast<unsigned char>(s[i])) : std::byte{0};
}

// Low byte first: the bytes 01 80 3F give 0x3F8001. Bits 24-31 of the result are zero.
std::uint32_t GetU24(std::span<const std::byte> b, std::size_t at) {
  return static_cast<std::uint32_t>(platform::GetU8(b, at)) |
         (static_cast<std::uint32_t>(platform::GetU8(b, at + 1)) << 8) |
         (static_cast<std::uint32_t>(platform::GetU8(b, at + 2)) << 16);
}

// Bits 24-31 of `v` have no room and are dropped, so a flag numbered 24 or higher would not
// survive a save. The highest UserFlag is 21.
void PutU24(std::span<std::byte> b, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 3; ++i)
    platform::PutU8(b, at + i, static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

// Bytes no field covers: settings of other programs, carried through as read.
constexpr std::pair<std::size_t, std::size_t> kReserved[] = {
    {29, 35}, {63, 71}, {72, 73}, {74, 75}, {78, 83}, {94, 149}, {327, kUserRecordSize}};

// False also for the in-memory offsets 0-8, 85-88 and 93, which are in no range. EncodeUser leaves
// them zero for that reason, and DecodeUser clears them from Image.
bool IsReserved(std::size_t at) {
  for (const auto& [from, to] : kReserved) {
    // The ranges are half-open: {29, 35} covers 29 to 34, and 35 is already MemberListPos.
    if (at >= from && at < to) return true;
  }
  return false;
}

}  // namespace

// Starts from zeros, copies the reserved bytes, then puts the fields over the rest. Reserved
// ranges and fields don't overlap, so neither step can undo the other. A new field carved out of a
// reserved range must also be taken out of kReserved.
std::array<std::byte, kUserRecordSize> EncodeUser(const UserRecord& r) {
  std::array<std::byte, kUserRecordSize> bytes{};
  const std::span<std::byte> b(bytes);
  for (std::size_t i = 0; i < kUserRecordSize; ++i) {
    if (IsReserved(i)) b[i] = r.Image[i];
  }
  // The in-memory fields (list pointers, dirty bits) stay zero: nothing of
  // the run that writes the record means anything on disk.

  platform::PutU8(b, kLevel, r.Level);
  platform::PutU8(b, kTermType, r.TermType);
  platform::PutU8(b, kScreenLines, r.ScreenLines);
  platform::PutU8(b, kCharset, r.Charset);
  platform::PutU8(b, kTermFlags, r.TermFlags);
  // Three single bytes from offset 14; a longer Birthday array would run into Created at 17.
  for (std::size_t i = 0; i < r.Birthday.size(); ++i) platform::PutU8(b, kBirthday + i, r.Birthday[i]);
  platform::PutU32(b, kCreated, r.Created);
  platform::PutU32(b, kLastOn, r.LastOn);
  platform::PutU32(b, kTimeOn, r.TimeOn);
  platform::PutU32(b, kMemberListPos, r.MemberListPos);
  platform::PutU32(b, kPresentation, r.Presentation);
  platform::PutU32(b, kNote, r.Note);
  platform::PutU32(b, kTextsRead, r.TextsRead);
  platform::PutU32(b, kTextsWritten, r.TextsWritten);
  platform::PutU16(b, kMarkedCount, r.MarkedCount);
  platform::PutU16(b, kMemberCount, r.MemberCount);
  platform::PutU16(b, kConfsCreated, r.ConfsCreated);
  platform::PutU16(b, kLoginCount, r.LoginCount);
  platform::PutU8(b, kIdleMinutes, r.IdleMinutes);
  platform::PutU8(b, kEditorChoice, r.EditorChoice);
  // Must stay a 24-bit write: PutU32 would also overwrite the reserved byte 78 that was just
  // copied from Image.
  PutU24(b, kUserFlags, r.UserFlags);
  platform::PutU16(b, kPrivileges, r.Privileges);
  platform::PutU32(b, kMarkedPos, r.MarkedPos);
  platform::PutString(b, kRealName, kNameWidth, r.RealName);
  // PutString keeps the last byte of a field for a NUL and would cut an 11-character password to
  // 10, so this field has its own writer.
  PutFixed(b, kPassword, kPasswordWidth, r.Password);
  platform::PutString(b, kAddress1, kNameWidth, r.Address1);
  platform::PutString(b, kAddress2, kNameWidth, r.Address2);
  platform::PutString(b, kAddress3, kNameWidth, r.Address3);
  platform::PutString(b, kPhone, kPhoneWidth, r.Phone);
  platform::PutU16(b, kLifeDays, r.LifeDays);
  return bytes;
}

// The reverse of EncodeUser. The size is a precondition checked by the assert alone, and a build
// with NDEBUG relies on the caller for it; the offsets below reach up to byte 356.
UserRecord DecodeUser(std::span<const std::byte> b) {
  assert(b.size() == kUserRecordSize && "user record of the wrong size");
  UserRecord r;
  // Copies all bytes for now; the loop at the end keeps the reserved ones. The fields are read
  // from `b`, not from Image, so that clearing can't affect them.
  for (std::size_t i = 0; i < kUserRecordSize; ++i) r.Image[i] = b[i];
  r.Level = platform::GetU8(b, kLevel);
  r.TermType = platform::GetU8(b, kTermType);
  r.ScreenLines = platform::GetU8(b, kScreenLines);
  r.Charset = platform::GetU8(b, kCharset);
  r.TermFlags = platform::GetU8(b, kTermFlags);
  for (std::size_t i = 0; i < r.Birthday.size(); ++i) r.Birthday[i] = platform::GetU8(b, kBirthday + i);
  r.Created = platform::GetU32(b, kCreated);
  r.LastOn = platform::GetU32(b, kLastOn);
  r.TimeOn = platform::GetU32(b, kTimeOn);
  r.MemberListPos = platform::GetU32(b, kMemberListPos);
  r.Presentation = platform::GetU32(b, kPresentation);
  r.Note = platform::GetU32(b, kNote);
  r.TextsRead = platform::GetU32(b, kTextsRead);
  r.TextsWritten = platform::GetU32(b, kTextsWritten);
  r.MarkedCount = platform::GetU16(b, kMarkedCount);
  r.MemberCount = platform::GetU16(b, kMemberCount);
  r.ConfsCreated = platform::GetU16(b, kConfsCreated);
  r.LoginCount = platform::GetU16(b, kLoginCount);
  r.IdleMinutes = platform::GetU8(b, kIdleMinutes);
  r.EditorChoice = platform::GetU8(b, kEditorChoice);
  r.UserFlags = GetU24(b, kUserFlags);
  r.Privileges = platform::GetU16(b, kPrivileges);
  r.MarkedPos = platform::GetU32(b, kMarkedPos);
  r.RealName = platform::GetString(b, kRealName, kNameWidth);
  // A full password has no NUL in its field, so the width is what ends it; without that limit the
  // text would run on into Address1 at 196.
  r.Password = platform::GetString(b, kPassword, kPasswordWidth);
  r.Address1 = platform::GetString(b, kAddress1, kNameWidth);
  r.Address2 = platform::GetString(b, kAddress2, kNameWidth);
  r.Address3 = platform::GetString(b, kAddress3, kNameWidth);
  r.Phone = platform::GetString(b, kPhone, kPhoneWidth);
  r.LifeDays = platform::GetU16(b, kLifeDays);
  // Image keeps only the reserved bytes, so a record compares equal to its
  // own encoding decoded again, whatever the fields held when it was read.
  for (std::size_t i = 0; i < kUserRecordSize; ++i) {
    // Without this, a record read from disk and an equal one built in memory would differ in
    // Image, and the defaulted operator== would call them unequal.
    if (!IsReserved(i)) r.Image[i] = std::byte{0};
  }
  return r;
}

// The enumerators are bit numbers, not masks. With UserFlags 0x2100, kBulletin (13) shifts to 1
// and gives true, while kListLatest (9) shifts to 0x10, whose lowest bit is clear.
bool HasUserFlag(const UserRecord& record, UserFlag flag) {
  return (record.UserFlags >> static_cast<unsigned>(flag)) & 1U;
}

// Changes one bit and leaves the others; setting a set flag or clearing a clear one changes
// nothing. For kResetRead the mask is 1 << 15 = 0x8000.
void SetUserFlag(UserRecord& record, UserFlag flag, bool on) {
  const std::uint32_t bit = 1U << static_cast<unsigned>(flag);
  record.UserFlags = on ? (record.UserFlags | bit) : (record.UserFlags & ~bit);
}

// Same bit test on the 16-bit field: 0x0141 holds kCreateEcho (0) and kCreateLocal (6), but not
// kYell (1).
bool HasPrivilege(const UserRecord& record, Privilege privilege) {
  return (record.Privileges >> static_cast<unsigned>(privilege)) & 1U;
}

UserRecord DefaultUserRecord() {
  UserRecord r;
  r.Level = 2;
  r.TermType = 1;  // "ANSI-BBS"
  r.ScreenLines = 24;
  r.Charset = 2;   // ISO Latin
  r.TermFlags = kTermColours | kTermAttributes;
  r.IdleMinutes = 10;
  // Must agree with the one-entry list block that CreateUserFiles writes at position 0.
  r.MemberCount = 1;
  r.MemberListPos = 0;
  r.MarkedCount = 0;
  r.MarkedPos = kNoMarkedList;
  // With kBulletin below this makes UserFlags 0x0100 + 0x2000 = 0x2100, stored as 00 21 00.
  SetUserFlag(r, UserFlag::kListNews, true);
  SetUserFlag(r, UserFlag::kBulletin, true);
  return r;
}

}  // namespace common
