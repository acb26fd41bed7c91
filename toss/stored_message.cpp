// toss/stored_message.cpp: encoding and decoding the 190-byte header of a
// stored message; see stored_message.h for the layout.
#include "toss/stored_message.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/file/byte_order.h"

namespace toss {
namespace {

// Converts between a StoredMessageHeader and its 190-byte block, and turns a clock time into the
// block's two date forms. EncodeStoredHeader and DecodeStoredHeader each spell out the same
// offsets by hand, so a field moved in one must be moved in the other. PutField counts on the
// zeroed block it is handed: it writes characters only, and the zeros left behind them end the
// field for GetField.
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A name field keeps room for its NUL.
void PutField(StoredHeaderBytes& b, std::size_t at, std::size_t size, std::string_view text) {
  // Text that is too long is cut without notice: a 36-byte field takes 35 characters and its last
  // byte stays zero.
  const std::size_t n = std::min(text.size(), size - 1);
  for (std::size_t i = 0; i < n; ++i) b[at + i] = static_cast<std::byte>(text[i]);
}

// The size limit matters when a field has no NUL: reading then stops at the field's end instead of
// running into the next one.
std::string GetField(std::span<const std::byte, kStoredHeaderSize> b, std::size_t at,
                     std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size && b[at + i] != std::byte{0}; ++i)
    out.push_back(static_cast<char>(b[at + i]));
  return out;
}

}  // namespace

StoredHeaderBytes EncodeStoredHeader(const StoredMessageHeader& h) {
  StoredHeaderBytes b{};
  PutField(b, 0, 36, h.from);
  PutField(b, 36, 36, h.to);
  PutField(b, 72, 72, h.subject);
  PutField(b, 144, 20, h.date);
  // The order is easy to get wrong: the nodes go destination first (166, 168), the nets origin
  // first (172, 174).
  platform::PutU16(b, 164, h.timesRead);
  platform::PutU16(b, 166, h.destNode);
  platform::PutU16(b, 168, h.origNode);
  platform::PutU16(b, 170, h.cost);
  platform::PutU16(b, 172, h.origNet);
  platform::PutU16(b, 174, h.destNet);
  platform::PutU32(b, 176, h.messageDate);
  platform::PutU32(b, 180, h.writtenDate);
  platform::PutU16(b, 184, h.replyTo);
  platform::PutU16(b, 186, h.attribute);
  platform::PutU16(b, 188, h.nextReply);
  return b;
}

StoredMessageHeader DecodeStoredHeader(std::span<const std::byte, kStoredHeaderSize> b) {
  StoredMessageHeader h;
  h.from = GetField(b, 0, 36);
  h.to = GetField(b, 36, 36);
  h.subject = GetField(b, 72, 72);
  h.date = GetField(b, 144, 20);
  h.timesRead = platform::GetU16(b, 164);
  h.destNode = platform::GetU16(b, 166);
  h.origNode = platform::GetU16(b, 168);
  h.cost = platform::GetU16(b, 170);
  h.origNet = platform::GetU16(b, 172);
  h.destNet = platform::GetU16(b, 174);
  h.messageDate = platform::GetU32(b, 176);
  h.writtenDate = platform::GetU32(b, 180);
  h.replyTo = platform::GetU16(b, 184);
  h.attribute = platform::GetU16(b, 186);
  h.nextReply = platform::GetU16(b, 188);
  return h;
}

std::string StoredDateText(std::time_t when) {
  std::tm tm{};
  if (localtime_r(&when, &tm) == nullptr) return "00 Jan 80  00:00:00";
  char text[32];
  // 5 March 2024, 9:04:07 gives "05 Mar 24   9:04:07": tm_year is 124 and 124 % 100 is 24. Those
  // 19 characters and a NUL fill the 20-byte date field exactly.
  std::snprintf(text, sizeof text, "%02u %s %02u  %2u:%02u:%02u", static_cast<unsigned>(tm.tm_mday),
                kMonths[tm.tm_mon % 12], static_cast<unsigned>(tm.tm_year % 100),
                static_cast<unsigned>(tm.tm_hour), static_cast<unsigned>(tm.tm_min),
                static_cast<unsigned>(tm.tm_sec));
  return text;
}

// Adds the zone's offset east of UTC, so one hour east a time of 1000 becomes 4600. When the time
// cannot be broken down, the UTC seconds are returned unshifted.
std::uint32_t LocalSeconds(std::time_t when) {
  std::tm tm{};
  if (localtime_r(&when, &tm) == nullptr) return static_cast<std::uint32_t>(when);
  return static_cast<std::uint32_t>(when + tm.tm_gmtoff);
}

}  // namespace toss
