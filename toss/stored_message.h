// toss/stored_message.h: the stored message ("*.MSG") of the netmail
// directory, the single-message file the mailer and the tosser exchange.
//
// Layout (FTS-0001 stored message; 16-bit words little-endian):
//     0 36 from-name, NUL-terminated      166 2 destination node
//    36 36 to-name                        168 2 origin node
//    72 72 subject                        170 2 cost
//   144 20 date "DD Mon YY  HH:MM:SS"     172 2 origin net
//   164  2 times read                     174 2 destination net
//   176  4 message date, seconds since 1970 (local time as written here)
//   180  4 the time the file was written, same form, or 0
//   184  2 reply-to   186 2 attribute word   188 2 next reply
//   190 .. the text, to the end of the file (no terminating NUL)
//
// Decoding never fails on content: names run to their NUL or the end of
// their field, so a file from any writer gives a header; only a file
// shorter than 190 bytes is refused, by the caller.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>

namespace toss {

inline constexpr std::size_t kStoredHeaderSize = 190;

// Attribute bits (FTS-0001).
inline constexpr std::uint16_t kAttrPrivate = 0x0001;
inline constexpr std::uint16_t kAttrCrash = 0x0002;
inline constexpr std::uint16_t kAttrSent = 0x0008;
inline constexpr std::uint16_t kAttrFileAttached = 0x0010;
inline constexpr std::uint16_t kAttrTransit = 0x0020;
inline constexpr std::uint16_t kAttrKillSent = 0x0080;
inline constexpr std::uint16_t kAttrLocal = 0x0100;
inline constexpr std::uint16_t kAttrHold = 0x0200;
inline constexpr std::uint16_t kAttrReceiptRequest = 0x1000;
inline constexpr std::uint16_t kAttrIsReceipt = 0x2000;

struct StoredMessageHeader {
  std::string from, to, subject, date;  // at most 35, 35, 71 and 19 characters kept
  std::uint16_t timesRead = 0;
  std::uint16_t destNode = 0, origNode = 0, cost = 0, origNet = 0, destNet = 0;
  std::uint32_t messageDate = 0;
  std::uint32_t writtenDate = 0;
  std::uint16_t replyTo = 0, attribute = 0, nextReply = 0;
};

using StoredHeaderBytes = std::array<std::byte, kStoredHeaderSize>;

StoredHeaderBytes EncodeStoredHeader(const StoredMessageHeader& h);
StoredMessageHeader DecodeStoredHeader(std::span<const std::byte, kStoredHeaderSize> b);

// The date field of a stored message, "%02u %s %02u  %2u:%02u:%02u" (hour
// padded with a blank, two-digit year) of the local time; "00 Jan 80
// 00:00:00" when the time cannot be broken down.
std::string StoredDateText(std::time_t when);

// A local time as the 32-bit field of offsets 176 and 180: the seconds the
// clock shows, counted as if it were UTC (the time zone's offset taken off).
std::uint32_t LocalSeconds(std::time_t when);

}  // namespace toss
