// common/session_log.h: the log of sessions, "dat/lastuser.dat".
// 22-byte records, appended at login and the last one rewritten at logout:
//    0: u32 start time (unsigned seconds since 1970)
//    4: u16 user number
//    6: u16 minutes logged in (0 at login)
//    8: u16 connection: 1 at login, at logout the line speed in bits per
//           second or 0 for a local session; still 1 = the session never
//           reached its logout (shown as "<Error> ")
//   10: u16 texts read in the session (low 16 bits)
//   12: u16 texts written in the session (low 16 bits)
//   14: 8 reserved, written as zeros
// The file is created (read/write permission) when missing; other failures
// end the program with the store's fatal report.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace common {

inline constexpr char kSessionLogFile[] = "dat/lastuser.dat";
inline constexpr std::size_t kSessionLogRecordSize = 22;
inline constexpr std::uint16_t kConnectionOpen = 1;

struct SessionLogRecord {
  std::uint32_t start = 0;
  std::uint16_t user = 0;
  std::uint16_t minutes = 0;
  std::uint16_t connection = kConnectionOpen;
  std::uint16_t textsRead = 0;
  std::uint16_t textsWritten = 0;

  friend bool operator==(const SessionLogRecord&, const SessionLogRecord&) = default;
};

std::array<std::byte, kSessionLogRecordSize> EncodeSessionLog(const SessionLogRecord& record);
SessionLogRecord DecodeSessionLog(std::span<const std::byte> bytes);

// The record written at login: start, user, connection 1, the rest zero.
SessionLogRecord LoginRecord(std::uint32_t start, std::uint16_t user);
// The record that replaces it at logout. `lineSpeed` is 0 for a local
// session (speeds beyond the field's 65535 are stored as 65535); the counts are the user's TextsRead/TextsWritten now and at login.
SessionLogRecord LogoutRecord(std::uint32_t start, std::uint16_t user, std::uint32_t now,
                              std::uint32_t lineSpeed, std::uint32_t textsReadNow,
                              std::uint32_t textsReadAtLogin, std::uint32_t textsWrittenNow,
                              std::uint32_t textsWrittenAtLogin);

// Appends a record at the end of the file.
void AppendSessionLog(const SessionLogRecord& record);
// Rewrites the last record (22 bytes back from the end).
void RewriteLastSessionLog(const SessionLogRecord& record);
// Every whole record, oldest first; nullopt when the file does not exist.
std::optional<std::vector<SessionLogRecord>> ReadSessionLog();

}  // namespace common
