// common/session_log.cpp: records of "dat/lastuser.dat".
// Counters are stored as their low 16 bits, and the reserved bytes are
// written as zeros.
#include "common/session_log.h"

#include <algorithm>
#include <cassert>

#include "platform/file/byte_order.h"
#include "common/file_access.h"

namespace common {
namespace {

// Builds the records of the session log, converts them to and from bytes, and keeps the file. A
// session appends LoginRecord's result when it starts and replaces it with LogoutRecord's when it
// ends, so the record at the end of the file has to be its own by then. The offsets here are
// shared by encoder and decoder.
constexpr std::size_t kStart = 0;
constexpr std::size_t kUser = 4;
constexpr std::size_t kMinutes = 6;
constexpr std::size_t kConnection = 8;
constexpr std::size_t kTextsRead = 10;
constexpr std::size_t kTextsWritten = 12;

// Reduces modulo 65536: 65538 becomes 2.
std::uint16_t Low16(std::uint32_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }

}  // namespace

std::array<std::byte, kSessionLogRecordSize> EncodeSessionLog(const SessionLogRecord& r) {
  std::array<std::byte, kSessionLogRecordSize> bytes{};  // reserved tail stays zero
  platform::PutU32(bytes, kStart, r.start);
  platform::PutU16(bytes, kUser, r.user);
  platform::PutU16(bytes, kMinutes, r.minutes);
  platform::PutU16(bytes, kConnection, r.connection);
  platform::PutU16(bytes, kTextsRead, r.textsRead);
  platform::PutU16(bytes, kTextsWritten, r.textsWritten);
  return bytes;
}

SessionLogRecord DecodeSessionLog(std::span<const std::byte> b) {
  // The span has no fixed size, so the caller must supply at least a full record; bytes after the
  // known fields are ignored.
  assert(b.size() >= kSessionLogRecordSize && "session log record too short");
  return SessionLogRecord{.start = platform::GetU32(b, kStart),
                          .user = platform::GetU16(b, kUser),
                          .minutes = platform::GetU16(b, kMinutes),
                          .connection = platform::GetU16(b, kConnection),
                          .textsRead = platform::GetU16(b, kTextsRead),
                          .textsWritten = platform::GetU16(b, kTextsWritten)};
}

// Minutes and both text counts stay 0 through the member defaults.
SessionLogRecord LoginRecord(std::uint32_t start, std::uint16_t user) {
  return SessionLogRecord{.start = start, .user = user, .connection = kConnectionOpen};
}

SessionLogRecord LogoutRecord(std::uint32_t start, std::uint16_t user, std::uint32_t now,
                              std::uint32_t lineSpeed, std::uint32_t textsReadNow,
                              std::uint32_t textsReadAtLogin, std::uint32_t textsWrittenNow,
                              std::uint32_t textsWrittenAtLogin) {
  // A clock set back during the session must not turn into 1193 hours.
  const std::uint32_t seconds = now >= start ? now - start : 0;
  // Part minutes are dropped, so 119 seconds count as 1. The count differences are unsigned and
  // stay right even if a 32-bit counter wrapped during the session. The speed is capped rather
  // than cut to 16 bits, as 115200 would otherwise be stored as 49664.
  return SessionLogRecord{
      .start = start,
      .user = user,
      .minutes = Low16(seconds / 60),
      .connection = static_cast<std::uint16_t>(std::min<std::uint32_t>(lineSpeed, 0xFFFF)),
      .textsRead = Low16(textsReadNow - textsReadAtLogin),
      .textsWritten = Low16(textsWrittenNow - textsWrittenAtLogin)};
}

void AppendSessionLog(const SessionLogRecord& record) {
  File file = Open(kSessionLogFile, OpenMode::kWriteCreate);
  Lseek(file, 0, SeekOrigin::kEnd);
  Write(file, EncodeSessionLog(record));
  Close(std::move(file));
}

// Overwrites the last 22 bytes whatever they hold; start and user are not compared with the old
// record.
void RewriteLastSessionLog(const SessionLogRecord& record) {
  File file = Open(kSessionLogFile, OpenMode::kWriteCreate);
  // The size is made signed before it is negated, so the offset is negative whatever the width of
  // size_t. With less than one record in the file the seek fails and ends the program.
  Lseek(file, -static_cast<std::int64_t>(kSessionLogRecordSize), SeekOrigin::kEnd);
  Write(file, EncodeSessionLog(record));
  Close(std::move(file));
}

std::optional<std::vector<SessionLogRecord>> ReadSessionLog() {
  // Opened through platform::File directly, so that a log that does not exist gives nullopt
  // instead of a fatal report.
  std::optional<platform::File> file = platform::File::Open(kSessionLogFile, OpenMode::kReadOnly);
  if (!file) return std::nullopt;
  std::vector<SessionLogRecord> records;
  // One buffer serves each read. A short read ends the loop, so a partial record at the end is
  // left out.
  std::array<std::byte, kSessionLogRecordSize> bytes{};
  while (Read(*file, bytes) == bytes.size()) records.push_back(DecodeSessionLog(bytes));
  return records;
}

}  // namespace common
